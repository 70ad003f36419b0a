#include "data/db/app_database.h"
#include "data/db/database_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

class TestAppDatabase : public QObject {
    Q_OBJECT

private:
    static QStringList objectNames(const AppDatabase& db, const char* type)
    {
        SqlStatement query = db.prepare(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? ORDER BY name"));
        query.bind(1, type);
        QStringList names;
        while (query.next()) {
            names << query.text("name");
        }
        return names;
    }

    static QStringList columns(const AppDatabase& db)
    {
        SqlStatement info = db.prepare(QStringLiteral("PRAGMA table_info(screenshots)"));
        QStringList names;
        while (info.next()) {
            names << info.text("name");
        }
        return names;
    }

    // A database as the first released version left it: version-1 schema and rows.
    static void writeVersion1Database(const QString& folder)
    {
        sqlite3* raw = nullptr;
        QDir().mkpath(folder);
        QVERIFY(sqlite3_open((folder + "/lorimek.db").toUtf8(), &raw) == SQLITE_OK);
        const char* sql =
            "CREATE TABLE screenshots (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL "
            "UNIQUE, file_name TEXT NOT NULL, folder TEXT NOT NULL, file_size INTEGER NOT NULL "
            "DEFAULT 0, content_hash TEXT NOT NULL DEFAULT '', taken_at INTEGER NOT NULL, "
            "indexed_at INTEGER, ocr_text TEXT NOT NULL DEFAULT '', title TEXT NOT NULL DEFAULT "
            "'', summary TEXT NOT NULL DEFAULT '', tags TEXT NOT NULL DEFAULT '[]', category TEXT "
            "NOT NULL DEFAULT '', is_favorite INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL "
            "DEFAULT 'pending', embedding BLOB);"
            "INSERT INTO screenshots(path, file_name, folder, taken_at, title) "
            "VALUES('/s/a.png', 'a.png', '/s', 1, 'Invoice');"
            "INSERT INTO screenshots(path, file_name, folder, taken_at, title, ocr_text, tags) "
            "VALUES('/s/b.png', 'b.png', '/s', 2, ' Receipt', 'Total 42', '[\"bill\"]');"
            "PRAGMA user_version = 1;";
        QVERIFY(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) == SQLITE_OK);
        sqlite3_close(raw);
    }

private slots:
    void newDatabaseHasTheWholeSchema()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("nested/db");
        auto db = AppDatabase::open(folder);
        QVERIFY(QFile::exists(folder + "/lorimek.db"));
        QCOMPARE(db->queryInt("PRAGMA user_version;"), 3);
        QCOMPARE(db->queryInt("PRAGMA foreign_keys;"), 1);
        QCOMPARE(db->prepare("PRAGMA journal_mode;").next(), true);
        for (const char* table : {"screenshots", "collections", "collection_items",
                                  "search_preferences", "screenshots_fts"}) {
            QVERIFY2(objectNames(*db, "table").contains(table), table);
        }
        QCOMPARE(objectNames(*db, "trigger"),
                 QStringList({"screenshots_ad", "screenshots_ai", "screenshots_au"}));
        for (const char* index :
             {"idx_screenshots_taken_at", "idx_screenshots_favorite", "idx_screenshots_status",
              "idx_screenshots_category", "idx_collection_items_screenshot",
              "idx_search_preferences_token"}) {
            QVERIFY2(objectNames(*db, "index").contains(index), index);
        }
        QCOMPARE(columns(*db).size(), 22);
        QCOMPARE(columns(*db).last(), QString("height"));
        QCOMPARE(db->queryInt("SELECT count(*) FROM screenshots_fts"), 0);
    }

    void versionOneRowsAreMigratedAndBackfilled()
    {
        QTemporaryDir dir;
        writeVersion1Database(dir.path());
        auto db = AppDatabase::open(dir.path());
        QCOMPARE(db->queryInt("PRAGMA user_version;"), 3);
        QCOMPARE(columns(*db).mid(16), QStringList({"source_app", "visual_hints", "search_memory",
                                                    "description", "width", "height"}));
        SqlStatement rows = db->prepare(
            "SELECT search_memory, visual_hints, width, height FROM screenshots ORDER BY id");
        QVERIFY(rows.next());
        QCOMPARE(rows.text("search_memory"), QString("Invoice\n\n\n[]\n\na.png"));
        QCOMPARE(rows.text("visual_hints"), QString("[]"));
        QCOMPARE(rows.int64("width"), 0);
        QCOMPARE(rows.int64("height"), 0);
        QVERIFY(rows.next());
        // TRIM takes the leading blank but no line feeds.
        QCOMPARE(rows.text("search_memory"), QString("Receipt\n\n\n[\"bill\"]\nTotal 42\nb.png"));

        SqlStatement hits = db->prepare(
            "SELECT rowid FROM screenshots_fts WHERE screenshots_fts MATCH ? ORDER BY rowid");
        hits.bind(1, "invoice OR total");
        QList<qint64> ids;
        while (hits.next()) {
            ids << hits.int64("rowid");
        }
        QCOMPARE(ids, QList<qint64>({1, 2}));
        db->execute("INSERT INTO screenshots_fts(screenshots_fts) VALUES('integrity-check')");
    }

    void versionTwoGainsOnlyDimensions()
    {
        QTemporaryDir dir;
        {
            auto db = AppDatabase::open(dir.path());
            db->execute("INSERT INTO screenshots(path, file_name, folder, taken_at, "
                        "search_memory) VALUES('/x.png', 'x.png', '/', 1, 'kept')");
            db->execute("ALTER TABLE screenshots DROP COLUMN height");
            db->execute("ALTER TABLE screenshots DROP COLUMN width");
            db->execute("PRAGMA user_version = 2;");
        }
        auto db = AppDatabase::open(dir.path());
        QCOMPARE(db->queryInt("PRAGMA user_version;"), 3);
        QCOMPARE(columns(*db).size(), 22);
        SqlStatement row = db->prepare("SELECT search_memory FROM screenshots");
        QVERIFY(row.next());
        QCOMPARE(row.text("search_memory"), QString("kept"));
    }

    void deletingARowCascadesEverywhere()
    {
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.path());
        db->execute("INSERT INTO screenshots(path, file_name, folder, taken_at, title) "
                    "VALUES('/a.png', 'a.png', '/', 1, 'Quarterly report')");
        db->execute("INSERT INTO collections(name, created_at) VALUES('Work', 1)");
        db->execute("INSERT INTO collection_items VALUES(1, 1, 5)");
        db->execute("INSERT INTO search_preferences(token, screenshot_id, last_opened_at) "
                    "VALUES('report', 1, 5)");
        db->execute("UPDATE screenshots SET is_favorite = 1 WHERE id = 1");
        QCOMPARE(db->queryInt("SELECT count(*) FROM screenshots_fts WHERE screenshots_fts "
                              "MATCH 'quarterly'"),
                 1);
        db->execute("DELETE FROM screenshots WHERE id = 1");
        QCOMPARE(db->queryInt("SELECT count(*) FROM screenshots_fts WHERE screenshots_fts "
                              "MATCH 'quarterly'"),
                 0);
        QCOMPARE(db->queryInt("SELECT count(*) FROM collection_items"), 0);
        QCOMPARE(db->queryInt("SELECT count(*) FROM search_preferences"), 0);
        db->execute("INSERT INTO screenshots_fts(screenshots_fts) VALUES('integrity-check')");
    }

    void badFilesAndFoldersThrow()
    {
        QTemporaryDir dir;
        QFile junk(dir.filePath("lorimek.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, AppDatabase::open(dir.path()));

        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, AppDatabase::open(dir.filePath("file/db")));
    }

    void disposeIsSafeTwiceAndCheckpointAfterIsSilent()
    {
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.path());
        db->dispose();
        db->dispose();
        db->checkpoint();
        QVERIFY(!db->isOpen());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db->prepare("SELECT 1"));
    }
};

QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_app_database.moc"
