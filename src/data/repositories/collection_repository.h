#pragma once

#include "data/models/collection.h"
#include "data/repositories/change_notifier.h"

#include <QDateTime>
#include <QList>
#include <QRgb>

#include <functional>
#include <optional>

class AppDatabase;

// Reads and writes `collections` and `collection_items`. Every failing statement throws
// DatabaseError and raises no notification; every successful write notifies once.
class CollectionRepository : public ChangeNotifier {
    Q_OBJECT

public:
    explicit CollectionRepository(AppDatabase& db, QObject* parent = nullptr);

    // Source of "now" for created_at and added_at; defaults to the current time.
    void setClock(std::function<QDateTime()> clock);

    // Newest first, each with its member count and cover (most recently added member's path).
    QList<Collection> all() const;
    // Member count, no cover. None when missing.
    std::optional<Collection> byId(qint64 id) const;

    // Stores the name as given (the caller trims) and an empty description. Returns the new id.
    qint64 create(const QString& name, QRgb color = Collection::defaultColor);
    void rename(qint64 id, const QString& name);
    // Memberships go with it; screenshots stay. Notifies also when no row matched.
    void deleteCollection(qint64 id);

    // Adds a member, or refreshes its added_at when already there (so it becomes the cover).
    // Throws DatabaseError, writing nothing, when the collection or the screenshot is missing.
    void addToCollection(qint64 collectionId, qint64 screenshotId);
    // Removes a membership (nothing to remove is fine). Throws DatabaseError when the collection
    // or the screenshot is missing.
    void removeFromCollection(qint64 collectionId, qint64 screenshotId);
    // Ids of the collections holding the screenshot, ascending.
    QList<qint64> collectionsOf(qint64 screenshotId) const;

private:
    void _requireMembershipEnds(qint64 collectionId, qint64 screenshotId) const;

    AppDatabase& m_db;
    std::function<QDateTime()> m_clock;
};
