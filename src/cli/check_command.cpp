/*
 * Implements the check command. inspect collects database integrity problems, the full-text index
 * problem, processing and failed rows, the pending count and manifest paths missing on disk into
 * Findings. With --repair, repair rebuilds damaged indexes and requeues stuck and failed rows,
 * then inspect runs again so the report shows what is left. The report is printed as text or
 * indented JSON. The exit code is kExitOk without problems and kExitProblems with them. A failed
 * database call gives kExitRuntimeError after a message on the error stream.
 */
#include "cli/check_command.h"

#include "cli/cli_options.h"
#include "data/db/app_database.h"
#include "data/db/database_call.h"
#include "data/repositories/screenshot_repository.h"
#include "providers/app_core.h"
#include "providers/service_graph.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Paths listed per kind in the text report; the JSON report lists all.
constexpr int kListedPaths = 10;

// Keeps the order of the given paths.
QJsonArray pathArray(const QStringList& paths)
{
    QJsonArray array;
    for (const QString& path : paths) {
        array.append(path);
    }
    return array;
}

// Keeps the row order and drops every field except the path.
QStringList pathsOf(const QList<ScreenshotPath>& rows)
{
    QStringList paths;
    paths.reserve(rows.size());
    for (const ScreenshotPath& row : rows) {
        paths << row.path;
    }
    return paths;
}

// For example, plural(1, "problem", "problems") gives "1 problem", and a count of 0 gives "0
// problems".
QString plural(qsizetype count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

int CheckCommand::Findings::problems() const
{
    // Each integrity line, each processing row, each failed row and each missing file counts as
    // one problem. The full-text problem counts once whatever its text says, and pending rows
    // never count. For example, 2 integrity lines, a full-text problem and 3 failed rows make 6.
    return int(integrity.size()) + (fullText.isEmpty() ? 0 : 1) + int(processing.size()) +
           int(failed.size()) + int(missingFiles.size());
}

CheckCommand::CheckCommand(AppCore& core, QTextStream& out, QTextStream& err)
    : m_core(core)
    , m_out(out)
    , m_err(err)
{
}

int CheckCommand::run(const QStringList& arguments)
{
    bool json = false;
    bool repairing = false;
    // Flags may repeat and come in any order. Any other argument ends the command before the
    // database is touched.
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--json")) {
            json = true;
        } else if (argument == QLatin1String("--repair")) {
            repairing = true;
        } else {
            return reportUsageError(m_err, QStringLiteral("check takes only --repair and --json"));
        }
    }
    Result<Findings> inspected = inspect();
    if (!inspected.ok()) {
        return failure(inspected.error());
    }
    Findings findings = std::move(inspected).value();
    QStringList repairs;
    // Repair runs only when some problem was found. Missing files trigger it too, though repair
    // does nothing for them.
    if (repairing && findings.problems() > 0) {
        Result<QStringList> repaired = repair(findings);
        if (!repaired.ok()) {
            return failure(repaired.error());
        }
        repairs = std::move(repaired).value();
        // Inspecting again makes the report and the exit code describe the library after the
        // repair.
        inspected = inspect();
        if (!inspected.ok()) {
            return failure(inspected.error());
        }
        findings = std::move(inspected).value();
    }
    if (json) {
        printJson(findings, repairs);
    } else {
        printText(findings, repairs, repairing);
    }
    // The exit code reflects what remains after any repair, not what was found first.
    return findings.problems() == 0 ? kExitOk : kExitProblems;
}

int CheckCommand::failure(const Error& error)
{
    m_err << "lorimek-cli: " << error.message << Qt::endl;
    return kExitRuntimeError;
}

Result<CheckCommand::Findings> CheckCommand::inspect() const
{
    const AppDatabase& database = m_core.database();
    const ScreenshotRepository& repository = m_core.graph().screenshotRepositoryProvider();
    Findings findings;
    // The checks of the file itself talk to the database directly.
    const Status checked = databaseCall([&] {
        findings.integrity = database.integrityProblems();
        findings.fullText = database.fullTextIndexProblem();
    });
    if (!checked.ok()) {
        return checked.error();
    }
    // Each query is checked in turn; the first failure returns its error and discards everything
    // gathered so far.
    const Result<QList<ScreenshotPath>> processing =
        repository.rowsWithStatus(IndexStatus::processing);
    if (!processing.ok()) {
        return processing.error();
    }
    const Result<QList<ScreenshotPath>> failed = repository.rowsWithStatus(IndexStatus::failed);
    if (!failed.ok()) {
        return failed.error();
    }
    const Result<QList<ScreenshotPath>> pending = repository.rowsWithStatus(IndexStatus::pending);
    if (!pending.ok()) {
        return pending.error();
    }
    const Result<qint64> count = repository.count();
    if (!count.ok()) {
        return count.error();
    }
    const Result<QHash<QString, ManifestEntry>> manifest = repository.pathManifest();
    if (!manifest.ok()) {
        return manifest.error();
    }
    findings.processing = processing.value();
    findings.failed = failed.value();
    findings.screenshots = count.value();
    // Only the number of pending rows is kept, because they are reported but are not problems.
    findings.pending = pending->size();
    // Every manifest path is tested with QFileInfo::exists. A file in an offline folder therefore
    // counts as missing, as the text report explains.
    for (auto it = manifest->cbegin(); it != manifest->cend(); ++it) {
        if (!QFileInfo::exists(it.key())) {
            findings.missingFiles << it.key();
        }
    }
    // Sorted because QHash iteration order is arbitrary; this keeps the listing stable from run to
    // run.
    findings.missingFiles.sort();
    return findings;
}

