/*
 * Tests the screenshot repository against a real database opened in a fresh temporary directory
 * for every test function and data row, so each case starts with empty tables. init wires the
 * database, the repository and a fixed clock, and cleanup tears them down in reverse order. The
 * helpers insert rows through upsertDiscovered, build a fully populated index result, and run raw
 * SQL either to force unusual column values or to inspect what was stored. Change notifications
 * are queued, so the tests flush the event loop before attaching a QSignalSpy and again before
 * counting events.
 */
#include "data/db/app_database.h"
#include "data/repositories/collection_repository.h"
#include "data/repositories/screenshot_repository.h"
#include "support/must.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <set>

class TestScreenshotRepository : public QObject {
    Q_OBJECT

private:
    // Declared before the database and the repository, so that on destruction the directory
    // outlives the connection that keeps files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The repository is built from a reference to this database, so the database must outlive
    // m_repo.
    std::unique_ptr<AppDatabase> m_db;
    std::unique_ptr<ScreenshotRepository> m_repo;
    // Fixed instant returned by the injected clock; saveIndexResult stamps indexed_at with it,
    // which saveIndexResultStoresEverything checks exactly.
    qint64 m_nowMs = 1'700'000'000'000;

    // Splits the path at its last slash: for "/shots/a.png" the slash is at 6, so the file name is
    // "a.png" and the folder is "/shots". Every caller passes a path that contains a slash.
    // Returns the row id given by upsertDiscovered.
    qint64 add(const QString& path, qint64 takenAtMs, qint64 size = 100)
    {
        const int slash = int(path.lastIndexOf(QLatin1Char('/')));
        return must(m_repo->upsertDiscovered(path.mid(slash + 1), size, path.left(slash), path,
                                             QDateTime::fromMSecsSinceEpoch(takenAtMs)));
    }

    // Builds a result in which every field is set and each value is derived from the id, so a
    // stored row can be matched back to its input. For id 7 the hash is "hash-7" and the OCR text
    // is "text of 7".
    static IndexResult result(qint64 id, const QString& title, const QString& category = {})
    {
        IndexResult r;
        r.id = id;
        r.contentHash = QStringLiteral("hash-%1").arg(id);
        r.ocrText = QStringLiteral("text of %1").arg(id);
        r.title = title;
        r.summary = QStringLiteral("summary");
        r.tags = {QStringLiteral("alpha"), QStringLiteral("beta")};
        r.category = category;
        r.sourceApp = QStringLiteral("Browser");
        r.visualHints = {QStringLiteral("dark")};
        r.searchMemory = QStringLiteral("memory");
        r.description = QStringLiteral("description");
        // A 1024-byte blob filled with the id's byte, which makes each row's embedding
        // distinguishable when tests read embeddings back.
        r.embedding = QByteArray(1024, char(id));
        // Non-zero dimensions mark the row as measured, so it is left out of rowsMissingDimensions
        // unless a test overrides them.
        r.width = 1920;
        r.height = 1080;
        return r;
    }

    // Raw SQL that bypasses the repository. It is used to plant values the repository would never
    // write itself.
    void exec(const QString& sql) { m_db->execute(sql); }

    // Reads one integer straight from the database, independent of how the repository maps its
    // rows.
    qint64 scalar(const QString& sql) { return m_db->queryInt(sql); }

    // Statements still prepared on the connection (the full-text index keeps its own).
    QStringList openStatements() const
    {
        QStringList sql;
        // sqlite3_next_stmt with a null argument returns the first statement on the connection;
        // passing the previous statement walks the rest of the list until it returns null.
        for (sqlite3_stmt* stmt = sqlite3_next_stmt(m_db->handle(), nullptr); stmt;
             stmt = sqlite3_next_stmt(m_db->handle(), stmt)) {
            sql << QString::fromUtf8(sqlite3_sql(stmt));
        }
        return sql;
    }

