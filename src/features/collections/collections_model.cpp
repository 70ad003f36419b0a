/*
 * Exposes collections to QML. CollectionListModel is the row model, CollectionDetail watches one
 * collection, and CollectionsModel ties both to a ServiceGraph. After attach, each changed signal
 * of the collections provider calls reload, which hands the provider's list to setCollections.
 * setCollections turns the difference into row removals, insertions and per-row updates, so views
 * keep their state. Every write goes through guarded, which does nothing without a graph and turns
 * a failed Status into the failed signal with a prefixed message. Writes go to the repository
 * only; the list is refreshed only by reload.
 */
#include "features/collections/collections_model.h"

#include "app/list_diff.h"
#include "data/repositories/collection_repository.h"
#include "providers/collections_state.h"
#include "providers/library_state.h"
#include "providers/service_graph.h"

#include <QQmlEngine>
#include <QRegularExpression>

namespace {

// Names are stored as typed; on one line of a card a line break would only cut them short.
QString oneLine(const QString& name)
{
    // Any run of line breaks, tabs or Unicode line and paragraph separators becomes one space:
    // "Trip\r\nNotes" shows as "Trip Notes".
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\t\\x{2028}\\x{2029}]+"));
    return QString(name).replace(breaks, QStringLiteral(" "));
}

} // namespace

int CollectionListModel::rowCount(const QModelIndex& parent) const
{
    // Flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant CollectionListModel::data(const QModelIndex& index, int role) const
{
    // A row past the end gives an empty value instead of reading outside m_items.
    if (!index.isValid() || index.row() >= m_items.size()) {
        return {};
    }
    const Collection& item = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id();
    case NameRole:
        return item.name();
    case DisplayNameRole:
        return oneLine(item.name());
    case ColorRole:
        return QColor::fromRgba(item.color());
    case ItemCountRole:
        return item.itemCount();
    case CoverSourceRole:
        // A collection without a cover path gives an empty URL.
        return item.coverPath() ? QUrl::fromLocalFile(*item.coverPath()) : QUrl();
    default:
        return {};
    }
}

qint64 CollectionListModel::idAt(int row) const
{
    // Gives -1 for any row outside the list, for example -1 or count().
    return row >= 0 && row < m_items.size() ? m_items.at(row).id() : -1;
}

QHash<int, QByteArray> CollectionListModel::roleNames() const
{
    return {{IdRole, "collectionId"},         {NameRole, "name"},
            {DisplayNameRole, "displayName"}, {ColorRole, "collectionColor"},
            {ItemCountRole, "itemCount"},     {CoverSourceRole, "coverSource"}};
}

void CollectionListModel::setCollections(const QList<Collection>& next)
{
    const int before = count();
    QList<qint64> from;
    from.reserve(m_items.size());
    for (const Collection& item : std::as_const(m_items)) {
        from.append(item.id());
    }
    QList<qint64> to;
    to.reserve(next.size());
    for (const Collection& item : next) {
        to.append(item.id());
    }
    ListDiff<qint64>::Steps steps;
    // Ranges are inclusive, so first 2 and last 4 remove three items.
    steps.remove = [&](int first, int last) {
        beginRemoveRows({}, first, last);
        m_items.remove(first, last - first + 1);
        endRemoveRows();
    };
    steps.insert = [&](int first, int last) {
        beginInsertRows({}, first, last);
        for (int row = first; row <= last; ++row) {
            // The row numbers given to insert are positions in next, so each item is copied from
            // next at the same index.
            m_items.insert(row, next.at(row));
        }
        endInsertRows();
    };
    // When apply returns true, every row is compared with next by position, and only differing
    // rows send dataChanged. An equal id with a new name or count still counts as a change.
    if (ListDiff<qint64>::apply(from, to, steps)) {
        for (int row = 0; row < next.size(); ++row) {
            if (!(m_items.at(row) == next.at(row))) {
                m_items[row] = next.at(row);
                emit dataChanged(index(row), index(row));
            }
        }
    } else {
        // The order changed (never from the store's own writes): start over.
        beginResetModel();
        m_items = next;
        endResetModel();
    }
    // Compared with the count before any step, so countChanged goes out at most once per call.
    if (count() != before) {
        emit countChanged();
    }
}

CollectionDetail::CollectionDetail(qint64 id, std::shared_ptr<CollectionByIdState> state,
                                   QObject* parent)
    : QObject(parent)
    , m_id(id)
    , m_state(std::move(state))
{
    // A null state leaves the detail unconnected; exists() is then false and every getter returns
    // its empty default.
    if (m_state) {
        connect(m_state.get(), &ComputedEntryBase::changed, this, &CollectionDetail::changed);
    }
}

CollectionDetail::~CollectionDetail() = default;

bool CollectionDetail::exists() const
{
    return m_state && m_state->value().has_value();
}

QString CollectionDetail::name() const
{
    return exists() ? m_state->value()->name() : QString();
}

QString CollectionDetail::displayName() const
{
    return oneLine(name());
}

QColor CollectionDetail::color() const
{
    // A missing collection shows Collection::defaultColor.
    return QColor::fromRgba(exists() ? m_state->value()->color() : Collection::defaultColor);
}

