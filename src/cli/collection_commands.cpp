/*
 * Implements the collections and favorite commands over the collection and screenshot repositories
 * reached through AppCore's service graph. collections picks a subcommand from its first word and
 * hands the remaining words to list, create, rename, remove or changeMembers. Each checks its
 * argument count, then resolves ids through existingCollection and resolveShots, which print their
 * own error and pass the exit code back through an out-parameter. Mistakes in the command line
 * exit with kExitUsage; repository failures and unknown ids exit with kExitRuntimeError, and
 * finish turns a repository Status into either code.
 */
#include "cli/collection_commands.h"

#include "cli/cli_options.h"
#include "cli/library_commands.h"
#include "data/models/collection.h"
#include "data/repositories/collection_repository.h"
#include "data/repositories/screenshot_repository.h"
#include "providers/app_core.h"
#include "providers/collections_state.h"
#include "providers/service_graph.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const char* const kCollectionsUsage = "collections [--json] | collections create NAME | "
                                      "collections rename ID NAME | collections delete ID | "
                                      "collections add ID SHOT... | collections remove ID SHOT...";

// The colour is written as "#rrggbb" with alpha dropped; coverPath is JSON null when the
// collection has no cover.
QJsonObject collectionJson(const Collection& collection)
{
    return QJsonObject{
        {QStringLiteral("id"), collection.id()},
        {QStringLiteral("name"), collection.name()},
        {QStringLiteral("color"), QColor::fromRgba(collection.color()).name(QColor::HexRgb)},
        {QStringLiteral("itemCount"), collection.itemCount()},
        {QStringLiteral("coverPath"),
         collection.coverPath() ? QJsonValue(*collection.coverPath()) : QJsonValue()},
    };
}

// One line per collection: a name's own line breaks and tabs would split it.
QString oneLine(const QString& name)
{
    // Static so the pattern is compiled once; each run of tabs, carriage returns, line feeds or
    // Unicode line and paragraph separators becomes one space, e.g. "Trip\r\nPhotos" prints as
    // "Trip Photos".
    static const QRegularExpression breaks(QStringLiteral("[\\t\\r\\n\\x{2028}\\x{2029}]+"));
    return QString(name).replace(breaks, QStringLiteral(" "));
}

} // namespace

CollectionCommands::CollectionCommands(AppCore& core, QTextStream& out, QTextStream& err)
    : m_core(core)
    , m_out(out)
    , m_err(err)
{
}

int CollectionCommands::usage(const QString& message)
{
    return reportUsageError(m_err, message);
}

int CollectionCommands::failure(const QString& message)
{
    return reportRuntimeError(m_err, message);
}

int CollectionCommands::finish(const Status& status)
{
    return status.ok() ? kExitOk : failure(status.errorMessage());
}

int CollectionCommands::collections(const QStringList& arguments)
{
    // value(0) gives an empty string for no arguments; a bare "collections" or one starting with
    // --json lists, and then the whole list, flag included, goes to list.
    const QString action = arguments.value(0);
    if (arguments.isEmpty() || action == QLatin1String("--json")) {
        return list(arguments);
    }
    const QStringList rest = arguments.mid(1);
    if (action == QLatin1String("list")) {
        return list(rest);
    }
    if (action == QLatin1String("create")) {
        return create(rest);
    }
    if (action == QLatin1String("rename")) {
        return rename(rest);
    }
    if (action == QLatin1String("delete")) {
        return remove(rest);
    }
    if (action == QLatin1String("add") || action == QLatin1String("remove")) {
        return changeMembers(rest, action == QLatin1String("add"));
    }
    // An unknown subcommand prints the full synopsis as a usage error.
    return usage(QString::fromUtf8(kCollectionsUsage));
}

int CollectionCommands::list(QStringList arguments)
{
    // removeAll lets --json appear anywhere and any number of times; any other word that remains
    // is a usage error.
    const bool json = arguments.removeAll(QStringLiteral("--json")) > 0;
    if (!arguments.isEmpty()) {
        return usage(QString::fromUtf8(kCollectionsUsage));
    }
    const Result<QList<Collection>> read = m_core.graph().collectionRepositoryProvider().all();
    if (!read.ok()) {
        return failure(read.errorMessage());
    }
    const QList<Collection>& all = read.value();
    if (json) {
        QJsonArray array;
        for (const Collection& collection : all) {
            array.append(collectionJson(collection));
        }
        // trimmed drops the newline that toJson ends with, and Qt::endl supplies exactly one.
        m_out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)).trimmed()
              << Qt::endl;
        return kExitOk;
    }
    // Plain output is id, tab, item count, tab, name, one collection per line.
    for (const Collection& collection : all) {
        m_out << collection.id() << '\t' << collection.itemCount() << '\t'
              << oneLine(collection.name()) << Qt::endl;
    }
    return kExitOk;
}

int CollectionCommands::create(const QStringList& arguments)
{
    if (arguments.size() != 1) {
        return usage(
            QStringLiteral("collections create takes one name (quote a name with spaces)"));
    }
    // A name that acceptedCollectionName rejects is reported as blank.
    const std::optional<QString> name = acceptedCollectionName(arguments.first());
    if (!name) {
        return usage(QStringLiteral("a collection name cannot be blank"));
    }
    CollectionRepository& repository = m_core.graph().collectionRepositoryProvider();
    // The same colour rule as the application: the palette entry for the number that exists.
    const Result<QList<Collection>> existing = repository.all();
    if (!existing.ok()) {
        return failure(existing.errorMessage());
    }
    // The colour depends on how many collections exist: with 3 already, the new one gets the
    // palette entry for 3.
    const QRgb color = CollectionPalette::colorFor(existing->size());
    const Result<qint64> created = repository.create(*name, color);
    if (!created.ok()) {
        return failure(created.errorMessage());
    }
    // Only the new id is printed, so scripts can capture it.
    m_out << *created << Qt::endl;
    return kExitOk;
}

