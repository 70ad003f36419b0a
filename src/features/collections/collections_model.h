#pragma once

#include "data/models/collection.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>

#include <memory>

class CollectionByIdState;
class CollectionRepository;
class ServiceGraph;

// The collections as the grid shows them, newest first. A new list is merged in place (rows
// inserted, removed and updated by id), so the cards of unchanged collections stay as they are.
class CollectionListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        DisplayNameRole,
        ColorRole,
        ItemCountRole,
        CoverSourceRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    // The id of the collection in `row`; -1 outside the list.
    Q_INVOKABLE qint64 idAt(int row) const;
    void setCollections(const QList<Collection>& collections);

signals:
    void countChanged();

private:
    QList<Collection> m_items;
};

// One collection for its page (collectionByIdProvider): whether it exists, its name, colour and
// member count, kept current through the collections revision. The page owns it.
class CollectionDetail : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 collectionId READ collectionId CONSTANT)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
public:
    CollectionDetail(qint64 id, std::shared_ptr<CollectionByIdState> state,
                     QObject* parent = nullptr);
    ~CollectionDetail() override;

    qint64 collectionId() const { return m_id; }
    bool exists() const;
    QString name() const;
    QString displayName() const;
    QColor color() const;
    int itemCount() const;

signals:
    void changed();

private:
    qint64 m_id;
    std::shared_ptr<CollectionByIdState> m_state;
};

// The collections screens' view model (`collectionsModel` in QML): the list, the create, rename
// and delete flows, and the memberships the screenshot menu changes. Every change goes through
// the store and comes back through the collections revision. Until attached to a service graph
// the list is empty and the operations do nothing.
class CollectionsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(CollectionListModel* list READ list CONSTANT)
    Q_PROPERTY(bool attached READ isAttached NOTIFY attachedChanged)
public:
    explicit CollectionsModel(QObject* parent = nullptr);
    ~CollectionsModel() override;

    void attach(ServiceGraph& graph);
    bool isAttached() const;
    CollectionListModel* list() { return &m_list; }

    // The create flow: the trimmed name, the palette colour for the number of collections that
    // exist now. A blank name creates nothing. Returns the new id, or -1.
    Q_INVOKABLE qint64 create(const QString& typedName);
    // Creates the collection and puts the screenshot into it; -1 when nothing was created.
    Q_INVOKABLE qint64 createWithScreenshot(const QString& typedName, qint64 screenshotId);
    // A blank name keeps the old one.
    Q_INVOKABLE void rename(qint64 id, const QString& typedName);
    Q_INVOKABLE void deleteCollection(qint64 id);
    // The colour the next new collection takes.
    Q_INVOKABLE QColor colorForNew() const;

    // Ids of the collections that hold the screenshot.
    Q_INVOKABLE QVariantList collectionsOf(qint64 screenshotId) const;
    // Adds the screenshot to the collection, or removes it when it is already there.
    Q_INVOKABLE void toggleMembership(qint64 collectionId, qint64 screenshotId);
    Q_INVOKABLE void removeFromCollection(qint64 collectionId, qint64 screenshotId);

    // The page's own view of one collection; the caller (QML) owns it.
    Q_INVOKABLE CollectionDetail* detail(qint64 id);

signals:
    void attachedChanged();
    // An operation the store refused, as a sentence for the snack bar.
    void failed(const QString& message);

private:
    template <typename Action> bool guarded(const QString& what, Action action);
    void reload();

    QPointer<ServiceGraph> m_graph;
    CollectionListModel m_list;
    QMetaObject::Connection m_stateConnection;
};
