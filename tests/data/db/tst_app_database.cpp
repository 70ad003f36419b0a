/*
 * Exercises AppDatabase against real SQLite files in temporary folders: opening fresh folders,
 * migrating libraries built by hand at older schema versions, refusing newer ones, and keeping the
 * full-text index on screenshots in step through triggers. Static helpers either read through
 * AppDatabase's prepare and queryInt or go around it with raw sqlite3 handles. The raw handles let
 * a test plant a schema, an obstacle or a competing lock that AppDatabase itself would not
 * produce. Many tests open a library, let the pointer go out of scope to close it, alter the file
 * raw, and reopen it so the open path meets the altered state.
 */
#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "data/repositories/full_text_index_state.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <thread>

class TestAppDatabase : public QObject {
    Q_OBJECT

private:
    // Sorted names of one object type from sqlite_master; callers compare the exact list for
    // triggers and only test membership for tables and indexes, where SQLite adds objects of its
    // own.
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
        // Writes through a raw handle rather than AppDatabase, whose open would upgrade the file
        // at once.
        sqlite3* raw = nullptr;
        QDir().mkpath(folder);
        QVERIFY(sqlite3_open((folder + "/lorimek.db").toUtf8(), &raw) == SQLITE_OK);
        // Sixteen columns; the second row's title starts with a blank to exercise the back-fill's
        // trimming, and its tags and OCR text are non-empty so their places in search_memory show.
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

