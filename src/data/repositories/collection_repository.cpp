/*
 * Implements CollectionRepository over AppDatabase. Each method runs its SQL inside databaseCall,
 * which returns a database failure as the method's Result or Status. Writes call _notify only
 * after their statement has run, so a failed write raises no notification. Both reads add the
 * member count through the shared kItemCount subquery; all() also picks a cover path. Adding and
 * removing a member first check that both the collection and the screenshot exist, through
 * _requireMembershipEnds. created_at and added_at come from the replaceable m_clock.
 */
#include "data/repositories/collection_repository.h"

#include "data/db/app_database.h"
#include "data/db/database_call.h"

namespace {

// A correlated subquery that counts one collection's memberships. It relies on the outer query
// naming the collections table "c", and both reads splice it in with arg().
const char* const kItemCount =
    "(SELECT COUNT(*) FROM collection_items ci WHERE ci.collection_id = c.id) AS item_count";

} // namespace

CollectionRepository::CollectionRepository(AppDatabase& db, QObject* parent)
    : ChangeNotifier(parent)
    , m_db(db)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

void CollectionRepository::setClock(std::function<QDateTime()> clock)
{
    // Affects only writes made after the call. Stored timestamps keep the value they had.
    m_clock = std::move(clock);
}

Result<QList<Collection>> CollectionRepository::all() const
{
    return databaseCall([&]() -> QList<Collection> {
        // Ties in added_at and created_at fall back to insertion order so the cover and the list
        // order stay stable between reads.
        SqlStatement statement = m_db.prepare(
            QStringLiteral("SELECT c.*, %1, "
                           "(SELECT s.path FROM collection_items ci "
                           "JOIN screenshots s ON s.id = ci.screenshot_id "
                           "WHERE ci.collection_id = c.id "
                           "ORDER BY ci.added_at DESC, ci.rowid DESC LIMIT 1) AS cover_path "
                           "FROM collections c ORDER BY c.created_at DESC, c.id DESC")
                .arg(QLatin1String(kItemCount)));
        // The list keeps the SQL order: newest created_at first, then the higher id among ties.
        QList<Collection> collections;
        while (statement.next()) {
            collections.append(Collection::fromRow(statement));
        }
        return collections;
    });
}

Result<std::optional<Collection>> CollectionRepository::byId(qint64 id) const
{
    return databaseCall([&]() -> std::optional<Collection> {
        // NULL AS cover_path gives this row the same column set as all()'s, so one
        // Collection::fromRow reads both.
        SqlStatement statement = m_db.prepare(
            QStringLiteral("SELECT c.*, %1, NULL AS cover_path FROM collections c WHERE c.id = ?")
                .arg(QLatin1String(kItemCount)));
        statement.bind(1, id);
        if (!statement.next()) {
            // An unknown id is a successful result holding nullopt, not an error.
            return std::nullopt;
        }
        return Collection::fromRow(statement);
    });
}

Result<qint64> CollectionRepository::create(const QString& name, QRgb color)
{
    return databaseCall([&]() -> qint64 {
        // The QRgb is widened to qint64 so it keeps its unsigned value. For example, 0xFF336699 is
        // stored as 4281558681, not as a negative number.
        m_db.prepare(
                QStringLiteral("INSERT INTO collections (name, description, color, created_at) "
                               "VALUES (?, ?, ?, ?)"))
            .bindAll(name, QString(QLatin1String("")), qint64(color), m_clock().toMSecsSinceEpoch())
            .execute();
        // The rowid is read straight after the insert. The notification is queued, so no listener
        // can run in between.
        const qint64 id = m_db.lastInsertRowId();
        _notify();
        return id;
    });
}

Status CollectionRepository::rename(qint64 id, const QString& name)
{
    return databaseCall([&] {
        m_db.prepare(QStringLiteral("UPDATE collections SET name = ? WHERE id = ?"))
            .bindAll(name, id)
            .execute();
        // Notifies even when no collection has that id, because the update's row count is not
        // checked.
        _notify();
    });
}

Status CollectionRepository::deleteCollection(qint64 id)
{
    return databaseCall([&] {
        // Notifies whether or not a row was deleted.
        m_db.prepare(QStringLiteral("DELETE FROM collections WHERE id = ?")).bind(1, id).execute();
        _notify();
    });
}

Status CollectionRepository::addToCollection(qint64 collectionId, qint64 screenshotId)
{
    return databaseCall([&]() -> Status {
        // The check runs before the write. A missing end returns NotFound with nothing written and
        // no notification.
        if (Status ends = _requireMembershipEnds(collectionId, screenshotId); !ends.ok()) {
            return ends;
        }
        // An upsert: adding an existing pair keeps its row but moves added_at to now. That makes
        // it the cover in all(), which orders members by added_at DESC. A duplicate add never
        // fails on the unique pair.
        m_db.prepare(QStringLiteral("INSERT INTO collection_items (collection_id, screenshot_id, "
                                    "added_at) VALUES (?, ?, ?) "
                                    "ON CONFLICT(collection_id, screenshot_id) "
                                    "DO UPDATE SET added_at = excluded.added_at"))
            .bindAll(collectionId, screenshotId, m_clock().toMSecsSinceEpoch())
            .execute();
        _notify();
        return Done{};
    });
}

Status CollectionRepository::removeFromCollection(qint64 collectionId, qint64 screenshotId)
{
    return databaseCall([&]() -> Status {
        if (Status ends = _requireMembershipEnds(collectionId, screenshotId); !ends.ok()) {
            return ends;
        }
        // Removing a membership that does not exist changes no rows but still succeeds and
        // notifies.
        m_db
            .prepare(QStringLiteral(
                "DELETE FROM collection_items WHERE collection_id = ? AND screenshot_id = ?"))
            .bindAll(collectionId, screenshotId)
            .execute();
        _notify();
        return Done{};
    });
}

Result<QList<qint64>> CollectionRepository::collectionsOf(qint64 screenshotId) const
{
    return databaseCall([&]() -> QList<qint64> {
        SqlStatement statement = m_db.prepare(
            QStringLiteral("SELECT collection_id FROM collection_items WHERE screenshot_id = ? "
                           "ORDER BY collection_id"));
        statement.bind(1, screenshotId);
        QList<qint64> ids;
        while (statement.next()) {
            // Ascending order comes from ORDER BY collection_id. A screenshot in no collection
            // gives an empty list.
            ids.append(statement.int64("collection_id"));
        }
        return ids;
    });
}

// Both EXISTS tests run in one statement, which always returns exactly one row.
Status CollectionRepository::_requireMembershipEnds(qint64 collectionId, qint64 screenshotId) const
{
    // The foreign keys would reject the insert too, but without saying which end is missing.
    SqlStatement statement = m_db.prepare(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM collections WHERE id = ?) AS has_collection, "
                       "EXISTS(SELECT 1 FROM screenshots WHERE id = ?) AS has_screenshot"));
    statement.bindAll(collectionId, screenshotId);
    if (!statement.next()) {
        // Throwing instead of returning an Error lets the enclosing databaseCall report this as a
        // database failure rather than NotFound.
        throw DatabaseError(QStringLiteral("cannot check collection membership"));
    }
    // The collection is checked first, so when both ends are missing the error names the
    // collection.
    if (statement.int64("has_collection") == 0) {
        return Error{ErrorKind::NotFound,
                     QStringLiteral("no collection with id %1").arg(collectionId)};
    }
    if (statement.int64("has_screenshot") == 0) {
        return Error{ErrorKind::NotFound,
                     QStringLiteral("no screenshot with id %1").arg(screenshotId)};
    }
    return Done{};
}