int CollectionCommands::rename(const QStringList& arguments)
{
    if (arguments.size() != 2) {
        return usage(QStringLiteral("collections rename takes an id and one name"));
    }
    int exitCode = kExitOk;
    // The id is checked before the name, so a bad id is reported even when the new name is blank
    // too.
    const std::optional<Collection> collection = existingCollection(arguments.at(0), &exitCode);
    if (!collection) {
        return exitCode;
    }
    const std::optional<QString> name = acceptedCollectionName(arguments.at(1));
    if (!name) {
        return usage(QStringLiteral("a collection name cannot be blank"));
    }
    return finish(m_core.graph().collectionRepositoryProvider().rename(collection->id(), *name));
}

int CollectionCommands::remove(const QStringList& arguments)
{
    if (arguments.size() != 1) {
        return usage(QStringLiteral("collections delete takes one id"));
    }
    int exitCode = kExitOk;
    const std::optional<Collection> collection = existingCollection(arguments.at(0), &exitCode);
    if (!collection) {
        return exitCode;
    }
    return finish(m_core.graph().collectionRepositoryProvider().deleteCollection(collection->id()));
}

int CollectionCommands::changeMembers(const QStringList& arguments, bool add)
{
    if (arguments.size() < 2) {
        return usage(QStringLiteral("collections %1 takes an id and at least one screenshot")
                         .arg(add ? QStringLiteral("add") : QStringLiteral("remove")));
    }
    int exitCode = kExitOk;
    const std::optional<Collection> collection = existingCollection(arguments.at(0), &exitCode);
    if (!collection) {
        return exitCode;
    }
    // Every screenshot is checked first: a late mistake must not leave half the list changed.
    const std::optional<QList<qint64>> shots = resolveShots(arguments.mid(1), &exitCode);
    if (!shots) {
        return exitCode;
    }
    CollectionRepository& repository = m_core.graph().collectionRepositoryProvider();
    // Changes are made one by one and the loop stops at the first failure; those already made
    // stay.
    for (const qint64 shot : *shots) {
        const Status changed = add ? repository.addToCollection(collection->id(), shot)
                                   : repository.removeFromCollection(collection->id(), shot);
        if (!changed.ok()) {
            return failure(changed.errorMessage());
        }
    }
    return kExitOk;
}

int CollectionCommands::favorite(const QStringList& arguments)
{
    // value(1) is empty when the word is missing; the size check below catches that case as well.
    const QString state = arguments.value(1);
    if (arguments.size() != 2 || (state != QLatin1String("on") && state != QLatin1String("off"))) {
        return usage(QStringLiteral("favorite SHOT on|off"));
    }
    int exitCode = kExitOk;
    // Only the first word is resolved, so a bad screenshot gets the same messages as in
    // collections add and remove.
    const std::optional<QList<qint64>> shot = resolveShots(arguments.mid(0, 1), &exitCode);
    if (!shot) {
        return exitCode;
    }
    return finish(m_core.graph().screenshotRepositoryProvider().setFavorite(
        shot->first(), state == QLatin1String("on")));
}

std::optional<Collection> CollectionCommands::existingCollection(const QString& word, int* exitCode)
{
    bool isNumber = false;
    const qint64 id = word.toLongLong(&isNumber);
    // A word that is not a number, such as "abc", is a usage error (exit 2), whereas a number with
    // no collection is a runtime failure (exit 1).
    if (!isNumber) {
        *exitCode = usage(QStringLiteral("a collection id is a whole number, not %1").arg(word));
        return std::nullopt;
    }
    Result<std::optional<Collection>> read = m_core.graph().collectionRepositoryProvider().byId(id);
    if (!read.ok()) {
        *exitCode = failure(read.errorMessage());
        return std::nullopt;
    }
    std::optional<Collection> collection = std::move(read).value();
    if (!collection) {
        *exitCode = failure(QStringLiteral("no collection %1 in the library").arg(id));
    }
    // exitCode is written only on failure; when the collection exists the caller's value is left
    // as it was.
    return collection;
}

// Resolves every word in order, keeping duplicates, and stops at the first that fails to read or
// names no screenshot; nothing is returned unless all resolve.
std::optional<QList<qint64>> CollectionCommands::resolveShots(const QStringList& shots,
                                                              int* exitCode)
{
    const ScreenshotRepository& repository = m_core.graph().screenshotRepositoryProvider();
    QList<qint64> ids;
    ids.reserve(shots.size());
    for (const QString& shot : shots) {
        const Result<std::optional<qint64>> resolved =
            LibraryCommands::resolveScreenshot(repository, shot);
        if (!resolved.ok()) {
            *exitCode = failure(resolved.errorMessage());
            return std::nullopt;
        }
        const std::optional<qint64> id = *resolved;
        if (!id) {
            *exitCode = failure(QStringLiteral("no screenshot %1 in the library").arg(shot));
            return std::nullopt;
        }
        ids.append(*id);
    }
    return ids;
}