    // The error text is copied before sqlite3_free and the handle closed before the check, because
    // a failing QVERIFY returns from this helper at once.
    static void runRaw(const QString& file, const char* sql)
    {
        sqlite3* raw = nullptr;
        QVERIFY(sqlite3_open(file.toUtf8(), &raw) == SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(raw, sql, nullptr, nullptr, &error);
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        sqlite3_close(raw);
        QVERIFY2(rc == SQLITE_OK, qPrintable(message));
    }

    // An unreadable file gives an empty array, which callers rule out before comparing, since two
    // empty hashes would compare equal.
    static QByteArray sha256(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // Segments of the full-text index, from its table of leaf pages.
    static qint64 fullTextSegments(const AppDatabase& db)
    {
        // A result of 1 means the whole index sits in a single merged segment.
        return db.queryInt("SELECT COUNT(DISTINCT segid) FROM screenshots_fts_idx");
    }

    static QList<qint64> fullTextMatches(const AppDatabase& db, const char* expression)
    {
        // The expression is passed as an FTS5 query, so "word1*" is a prefix search; rowids come
        // back sorted so lists compare directly.
        SqlStatement query = db.prepare("SELECT rowid FROM screenshots_fts WHERE screenshots_fts "
                                        "MATCH ? ORDER BY rowid");
        query.bind(1, expression);
        QList<qint64> rows;
        while (query.next()) {
            rows << query.int64("rowid");
        }
        return rows;
    }

    // One row per statement, as indexing writes them: each adds a segment to the full-text index.
    static void addRows(const AppDatabase& db, int from, int count, int wordsEach)
    {
        // Prepared once and reset after every execute, so the same statement serves every row.
        SqlStatement insert = db.prepare("INSERT INTO screenshots(path, file_name, folder, "
                                         "taken_at, ocr_text) VALUES(?, 'a.png', '/s', 1, ?)");
        for (int row = from; row < from + count; ++row) {
            // Row 3 with wordsEach 2 stores "common word3x0 word3x1": "common" hits every row,
            // each other word hits exactly one.
            QStringList words{QStringLiteral("common")};
            for (int word = 0; word < wordsEach; ++word) {
                words << QStringLiteral("word%1x%2").arg(row).arg(word);
            }
            insert.bindAll(QStringLiteral("/s/%1.png").arg(row), words.join(' ')).execute();
            insert.reset();
        }
    }

    // Another process's connection holding the write lock, released after `holdFor`.
    class LockHolder {
    public:
        // BEGIN IMMEDIATE takes the write lock before any write, so the test's connection meets a
        // busy database from its first statement.
        LockHolder(const QString& file, std::chrono::milliseconds holdFor)
        {
            sqlite3_open(file.toUtf8(), &m_db);
            sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            // The commit runs on its own thread because the test thread is blocked inside the
            // statement that waits for this lock.
            m_release = std::thread([this, holdFor] {
                std::this_thread::sleep_for(holdFor);
                sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
            });
        }
        ~LockHolder()
        {
            // Joining first makes leaving the holder's scope wait until the commit has released
            // the lock, and keeps the handle open while the thread still uses it.
            m_release.join();
            sqlite3_close(m_db);
        }

    private:
        sqlite3* m_db = nullptr;
        std::thread m_release;
    };

private slots:
    void newDatabaseHasTheWholeSchema()
    {
        QTemporaryDir dir;
        // The nested folder does not exist yet, so this also checks that open creates missing
        // parent folders.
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
        // Exactly these three triggers are expected, and no others.
        QCOMPARE(objectNames(*db, "trigger"),
                 QStringList({"screenshots_ad", "screenshots_ai", "screenshots_au"}));
        for (const char* index :
             {"idx_screenshots_taken_at", "idx_screenshots_favorite", "idx_screenshots_status",
              "idx_screenshots_category", "idx_collection_items_screenshot",
              "idx_search_preferences_token", "idx_screenshots_missing_dimensions"}) {
            QVERIFY2(objectNames(*db, "index").contains(index), index);
        }
        // The 16 columns of the version-1 table plus the six appended by migrations give 22, with
        // height last.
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
        // mid(16) skips the sixteen columns written by writeVersion1Database, leaving exactly
        // those added by migration steps, in order.
        QCOMPARE(columns(*db).mid(16), QStringList({"source_app", "visual_hints", "search_memory",
                                                    "description", "width", "height"}));
        SqlStatement rows = db->prepare(
            "SELECT search_memory, visual_hints, width, height FROM screenshots ORDER BY id");
        QVERIFY(rows.next());
        // The back-fill joins six fields with line feeds, title first, tags fourth, OCR text
        // fifth, file name last; here "Invoice", "", "", "[]", "", "a.png" give this string.
        QCOMPARE(rows.text("search_memory"), QString("Invoice\n\n\n[]\n\na.png"));
        QCOMPARE(rows.text("visual_hints"), QString("[]"));
        // Migrated rows get 0 for width and height.
        QCOMPARE(rows.int64("width"), 0);
        QCOMPARE(rows.int64("height"), 0);
        QVERIFY(rows.next());
        // TRIM takes the leading blank but no line feeds.
        QCOMPARE(rows.text("search_memory"), QString("Receipt\n\n\n[\"bill\"]\nTotal 42\nb.png"));

        SqlStatement hits = db->prepare(
            "SELECT rowid FROM screenshots_fts WHERE screenshots_fts MATCH ? ORDER BY rowid");
        // Row 1 matches through its title and row 2 through its OCR text, so both back-filled rows
        // reached the index; the lower-case query still finds "Invoice".
        hits.bind(1, "invoice OR total");
        QList<qint64> ids;
        while (hits.next()) {
            ids << hits.int64("rowid");
        }
        QCOMPARE(ids, QList<qint64>({1, 2}));
        // FTS5's integrity-check command raises an error if the index disagrees with its content,
        // and execute would then throw.
        db->execute("INSERT INTO screenshots_fts(screenshots_fts) VALUES('integrity-check')");
    }

    void versionTwoGainsOnlyDimensions()
    {
        QTemporaryDir dir;
        {
            auto db = AppDatabase::open(dir.path());
            db->execute("INSERT INTO screenshots(path, file_name, folder, taken_at, "
                        "search_memory) VALUES('/x.png', 'x.png', '/', 1, 'kept')");
            // A version-2 library has no index over the dimensions.
            db->execute("DROP INDEX idx_screenshots_missing_dimensions");
            // The index was dropped just before, since SQLite refuses to drop a column an index
            // uses.
            db->execute("ALTER TABLE screenshots DROP COLUMN height");
            db->execute("ALTER TABLE screenshots DROP COLUMN width");
            db->execute("PRAGMA user_version = 2;");
        }
        // The inner scope has closed the first connection, so this open sees user_version 2 and
        // runs only the step to 3.
        auto db = AppDatabase::open(dir.path());
        QCOMPARE(db->queryInt("PRAGMA user_version;"), 3);
        QCOMPARE(columns(*db).size(), 22);
        SqlStatement row = db->prepare("SELECT search_memory FROM screenshots");
        QVERIFY(row.next());
        // The row written before the downgrade keeps its search_memory through the step.
        QCOMPARE(row.text("search_memory"), QString("kept"));
    }

    // The back-fill's partial index is added to a version-3 library of an older build without
    // touching the version: that build still opens the library (and keeps the index up to date).
    void missingDimensionsIndexJoinsAVersion3Library()
    {
        QTemporaryDir dir;
        {
            auto db = AppDatabase::open(dir.path());
            db->execute("DROP INDEX idx_screenshots_missing_dimensions");
            db->execute("INSERT INTO screenshots(path, file_name, folder, taken_at, status) "
                        "VALUES('/a.png', 'a.png', '/', 1, 'done')");
        }
        // The file is already at version 3, yet the dropped index is expected back.
        auto db = AppDatabase::open(dir.path());
        QCOMPARE(db->queryInt("PRAGMA user_version;"), 3);
        QVERIFY(objectNames(*db, "index").contains("idx_screenshots_missing_dimensions"));
        // INDEXED BY makes the query fail outright if the index is absent or cannot serve this
        // WHERE clause, so a count of 1 shows it exists and covers the 'done' row left at default
        // dimensions.
        QCOMPARE(db->queryInt("SELECT count(*) FROM screenshots "
                              "INDEXED BY idx_screenshots_missing_dimensions "
                              "WHERE status = 'done' AND (width = 0 OR height = 0)"),
                 1);
    }

    // A library of a newer schema is refused with the user's message, and the file stays
    // byte-for-byte as it was, whatever its journal mode.
    void newerLibraryIsRefusedUnchanged_data()
    {
        QTest::addColumn<QString>("journalMode");
        QTest::newRow("rollback journal") << "DELETE";
        QTest::newRow("write-ahead log") << "WAL";
    }

    void newerLibraryIsRefusedUnchanged()
    {
        QFETCH(QString, journalMode);
        QTemporaryDir dir;
        const QString file = dir.filePath("lorimek.db");
        // A raw handle in the given journal mode writes a table AppDatabase does not know and
        // user_version 99, above the 3 this build knows.
        runRaw(file, qPrintable(QStringLiteral("PRAGMA journal_mode = %1; "
                                               "CREATE TABLE future(x); INSERT INTO future "
                                               "VALUES(1); PRAGMA user_version = 99;")
                                    .arg(journalMode)));
        // Hashed after the raw handle has closed, so the comparison covers the file as the open
        // saw it.
        const QByteArray before = sha256(file);
        QVERIFY(!before.isEmpty());
        try {
            // The result is not kept; reaching QFAIL means open did not throw.
            AppDatabase::open(dir.path());
            QFAIL("a newer library was opened");
        } catch (const DatabaseError& error) {
            QCOMPARE(error.kind(), DatabaseError::Kind::NewerSchema);
            QCOMPARE(error.message(),
                     QString("This library was created by a newer version of Lorimek (schema 99; "
                             "this version knows 3). Update Lorimek to open it."));
        }
        QCOMPARE(sha256(file), before);
        // Only the database file remains: no journal, write-ahead log or shared-memory file is
        // left by the refused open.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"lorimek.db"}));
    }

    // A step that fails halfway leaves the library at the previous version with nothing of the
    // step in it, and once the cause is gone the next open completes the migration.
    void failedStepLeavesThePreviousVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("removal");
        QTest::addColumn<QString>("firstEffect");
        // An object in the way makes the step's last statement fail after its first ones ran.
        QTest::newRow("creation")
            << 0 << "CREATE VIEW search_preferences AS SELECT 1 AS token"
            << "DROP VIEW search_preferences"
            << "SELECT count(*) FROM sqlite_master WHERE name = 'screenshots'";
        // From version 1, the same view blocks the step; source_app must then be absent.
        QTest::newRow("version 2 step")
            << 1 << "CREATE VIEW search_preferences AS SELECT 1 AS token"
            << "DROP VIEW search_preferences"
            << "SELECT count(*) FROM pragma_table_info('screenshots') WHERE name = 'source_app'";
        // SQLite column names ignore case, so the existing HEIGHT collides with the height the
        // step adds, while width, added by the same step, must stay absent.
        QTest::newRow("version 3 step")
            << 2 << "ALTER TABLE screenshots ADD COLUMN HEIGHT INTEGER"
            << "ALTER TABLE screenshots DROP COLUMN HEIGHT"
            << "SELECT count(*) FROM pragma_table_info('screenshots') WHERE name = 'width'";
    }

    void failedStepLeavesThePreviousVersion()
    {
        QFETCH(int, version);
        QFETCH(QString, obstacle);
        QFETCH(QString, removal);
        QFETCH(QString, firstEffect);
        QTemporaryDir dir;
        const QString file = dir.filePath("lorimek.db");
        // Version 0 starts from an empty folder, version 1 is written by hand, version 2 is made
        // as in versionTwoGainsOnlyDimensions.
        if (version == 1) {
            writeVersion1Database(dir.path());
        } else if (version == 2) {
            // The returned pointer is dropped at once, closing the connection before runRaw
            // changes the file.
            AppDatabase::open(dir.path());
            runRaw(file, "DROP INDEX idx_screenshots_missing_dimensions; ALTER TABLE screenshots "
                         "DROP COLUMN height; ALTER TABLE screenshots DROP COLUMN width; PRAGMA "
                         "user_version = 2;");
        }
        runRaw(file, qPrintable(obstacle));

        QVERIFY_THROWS_EXCEPTION(DatabaseError, AppDatabase::open(dir.path()));
        {
            sqlite3* raw = nullptr;
            QVERIFY(sqlite3_open(file.toUtf8(), &raw) == SQLITE_OK);
            // First column of the first row, or -1 when the statement yields none; raw access
            // avoids AppDatabase, whose open would try the migration again.
            auto count = [raw](const QString& sql) {
                sqlite3_stmt* statement = nullptr;
                sqlite3_prepare_v2(raw, sql.toUtf8(), -1, &statement, nullptr);
                const qint64 value =
                    sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
                sqlite3_finalize(statement);
                return value;
            };
            // An unchanged user_version together with an absent first effect shows the step was
            // undone as a whole.
            QCOMPARE(count("PRAGMA user_version"), qint64(version));
            QCOMPARE(count(firstEffect), qint64(0));
            sqlite3_close(raw);
        }

        // With the obstacle removed, the same file opens and runs every remaining step up to 3.
        runRaw(file, qPrintable(removal));
        auto db = AppDatabase::open(dir.path());
        QCOMPARE(db->queryInt("PRAGMA user_version;"), 3);
        QCOMPARE(columns(*db).size(), 22);
        db->execute("INSERT INTO screenshots_fts(screenshots_fts) VALUES('integrity-check')");
    }

    // A statement that meets another process's write lock waits for it, and one that still meets
    // it when the busy timeout has run out is tried once more before it fails.
    void lockedWritesWaitThenRetryOnce_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("succeeds");
        // Hold times against the 300 ms busy timeout set below: 150 ends inside the first wait,
        // 450 after it but during the retry, 2000 outlasts both.
        QTest::newRow("released within the timeout") << 150 << true;
        QTest::newRow("released during the retry") << 450 << true;
        QTest::newRow("held past the retry") << 2000 << false;
    }

