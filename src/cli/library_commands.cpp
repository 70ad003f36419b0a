/*
 * Implements the library commands of the command-line tool over the service graph and database
 * held by AppCore. Each command parses its own words, writes results to the out stream and
 * diagnostics to the err stream, and returns an exit code, with errors going through usage() or
 * failure(). index, watch, ocr, folders and settings are coroutines that await pipeline, scanner,
 * OCR or settings work; show, stats, search and explain run synchronously. The static helpers
 * screenshotJson and resolveScreenshot turn a stored row into JSON and a user's id-or-path word
 * into an id; show uses both and search uses screenshotJson.
 */
#include "cli/library_commands.h"

#include "cli/cli_options.h"
#include "cli/progress_line.h"
#include "data/db/app_database.h"
#include "data/models/app_settings.h"
#include "data/models/screenshot.h"
#include "data/models/search_query.h"
#include "data/repositories/collection_repository.h"
#include "data/repositories/screenshot_repository.h"
#include "data/repositories/search_personalization_repository.h"
#include "providers/app_core.h"
#include "providers/library_state.h"
#include "providers/search_interaction_tracker.h"
#include "providers/service_graph.h"
#include "providers/settings_controller.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/indexing/indexing_pipeline.h"
#include "services/indexing/indexing_progress.h"
#include "services/ocr/ocr_service.h"
#include "services/search/query_explanation.h"
#include "services/search/query_understanding.h"
#include "services/search/search_service.h"
#include "services/search/vector_index.h"
#include "services/watcher/screenshot_watcher.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <unistd.h>

namespace {

// Converts epoch milliseconds to a local QDateTime and renders it in the date format
// QueryExplanation uses for its JSON.
QJsonValue isoLocal(qint64 ms)
{
    return QueryExplanation::dateTimeToJson(QDateTime::fromMSecsSinceEpoch(ms));
}

// Parses a stored JSON array and keeps only its string elements, so ["a",1,"b"] gives ["a","b"].
// Malformed text or a non-array gives an empty list, because array() of such a document is empty.
QJsonArray jsonList(const QString& stored)
{
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
    QJsonArray list;
    for (const QJsonValue& value : document.array()) {
        if (value.isString()) {
            list.append(value);
        }
    }
    return list;
}

// Serialises with indentation and trims the trailing newline toJson adds, so the caller's Qt::endl
// ends the output exactly once.
QString compact(const QJsonDocument& document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented)).trimmed();
}

// Removes every occurrence of the flag, so "--json" given twice still counts once and never
// reaches the remaining words. Returns true when at least one occurrence was present.
bool takeFlag(QStringList& arguments, const QString& flag)
{
    return arguments.removeAll(flag) > 0;
}

// What one index run did.
struct IndexCounts {
    int processed = 0;
    int skipped = 0;
    int failed = 0;
    // removed counts library entries pruned because their files vanished from a scanned folder.
    // stopped is set when the pipeline reports a halt.
    int removed = 0;
    bool stopped = false;
};

