#pragma once

#include "core/utils/result.h"
#include "data/models/collection.h"
#include "data/repositories/change_notifier.h"

#include <QDateTime>
#include <QList>
#include <QRgb>

#include <functional>
#include <optional>

class AppDatabase;

// Reads and writes `collections` and `collection_items`. Every operation gives its value or the
// database failure as a Result; a failed write raises no notification, a successful one notifies
// once.
class CollectionRepository : public ChangeNotifier {
    Q_OBJECT

public:
    explicit CollectionRepository(AppDatabase& db, QObject* parent = nullptr);

    // Source of "now" for created_at and added_at; defaults to the current time.
    void setClock(std::function<QDateTime()> clock);

    // Newest first, each with its member count and cover (most recently added member's path).
    Result<QList<Collection>> all() const;
    // Member count, no cover. None when missing.
    Result<std::optional<Collection>> byId(qint64 id) const;

    // Stores the name as given (the caller trims) and an empty description. Returns the new id.
    Result<qint64> create(const QString& name, QRgb color = Collection::defaultColor);
    Status rename(qint64 id, const QString& name);
    // Memberships go with it; screenshots stay. Notifies also when no row matched.
    Status deleteCollection(qint64 id);

    // Adds a member, or refreshes its added_at when already there (so it becomes the cover).
    // A NotFound error, writing nothing, when the collection or the screenshot is missing.
    Status addToCollection(qint64 collectionId, qint64 screenshotId);
    // Removes a membership (nothing to remove is fine). A NotFound error when the collection or
    // the screenshot is missing.
    Status removeFromCollection(qint64 collectionId, qint64 screenshotId);
    // Ids of the collections holding the screenshot, ascending.
    Result<QList<qint64>> collectionsOf(qint64 screenshotId) const;

private:
    // NotFound when either end is missing; a failing statement throws (inside databaseCall).
    Status _requireMembershipEnds(qint64 collectionId, qint64 screenshotId) const;

    AppDatabase& m_db;
    std::function<QDateTime()> m_clock;
};