    void lockedWritesWaitThenRetryOnce()
    {
        QFETCH(int, holdMs);
        QFETCH(bool, succeeds);
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.path());
        db->setBusyTimeout(std::chrono::milliseconds(300));
        // The holder already has the write lock when execute starts, so the insert must wait.
        const LockHolder other(db->filePath(), std::chrono::milliseconds(holdMs));
        try {
            db->execute("INSERT INTO collections(name, created_at) VALUES('Work', 1)");
            QVERIFY(succeeds);
            QCOMPARE(db->queryInt("SELECT count(*) FROM collections"), 1);
        } catch (const DatabaseError& error) {
            QVERIFY2(!succeeds, qPrintable(error.message()));
            // Busy is the kind reported once the retry has failed as well.
            QCOMPARE(error.kind(), DatabaseError::Kind::Busy);
        }
    }

    // A full disk is an error of its own kind with SQLite's own words, and what was stored before
    // stays intact. The page limit stands in for the disk.
    void fullDiskIsReportedAsSuch()
    {
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.path());
        db->execute("INSERT INTO collections(name, created_at) VALUES('kept', 1)");
        const qint64 pages = db->queryInt("PRAGMA page_count;");
        db->queryInt(QStringLiteral("PRAGMA max_page_count = %1;").arg(pages + 2));
        try {
            for (int i = 0; i < 100; ++i) {
                // Each row carries 4000 characters, so the two spare pages fill long before 100
                // rows.
                db->prepare("INSERT INTO collections(name, created_at) VALUES(?, 1)")
                    .bind(1, QString(4000, QChar('x')))
                    .execute();
            }
            QFAIL("the page limit was never reached");
        } catch (const DatabaseError& error) {
            QVERIFY(error.isDiskFull());
            QCOMPARE(error.kind(), DatabaseError::Kind::DiskFull);
            // reason() holds SQLite's own message text, while message() also names the failing
            // statement.
            QCOMPARE(error.reason(), QString("database or disk is full"));
            QVERIFY(error.message().contains("INSERT INTO collections"));
        }
        // The row stored before the limit is still there and the file passes integrity_check.
        QCOMPARE(db->queryInt("SELECT count(*) FROM collections WHERE name = 'kept'"), 1);
        QCOMPARE(db->prepare("PRAGMA integrity_check").next(), true);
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
        // An update of a column outside the indexed text, made before the delete.
        db->execute("UPDATE screenshots SET is_favorite = 1 WHERE id = 1");
        QCOMPARE(db->queryInt("SELECT count(*) FROM screenshots_fts WHERE screenshots_fts "
                              "MATCH 'quarterly'"),
                 1);
        // This one delete is expected to take the row's full-text entries, its membership and its
        // search preference with it.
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
        // 4096 bytes of 'x' lack the SQLite file header, so the file cannot be opened as a
        // database.
        QFile junk(dir.filePath("lorimek.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, AppDatabase::open(dir.path()));

        // An ordinary file named "file" makes "file/db" impossible to create as a folder.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, AppDatabase::open(dir.filePath("file/db")));
    }

    // Only a change of an indexed text rewrites the row's index entries.
    void updatesOutsideTheTextLeaveTheIndexAlone_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<bool>("indexChanges");
        QTest::newRow("favourite") << "is_favorite = 1" << false;
        QTest::newRow("status") << "status = 'done'" << false;
        QTest::newRow("size") << "width = 10, height = 20" << false;
        QTest::newRow("title") << "title = 'zebra'" << true;
        QTest::newRow("memory") << "search_memory = 'zebra'" << true;
        // Assigning a text column its own value still counts, since the trigger fires on any
        // UPDATE naming an indexed column, changed or not.
        QTest::newRow("title unchanged") << "title = title" << true;
    }

    void updatesOutsideTheTextLeaveTheIndexAlone()
    {
        QFETCH(QString, update);
        QFETCH(bool, indexChanges);
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.path());
        // Three rows, ids 1 to 3, each with "common" and two words of its own.
        addRows(*db, 0, 3, 2);
        // fullTextIndexState reads the index through the raw handle; comparing the results before
        // and after shows whether the UPDATE touched it.
        const QByteArray before = fullTextIndexState(db->handle(), "screenshots_fts");
        QVERIFY(!before.isEmpty());
        db->execute("UPDATE screenshots SET " + update + " WHERE id = 2");
        QCOMPARE(fullTextIndexState(db->handle(), "screenshots_fts") != before, indexChanges);
        // "zebra" must be found on row 2 exactly when the update wrote it.
        QCOMPARE(fullTextMatches(*db, "zebra"),
                 update.contains("zebra") ? QList<qint64>{2} : QList<qint64>());
        QCOMPARE(fullTextMatches(*db, "common").size(), 3);
        // An empty string means fullTextIndexProblem found nothing wrong.
        QCOMPARE(db->fullTextIndexProblem(), QString());
    }

    // A library whose update trigger fired on every column gets the narrower one when opened.
    void broadUpdateTriggerIsNarrowedOnOpen()
    {
        QTemporaryDir dir;
        {
            auto db = AppDatabase::open(dir.path());
            addRows(*db, 0, 2, 2);
        }
        const QString file = dir.filePath("lorimek.db");
        // Plants a trigger that fires on every UPDATE and indexes only ocr_text.
        runRaw(file, "DROP TRIGGER screenshots_au; "
                     "CREATE TRIGGER screenshots_au AFTER UPDATE ON screenshots BEGIN "
                     "INSERT INTO screenshots_fts(screenshots_fts, rowid, ocr_text) "
                     "VALUES('delete', old.id, old.ocr_text); "
                     "INSERT INTO screenshots_fts(rowid, ocr_text) VALUES(new.id, new.ocr_text); "
                     "END");
        auto db = AppDatabase::open(dir.path());
        // Reopening must have rewritten the trigger with the list of indexed columns; LIKE checks
        // its stored SQL.
        QVERIFY(db->queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'screenshots_au' "
                             "AND sql LIKE '%UPDATE OF title, summary, description, ocr_text, "
                             "tags, category, file_name, source_app, search_memory ON%'") == 1);
        // The planted trigger ignored title, so finding zebra shows the rewritten trigger is the
        // one firing.
        db->execute("UPDATE screenshots SET title = 'zebra' WHERE id = 1");
        QCOMPARE(fullTextMatches(*db, "zebra"), QList<qint64>{1});
        QCOMPARE(db->fullTextIndexProblem(), QString());
    }

    void fullTextIndexIsMergedInSlicesAndMatchesTheSame()
    {
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.path());
        // 60 rows of 101 words each, every insert its own statement, scatter the index over many
        // segments.
        addRows(*db, 0, 60, 100);
        QVERIFY(fullTextSegments(*db) > 2);
        const QList<qint64> common = fullTextMatches(*db, "common");
        // Matches row 1 and rows 10 to 19, eleven rows whose words begin with "word1".
        const QList<qint64> prefix = fullTextMatches(*db, "word1*");
        QCOMPARE(common.size(), 60);

        int slices = 0;
        // True while merging work remains; the bound of 1000 keeps a loop that never ends from
        // hanging the test.
        while (db->compactFullTextIndex(2)) {
            ++slices;
            QVERIFY(slices < 1000);
        }
        // More than one slice shows the work was split.
        QVERIFY(slices > 1);
        QCOMPARE(fullTextSegments(*db), 1);
        QCOMPARE(fullTextMatches(*db, "common"), common);
        QCOMPARE(fullTextMatches(*db, "word1*"), prefix);
        QCOMPARE(db->fullTextIndexProblem(), QString());
        // A fully merged index leaves nothing to do.
        QVERIFY(!db->compactFullTextIndex(2));

        // A little more text beside a merged index is not worth rewriting all of it.
        addRows(*db, 60, 1, 1);
        QVERIFY(!db->compactFullTextIndex(2));
        // The merged segment plus the new row's own.
        QCOMPARE(fullTextSegments(*db), 2);
        QCOMPARE(fullTextMatches(*db, "common").size(), 61);
    }

    void fullTextMergeWaitsForNoLock()
    {
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.path());
        addRows(*db, 0, 20, 20);
        // 20 rows of 21 words, each its own segment source.
        const qint64 scattered = fullTextSegments(*db);
        QVERIFY(scattered > 2);
        {
            LockHolder other(db->filePath(), std::chrono::milliseconds(300));
            // With another connection holding the write lock, the slice returns false and merges
            // nothing.
            QVERIFY(!db->compactFullTextIndex(1000));
            QCOMPARE(fullTextSegments(*db), scattered);
        }
        // Once the other process let go, the next slice merges.
        while (db->compactFullTextIndex(1000)) {
        }
        // Leaving the block above joined the holder's thread, so the lock was gone before those
        // slices ran.
        QCOMPARE(fullTextSegments(*db), 1);
        QCOMPARE(fullTextMatches(*db, "common").size(), 20);
    }

    void disposeIsSafeTwiceAndCheckpointAfterIsSilent()
    {
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.path());
        // The second dispose and the checkpoint after it must neither throw nor crash.
        db->dispose();
        db->dispose();
        db->checkpoint();
        QVERIFY(!db->isOpen());
        // Any use after dispose raises DatabaseError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db->prepare("SELECT 1"));
    }
};

QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_app_database.moc"