// Kept out of the coroutines: GCC 12 cannot place initializer lists in a coroutine frame.
QByteArray summaryJson(const IndexCounts& counts)
{
    // Only processed, skipped and failed go into the JSON summary. removed is reported on the
    // error stream instead, and stopped shows only in the exit code.
    return QJsonDocument(QJsonObject{{QString::fromUtf8("processed"), counts.processed},
                                     {QString::fromUtf8("skipped"), counts.skipped},
                                     {QString::fromUtf8("failed"), counts.failed}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

LibraryCommands::LibraryCommands(AppCore& core, QTextStream& out, QTextStream& err)
    : m_core(core)
    , m_out(out)
    , m_err(err)
{
}

// Hands the message to the shared reporter, which writes it to the error stream and returns the
// usage exit code.
int LibraryCommands::usage(const QString& message)
{
    return reportUsageError(m_err, message);
}

int LibraryCommands::failure(const QString& message)
{
    return reportRuntimeError(m_err, message);
}

int LibraryCommands::failure(const Error& error)
{
    return failure(error.message);
}

// Reads the row directly so that columns the Screenshot model does not expose can be included:
// file size, raw timestamps, visual hints, search memory and description.
std::optional<QJsonObject> LibraryCommands::screenshotJson(const AppDatabase& database, qint64 id)
{
    SqlStatement row =
        database.prepare(QString::fromUtf8("SELECT * FROM screenshots WHERE id = ?"));
    row.bind(1, id);
    // An id with no row gives no object, so callers can tell a missing screenshot from an empty
    // one.
    if (!row.next()) {
        return std::nullopt;
    }
    const Screenshot screenshot = Screenshot::fromRow(row);
    return QJsonObject{
        {QString::fromUtf8("id"), screenshot.id()},
        {QString::fromUtf8("path"), screenshot.path()},
        {QString::fromUtf8("fileName"), screenshot.fileName()},
        {QString::fromUtf8("folder"), screenshot.folder()},
        {QString::fromUtf8("fileSize"), row.int64("file_size")},
        {QString::fromUtf8("contentHash"), screenshot.contentHash()},
        {QString::fromUtf8("takenAt"), isoLocal(row.int64("taken_at"))},
        {QString::fromUtf8("indexedAt"),
         row.isNull("indexed_at") ? QJsonValue() : isoLocal(row.int64("indexed_at"))},
        {QString::fromUtf8("ocrText"), screenshot.ocrText()},
        {QString::fromUtf8("title"), screenshot.title()},
        {QString::fromUtf8("summary"), screenshot.summary()},
        {QString::fromUtf8("tags"), QJsonArray::fromStringList(screenshot.tags())},
        {QString::fromUtf8("category"), screenshot.category()},
        {QString::fromUtf8("isFavorite"), screenshot.isFavorite()},
        {QString::fromUtf8("status"), indexStatusName(screenshot.status())},
        {QString::fromUtf8("sourceApp"), screenshot.sourceApp()},
        {QString::fromUtf8("visualHints"), jsonList(row.text("visual_hints"))},
        {QString::fromUtf8("searchMemory"), row.text("search_memory")},
        {QString::fromUtf8("description"), row.text("description")},
        {QString::fromUtf8("width"), screenshot.width()},
        {QString::fromUtf8("height"), screenshot.height()},
        {QString::fromUtf8("aspectRatio"), screenshot.aspectRatio()},
    };
}

// Tries the word as an id first, then as a path exactly as given, then as that path made absolute.
// For example, "42" that matches no id can still find a file named 42. A repository error ends the
// lookup at once and is returned as an error, not as not-found.
Result<std::optional<qint64>>
LibraryCommands::resolveScreenshot(const ScreenshotRepository& repository, const QString& idOrPath)
{
    bool isNumber = false;
    const qint64 id = idOrPath.toLongLong(&isNumber);
    if (isNumber) {
        const Result<std::optional<Screenshot>> byId = repository.byId(id);
        if (!byId.ok()) {
            return byId.error();
        }
        // A number that names no screenshot falls through to the path lookups instead of failing.
        if (*byId) {
            return std::optional<qint64>(id);
        }
    }
    // The literal form comes first so a stored path spelled that way matches. The absolute form
    // covers paths given relative to the working directory.
    for (const QString& candidate : {idOrPath, QFileInfo(idOrPath).absoluteFilePath()}) {
        const Result<std::optional<Screenshot>> byPath = repository.byPath(candidate);
        if (!byPath.ok()) {
            return byPath.error();
        }
        if (*byPath) {
            return std::optional<qint64>((*byPath)->id());
        }
    }
    // An empty optional rather than an error: the library simply has no such screenshot.
    return std::optional<qint64>();
}

QCoro::Task<int> LibraryCommands::index(QStringList arguments)
{
    // The flag may appear anywhere among the arguments; what remains are the files and folders.
    const bool json = takeFlag(arguments, QString::fromUtf8("--json"));
    if (arguments.isEmpty()) {
        co_return usage(QString::fromUtf8("index needs at least one file or folder"));
    }
    ServiceGraph& graph = m_core.graph();
    IndexingPipeline& pipeline = graph.indexingPipelineProvider();
    const AppSettings& settings = graph.settingsProvider().settings();
    // Applies the current settings to the sync service before anything is queued, so pushes made
    // during this run follow them.
    graph.cloudSyncServiceProvider().applySettings(settings);

    // Check every argument first: a late mistake must not leave files half-indexed behind.
    for (const QString& argument : arguments) {
        // exists() accepts both files and folders; which of the two an argument is gets decided
        // later.
        if (!QFileInfo::exists(argument)) {
            co_return failure(QString::fromUtf8("no such file or folder: %1").arg(argument));
        }
    }

    IndexCounts counts;
    ProgressLine progress(stderr);
    // run turns each status into what is left and a time estimate; clock supplies the elapsed
    // milliseconds since just before the connections were made.
    IndexingProgress run;
    QElapsedTimer clock;
    clock.start();
    // The three lambdas capture this frame's locals by reference. Every return after this point
    // therefore goes through disconnectAll, so no later signal reaches them.
    const auto finished = QObject::connect(
        &pipeline, &IndexingPipeline::fileFinished,
        [&](const QString& path, bool hasFailed, const QString& reason) {
            (hasFailed ? counts.failed : counts.processed) += 1;
            if (hasFailed) {
                progress.message(
                    QString::fromUtf8("lorimek-cli: failed: %1: %2").arg(path, reason));
            }
        });
    const auto statuses =
        QObject::connect(&pipeline, &IndexingPipeline::status, [&](const IndexingStatus& status) {
            // The estimate is refreshed on every status, before the bar is redrawn.
            run.update(status, clock.elapsed());
            const std::optional<qint64> msLeft = run.msLeft();
            const QString remaining =
                QString::fromUtf8("%1 left").arg(run.left()) +
                (msLeft ? QString::fromUtf8(", %1").arg(IndexingProgress::describeDuration(*msLeft))
                        : QString());
            // The total is what has finished plus what the pipeline still has left, so it can grow
            // as folders are scanned. With 5 processed, 1 failed and 14 left, the bar shows 6/20.
            progress.update(counts.processed + counts.failed,
                            counts.processed + counts.failed + run.left(),
                            status.currentFile.value_or(QString()), remaining);
        });
    const auto halted =
        QObject::connect(&pipeline, &IndexingPipeline::halted, [&](const QString& reason) {
            progress.message(QString::fromUtf8("lorimek-cli: indexing stopped: %1").arg(reason));
            counts.stopped = true;
        });
    const auto disconnectAll = [&] {
        for (const QMetaObject::Connection& connection : {finished, statuses, halted}) {
            QObject::disconnect(connection);
        }
    };

    // Every candidate in argument order, each file once; then one pass over the store decides
    // what is new or changed, for files named one by one as for folders.
    QList<DiscoveredFile> candidates;
    QSet<QString> seen;
    const auto addCandidate = [&](const DiscoveredFile& file) {
        // A candidate counts as new only when inserting its pathIdentity grows the set. A folder
        // and a file inside it, named separately, therefore queue that file once.
        const qsizetype before = seen.size();
        seen.insert(pathIdentity(file.path()));
        if (seen.size() > before) {
            candidates.append(file);
        }
    };
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (info.isDir()) {
            // Named, not temporaries: GCC 12 destroys temporaries of a co_await expression twice.
            const QStringList roots{info.absoluteFilePath()};
            const QStringList patterns = settings.excludePatterns();
            // Scans with the exclude patterns from the settings. Folders the scan could not enter
            // come back in skipped and are reported without failing the run.
            const FolderScan scanned = co_await ScreenshotWatcher::scan(roots, patterns);
            for (const SkippedFolder& skipped : scanned.skipped) {
                progress.message(QString::fromUtf8("lorimek-cli: ") + skipped.message());
            }
            // Files deleted from the folder leave the library, as in a rescan.
            const Result<int> removed = pipeline.pruneGone(scanned);
            // A failed prune ends the run before anything is queued.
            if (!removed.ok()) {
                disconnectAll();
                co_return failure(removed.error());
            }
            // Removals add up over every folder argument.
            counts.removed += removed.value();
            for (const DiscoveredFile& file : scanned.files) {
                addCandidate(file);
            }
        } else if (!info.isFile()) {
            progress.message(
                QString::fromUtf8("lorimek-cli: skipped (not a regular file): %1").arg(argument));
        } else if (DiscoveredFile::isImagePath(info.fileName())) {
            addCandidate(DiscoveredFile(info.absoluteFilePath(), info.size(), info.lastModified()));
        } else {
            progress.message(
                QString::fromUtf8("lorimek-cli: skipped (not an image): %1").arg(argument));
        }
    }
    // Files already indexed at the same size are skipped.
    const Result<int> queued = pipeline.enqueueChanged(candidates);
    if (!queued.ok()) {
        disconnectAll();
        co_return failure(queued.error());
    }
    // Skipped is every deduplicated candidate that was not queued: 10 candidates with 7 queued
    // gives 3 skipped.
    counts.skipped = int(candidates.size()) - queued.value();
    // The idle signal is awaited only while work is pending, so a run that queued nothing returns
    // straight away.
    if (!pipeline.isIdle()) {
        co_await qCoro(&pipeline, &IndexingPipeline::idle);
    }
    // With sync on, each indexed screenshot was pushed: let those pushes finish before exiting.
    CloudSyncService& cloud = graph.cloudSyncServiceProvider();
    if (cloud.pushesInFlight() > 0) {
        co_await qCoro(&cloud, &CloudSyncService::pushesSettled);
    }
    disconnectAll();
    // Clears the drawn bar so the closing lines start on a clean line.
    progress.finish();
    // The removal note goes to the error stream, leaving standard output to the summary alone.
    if (counts.removed > 0) {
        m_err << "lorimek-cli: removed " << counts.removed
              << (counts.removed == 1 ? " screenshot" : " screenshots") << " whose files are gone"
              << Qt::endl;
    }
    if (json) {
        m_out << summaryJson(counts) << Qt::endl;
    } else {
        m_out << "processed " << counts.processed << ", skipped " << counts.skipped << ", failed "
              << counts.failed << Qt::endl;
    }
    // Any failed file or a halt makes the run end with the problems code, even though the summary
    // was printed.
    co_return counts.failed > 0 || counts.stopped ? kExitProblems : kExitOk;
}

// Runs the full application bootstrap, then waits on the event loop until the process quits,
// logging each finished file to the error stream.
QCoro::Task<int> LibraryCommands::watch(QStringList arguments)
{
    if (!arguments.isEmpty()) {
        co_return usage(QString::fromUtf8("watch takes no arguments"));
    }
    ServiceGraph& graph = m_core.graph();
    IndexingPipeline& pipeline = graph.indexingPipelineProvider();
    // The pipeline is the connection's context, so the logger lasts as long as the pipeline. It is
    // connected before bootstrap, so files finished during start-up are reported too.
    QObject::connect(&pipeline, &IndexingPipeline::fileFinished, &pipeline,
                     [this](const QString& path, bool failed, const QString& reason) {
                         if (failed) {
                             m_err << "failed: " << path << ": " << reason << Qt::endl;
                         } else {
                             m_err << "indexed: " << path << Qt::endl;
                         }
                     });
    graph.changeFeedProvider();
    const Status started = co_await graph.appBootstrapProvider();
    if (!started.ok()) {
        co_return failure(started.error());
    }
    const AppSettings& settings = graph.settingsProvider().settings();
    m_err << "Watching " << settings.watchedFolders().join(QString::fromUtf8(", "))
          << " (Ctrl+C to stop)" << Qt::endl;
    // With indexing paused, new files are still queued; the hint names the command that resumes
    // it.
    if (settings.indexingPaused()) {
        m_err << "Indexing is paused: new files wait in the queue "
                 "(lorimek-cli settings set indexingPaused false resumes)."
              << Qt::endl;
    }
    // The interrupt handler is installed only after start-up has succeeded.
    m_core.installInterruptHandler();
    // The interrupt handler closes the database and ends the event loop with exit code 0.
    co_await qCoro(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
    co_return kExitOk;
}

int LibraryCommands::show(const QStringList& arguments)
{
    QStringList rest = arguments;
    const bool json = takeFlag(rest, QString::fromUtf8("--json"));
    // Once --json is taken out, exactly one word must remain: an id or a path.
    if (rest.size() != 1) {
        return usage(QString::fromUtf8("show takes one id or path"));
    }
    const Result<std::optional<qint64>> resolved =
        resolveScreenshot(m_core.graph().screenshotRepositoryProvider(), rest.first());
    if (!resolved.ok()) {
        return failure(resolved.error());
    }
    const std::optional<qint64> id = *resolved;
    if (!id) {
        return failure(QString::fromUtf8("no screenshot %1 in the library").arg(rest.first()));
    }
    const QJsonObject object = *screenshotJson(m_core.database(), *id);
    if (json) {
        m_out << compact(QJsonDocument(object)) << Qt::endl;
        return kExitOk;
    }
    // QJsonObject iterates its keys in sorted order. The text form therefore lists fields
    // alphabetically (aspectRatio, category, contentHash, …), not in the order screenshotJson
    // built them.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        QString value;
        // Arrays such as tags become a comma-separated list. Other values go through QVariant, so
        // null prints empty and booleans print true or false.
        if (it.value().isArray()) {
            QStringList items;
            for (const QJsonValue& item : it.value().toArray()) {
                items << item.toString();
            }
            value = items.join(QString::fromUtf8(", "));
        } else {
            value = it.value().toVariant().toString();
        }
        // Newlines in OCR text or summaries become " | ", keeping each field on a single line.
        m_out << it.key() << ": " << value.replace(QLatin1Char('\n'), QString::fromUtf8(" | "))
              << Qt::endl;
    }
    return kExitOk;
}

int LibraryCommands::stats(const QStringList& arguments)
{
    QStringList rest = arguments;
    const bool json = takeFlag(rest, QString::fromUtf8("--json"));
    if (!rest.isEmpty()) {
        return usage(QString::fromUtf8("stats takes no arguments"));
    }
    ServiceGraph& graph = m_core.graph();
    const AppDatabase& database = m_core.database();
    QJsonObject byStatus;
    // One count query per status, so a status with no rows still appears with 0.
    for (const char* status : {"pending", "processing", "done", "failed"}) {
        SqlStatement count = database.prepare(
            QString::fromUtf8("SELECT count(*) AS n FROM screenshots WHERE status = ?"));
        count.bind(1, status);
        // count(*) always yields exactly one row, so the step's result is not checked.
        count.next();
        byStatus.insert(QLatin1String(status), count.int64("n"));
    }
    // Total and favourites come from the library counts provider, not from the per-status queries.
    const LibraryCounts counts = graph.libraryCountsProvider().value();
    QJsonArray categories;
    for (const CategoryCount& category : graph.categoriesProvider().value()) {
        categories.append(QJsonObject{{QString::fromUtf8("category"), category.category},
                                      {QString::fromUtf8("count"), category.count}});
    }
    QJsonArray collections;
    for (const Collection& collection : graph.collectionsProvider().value()) {
        collections.append(QJsonObject{{QString::fromUtf8("id"), collection.id()},
                                       {QString::fromUtf8("name"), collection.name()},
                                       {QString::fromUtf8("count"), collection.itemCount()}});
    }
    // The database size includes the write-ahead log beside it. QFileInfo reports 0 for a missing
    // file, so an absent log adds nothing.
    const qint64 bytes = QFileInfo(database.filePath()).size() +
                         QFileInfo(database.filePath() + QString::fromUtf8("-wal")).size();
    if (json) {
        m_out << compact(QJsonDocument(QJsonObject{
                     {QString::fromUtf8("total"), counts.total},
                     {QString::fromUtf8("favorites"), counts.favorites},
                     {QString::fromUtf8("byStatus"), byStatus},
                     {QString::fromUtf8("categories"), categories},
                     {QString::fromUtf8("collections"), collections},
                     {QString::fromUtf8("databaseBytes"), bytes},
                 }))
              << Qt::endl;
        return kExitOk;
    }
    m_out << "Screenshots: " << counts.total << " (favourites " << counts.favorites << ")"
          << Qt::endl;
    // Keys come out in sorted order: done, failed, pending, processing.
    for (auto it = byStatus.constBegin(); it != byStatus.constEnd(); ++it) {
        m_out << "  " << it.key() << ": " << it.value().toInteger() << Qt::endl;
    }
    m_out << "Categories:" << Qt::endl;
    for (const QJsonValue& category : categories) {
        m_out << "  " << category[QString::fromUtf8("category")].toString() << ": "
              << category[QString::fromUtf8("count")].toInteger() << Qt::endl;
    }
    m_out << "Collections: " << collections.size() << Qt::endl;
    for (const QJsonValue& collection : collections) {
        m_out << "  " << collection[QString::fromUtf8("name")].toString() << ": "
              << collection[QString::fromUtf8("count")].toInteger() << Qt::endl;
    }
    // Integer division rounds down: 2,600,000 bytes prints as 2539 KiB.
    m_out << "Database: " << database.filePath() << " (" << bytes / 1024 << " KiB)" << Qt::endl;
    return kExitOk;
}

QCoro::Task<int> LibraryCommands::ocr(QStringList arguments)
{
    if (arguments.size() != 1) {
        co_return usage(QString::fromUtf8("ocr takes one image"));
    }
    if (!QFileInfo(arguments.first()).isFile()) {
        co_return failure(QString::fromUtf8("no such file: %1").arg(arguments.first()));
    }
    // The recognizer receives an absolute path, so the result does not depend on the working
    // directory.
    const QString path = QFileInfo(arguments.first()).absoluteFilePath();
    const Result<QString> text = co_await m_core.graph().ocrServiceProvider().recognize(path);
    if (!text.ok()) {
        co_return failure(
            QString::fromUtf8("text recognition failed: %1").arg(text.errorMessage()));
    }
    m_out << text.value() << Qt::endl;
    co_return kExitOk;
}

QCoro::Task<int> LibraryCommands::folders(QStringList arguments)
{
    SettingsController& settings = m_core.graph().settingsProvider();
    const QString action = arguments.value(0);
    // "list" is accepted only on its own; "list x" falls through to the usage message.
    if (action == QLatin1String("list") && arguments.size() == 1) {
        for (const QString& folder : settings.settings().watchedFolders()) {
            m_out << folder << Qt::endl;
        }
        co_return kExitOk;
    }
    if ((action != QLatin1String("add") && action != QLatin1String("remove")) ||
        arguments.size() != 2) {
        co_return usage(QString::fromUtf8("folders list | folders add DIR | folders remove DIR"));
    }
    // Folders are stored as cleaned absolute paths, so "shots/" and "./shots" name the same entry.
    const QString folder = QDir::cleanPath(QFileInfo(arguments.at(1)).absoluteFilePath());
    QStringList folders = settings.settings().watchedFolders();
    if (action == QLatin1String("add")) {
        if (!QFileInfo(folder).isDir()) {
            co_return failure(QString::fromUtf8("no such folder: %1").arg(folder));
        }
        // Adding a folder that is already watched succeeds without writing the settings.
        if (folders.contains(folder)) {
            co_return kExitOk;
        }
        folders << folder;
    } else if (folders.removeAll(folder) == 0 && folders.removeAll(arguments.at(1)) == 0) {
        co_return failure(QString::fromUtf8("not a watched folder: %1").arg(arguments.at(1)));
    }
    // The edited list is captured by value and replaces the watched folders through copyWith.
    std::function<AppSettings(const AppSettings&)> change = [folders](const AppSettings& current) {
        return current.copyWith(folders);
    };
    const Status saved = co_await settings.update(std::move(change));
    co_return saved.ok() ? kExitOk : failure(saved.error());
}

QCoro::Task<int> LibraryCommands::settings(QStringList arguments)
{
    // The only accepted form is exactly "set NAME true|false". Any other spelling of the value,
    // such as "1" or "yes", is a usage error.
    if (arguments.size() != 3 || arguments.at(0) != QLatin1String("set") ||
        (arguments.at(2) != QLatin1String("true") && arguments.at(2) != QLatin1String("false"))) {
        co_return usage(QString::fromUtf8(
            "settings set cloudSyncEnabled|syncImagesToCloud|indexingPaused true|false"));
    }
    const bool value = arguments.at(2) == QLatin1String("true");
    const QString& name = arguments.at(1);
    std::function<AppSettings(const AppSettings&)> change;
    if (name == QLatin1String("cloudSyncEnabled")) {
        change = [value](const AppSettings& s) { return s.withCloudSyncEnabled(value); };
    } else if (name == QLatin1String("syncImagesToCloud")) {
        change = [value](const AppSettings& s) { return s.withSyncImagesToCloud(value); };
    } else if (name == QLatin1String("indexingPaused")) {
        // indexingPaused goes through copyWith, passing std::nullopt in the position where
        // folders() passes the folder list.
        change = [value](const AppSettings& s) { return s.copyWith(std::nullopt, value); };
    } else {
        // An unknown name is a usage error, and nothing is saved.
        co_return usage(QString::fromUtf8("unknown setting %1").arg(name));
    }
    const Status saved = co_await m_core.graph().settingsProvider().update(change);
    co_return saved.ok() ? kExitOk : failure(saved.error());
}

// Any word that is not a recognised flag joins the query text, so flags may appear anywhere among
// the words.
int LibraryCommands::search(const QStringList& arguments)
{
    QStringList words;
    bool json = false;
    int limit = -1;
    std::optional<qint64> openId;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--json")) {
            json = true;
        } else if (argument == QLatin1String("--limit") || argument == QLatin1String("--open")) {
            bool ok = false;
            // value(i + 1) is empty past the end of the list, so a trailing "--limit" fails the
            // number check and gives a usage error.
            const qint64 value = arguments.value(i + 1).toLongLong(&ok);
            if (!ok || value < 0) {
                return usage(QString::fromUtf8("%1 takes a number").arg(argument));
            }
            if (argument == QLatin1String("--limit")) {
                // The limit is clamped to a million so it fits an int. The default of -1 means no
                // limit, and --limit 0 prints nothing.
                limit = int(std::min<qint64>(value, 1'000'000));
            } else {
                openId = value;
            }
            // Skips the word consumed as the flag's value.
            ++i;
        } else {
            words << argument;
        }
    }
    const QString text = words.join(QLatin1Char(' '));
    if (text.trimmed().isEmpty()) {
        return usage(QString::fromUtf8("search needs some text"));
    }
    ServiceGraph& graph = m_core.graph();
    // The vector index is loaded from the repository on every run of the command, before the
    // search.
    if (const Status loaded =
            graph.vectorIndexProvider().load(graph.screenshotRepositoryProvider());
        !loaded.ok()) {
        return failure(loaded.error());
    }
    // --open records the screenshot as opened for this query text before the search runs. An id
    // that is not in the library is a runtime error.
    if (openId) {
        const Result<std::optional<Screenshot>> screenshot =
            graph.screenshotRepositoryProvider().byId(*openId);
        if (!screenshot.ok()) {
            return failure(screenshot.error());
        }
        if (!*screenshot) {
            return failure(QString::fromUtf8("no screenshot %1 in the library").arg(*openId));
        }
        graph.searchInteractionTrackerProvider().onScreenshotOpened(**screenshot, text);
    }
    Result<QList<Screenshot>> found = graph.searchServiceProvider().search(text);
    if (!found.ok()) {
        return failure(found.error());
    }
    QList<Screenshot> results = std::move(found).value();
    // The limit applies after the full search, keeping the first results in their ranked order.
    if (limit >= 0 && results.size() > limit) {
        results = results.mid(0, limit);
    }
    if (json) {
        QJsonArray array;
        for (const Screenshot& screenshot : results) {
            // JSON results reread each row, so they carry the same fields as show --json.
            array.append(*screenshotJson(m_core.database(), screenshot.id()));
        }
        m_out << compact(QJsonDocument(array)) << Qt::endl;
    } else {
        for (const Screenshot& screenshot : results) {
            m_out << screenshot.id() << '\t' << screenshot.path() << '\t' << screenshot.title()
                  << Qt::endl;
        }
    }
    return kExitOk;
}

int LibraryCommands::explain(const QStringList& arguments)
{
    QStringList words = arguments;
    // The flag is removed only so it does not join the query text; the explanation is printed as
    // JSON either way.
    takeFlag(words, QString::fromUtf8("--json"));
    const QString text = words.join(QLatin1Char(' '));
    // Relative dates in the text are resolved against the service graph's current time.
    const QDateTime now = m_core.graph().now();
    const SearchQuery typed = SearchQuery::parse(text);
    const UnderstoodQuery understood = QueryUnderstanding::understand(text, now);
    const QJsonObject explanation = QueryExplanation::toJson(understood, typed);
    m_out << compact(QJsonDocument(explanation)) << Qt::endl;
    return kExitOk;
}