int CollectionDetail::itemCount() const
{
    return exists() ? int(m_state->value()->itemCount()) : 0;
}

CollectionsModel::CollectionsModel(QObject* parent)
    : QObject(parent)
{
}

CollectionsModel::~CollectionsModel() = default;

bool CollectionsModel::isAttached() const
{
    return !m_graph.isNull();
}

void CollectionsModel::attach(ServiceGraph& graph)
{
    // Drops the connection to any earlier graph, so one provider change neither calls reload twice
    // nor reloads from the old graph.
    disconnect(m_stateConnection);
    m_graph = &graph;
    m_stateConnection = connect(&graph.collectionsProvider(), &ComputedEntryBase::changed, this,
                                &CollectionsModel::reload);
    // Fills the list at once instead of waiting for the first change.
    reload();
    emit attachedChanged();
}

void CollectionsModel::reload()
{
    if (m_graph) {
        m_list.setCollections(m_graph->collectionsProvider().value());
    }
}

template <typename Action> bool CollectionsModel::guarded(const QString& what, Action action)
{
    if (!m_graph) {
        return false;
    }
    const Status done = action(m_graph->collectionRepositoryProvider());
    if (!done.ok()) {
        emit failed(QStringLiteral("%1: %2").arg(what, done.errorMessage()));
        return false;
    }
    return true;
}

qint64 CollectionsModel::create(const QString& typedName)
{
    const std::optional<QString> name = acceptedCollectionName(typedName);
    // Returns -1 when the name is not accepted, when there is no graph, or when the repository
    // fails; in the last case failed has already been sent.
    if (!name || !m_graph) {
        return -1;
    }
    qint64 id = -1;
    const QRgb color = colorForNew().rgba();
    guarded(QStringLiteral("The collection could not be created"),
            [&](CollectionRepository& repository) -> Status {
                const Result<qint64> created = repository.create(*name, color);
                if (!created.ok()) {
                    return created.error();
                }
                id = *created;
                return Done{};
            });
    return id;
}

qint64 CollectionsModel::createWithScreenshot(const QString& typedName, qint64 screenshotId)
{
    const qint64 id = create(typedName);
    // If adding the screenshot fails, the new collection stays and its id is still returned; only
    // the failed signal reports the second step.
    if (id >= 0) {
        guarded(QStringLiteral("The screenshot could not be added"),
                [&](CollectionRepository& repository) {
                    return repository.addToCollection(id, screenshotId);
                });
    }
    return id;
}

void CollectionsModel::rename(qint64 id, const QString& typedName)
{
    const std::optional<QString> name = acceptedCollectionName(typedName);
    if (!name) {
        return;
    }
    guarded(QStringLiteral("The collection could not be renamed"),
            [&](CollectionRepository& repository) { return repository.rename(id, *name); });
}

void CollectionsModel::deleteCollection(qint64 id)
{
    guarded(QStringLiteral("The collection could not be deleted"),
            [&](CollectionRepository& repository) { return repository.deleteCollection(id); });
}

QColor CollectionsModel::colorForNew() const
{
    // The count of the collections as the screen has them at this moment.
    const qsizetype existing = m_graph ? m_graph->collectionsProvider().value().size() : 0;
    return QColor::fromRgba(CollectionPalette::colorFor(existing));
}

QVariantList CollectionsModel::collectionsOf(qint64 screenshotId) const
{
    QVariantList ids;
    if (!m_graph) {
        return ids;
    }
    // An unreadable membership shows no check marks; changing it reports the failure.
    const Result<QList<qint64>> member =
        m_graph->collectionRepositoryProvider().collectionsOf(screenshotId);
    for (const qint64 id : member.valueOr({})) {
        ids.append(id);
    }
    return ids;
}

void CollectionsModel::toggleMembership(qint64 collectionId, qint64 screenshotId)
{
    guarded(QStringLiteral("The collection could not be changed"),
            [&](CollectionRepository& repository) -> Status {
                // Membership is read again from the repository rather than from the list, so the
                // toggle follows the stored state.
                const Result<QList<qint64>> member = repository.collectionsOf(screenshotId);
                if (!member.ok()) {
                    return member.error();
                }
                return member->contains(collectionId)
                           ? repository.removeFromCollection(collectionId, screenshotId)
                           : repository.addToCollection(collectionId, screenshotId);
            });
}

void CollectionsModel::removeFromCollection(qint64 collectionId, qint64 screenshotId)
{
    guarded(QStringLiteral("The screenshot could not be removed"),
            [&](CollectionRepository& repository) {
                return repository.removeFromCollection(collectionId, screenshotId);
            });
}

CollectionDetail* CollectionsModel::detail(qint64 id)
{
    // Without a graph the detail gets a null state and reports a missing collection.
    auto* detail =
        new CollectionDetail(id, m_graph ? m_graph->collectionByIdProvider(id) : nullptr);
    // The detail has no parent; JavaScript ownership lets the QML engine delete it once nothing
    // refers to it.
    QQmlEngine::setObjectOwnership(detail, QQmlEngine::JavaScriptOwnership);
    return detail;
}
