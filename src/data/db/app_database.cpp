#include "data/db/app_database.h"

#include "data/db/database_error.h"

#include <QDir>

#include <sqlite3.h>

namespace {

const char* const kFtsColumns =
    "title, summary, description, ocr_text, tags, category, file_name, source_app, search_memory";

QString ftsValues(const char* row)
{
    QStringList values;
    for (const QString& column : QString::fromLatin1(kFtsColumns).split(QStringLiteral(", "))) {
        values << QStringLiteral("%1.%2").arg(QLatin1String(row), column);
    }
    return values.join(QStringLiteral(", "));
}

// The back-fill's partial index: holds only indexed rows without dimensions, so a library with
// nothing to back-fill costs one empty probe. Keyed on status so that the planner prefers it to
// idx_screenshots_status for the back-fill's `status = 'done'` term.
const char* const kMissingDimensionsIndex =
    "CREATE INDEX IF NOT EXISTS idx_screenshots_missing_dimensions ON screenshots(status) "
    "WHERE status = 'done' AND (width = 0 OR height = 0)";

// BEGIN IMMEDIATE on construction (waiting for another process's write lock), ROLLBACK on
// destruction unless committed.
class Transaction {
public:
    explicit Transaction(const AppDatabase& db)
        : m_db(db)
    {
        m_db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction()
    {
        if (!m_committed) {
            sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    void commit()
    {
        m_db.execute(QStringLiteral("COMMIT"));
        m_committed = true;
    }

private:
    const AppDatabase& m_db;
    bool m_committed = false;
};

} // namespace

AppDatabase::AppDatabase(sqlite3* db, QString filePath)
    : m_db(db)
    , m_filePath(std::move(filePath))
{
}

AppDatabase::~AppDatabase()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
    }
}

std::unique_ptr<AppDatabase> AppDatabase::open(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        throw DatabaseError(QStringLiteral("cannot create the folder %1").arg(folder));
    }
    const QString filePath = QDir(folder).filePath(QStringLiteral("lorimek.db"));
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(filePath.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QStringLiteral("cannot open %1: %2")
                                    .arg(filePath, db ? QString::fromUtf8(sqlite3_errmsg(db))
                                                      : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(db);
        throw DatabaseError(message, rc);
    }
    std::unique_ptr<AppDatabase> database(new AppDatabase(db, filePath));
    // Another process (the application beside the command line) may hold the write lock for the
    // length of one statement or one migration step; wait for it instead of failing at once.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Before any pragma: switching to WAL writes the file header, and a newer library must stay
    // byte-for-byte as it is.
    const qint64 version = database->queryInt(QStringLiteral("PRAGMA user_version;"));
    if (version > currentVersion) {
        throw DatabaseError::newerSchema(version, currentVersion);
    }
    database->execute(QStringLiteral("PRAGMA journal_mode = WAL;"));
    database->execute(QStringLiteral("PRAGMA synchronous = NORMAL;"));
    database->execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    // 8 MB of pages: the start-up reads (every vector, the rescan's manifest) pass through the
    // cache once and would fill a larger one with pages nobody reads again, while the operating
    // system keeps the file's pages anyway.
    database->execute(QStringLiteral("PRAGMA cache_size = -8000;"));
    database->migrate();
    database->narrowFullTextUpdateTrigger();
    database->createMissingDimensionsIndex();
    return database;
}

void AppDatabase::checkpoint() noexcept
{
    if (!m_db) {
        return;
    }
    // A truncating checkpoint waits for every other connection; on the event loop it must not.
    // Without the wait it copies what it can and truncates when no other process is busy.
    sqlite3_busy_timeout(m_db, 0);
    sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

AppDatabase::Revision AppDatabase::revision() const
{
    if (!m_db) {
        throw DatabaseError(QStringLiteral("database is closed"), SQLITE_MISUSE);
    }
    return {sqlite3_total_changes64(m_db), queryInt(QStringLiteral("PRAGMA data_version"))};
}

bool AppDatabase::compactFullTextIndex(int pages) noexcept
{
    if (!m_db || pages <= 0) {
        return false;
    }
    // Like the checkpoint, on the event loop: never wait for another process's lock.
    sqlite3_busy_timeout(m_db, 0);
    try {
        bool merge = m_compacting;
        if (!merge && m_compactionChecked != revision()) {
            m_compactionChecked = revision();
            merge = fullTextIndexIsScattered();
        }
        if (merge) {
            // A negative count first: every segment joins one level and even two of them are
            // merged. Positive counts then carry that merge on without restarting it when
            // indexing adds a segment meanwhile.
            const qint64 before = sqlite3_total_changes64(m_db);
            prepare(QStringLiteral("INSERT INTO screenshots_fts(screenshots_fts, rank) "
                                   "VALUES('merge', ?)"))
                .bind(1, qint64(m_compacting ? pages : -pages))
                .execute();
            // A slice that merged anything counts at least two changes.
            m_compacting = sqlite3_total_changes64(m_db) - before >= 2;
            if (!m_compacting) {
                m_compactionChecked = revision();
            }
        }
    } catch (const DatabaseError&) {
        // Locked by another process, most likely: the next slice looks again.
        m_compactionChecked.reset();
    }
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    return m_compacting;
}

bool AppDatabase::fullTextIndexIsScattered() const
{
    // The index's own table of leaf pages, a row per page that starts a word, by segment: small
    // next to the index, and enough for each segment's share.
    SqlStatement segments = prepare(
        QStringLiteral("SELECT COUNT(*) AS segments, COALESCE(MAX(pages), 0) AS largest, "
                       "COALESCE(SUM(pages), 0) AS total "
                       "FROM (SELECT COUNT(*) AS pages FROM screenshots_fts_idx GROUP BY segid)"));
    if (!segments.next()) {
        return false;
    }
    return segments.int64("segments") > 1 &&
           double(segments.int64("largest")) < compactShare * double(segments.int64("total"));
}

void AppDatabase::setBusyTimeout(std::chrono::milliseconds timeout)
{
    m_busyTimeoutMs = int(timeout.count());
    if (m_db) {
        sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    }
}

void AppDatabase::dispose() noexcept
{
    if (!m_db) {
        return;
    }
    checkpoint();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

SqlStatement AppDatabase::prepare(const QString& sql) const
{
    return SqlStatement(m_db, sql);
}

void AppDatabase::execute(const QString& sql) const
{
    prepare(sql).execute();
}

qint64 AppDatabase::queryInt(const QString& sql) const
{
    SqlStatement statement = prepare(sql);
    if (!statement.next()) {
        return 0;
    }
    return sqlite3_column_int64(statement.handle(), 0);
}

qint64 AppDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int AppDatabase::changes() const
{
    return sqlite3_changes(m_db);
}

void AppDatabase::migrate()
{
    migrateStep(1, [this] { createVersion1Schema(); });
    migrateStep(2, [this] { migrateToVersion2(); });
    migrateStep(3, [this] {
        _addColumnIfMissing(QStringLiteral("width"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
        _addColumnIfMissing(QStringLiteral("height"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    });
}

void AppDatabase::migrateStep(int version, const std::function<void()>& step)
{
    if (queryInt(QStringLiteral("PRAGMA user_version;")) >= version) {
        return;
    }
    // The step and its version commit together: an interrupted step leaves the previous version
    // and nothing of itself.
    Transaction transaction(*this);
    // Another process may have run the step while this one waited for the lock.
    if (queryInt(QStringLiteral("PRAGMA user_version;")) >= version) {
        return;
    }
    step();
    execute(QStringLiteral("PRAGMA user_version = %1;").arg(version));
    transaction.commit();
}

void AppDatabase::narrowFullTextUpdateTrigger()
{
    // Outside the numbered steps, like the index below: older builds keep working with either
    // trigger. One that fired on every update rewrote a row's index entries for a favourite, a
    // status or a size, adding a segment to the index each time and making every cache of what the
    // index holds start over.
    QString sql;
    {
        SqlStatement trigger = prepare(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = 'screenshots_au'"));
        if (trigger.next()) {
            sql = trigger.text("sql");
        }
    }
    if (sql.isEmpty() || sql.contains(QLatin1String("UPDATE OF"))) {
        return;
    }
    Transaction transaction(*this);
    execute(QStringLiteral("DROP TRIGGER IF EXISTS screenshots_au"));
    createFullTextIndex();
    transaction.commit();
}

void AppDatabase::createMissingDimensionsIndex()
{
    // An index only, outside the numbered steps: older builds of the same schema open the library
    // unchanged (SQLite maintains the index for them), and the version keeps meaning the layout
    // of the tables.
    SqlStatement exists =
        prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = "
                               "'idx_screenshots_missing_dimensions'"));
    if (exists.next()) {
        return;
    }
    execute(QString::fromLatin1(kMissingDimensionsIndex));
}

QStringList AppDatabase::integrityProblems() const
{
    QStringList problems;
    try {
        SqlStatement check = prepare(QStringLiteral("PRAGMA integrity_check(100)"));
        while (check.next()) {
            const QString line = check.text("integrity_check");
            if (line != QLatin1String("ok")) {
                problems << line;
            }
        }
    } catch (const DatabaseError& error) {
        // Damage bad enough stops the check itself.
        if (error.kind() != DatabaseError::Kind::Corrupt) {
            throw;
        }
        problems << error.reason();
    }
    return problems;
}

QString AppDatabase::fullTextIndexProblem() const
{
    try {
        // rank = 1 also compares every entry with the content table.
        execute(QStringLiteral(
            "INSERT INTO screenshots_fts(screenshots_fts, rank) VALUES('integrity-check', 1)"));
    } catch (const DatabaseError& error) {
        if (error.kind() != DatabaseError::Kind::Corrupt) {
            throw;
        }
        return error.reason();
    }
    return {};
}

void AppDatabase::rebuildFullTextIndex() const
{
    Transaction transaction(*this);
    execute(QStringLiteral("INSERT INTO screenshots_fts(screenshots_fts) VALUES('rebuild')"));
    transaction.commit();
}

void AppDatabase::rebuildIndexes() const
{
    execute(QStringLiteral("REINDEX"));
}

void AppDatabase::createVersion1Schema()
{
    execute(QStringLiteral("CREATE TABLE screenshots ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "path TEXT NOT NULL UNIQUE, "
                           "file_name TEXT NOT NULL, "
                           "folder TEXT NOT NULL, "
                           "file_size INTEGER NOT NULL DEFAULT 0, "
                           "content_hash TEXT NOT NULL DEFAULT '', "
                           "taken_at INTEGER NOT NULL, "
                           "indexed_at INTEGER, "
                           "ocr_text TEXT NOT NULL DEFAULT '', "
                           "title TEXT NOT NULL DEFAULT '', "
                           "summary TEXT NOT NULL DEFAULT '', "
                           "tags TEXT NOT NULL DEFAULT '[]', "
                           "category TEXT NOT NULL DEFAULT '', "
                           "is_favorite INTEGER NOT NULL DEFAULT 0, "
                           "status TEXT NOT NULL DEFAULT 'pending', "
                           "embedding BLOB)"));
    execute(QStringLiteral("CREATE INDEX idx_screenshots_taken_at ON screenshots(taken_at DESC);"));
    execute(QStringLiteral("CREATE INDEX idx_screenshots_favorite ON screenshots(is_favorite) "
                           "WHERE is_favorite = 1;"));
    execute(QStringLiteral("CREATE INDEX idx_screenshots_status ON screenshots(status);"));
    execute(QStringLiteral("CREATE INDEX idx_screenshots_category ON screenshots(category);"));
    createFullTextIndex();
    execute(QStringLiteral("CREATE TABLE IF NOT EXISTS collections ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "name TEXT NOT NULL, "
                           "description TEXT NOT NULL DEFAULT '', "
                           "color INTEGER NOT NULL DEFAULT 4286344432, "
                           "created_at INTEGER NOT NULL)"));
    execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS collection_items ("
        "collection_id INTEGER NOT NULL REFERENCES collections(id) ON DELETE CASCADE, "
        "screenshot_id INTEGER NOT NULL REFERENCES screenshots(id) ON DELETE CASCADE, "
        "added_at INTEGER NOT NULL, "
        "PRIMARY KEY (collection_id, screenshot_id))"));
    execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_collection_items_screenshot ON "
                           "collection_items(screenshot_id);"));
    createSearchPreferences();
}

void AppDatabase::migrateToVersion2()
{
    _addColumnIfMissing(QStringLiteral("source_app"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    _addColumnIfMissing(QStringLiteral("visual_hints"),
                        QStringLiteral("TEXT NOT NULL DEFAULT '[]'"));
    _addColumnIfMissing(QStringLiteral("search_memory"),
                        QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    _addColumnIfMissing(QStringLiteral("description"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    execute(
        QStringLiteral("UPDATE screenshots SET search_memory = TRIM("
                       "COALESCE(title, '') || char(10) || COALESCE(summary, '') || char(10) || "
                       "COALESCE(category, '') || char(10) || COALESCE(tags, '') || char(10) || "
                       "COALESCE(ocr_text, '') || char(10) || COALESCE(file_name, '')) "
                       "WHERE search_memory = ''"));
    execute(QStringLiteral("DROP TRIGGER IF EXISTS screenshots_ai"));
    execute(QStringLiteral("DROP TRIGGER IF EXISTS screenshots_ad"));
    execute(QStringLiteral("DROP TRIGGER IF EXISTS screenshots_au"));
    execute(QStringLiteral("DROP TABLE IF EXISTS screenshots_fts"));
    createFullTextIndex();
    execute(QStringLiteral("INSERT INTO screenshots_fts(screenshots_fts) VALUES('rebuild')"));
    createSearchPreferences();
}

void AppDatabase::createFullTextIndex()
{
    const QString columns = QString::fromLatin1(kFtsColumns);
    execute(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS screenshots_fts USING fts5(%1, "
                           "content='screenshots', content_rowid='id', "
                           "tokenize='unicode61 remove_diacritics 2')")
                .arg(columns));
    const QString deleteRow =
        QStringLiteral("INSERT INTO screenshots_fts(screenshots_fts, rowid, %1) "
                       "VALUES('delete', old.id, %2);")
            .arg(columns, ftsValues("old"));
    const QString insertRow =
        QStringLiteral("INSERT INTO screenshots_fts(rowid, %1) VALUES(new.id, %2);")
            .arg(columns, ftsValues("new"));
    execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS screenshots_ai AFTER INSERT ON "
                           "screenshots BEGIN %1 END")
                .arg(insertRow));
    execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS screenshots_ad AFTER DELETE ON "
                           "screenshots BEGIN %1 END")
                .arg(deleteRow));
    execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS screenshots_au AFTER UPDATE OF %1 ON "
                           "screenshots BEGIN %2 %3 END")
                .arg(columns, deleteRow, insertRow));
}

void AppDatabase::createSearchPreferences()
{
    execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS search_preferences ("
        "token TEXT NOT NULL, "
        "screenshot_id INTEGER NOT NULL REFERENCES screenshots(id) ON DELETE CASCADE, "
        "weight REAL NOT NULL DEFAULT 1.0, "
        "category TEXT NOT NULL DEFAULT '', "
        "tags TEXT NOT NULL DEFAULT '[]', "
        "last_opened_at INTEGER NOT NULL, "
        "PRIMARY KEY (token, screenshot_id))"));
    execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_search_preferences_token ON "
                           "search_preferences(token);"));
}

void AppDatabase::_addColumnIfMissing(const QString& column, const QString& declaration)
{
    SqlStatement info = prepare(QStringLiteral("PRAGMA table_info(screenshots)"));
    while (info.next()) {
        if (info.text("name") == column) {
            return;
        }
    }
    execute(QStringLiteral("ALTER TABLE screenshots ADD COLUMN %1 %2").arg(column, declaration));
}