    // Every page of `filter`, page by page.
    QList<Screenshot> allPages(const LibraryFilter& filter, int pageSize)
    {
        QList<Screenshot> rows;
        for (int offset = 0;; offset += pageSize) {
            const QList<Screenshot> page = must(m_repo->page(pageSize, offset, filter));
            rows += page;
            if (page.size() < pageSize) {
                return rows;
            }
        }
    }

private slots:
    // A new directory per run keeps rows from leaking between cases. A fresh table also numbers
    // ids from 1, which byIdsKeepsInputOrder and otherFailuresPropagate rely on.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = AppDatabase::open(m_dir->path());
        m_repo = std::make_unique<ScreenshotRepository>(*m_db);
        // The clock lambda captures this, so a test can move time by changing m_nowMs.
        m_repo->setClock([this] { return QDateTime::fromMSecsSinceEpoch(m_nowMs); });
    }

    // Explicit resets in dependency order: the repository goes first because it refers to the
    // database, and the directory goes last, after the connection is closed.
    void cleanup()
    {
        m_repo.reset();
        m_db.reset();
        m_dir.reset();
    }

    // Canonical rows must convert in both directions. Other spellings, including a different case,
    // an unknown word and the empty string, must fall back to pending, and the reverse check is
    // skipped for them.
    void indexStatusNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("canonical");
        QTest::newRow("pending") << "pending" << int(IndexStatus::pending) << true;
        QTest::newRow("processing") << "processing" << int(IndexStatus::processing) << true;
        QTest::newRow("done") << "done" << int(IndexStatus::done) << true;
        QTest::newRow("failed") << "failed" << int(IndexStatus::failed) << true;
        QTest::newRow("other case") << "DONE" << int(IndexStatus::pending) << false;
        QTest::newRow("unknown") << "indexed" << int(IndexStatus::pending) << false;
        QTest::newRow("empty") << "" << int(IndexStatus::pending) << false;
    }

    void indexStatusNames()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(bool, canonical);
        QCOMPARE(int(indexStatusFromName(name)), status);
        // A non-canonical name cannot round-trip, because pending already maps back to "pending".
        if (canonical) {
            QCOMPARE(indexStatusName(IndexStatus(status)), name);
        }
    }

    // A newly discovered path starts pending, with no tags or title, width 0 and not a favourite,
    // while the file size goes straight to its column.
    void newPathIsPendingWithDefaults()
    {
        const qint64 id = add(QStringLiteral("/shots/a.png"), 5000, 321);
        QVERIFY(id > 0);
        const auto s = must(m_repo->byPath(QStringLiteral("/shots/a.png")));
        QVERIFY(s);
        QCOMPARE(s->id(), id);
        QCOMPARE(s->fileName(), QStringLiteral("a.png"));
        QCOMPARE(s->folder(), QStringLiteral("/shots"));
        QCOMPARE(s->takenAt().toMSecsSinceEpoch(), qint64(5000));
        QCOMPARE(s->status(), IndexStatus::pending);
        QCOMPARE(s->tags(), QStringList());
        QCOMPARE(s->title(), QString());
        QCOMPARE(s->width(), qint64(0));
        QVERIFY(!s->isFavorite());
        QCOMPARE(scalar(QStringLiteral("SELECT file_size FROM screenshots")), qint64(321));
        // Path lookup is case-sensitive, and an unknown path or id is reported as an empty
        // optional rather than an error.
        QVERIFY(!must(m_repo->byPath(QStringLiteral("/SHOTS/A.PNG"))));
        QVERIFY(!must(m_repo->byId(id + 1)));
    }

    // Rediscovering a known path keeps a done row done only while its size is unchanged. A new
    // size sends the row back to pending.
    void upsertKnownPath_data()
    {
        QTest::addColumn<qint64>("newSize");
        QTest::addColumn<int>("expectedStatus");
        QTest::newRow("same size keeps done") << qint64(100) << int(IndexStatus::done);
        QTest::newRow("new size back to pending") << qint64(200) << int(IndexStatus::pending);
    }

    // The row is first indexed and marked as a favourite, so the test can show which data survives
    // a rediscovery under a different name and folder.
    void upsertKnownPath()
    {
        QFETCH(qint64, newSize);
        QFETCH(int, expectedStatus);
        const qint64 id = add(QStringLiteral("/shots/a.png"), 1000, 100);
        must(m_repo->saveIndexResult(result(id, QStringLiteral("Invoice"))));
        must(m_repo->setFavorite(id, true));

        const qint64 again = must(m_repo->upsertDiscovered(
            QStringLiteral("renamed.png"), newSize, QStringLiteral("/other"),
            QStringLiteral("/shots/a.png"), QDateTime::fromMSecsSinceEpoch(2000)));
        // The same id comes back and no second row appears, so the path is the key of the upsert.
        QCOMPARE(again, id);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM screenshots")), qint64(1));
        const auto s = must(m_repo->byId(id));
        QVERIFY(s);
        QCOMPARE(int(s->status()), expectedStatus);
        QCOMPARE(s->fileName(), QStringLiteral("renamed.png"));
        QCOMPARE(s->folder(), QStringLiteral("/other"));
        QCOMPARE(s->takenAt().toMSecsSinceEpoch(), qint64(2000));
        // Indexed content, dimensions, the favourite flag and the embedding all survive the
        // upsert. Only the file name, folder, capture time, size and possibly the status change.
        QCOMPARE(s->title(), QStringLiteral("Invoice"));
        QCOMPARE(s->width(), qint64(1920));
        QVERIFY(s->isFavorite());
        QCOMPARE(scalar(QStringLiteral("SELECT file_size FROM screenshots")), newSize);
        QCOMPARE(scalar(QStringLiteral("SELECT length(embedding) FROM screenshots")), qint64(1024));
    }

    // Moves a row through processing, done and failed, and checks each stored column against the
    // values result() produced.
    void saveIndexResultStoresEverything()
    {
        const qint64 id = add(QStringLiteral("/shots/a.png"), 1000);
        must(m_repo->markProcessing(id));
        QCOMPARE(must(m_repo->byId(id))->status(), IndexStatus::processing);
        must(m_repo->saveIndexResult(result(id, QStringLiteral("Quarterly invoice"), "Receipts")));

        // Reads the raw row so that the storage format is checked independently of the
        // repository's own reader. For example, tags are stored as JSON array text and the status
        // as its name.
        SqlStatement row = m_db->prepare(QStringLiteral("SELECT * FROM screenshots WHERE id = ?"));
        row.bind(1, id);
        QVERIFY(row.next());
        QCOMPARE(row.text("content_hash"), QStringLiteral("hash-%1").arg(id));
        QCOMPARE(row.text("tags"), QStringLiteral("[\"alpha\",\"beta\"]"));
        QCOMPARE(row.text("visual_hints"), QStringLiteral("[\"dark\"]"));
        QCOMPARE(row.text("search_memory"), QStringLiteral("memory"));
        QCOMPARE(row.text("description"), QStringLiteral("description"));
        QCOMPARE(row.text("source_app"), QStringLiteral("Browser"));
        QCOMPARE(row.blob("embedding"), QByteArray(1024, char(id)));
        QCOMPARE(row.text("status"), QStringLiteral("done"));
        QCOMPARE(row.int64("indexed_at"), m_nowMs);
        QCOMPARE(row.int64("height"), qint64(1080));

        const auto s = must(m_repo->byId(id));
        QCOMPARE(s->tags(), QStringList({"alpha", "beta"}));
        QCOMPARE(s->category(), QStringLiteral("Receipts"));
        QCOMPARE(s->sourceApp(), QStringLiteral("Browser"));
        QCOMPARE(s->ocrText(), QStringLiteral("text of %1").arg(id));
        // The full-text index follows at once.
        const QList<KeywordHit> hits = must(m_repo->keywordSearch(QStringLiteral("quarterly")));
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().id, id);

        // markFailed applies to a row that is already done, not just to one in processing.
        must(m_repo->markFailed(id));
        QCOMPARE(must(m_repo->byId(id))->status(), IndexStatus::failed);
    }

    // Each stored value is an SQL literal spliced into an UPDATE. Only a JSON array made entirely
    // of strings, with surrounding whitespace allowed, yields tags. Anything else, including a
    // blob or an integer, reads as no tags rather than as an error.
    void malformedTagsReadAsNoTags_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("array of strings") << "'[\"a\",\"b\"]'" << QStringList{"a", "b"};
        QTest::newRow("not json") << "'receipt, bill'" << QStringList();
        QTest::newRow("empty text") << "''" << QStringList();
        QTest::newRow("empty array") << "'[]'" << QStringList();
        QTest::newRow("spaced array") << "' [ \"a\" ] '" << QStringList{"a"};
        QTest::newRow("object") << "'{\"a\":\"b\"}'" << QStringList();
        QTest::newRow("non-string element") << "'[\"a\",1]'" << QStringList();
        QTest::newRow("json string") << "'\"a\"'" << QStringList();
        QTest::newRow("truncated") << "'[\"a\"'" << QStringList();
        QTest::newRow("blob") << "X'5B5D'" << QStringList();
        QTest::newRow("number") << "42" << QStringList();
    }

    void malformedTagsReadAsNoTags()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        const qint64 id = add(QStringLiteral("/shots/a.png"), 1000);
        // The literal goes in unquoted by arg, which is why string rows carry their own single
        // quotes, while X'5B5D' stays a blob and 42 an integer.
        exec(QStringLiteral("UPDATE screenshots SET tags = %1").arg(stored));
        const auto s = must(m_repo->byId(id));
        QVERIFY(s);
        QCOMPARE(s->tags(), expected);
        // The page reader must parse tags the same way as byId.
        QCOMPARE(must(m_repo->page(10, 0)).first().tags(), expected);
    }

    // However it was given or read, the capture time is the same instant, in local time.
    void takenAtKeepsTheInstantInLocalTime_data()
    {
        QTest::addColumn<QDateTime>("given");
        QTest::newRow("local") << QDateTime(QDate(2025, 3, 12), QTime(15, 30));
        QTest::newRow("utc") << QDateTime(QDate(2025, 3, 12), QTime(23, 59, 59, 999), Qt::UTC);
        QTest::newRow("offset") << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::OffsetFromUTC,
                                             -5 * 3600);
        QTest::newRow("before 1970") << QDateTime(QDate(1969, 12, 31), QTime(23, 0), Qt::UTC);
    }

    // QCOMPARE on QDateTime compares instants, so the value kept by withTakenAt equals the given
    // one even after its time spec has become local time. The row is then read back through byId,
    // byIds and page, which must all agree to the millisecond.
    void takenAtKeepsTheInstantInLocalTime()
    {
        QFETCH(QDateTime, given);
        const QDateTime kept = Screenshot().withTakenAt(given).takenAt();
        QCOMPARE(kept, given);
        QCOMPARE(kept.timeSpec(), Qt::LocalTime);
        // The instant is stored as milliseconds since the epoch; the row before 1970 gives a
        // negative value.
        const qint64 id = add(QStringLiteral("/shots/a.png"), given.toMSecsSinceEpoch());
        const QList<Screenshot> read{*must(m_repo->byId(id)), must(m_repo->byIds({id})).first(),
                                     must(m_repo->page(1, 0)).first()};
        for (const Screenshot& s : read) {
            QCOMPARE(s.takenAt().toMSecsSinceEpoch(), given.toMSecsSinceEpoch());
            QCOMPARE(s.takenAt().timeSpec(), Qt::LocalTime);
        }
    }

    // A default Screenshot has an invalid capture time, the epoch itself (0 ms) is a valid time
    // and not a sentinel, and setting an invalid QDateTime clears the value again.
    void takenAtNeverSetIsInvalid()
    {
        QVERIFY(!Screenshot().takenAt().isValid());
        const Screenshot set = Screenshot().withTakenAt(QDateTime::fromMSecsSinceEpoch(0));
        QVERIFY(set.takenAt().isValid());
        QVERIFY(!set.withTakenAt(QDateTime()).takenAt().isValid());
    }

    // Any non-zero is_favorite reads as true, and an unknown status name reads as pending instead
    // of failing the read.
    void rowValuesToleratedWhenOdd()
    {
        const qint64 id = add(QStringLiteral("/shots/a.png"), 1000);
        exec(QStringLiteral("UPDATE screenshots SET is_favorite = 7, status = 'weird'"));
        const auto s = must(m_repo->byId(id));
        QVERIFY(s->isFavorite());
        QCOMPARE(s->status(), IndexStatus::pending);
    }

    // Width over height is clamped to the range 0.55 to 2.1. For 100×1000 the ratio 0.1 becomes
    // 0.55, 4000×1000 gives 4, which becomes 2.1, and 1000×500 stays at 2.0. A zero height gives
    // 0.8, whatever the width.
    void aspectRatio_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<double>("expected");
        QTest::newRow("tall clamps") << qint64(100) << qint64(1000) << 0.55;
        QTest::newRow("wide clamps") << qint64(4000) << qint64(1000) << 2.1;
        QTest::newRow("in range") << qint64(1000) << qint64(500) << 2.0;
        QTest::newRow("no dimensions") << qint64(0) << qint64(0) << 0.8;
        QTest::newRow("no height") << qint64(800) << qint64(0) << 0.8;
    }

    void aspectRatio()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(double, expected);
        const qint64 id = add(QStringLiteral("/shots/a.png"), 1000);
        must(m_repo->setDimensionsBatch({{id, width, height}}));
        // The stored row and a Screenshot built in memory must give the same ratio, so both paths
        // share one rule.
        QCOMPARE(must(m_repo->byId(id))->aspectRatio(), expected);
        QCOMPARE(Screenshot().withWidth(width).withHeight(height).aspectRatio(), expected);
    }

    // Equality compares ids only. Each with* call returns a changed copy and leaves the original
    // as it was.
    void equalityIsById()
    {
        const Screenshot a = Screenshot().withId(4).withTitle(QStringLiteral("one"));
        QVERIFY(a == a.withTitle(QStringLiteral("two")).withFavorite(true));
        QVERIFY(!(a == a.withId(5)));
        QCOMPARE(a.withTitle(QStringLiteral("two")).title(), QStringLiteral("two"));
        QCOMPARE(a.title(), QStringLiteral("one"));
    }

    // Ids 1 to 9 are assigned in insertion order on the fresh table, and id 3 is then removed with
    // raw SQL.
    void byIdsKeepsInputOrder()
    {
        for (int i = 1; i <= 9; ++i) {
            add(QStringLiteral("/shots/%1.png").arg(i), i);
        }
        exec(QStringLiteral("DELETE FROM screenshots WHERE id = 3"));
        const auto ids = [](const QList<Screenshot>& rows) {
            QList<qint64> out;
            for (const Screenshot& s : rows) {
                out << s.id();
            }
            return out;
        };
        // Missing ids are dropped without an error, duplicates come back once per request, and the
        // output follows the request order, not the table order.
        QCOMPARE(ids(must(m_repo->byIds({5, 3, 9}))), QList<qint64>({5, 9}));
        QCOMPARE(ids(must(m_repo->byIds({2, 2, 1}))), QList<qint64>({2, 2, 1}));
        QCOMPARE(ids(must(m_repo->byIds({}))), QList<qint64>());
    }

    // byIds reads only the record's columns: every field comes back as byId gives it.
    void byIdsReadsWholeRecords()
    {
        const qint64 id = add(QStringLiteral("/shots/a.png"), 1000);
        must(m_repo->saveIndexResult(result(id, QStringLiteral("Quarterly invoice"), "Receipts")));
        must(m_repo->setFavorite(id, true));
        const Screenshot one = *must(m_repo->byId(id));
        const QList<Screenshot> many = must(m_repo->byIds({id}));
        QCOMPARE(many.size(), 1);
        const Screenshot& read = many.first();
        // Collects every readable field into one list, so a single comparison reports any column
        // that byIds maps differently from byId.
        const auto fields = [](const Screenshot& s) {
            return QVariantList{s.id(),          s.path(),    s.fileName(),   s.folder(),
                                s.contentHash(), s.takenAt(), s.ocrText(),    s.title(),
                                s.summary(),     s.tags(),    s.category(),   s.sourceApp(),
                                s.width(),       s.height(),  s.isFavorite(), int(s.status())};
        };
        QCOMPARE(fields(read), fields(one));
        QCOMPARE(read.ocrText(), QStringLiteral("text of %1").arg(id));
        QCOMPARE(read.width(), qint64(1920));
    }

    // 2 × 4 × 3 = 24 rows. A null category means no category filter, "missing" matches no row, and
    // collection 0 means unfiltered, 1 the filled collection and 2 the empty one.
    void pageAndCountAgree_data()
    {
        QTest::addColumn<bool>("favoritesOnly");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("collection");
        const QStringList categories = {QString(), QStringLiteral("Receipts"),
                                        QStringLiteral("code"), QStringLiteral("missing")};
        for (bool favorites : {false, true}) {
            for (const QString& category : categories) {
                for (int collection : {0, 1, 2}) {
                    const QByteArray name = QStringLiteral("fav=%1 cat=%2 col=%3")
                                                .arg(favorites)
                                                .arg(category.isNull() ? "none" : category)
                                                .arg(collection)
                                                .toUtf8();
                    QTest::newRow(name.constData()) << favorites << category << collection;
                }
            }
        }
    }

    // A seeded table of 23 rows, paged in threes: every row appears once, newest first, and the
    // total equals count() and the rows the filter selects.
    void pageAndCountAgree()
    {
        QFETCH(bool, favoritesOnly);
        QFETCH(QString, category);
        QFETCH(int, collection);

        // A collection repository on the same connection, used to create real memberships for the
        // collection filter.
        CollectionRepository collections(*m_db);
        const qint64 full = must(collections.create(QStringLiteral("Full")));
        const qint64 empty = must(collections.create(QStringLiteral("Empty")));
        const QStringList seedCategories = {QStringLiteral("receipts"), QStringLiteral("RECEIPTS"),
                                            QStringLiteral("Receipts"), QStringLiteral("Code"),
                                            QString()};
        std::set<qint64> expected;
        for (int i = 0; i < 23; ++i) {
            // Some capture times repeat so that paging must break ties.
            const qint64 id = add(QStringLiteral("/shots/%1.png").arg(i), 1000 * (i / 3));
            // Cycles through three spellings of receipts, one other category and a null category,
            // so the filter must ignore case and must not match null rows.
            const QString rowCategory = seedCategories[i % seedCategories.size()];
            must(m_repo->saveIndexResult(result(id, QStringLiteral("t%1").arg(i), rowCategory)));
            const bool favorite = i % 2 == 0;
            must(m_repo->setFavorite(id, favorite));
            // Every row whose index is not a multiple of three joins the filled collection; 15 of
            // the 23 rows do.
            const bool member = i % 3 != 0;
            if (member) {
                must(collections.addToCollection(full, id));
            }
            // The model of the filter: collection 2 selects nothing, because no row is ever added
            // to the empty collection.
            const bool matches =
                (!favoritesOnly || favorite) &&
                (category.isNull() || rowCategory.toLower() == category.toLower()) &&
                (collection == 0 || (collection == 1 && member));
            if (matches) {
                expected.insert(id);
            }
        }

        LibraryFilter filter;
        filter.favoritesOnly = favoritesOnly;
        if (!category.isNull()) {
            filter.category = category;
        }
        if (collection != 0) {
            filter.collectionId = collection == 1 ? full : empty;
        }

        const QList<Screenshot> rows = allPages(filter, 3);
        // count() must agree with what paging delivers for the same filter, and the model must
        // agree with both.
        QCOMPARE(must(m_repo->count(filter)), qint64(rows.size()));
        QCOMPARE(qsizetype(expected.size()), rows.size());
        std::set<qint64> seen;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QVERIFY(expected.count(rows[i].id()));
            QVERIFY2(seen.insert(rows[i].id()).second, "a row appeared on two pages");
            if (i > 0) {
                // Rows must run newest first. Equal times may appear in any order, but no row may
                // repeat or go missing across page boundaries.
                QVERIFY(rows[i - 1].takenAt() >= rows[i].takenAt());
            }
        }
    }

    // The row with an empty category is left out, and the rest are counted per name in descending
    // order of count.
    void categoriesLargestFirst()
    {
        const QStringList seed = {"Code", "Chat", "Code", "", "Code", "Chat", "Mail"};
        for (int i = 0; i < seed.size(); ++i) {
            const qint64 id = add(QStringLiteral("/shots/%1.png").arg(i), i);
            must(m_repo->saveIndexResult(result(id, QStringLiteral("t"), seed[i])));
        }
        const QList<CategoryCount> counts = must(m_repo->categories());
        QCOMPARE(counts.size(), 3);
        QCOMPARE(counts[0], (CategoryCount{QStringLiteral("Code"), 3}));
        QCOMPARE(counts[1], (CategoryCount{QStringLiteral("Chat"), 2}));
        QCOMPARE(counts[2], (CategoryCount{QStringLiteral("Mail"), 1}));
    }

    // The manifest is keyed by path and holds the file size, the status name and the capture time
    // in milliseconds for every row, whatever its status.
    void pathManifestHasEveryRow()
    {
        const qint64 a = add(QStringLiteral("/shots/a.png"), 1111, 10);
        add(QStringLiteral("/shots/b.png"), 2222, 20);
        must(m_repo->markFailed(a));
        const QHash<QString, ManifestEntry> manifest = must(m_repo->pathManifest());
        QCOMPARE(manifest.size(), 2);
        QCOMPARE(manifest.value(QStringLiteral("/shots/a.png")),
                 (ManifestEntry{10, QStringLiteral("failed"), 1111}));
        QCOMPARE(manifest.value(QStringLiteral("/shots/b.png")),
                 (ManifestEntry{20, QStringLiteral("pending"), 2222}));
    }

    // Eleven rows are made and the row for "/shots/3.png" is then deleted, leaving 10 ids with a
    // gap. Chunks of 3 give reads of 3, 3, 3 and 1, and a fifth call returns its start unchanged,
    // which ends the loop with reads equal to 4.
    void manifestInChunksMatchesTheWholeRead()
    {
        QList<qint64> ids;
        for (int i = 0; i < 11; ++i) {
            ids << add(QStringLiteral("/shots/%1.png").arg(i), 1000 + i, 10 + i);
        }
        for (const int i : {0, 1, 4, 5, 6, 9, 10}) {
            must(m_repo->saveIndexResult(result(ids[i], QStringLiteral("t"))));
        }
        must(m_repo->markFailed(ids[5]));
        must(m_repo->markProcessing(ids[7]));
        must(m_repo->deleteByPath(QStringLiteral("/shots/3.png"))); // a gap in the ids

        QHash<QString, ManifestEntry> chunked;
        QList<qint64> visited;
        qint64 after = 0;
        int reads = 0;
        while (true) {
            // visitManifest starts after the given id, calls back for at most the given number of
            // rows, and returns the last id it visited, or `after` itself when none remain.
            const qint64 last = must(m_repo->visitManifest(
                after, 3, [&](qint64 id, const QString& path, const ManifestEntry& entry) {
                    visited << id;
                    chunked.insert(path, entry);
                }));
            if (last == after) {
                break;
            }
            after = last;
            ++reads;
        }
        QCOMPARE(reads, 4);
        QCOMPARE(chunked, must(m_repo->pathManifest()));
        QCOMPARE(chunked.value(QStringLiteral("/shots/5.png")).status, QStringLiteral("failed"));
        QCOMPARE(chunked.value(QStringLiteral("/shots/10.png")).status, QStringLiteral("done"));
        // Ids must arrive in ascending order, which is what lets the returned id serve as the next
        // starting point.
        QVERIFY(std::is_sorted(visited.cbegin(), visited.cend()));
        QCOMPARE(visited.size(), 10);
        // The chunked query must be finalized once the walk ends, so no statement filtering on
        // screenshots stays open.
        QVERIFY(openStatements().filter(QStringLiteral("screenshots WHERE")).isEmpty());
    }

    // Sixty-five done rows each lack exactly one dimension: odd rows have width 0 and even rows
    // height 0. The measured row and the pending and failed rows must never be returned, and one
    // call returns at most 60 rows.
    void rowsMissingDimensionsOnlyDoneAndAtMost60()
    {
        for (int i = 0; i < 65; ++i) {
            const qint64 id = add(QStringLiteral("/done/%1.png").arg(i), i);
            IndexResult r = result(id, QStringLiteral("t"));
            r.width = i % 2 ? 0 : 640;
            r.height = i % 2 ? 480 : 0;
            must(m_repo->saveIndexResult(r));
        }
        const qint64 measured = add(QStringLiteral("/done/measured.png"), 1);
        must(m_repo->saveIndexResult(result(measured, QStringLiteral("t"))));
        add(QStringLiteral("/pending/p.png"), 1);
        const qint64 failed = add(QStringLiteral("/failed/f.png"), 1);
        must(m_repo->markFailed(failed));

        const QList<ScreenshotPath> rows = must(m_repo->rowsMissingDimensions());
        QCOMPARE(rows.size(), 60);
        for (const ScreenshotPath& row : rows) {
            QVERIFY(row.path.startsWith(QStringLiteral("/done/")));
            QVERIFY(row.id != measured);
            // Each returned id must belong to the returned path.
            QCOMPARE(must(m_repo->byId(row.id))->path(), row.path);
        }
        // Measure everything but the pending and failed rows: nothing is left to do.
        QList<DimensionsUpdate> updates;
        for (int i = 0; i < 65; ++i) {
            updates.append(
                {must(m_repo->byPath(QStringLiteral("/done/%1.png").arg(i)))->id(), 10, 10});
        }
        // One batch covers all 65 done rows, including the five past the cap of the first call.
        must(m_repo->setDimensionsBatch(updates));
        QVERIFY(must(m_repo->rowsMissingDimensions()).isEmpty());
    }

    // The back-fill's statement, as the repository runs it, is answered from the partial index,
    // with and without the planner's statistics.
    void rowsMissingDimensionsUsesThePartialIndex_data()
    {
        QTest::addColumn<bool>("analyzed");
        QTest::newRow("no statistics") << false;
        QTest::newRow("after ANALYZE") << true;
    }

    void rowsMissingDimensionsUsesThePartialIndex()
    {
        QFETCH(bool, analyzed);
        // Two hundred done rows, of which only the row for i = 7 lacks a width, so a plan that
        // scans the whole table would show in the plan text.
        for (int i = 0; i < 200; ++i) {
            IndexResult r = result(add(QStringLiteral("/s/%1.png").arg(i), i), QStringLiteral("t"));
            r.width = i == 7 ? 0 : 800;
            must(m_repo->saveIndexResult(r));
        }
        if (analyzed) {
            exec(QStringLiteral("ANALYZE"));
        }
        QStringList statements;
        // The trace callback records the SQL of each statement the connection starts. It is
        // switched off right after the call, so exactly the repository's one statement is caught.
        sqlite3_trace_v2(
            m_db->handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* statement, void*) {
                static_cast<QStringList*>(context)->append(
                    QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
                return 0;
            },
            &statements);
        QCOMPARE(must(m_repo->rowsMissingDimensions()).size(), 1);
        sqlite3_trace_v2(m_db->handle(), 0, nullptr, nullptr);
        QCOMPARE(statements.size(), 1);

        // Explains the captured text exactly as it ran. The plan must be a single step that reads
        // through the partial index.
        SqlStatement plan = m_db->prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + statements[0]);
        QStringList steps;
        while (plan.next()) {
            steps << plan.text("detail");
        }
        QCOMPARE(steps.size(), 1);
        QVERIFY2(
            steps[0].contains(QStringLiteral("USING INDEX idx_screenshots_missing_dimensions")),
            qPrintable(steps[0]));
    }

    // allEmbeddings returns a sequence whose query runs only when iteration starts. A row indexed
    // after the sequence was created is still seen, and the unindexed row is not returned.
    void allEmbeddingsIsLazy()
    {
        const qint64 a = add(QStringLiteral("/shots/a.png"), 1);
        add(QStringLiteral("/shots/unindexed.png"), 2);
        must(m_repo->saveIndexResult(result(a, QStringLiteral("t"))));

        EmbeddingRows rows = m_repo->allEmbeddings();
        // Written after the sequence was made but before iterating: the query has not run yet.
        const qint64 b = add(QStringLiteral("/shots/b.png"), 3);
        must(m_repo->saveIndexResult(result(b, QStringLiteral("t"))));

        // Two passes show that the sequence can be iterated again, and that each pass re-runs the
        // query.
        for (int pass = 0; pass < 2; ++pass) {
            QHash<qint64, QByteArray> seen;
            for (const EmbeddingRow& row : rows) {
                seen.insert(row.id, row.embedding.toByteArray());
            }
            QCOMPARE(seen.size(), 2);
            QCOMPARE(seen.value(a), QByteArray(1024, char(a)));
            QCOMPARE(seen.value(b), QByteArray(1024, char(b)));
        }
        // Nothing is left open after a complete pass.
        QVERIFY(rows.begin() != rows.end());
    }

    // Frequencies and scores kept between searches follow every change of the full-text index,
    // also after writes that leave it alone and are kept across.
    void fullTextCountsFollowTheIndex()
    {
        const FullTextTerm invoice{QStringLiteral("invoice"), false};
        // Returns the number of rows in the index and the number of documents holding "invoice",
        // or an empty list when no statistics come back.
        const auto counts = [&] {
            const std::optional<FullTextStatistics> read =
                must(m_repo->fullTextStatistics({invoice}));
            return read ? QList<qint64>{read->rows, read->documentsOf(invoice)} : QList<qint64>();
        };
        // A phrase or a prefix term, so that row b, titled "Invoice again", matches on both.
        const QString expression = QStringLiteral("\"invoice\" OR \"again\"*");
        // Reference ranking computed straight from the full-text table with explicit column
        // weights. bm25 gives better matches lower values, so the rank is negated to give scores
        // where higher is better.
        const auto bm25 = [&] {
            SqlStatement every = m_db->prepare(QStringLiteral(
                "SELECT rowid, bm25(screenshots_fts, 8.0, 4.0, 5.0, 1.0, 6.0, 4.0, 2.0, 3.0, "
                "2.0) AS rank FROM screenshots_fts WHERE screenshots_fts MATCH ? ORDER BY rank"));
            every.bind(1, expression);
            QList<KeywordHit> hits;
            while (every.next()) {
                hits.append({every.int64("rowid"), -every.real("rank")});
            }
            return hits;
        };
        // The repository's hits must equal the reference in ids, scores and order, and the
        // expected number of hits.
        const auto scored = [&](qsizetype expected) {
            const QList<KeywordHit> hits = must(m_repo->keywordSearch(expression));
            QCOMPARE(hits, bm25());
            QCOMPARE(hits.size(), expected);
        };
        const qint64 a = add(QStringLiteral("/shots/a.png"), 1000);
        must(m_repo->saveIndexResult(result(a, QStringLiteral("Quarterly invoice"))));
        QCOMPARE(counts(), (QList<qint64>{1, 1}));
        scored(1);
        // Writes that leave the full-text index alone must not change the statistics the
        // repository keeps between searches.
        must(m_repo->setFavorite(a, true));
        exec(QStringLiteral("INSERT INTO collections(name, created_at) VALUES('c', 1)"));
        QCOMPARE(counts(), (QList<qint64>{1, 1}));
        scored(1);
        const qint64 b = add(QStringLiteral("/shots/b.png"), 2000);
        // A row only discovered, not yet indexed, already counts as an indexed row but holds no
        // matching document.
        QCOMPARE(counts(), (QList<qint64>{2, 1}));
        must(m_repo->saveIndexResult(result(b, QStringLiteral("Invoice again"))));
        QCOMPARE(counts(), (QList<qint64>{2, 2}));
        scored(2);
        // Deleting a row lowers both counts again, so the kept statistics follow deletes as well
        // as inserts.
        must(m_repo->deleteByPath(QStringLiteral("/shots/a.png")));
        QCOMPARE(counts(), (QList<qint64>{1, 1}));
        scored(1);
    }

    // The same word in the title outranks it in the OCR text, every hit scores above zero, the
    // unindexed row c is not returned, and an empty query gives no hits.
    void keywordSearchRanksByWeightedColumns()
    {
        const qint64 inText = add(QStringLiteral("/shots/a.png"), 1);
        IndexResult r = result(inText, QStringLiteral("Unrelated"));
        r.ocrText = QStringLiteral("invoice");
        must(m_repo->saveIndexResult(r));
        const qint64 inTitle = add(QStringLiteral("/shots/b.png"), 2);
        must(m_repo->saveIndexResult(result(inTitle, QStringLiteral("Invoice"))));
        add(QStringLiteral("/shots/c.png"), 3);

        const QList<KeywordHit> hits = must(m_repo->keywordSearch(QStringLiteral("invoice")));
        QCOMPARE(hits.size(), 2);
        QCOMPARE(hits[0].id, inTitle);
        QCOMPARE(hits[1].id, inText);
        QVERIFY(hits[0].score > hits[1].score);
        QVERIFY(hits[1].score > 0);
        QVERIFY(must(m_repo->keywordSearch(QString())).isEmpty());
    }

    // 410 matching rows, of which only 400 come back.
    void keywordSearchCapsAt400()
    {
        for (int i = 0; i < 410; ++i) {
            const qint64 id = add(QStringLiteral("/shots/%1.png").arg(i), i);
            must(m_repo->saveIndexResult(result(id, QStringLiteral("common"))));
        }
        QCOMPARE(must(m_repo->keywordSearch(QStringLiteral("common"))).size(), 400);
    }

    // Each query is a full-text expression the engine rejects. The repository must report this as
    // a successful search with no hits, not as an error.
    void rejectedMatchExpressionGivesNoHits_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("unbalanced quote") << "\"invoice";
        QTest::newRow("dangling operator") << "invoice AND";
        QTest::newRow("open bracket") << "(invoice";
        QTest::newRow("unknown column") << "nosuchcolumn:invoice";
        QTest::newRow("bare punctuation") << "!!";
    }

    void rejectedMatchExpressionGivesNoHits()
    {
        QFETCH(QString, query);
        const qint64 id = add(QStringLiteral("/shots/a.png"), 1);
        must(m_repo->saveIndexResult(result(id, QStringLiteral("Invoice"))));
        const Result<QList<KeywordHit>> hits = m_repo->keywordSearch(query);
        QVERIFY2(hits.ok(), qPrintable(hits.errorMessage()));
        QVERIFY(hits->isEmpty());
        // The repository is still usable afterwards.
        QCOMPARE(must(m_repo->keywordSearch(QStringLiteral("invoice"))).size(), 1);
    }

    // Once the database is disposed, reads and writes fail with the Database error kind, and
    // allEmbeddings yields an empty sequence whose status carries the same kind.
    void otherFailuresPropagate()
    {
        add(QStringLiteral("/shots/a.png"), 1);
        m_db->dispose();
        QCOMPARE(m_repo->keywordSearch(QStringLiteral("invoice")).errorKind(), ErrorKind::Database);
        QCOMPARE(m_repo->byId(1).errorKind(), ErrorKind::Database);
        QCOMPARE(m_repo->markFailed(1).errorKind(), ErrorKind::Database);
        EmbeddingRows rows = m_repo->allEmbeddings();
        QVERIFY(rows.begin() == rows.end());
        QCOMPARE(rows.status().errorKind(), ErrorKind::Database);
    }

    // prune ignores paths it does not know. Both prune and deleteByPath also remove the deleted
    // rows' full-text entries and collection memberships, leaving exactly one of each.
    void deletesRemoveIndexEntriesAndMemberships()
    {
        CollectionRepository collections(*m_db);
        const qint64 collection = must(collections.create(QStringLiteral("C")));
        QStringList paths;
        for (int i = 0; i < 4; ++i) {
            paths << QStringLiteral("/shots/%1.png").arg(i);
            const qint64 id = add(paths.last(), i);
            must(m_repo->saveIndexResult(result(id, QStringLiteral("keyword"))));
            must(collections.addToCollection(collection, id));
        }
        must(m_repo->prune({paths[0], paths[2], QStringLiteral("/shots/unknown.png")}));
        must(m_repo->deleteByPath(paths[3]));
        QCOMPARE(must(m_repo->count()), qint64(1));
        QVERIFY(must(m_repo->byPath(paths[1])));
        QCOMPARE(must(m_repo->keywordSearch(QStringLiteral("keyword"))).size(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM collection_items")), qint64(1));
    }

    // A failure in the middle of a bulk write stops there, leaves the earlier rows written,
    // releases the statement and raises no notification.
    void bulkWriteFailure_data()
    {
        QTest::addColumn<bool>("prune");
        QTest::newRow("prune") << true;
        QTest::newRow("setDimensionsBatch") << false;
    }

    void bulkWriteFailure()
    {
        QFETCH(bool, prune);
        QList<qint64> ids;
        for (int i = 0; i < 3; ++i) {
            ids << add(QStringLiteral("/shots/%1.png").arg(i), i);
        }
        // The triggers abort the delete of the second path and the width update of the second id.
        // Processing in the given order therefore succeeds for the first row and then stops at the
        // second.
        exec(QStringLiteral("CREATE TRIGGER block_delete BEFORE DELETE ON screenshots WHEN "
                            "old.path = '/shots/1.png' BEGIN SELECT RAISE(ABORT, 'blocked'); END"));
        exec(QStringLiteral("CREATE TRIGGER block_update BEFORE UPDATE OF width ON screenshots "
                            "WHEN old.id = %1 BEGIN SELECT RAISE(ABORT, 'blocked'); END")
                 .arg(ids[1]));
        // Flushes the notifications queued by the setup inserts, so that the spy counts only
        // events from the bulk write.
        QCoreApplication::processEvents();
        QSignalSpy spy(m_repo.get(), &ScreenshotRepository::changed);

        if (prune) {
            QVERIFY(!m_repo
                         ->prune({QStringLiteral("/shots/0.png"), QStringLiteral("/shots/1.png"),
                                  QStringLiteral("/shots/2.png")})
                         .ok());
            // The first row is gone and the blocked row and the row after it remain, so the
            // failure ends the batch without rolling it back.
            QVERIFY(!must(m_repo->byId(ids[0])));
            QVERIFY(must(m_repo->byId(ids[1])));
            QVERIFY(must(m_repo->byId(ids[2])));
        } else {
            QVERIFY(
                !m_repo->setDimensionsBatch({{ids[0], 5, 6}, {ids[1], 5, 6}, {ids[2], 5, 6}}).ok());
            QCOMPARE(must(m_repo->byId(ids[0]))->width(), qint64(5));
            QCOMPARE(must(m_repo->byId(ids[1]))->width(), qint64(0));
            QCOMPARE(must(m_repo->byId(ids[2]))->width(), qint64(0));
        }
        const QStringList open = openStatements();
        // The exact statement texts of both bulk writes must no longer be prepared once the
        // failure is reported.
        QVERIFY(!open.contains(QStringLiteral("DELETE FROM screenshots WHERE path = ?")));
        QVERIFY(!open.contains(
            QStringLiteral("UPDATE screenshots SET width = ?, height = ? WHERE id = ?")));
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
    }

    // markProcessing raises no event. prune and setDimensionsBatch raise one event per call
    // however many rows they touch, but none for empty input. deleteByPath raises one even when no
    // row matched, and reads raise none.
    void notifications_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("events");
        QTest::newRow("upsertDiscovered") << "upsertDiscovered" << 1;
        QTest::newRow("markProcessing is silent") << "markProcessing" << 0;
        QTest::newRow("markFailed") << "markFailed" << 1;
        QTest::newRow("saveIndexResult") << "saveIndexResult" << 1;
        QTest::newRow("setFavorite") << "setFavorite" << 1;
        QTest::newRow("prune once for many") << "prune" << 1;
        QTest::newRow("prune of nothing") << "pruneEmpty" << 0;
        QTest::newRow("deleteByPath of a missing path") << "deleteByPath" << 1;
        QTest::newRow("setDimensionsBatch once for many") << "setDimensionsBatch" << 1;
        QTest::newRow("setDimensionsBatch of nothing") << "setDimensionsBatchEmpty" << 0;
        QTest::newRow("reads") << "reads" << 0;
    }

    void notifications()
    {
        QFETCH(QString, write);
        QFETCH(int, events);
        const qint64 a = add(QStringLiteral("/shots/a.png"), 1);
        const qint64 b = add(QStringLiteral("/shots/b.png"), 2);
        // Drops the events from the two setup inserts before the spy attaches.
        QCoreApplication::processEvents();
        QSignalSpy spy(m_repo.get(), &ScreenshotRepository::changed);

        if (write == "upsertDiscovered") {
            add(QStringLiteral("/shots/c.png"), 3);
        } else if (write == "markProcessing") {
            must(m_repo->markProcessing(a));
        } else if (write == "markFailed") {
            must(m_repo->markFailed(a));
        } else if (write == "saveIndexResult") {
            must(m_repo->saveIndexResult(result(a, QStringLiteral("t"))));
        } else if (write == "setFavorite") {
            must(m_repo->setFavorite(a, true));
        } else if (write == "prune") {
            must(m_repo->prune({QStringLiteral("/shots/a.png"), QStringLiteral("/shots/b.png")}));
        } else if (write == "pruneEmpty") {
            must(m_repo->prune({}));
        } else if (write == "deleteByPath") {
            must(m_repo->deleteByPath(QStringLiteral("/shots/none.png")));
        } else if (write == "setDimensionsBatch") {
            must(m_repo->setDimensionsBatch({{a, 1, 2}, {b, 3, 4}}));
        } else if (write == "setDimensionsBatchEmpty") {
            must(m_repo->setDimensionsBatch({}));
        } else {
            must(m_repo->page(10, 0));
            must(m_repo->count());
            must(m_repo->byIds({a, b}));
            must(m_repo->categories());
            must(m_repo->pathManifest());
            must(m_repo->rowsMissingDimensions());
            must(m_repo->keywordSearch(QStringLiteral("x")));
            for (const EmbeddingRow& row : m_repo->allEmbeddings()) {
                Q_UNUSED(row);
            }
        }
        // Nothing is delivered during the write itself; the count is checked only after the event
        // loop runs.
        QCOMPARE(spy.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), events);
    }

    // Three writes in one synchronous run: three events, all after the run, and a listener that
    // re-reads sees the state after all three.
    void threeWritesThreeEventsAfterTheRun()
    {
        // The listener reads the row back inside each delivery, to show what state a receiver
        // observes.
        const qint64 id = add(QStringLiteral("/shots/a.png"), 1);
        QCoreApplication::processEvents();
        QSignalSpy spy(m_repo.get(), &ScreenshotRepository::changed);
        QList<bool> favouriteSeen;
        connect(m_repo.get(), &ScreenshotRepository::changed, this,
                [&] { favouriteSeen << must(m_repo->byId(id))->isFavorite(); });

        must(m_repo->setFavorite(id, true));
        must(m_repo->markFailed(id));
        must(m_repo->setFavorite(id, false));
        // All three writes complete before any event is delivered.
        QCOMPARE(spy.count(), 0);

        // Spins the event loop until three events arrive. Each delivery sees the favourite flag as
        // false, the value written last.
        QTRY_COMPARE(spy.count(), 3);
        QCOMPARE(favouriteSeen, QList<bool>({false, false, false}));
    }

    // Events queued before dispose are dropped, dispose may be called twice, and later writes
    // still reach the database without raising events.
    void noEventAfterDispose()
    {
        const qint64 id = add(QStringLiteral("/shots/a.png"), 1);
        QCoreApplication::processEvents();
        QSignalSpy spy(m_repo.get(), &ScreenshotRepository::changed);
        // Raised before dispose but not yet delivered: dropped too.
        must(m_repo->setFavorite(id, true));
        m_repo->dispose();
        must(m_repo->setFavorite(id, false));
        m_repo->dispose();
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
        QVERIFY(m_repo->isDisposed());
        // The write made after dispose still took effect.
        QCOMPARE(must(m_repo->byId(id))->isFavorite(), false);
    }
};

// Runs the tests under a QCoreApplication, whose event loop delivers the queued notifications that
// processEvents and QTRY_COMPARE wait for.
QTEST_GUILESS_MAIN(TestScreenshotRepository)
#include "tst_screenshot_repository.moc"
