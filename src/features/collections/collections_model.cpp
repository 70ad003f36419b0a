#include "features/collections/collections_model.h"

#include "data/repositories/collection_repository.h"
#include "providers/collections_state.h"
#include "providers/library_state.h"
#include "providers/service_graph.h"

#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>

namespace {

// Names are stored as typed; on one line of a card a line break would only cut them short.
QString oneLine(const QString& name)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\t\\x{2028}\\x{2029}]+"));
    return QString(name).replace(breaks, QStringLiteral(" "));
}

} // namespace

int CollectionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant CollectionListModel::data(const QModelIndex& index, int role) const
{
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
        return item.coverPath() ? QUrl::fromLocalFile(*item.coverPath()) : QUrl();
    default:
        return {};
    }
}

qint64 CollectionListModel::idAt(int row) const
{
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
    QSet<qint64> nextIds;
    for (const Collection& item : next) {
        nextIds.insert(item.id());
    }
    for (int row = int(m_items.size()) - 1; row >= 0; --row) {
        if (!nextIds.contains(m_items.at(row).id())) {
            beginRemoveRows({}, row, row);
            m_items.removeAt(row);
            endRemoveRows();
        }
    }
    QSet<qint64> kept;
    for (const Collection& item : std::as_const(m_items)) {
        kept.insert(item.id());
    }
    for (int row = 0; row < next.size(); ++row) {
        const Collection& item = next.at(row);
        if (row < m_items.size() && m_items.at(row).id() == item.id()) {
            if (!(m_items.at(row) == item)) {
                m_items[row] = item;
                emit dataChanged(index(row), index(row));
            }
        } else if (!kept.contains(item.id())) {
            beginInsertRows({}, row, row);
            m_items.insert(row, item);
            endInsertRows();
        } else {
            // The order changed (never from the store's own writes): start over.
            beginResetModel();
            m_items = next;
            endResetModel();
            break;
        }
    }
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
    disconnect(m_stateConnection);
    m_graph = &graph;
    m_stateConnection = connect(&graph.collectionsProvider(), &ComputedEntryBase::changed, this,
                                &CollectionsModel::reload);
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
    try {
        action(m_graph->collectionRepositoryProvider());
        return true;
    } catch (const std::exception& error) {
        emit failed(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(error.what())));
        return false;
    }
}

qint64 CollectionsModel::create(const QString& typedName)
{
    const std::optional<QString> name = acceptedCollectionName(typedName);
    if (!name || !m_graph) {
        return -1;
    }
    qint64 id = -1;
    const QRgb color = colorForNew().rgba();
    guarded(QStringLiteral("The collection could not be created"),
            [&](CollectionRepository& repository) { id = repository.create(*name, color); });
    return id;
}

qint64 CollectionsModel::createWithScreenshot(const QString& typedName, qint64 screenshotId)
{
    const qint64 id = create(typedName);
    if (id >= 0) {
        guarded(QStringLiteral("The screenshot could not be added"),
                [&](CollectionRepository& repository) {
                    repository.addToCollection(id, screenshotId);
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
            [&](CollectionRepository& repository) { repository.rename(id, *name); });
}

void CollectionsModel::deleteCollection(qint64 id)
{
    guarded(QStringLiteral("The collection could not be deleted"),
            [&](CollectionRepository& repository) { repository.deleteCollection(id); });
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
    try {
        for (const qint64 id :
             m_graph->collectionRepositoryProvider().collectionsOf(screenshotId)) {
            ids.append(id);
        }
    } catch (const std::exception&) {
        // An unreadable membership shows no check marks; changing it reports the failure.
    }
    return ids;
}

void CollectionsModel::toggleMembership(qint64 collectionId, qint64 screenshotId)
{
    guarded(QStringLiteral("The collection could not be changed"),
            [&](CollectionRepository& repository) {
                if (repository.collectionsOf(screenshotId).contains(collectionId)) {
                    repository.removeFromCollection(collectionId, screenshotId);
                } else {
                    repository.addToCollection(collectionId, screenshotId);
                }
            });
}

void CollectionsModel::removeFromCollection(qint64 collectionId, qint64 screenshotId)
{
    guarded(QStringLiteral("The screenshot could not be removed"),
            [&](CollectionRepository& repository) {
                repository.removeFromCollection(collectionId, screenshotId);
            });
}

CollectionDetail* CollectionsModel::detail(qint64 id)
{
    auto* detail =
        new CollectionDetail(id, m_graph ? m_graph->collectionByIdProvider(id) : nullptr);
    QQmlEngine::setObjectOwnership(detail, QQmlEngine::JavaScriptOwnership);
    return detail;
}
