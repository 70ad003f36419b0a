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
    database->execute(QStringLiteral("PRAGMA journal_mode = WAL;"));
    database->execute(QStringLiteral("PRAGMA synchronous = NORMAL;"));
    database->execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    database->execute(QStringLiteral("PRAGMA cache_size = -32000;"));
    database->migrate();
    return database;
}

void AppDatabase::checkpoint() noexcept
{
    if (!m_db) {
        return;
    }
    sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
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
    qint64 version = queryInt(QStringLiteral("PRAGMA user_version;"));
    if (version == 0) {
        createVersion1Schema();
        execute(QStringLiteral("PRAGMA user_version = 1;"));
        version = 1;
    }
    if (version < 2) {
        migrateToVersion2();
        execute(QStringLiteral("PRAGMA user_version = 2;"));
    }
    if (version < 3) {
        _addColumnIfMissing(QStringLiteral("width"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
        _addColumnIfMissing(QStringLiteral("height"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
        execute(QStringLiteral("PRAGMA user_version = 3;"));
    }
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
    execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS screenshots_au AFTER UPDATE ON "
                           "screenshots BEGIN %1 %2 END")
                .arg(deleteRow, insertRow));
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