Result<QStringList> CheckCommand::repair(const Findings& findings)
{
    const AppDatabase& database = m_core.database();
    ScreenshotRepository& repository = m_core.graph().screenshotRepositoryProvider();
    QStringList repairs;
    // Only the kinds of index that inspect found damaged are rebuilt.
    const Status rebuilt = databaseCall([&] {
        if (!findings.integrity.isEmpty()) {
            database.rebuildIndexes();
            repairs << QStringLiteral("rebuilt the database's indexes");
        }
        if (!findings.fullText.isEmpty()) {
            database.rebuildFullTextIndex();
            repairs << QStringLiteral("rebuilt the full-text index");
        }
    });
    if (!rebuilt.ok()) {
        return rebuilt.error();
    }
    // Processing rows are requeued before failed ones. An error here or below returns without the
    // list, although the rebuilds above have already run.
    const Result<int> stuck = repository.requeue(IndexStatus::processing);
    if (!stuck.ok()) {
        return stuck.error();
    }
    if (stuck.value() > 0) {
        // For example, 3 requeued rows give "requeued 3 screenshots stuck in processing".
        repairs << QStringLiteral("requeued %1 stuck in processing")
                       .arg(plural(stuck.value(), "screenshot", "screenshots"));
    }
    const Result<int> failed = repository.requeue(IndexStatus::failed);
    if (!failed.ok()) {
        return failed.error();
    }
    if (failed.value() > 0) {
        repairs << QStringLiteral("requeued %1 whose indexing failed")
                       .arg(plural(failed.value(), "screenshot", "screenshots"));
    }
    return repairs;
}

void CheckCommand::printText(const Findings& findings, const QStringList& repairs, bool repaired)
{
    auto list = [this](const QStringList& paths) {
        // Prints at most the first ten paths. For example, 13 paths print ten lines and then "…
        // and 3 more".
        for (const QString& path : paths.mid(0, kListedPaths)) {
            m_out << "  " << path << Qt::endl;
        }
        if (paths.size() > kListedPaths) {
            m_out << "  … and " << paths.size() - kListedPaths << " more (--json lists all)"
                  << Qt::endl;
        }
    };
    for (const QString& line : repairs) {
        m_out << "Repaired: " << line << Qt::endl;
    }
    m_out << "Library: " << m_core.database().filePath() << " ("
          << plural(findings.screenshots, "screenshot", "screenshots") << ", " << findings.pending
          << " waiting to be indexed)" << Qt::endl;
    if (findings.integrity.isEmpty()) {
        m_out << "Database file: ok" << Qt::endl;
    } else {
        m_out << "Database file: damaged" << Qt::endl;
        list(findings.integrity);
    }
    m_out << "Full-text index: "
          << (findings.fullText.isEmpty() ? QStringLiteral("ok")
                                          : QStringLiteral("damaged (%1)").arg(findings.fullText))
          << Qt::endl;
    // The counts are printed even when they are zero; list prints nothing for an empty set.
    m_out << "Stuck in processing: " << findings.processing.size() << Qt::endl;
    list(pathsOf(findings.processing));
    m_out << "Indexing failed, text missing: " << findings.failed.size() << Qt::endl;
    list(pathsOf(findings.failed));
    m_out << "Files gone from disk: " << findings.missingFiles.size() << Qt::endl;
    list(findings.missingFiles);

    const int problems = findings.problems();
    if (problems == 0) {
        m_out << "Everything is in order." << Qt::endl;
        return;
    }
    // After a repair the remaining count is called "left", otherwise "found".
    m_out << plural(problems, "problem", "problems") << (repaired ? " left." : " found.")
          << Qt::endl;
    // Integrity lines still present after a repair mean the index rebuild was not enough.
    if (!findings.integrity.isEmpty() && repaired) {
        m_out << "The database file is damaged beyond what check can rebuild: restore "
                 "lorimek.db from a backup."
              << Qt::endl;
    }
    if (!findings.processing.isEmpty()) {
        m_out << "A Lorimek indexing this library right now also has screenshots in processing."
              << Qt::endl;
    }
    if (!findings.missingFiles.isEmpty()) {
        m_out << "Files gone from disk stay listed until their folder is indexed again "
                 "('lorimek-cli index FOLDER') or the application rescans it; a folder that is "
                 "only offline keeps them."
              << Qt::endl;
    }
    // The --repair hint appears only when something other than missing files is counted, since
    // repair cannot bring files back.
    if (!repaired && findings.problems() > int(findings.missingFiles.size())) {
        m_out << "'lorimek-cli check --repair' rebuilds damaged indexes and requeues stuck and "
                 "failed screenshots."
              << Qt::endl;
    }
}

void CheckCommand::printJson(const Findings& findings, const QStringList& repairs)
{
    const QJsonObject report{
        {QStringLiteral("database"), m_core.database().filePath()},
        {QStringLiteral("screenshots"), findings.screenshots},
        {QStringLiteral("pending"), findings.pending},
        {QStringLiteral("integrity"), pathArray(findings.integrity)},
        {QStringLiteral("fullTextIndex"),
         findings.fullText.isEmpty() ? QStringLiteral("ok") : findings.fullText},
        {QStringLiteral("processing"), pathArray(pathsOf(findings.processing))},
        {QStringLiteral("failed"), pathArray(pathsOf(findings.failed))},
        {QStringLiteral("missingFiles"), pathArray(findings.missingFiles)},
        {QStringLiteral("repaired"), pathArray(repairs)},
        {QStringLiteral("problems"), findings.problems()},
    };
    // toJson ends with a newline; trimming it and adding Qt::endl gives exactly one line break.
    m_out << QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Indented)).trimmed()
          << Qt::endl;
}
