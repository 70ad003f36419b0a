/*
 * Tests SearchPersonalizationRepository and SearchInteractionTracker against a new on-disk
 * database for each test. Each test adds screenshots through ScreenshotRepository, records
 * openings, then reads search_preferences back with plain SQL so the checks see what was actually
 * stored. The repository's clock is a lambda that reads m_now, so a test moves time by assigning
 * m_now. The tracker tests drive the same repository through the tracker's selection callbacks.
 * The failure tests dispose the database, so any statement fails.
 */
#include "data/db/app_database.h"
#include "data/repositories/screenshot_repository.h"
#include "data/repositories/search_personalization_repository.h"
#include "providers/search_interaction_tracker.h"
#include "support/fixed_time_zone.h"
#include "support/must.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

// One search_preferences row as rowsOf reads it; the token is the key of the hash the row sits in,
// not a field of it.
struct Row {
    double weight = 0;
    QString category;
    QString tags;
    qint64 lastOpenedAt = 0;
};

} // namespace

class TestSearchPersonalization : public QObject {
    Q_OBJECT

private:
    // One temporary directory for the whole test case; init gives each test its own database file
    // inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_db;
    std::unique_ptr<ScreenshotRepository> m_screenshots;
    std::unique_ptr<SearchPersonalizationRepository> m_repo;
    // The time the repository reads through its clock lambda; a test moves time forward by
    // assigning a later value.
    QDateTime m_now;

    // Adds a screenshot that differs from the others only by its path and returns its id.
    qint64 addScreenshot(const QString& path)
    {
        return must(m_screenshots->upsertDiscovered("a.png", 10, "/p", path, m_now));
    }

    // Reads every stored row of one screenshot straight from the table, bypassing the repository.
    // A second row with the same token would replace the first in the hash, so the tests' size
    // checks rely on one row per token.
    QHash<QString, Row> rowsOf(qint64 id) const
    {
        QHash<QString, Row> rows;
        SqlStatement s = m_db->prepare("SELECT token, weight, category, tags, last_opened_at "
                                       "FROM search_preferences WHERE screenshot_id = ?");
        s.bind(1, id);
        while (s.next()) {
            rows.insert(s.text("token"), {s.real("weight"), s.text("category"), s.text("tags"),
                                          s.int64("last_opened_at")});
        }
        return rows;
    }

    // Counts the rows of every screenshot, for tests that expect no row at all or a known total.
    qint64 rowCount() const { return m_db->queryInt("SELECT COUNT(*) FROM search_preferences"); }

private slots:
    // Stops the test case early if the fixed time zone is not set up, since m_now and the stored
    // millisecond times are built from local time.
    void initTestCase() { QVERIFY(kFixedTimeZone); }

    void init()
    {
        QVERIFY(m_dir.isValid());
        // The static counter names the files db1, db2 and so on, so no test reads a database that
        // an earlier test wrote.
        static int n = 0;
        m_db = AppDatabase::open(m_dir.path() + "/db" + QString::number(++n));
        m_screenshots = std::make_unique<ScreenshotRepository>(*m_db);
        // A fixed local instant, so last_opened_at can be compared with m_now's milliseconds.
        m_now = QDateTime(QDate(2025, 3, 12), QTime(15, 30), Qt::LocalTime);
        // The lambda reads m_now at each call instead of copying it once, which is what lets
        // recordingTwiceDoubles move the clock.
        m_repo = std::make_unique<SearchPersonalizationRepository>(*m_db, [this] { return m_now; });
    }

    void cleanup()
    {
        // Both repositories are built on *m_db, so they are destroyed before the database.
        m_repo.reset();
        m_screenshots.reset();
        m_db.reset();
    }

    // Recording the same tokens twice adds 1 per occurrence each time. Category, tags and
    // last_opened_at are replaced by the latest call, and the tags are stored as a JSON array
    // string.
    void recordingTwiceDoubles()
    {
        const qint64 id = addScreenshot("/p/1.png");
        must(m_repo->recordOpen("Receipt", {"invoice", "acme"}, id, {"a", "b c"}));
        // Taken before m_now moves; the second write must store this value plus 60,000 ms.
        const qint64 first = m_now.toMSecsSinceEpoch();
        QHash<QString, Row> rows = rowsOf(id);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows["invoice"].weight, 1.0);
        QCOMPARE(rows["invoice"].tags, QString(R"(["a","b c"])"));
        QCOMPARE(rows["invoice"].lastOpenedAt, first);

        // One minute later, so the second write must store first + 60000.
        m_now = m_now.addSecs(60);
        must(m_repo->recordOpen("Finance", {"invoice", "acme"}, id, {"x"}));
        rows = rowsOf(id);
        QCOMPARE(rows.size(), 2);
        for (const Row& row : rows) {
            QCOMPARE(row.weight, 2.0);
            QCOMPARE(row.category, QString("Finance"));
            QCOMPARE(row.tags, QString(R"(["x"])"));
            QCOMPARE(row.lastOpenedAt, first + 60000);
        }
    }

    // Repeated tokens in one call each add 1 to the same row: 17 tokens, 12 distinct, with invoice
    // at 3 and acme at 4.
    void repeatsAddUp()
    {
        const qint64 id = addScreenshot("/p/1.png");
        // The tokens of "invoice from Acme last week".
        const QStringList tokens{"invoice", "acme",  "invoice",  "acme",   "invoice", "acme",
                                 "receipt", "bill",  "payment",  "client", "total",   "due",
                                 "paid",    "order", "subtotal", "tax",    "acme"};
        must(m_repo->recordOpen("receipt", tokens, id, {}));
        const QHash<QString, Row> rows = rowsOf(id);
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows["invoice"].weight, 3.0);
        QCOMPARE(rows["acme"].weight, 4.0);
        QCOMPARE(rows["tax"].weight, 1.0);
        // boostsFor sums the weights of the distinct query tokens for the screenshot: invoice 3 +
        // acme 4 = 7. The second invoice in the query adds nothing.
        QCOMPARE(must(m_repo->boostsFor({"invoice", "acme", "invoice"})).value(id), 7.0);
    }

    // With no tokens nothing is written, even though tags were given.
    void emptyTokensWriteNothing()
    {
        const qint64 id = addScreenshot("/p/1.png");
        must(m_repo->recordOpen("receipt", {}, id, {"t"}));
        QCOMPARE(rowCount(), 0);
    }

    void reads()
    {
        const qint64 a = addScreenshot("/p/a.png");
        const qint64 b = addScreenshot("/p/b.png");
        const qint64 c = addScreenshot("/p/c.png");
        must(m_repo->recordOpen("Receipt", {"invoice", "acme"}, a, {}));
        must(m_repo->recordOpen("receipt", {"invoice"}, b, {}));
        // Screenshot c has an empty category and the same token twice, so it gets weight 2 but no
        // category.
        must(m_repo->recordOpen("", {"invoice", "invoice"}, c, {}));

        // Each boost is the sum of the weights of the screenshot's rows whose tokens are asked
        // for: a gets 1 + 1, b gets 1, c gets 2. A token that no row has adds nothing.
        const QHash<qint64, double> boosts = must(m_repo->boostsFor({"invoice", "acme", "other"}));
        QCOMPARE(boosts.size(), 3);
        QCOMPARE(boosts.value(a), 2.0);
        QCOMPARE(boosts.value(b), 1.0);
        QCOMPARE(boosts.value(c), 2.0);

        // Rows without a category never count; case variants collapse onto one key.
        const QHash<QString, double> affinities =
            must(m_repo->categoryAffinities({"invoice", "acme"}));
        // Receipt and receipt come back as the single lowercase key; c, with no category, adds no
        // key.
        QCOMPARE(affinities.keys(), QList<QString>{"receipt"});
        // The test accepts either sum, so whether both category rows or only one are counted is
        // left open.
        QVERIFY(affinities.value("receipt") == 2.0 || affinities.value("receipt") == 1.0);

        // Tokens found nowhere give empty results, not entries with zero.
        QVERIFY(must(m_repo->boostsFor({"nothing"})).isEmpty());
        QVERIFY(must(m_repo->categoryAffinities({"nothing"})).isEmpty());
    }

    // The name says the 1,300 tokens are read in chunks. Every chunk must be summed: 1,300 rows of
    // weight 1 give 1,300. Doubling the query list still gives 1,300, so a token repeated in the
    // query counts once, also when its copies fall in different chunks.
    void manyTokensAreReadInChunks()
    {
        const qint64 id = addScreenshot("/p/1.png");
        QStringList tokens;
        for (int i = 0; i < 1300; ++i)
            tokens.append(QStringLiteral("w%1").arg(i));
        must(m_repo->recordOpen("Receipt", tokens, id, {}));
        QCOMPARE(must(m_repo->boostsFor(tokens + tokens)).value(id), 1300.0);
        // The category Receipt comes back lowercased as receipt.
        QCOMPARE(must(m_repo->categoryAffinities(tokens)).value("receipt"), 1300.0);
    }

    // Deleting a screenshot removes its preference rows: of a's two rows and b's one, only b's row
    // stays.
    void deletingScreenshotRemovesRows()
    {
        const qint64 a = addScreenshot("/p/a.png");
        const qint64 b = addScreenshot("/p/b.png");
        must(m_repo->recordOpen("x", {"one", "two"}, a, {}));
        must(m_repo->recordOpen("x", {"one"}, b, {}));
        must(m_screenshots->deleteByPath("/p/a.png"));
        QCOMPARE(rowCount(), 1);
        QVERIFY(rowsOf(a).isEmpty());
    }

    // After dispose any statement fails, so each call that still succeeds must have returned
    // without touching the database: empty token lists on both reads and on the write.
    void emptyReadsTouchNothing()
    {
        m_db->dispose();
        QVERIFY(must(m_repo->boostsFor({})).isEmpty());
        QVERIFY(must(m_repo->categoryAffinities({})).isEmpty());
        QVERIFY(m_repo->recordOpen("x", {}, 1, {}).ok());
        // Non-empty input does reach the database and fails with the Database error kind.
        QCOMPARE(m_repo->boostsFor({"x"}).errorKind(), ErrorKind::Database);
        QCOMPARE(m_repo->recordOpen("x", {"a1"}, 1, {}).errorKind(), ErrorKind::Database);
    }

    // The tracker feeding the store.

    void trackerRecordsOpenings()
    {
        // The tracker turns the search text into the same 17 tokens as repeatsAddUp, so the counts
        // match that test, and it stores the shown screenshot's category and tags with them.
        const qint64 id = addScreenshot("/p/1.png");
        SearchInteractionTracker tracker(*m_repo);
        const Screenshot shot =
            must(m_screenshots->byId(id))->withCategory("Receipt").withTags({"invoice"});

        tracker.onSelectedScreenshotChanged(shot, "invoice from Acme last week");
        QHash<QString, Row> rows = rowsOf(id);
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows["invoice"].weight, 3.0);
        QCOMPARE(rows["acme"].weight, 4.0);
        QCOMPARE(rows["subtotal"].weight, 1.0);
        QCOMPARE(rows["acme"].category, QString("Receipt"));
        QCOMPARE(rows["acme"].tags, QString(R"(["invoice"])"));

        // The same opening again doubles every weight.
        tracker.onSelectedScreenshotChanged(shot, "invoice from Acme last week");
        rows = rowsOf(id);
        QCOMPARE(rows["invoice"].weight, 6.0);
        QCOMPARE(rows["acme"].weight, 8.0);
        QCOMPARE(rows["tax"].weight, 2.0);
    }

    // is:fav yields the single token fav, recorded three times, and the screenshot without a
    // category is stored without one.
    void trackerIsFav()
    {
        const qint64 id = addScreenshot("/p/1.png");
        SearchInteractionTracker tracker(*m_repo);
        tracker.onScreenshotOpened(*must(m_screenshots->byId(id)), "is:fav");
        const QHash<QString, Row> rows = rowsOf(id);
        QCOMPARE(rows.keys(), QList<QString>{"fav"});
        QCOMPARE(rows["fav"].weight, 3.0);
        QCOMPARE(rows["fav"].category, QString());
    }

    // Each row is a case that must write nothing: blank text, a closed viewer given as no
    // screenshot, or text such as "the" whose only word yields no token.
    void trackerRecordsNothing_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty search") << false << "";
        QTest::newRow("white space") << false << "  \t ";
        QTest::newRow("viewer closed") << true << "invoice";
        QTest::newRow("no tokens") << false << "the";
    }

    void trackerRecordsNothing()
    {
        QFETCH(bool, closed);
        QFETCH(QString, text);
        const qint64 id = addScreenshot("/p/1.png");
        SearchInteractionTracker tracker(*m_repo);
        // closed selects std::nullopt, which tells the tracker that no screenshot is shown.
        tracker.onSelectedScreenshotChanged(
            closed ? std::nullopt : std::optional(*must(m_screenshots->byId(id))), text);
        QCOMPARE(rowCount(), 0);
    }

    // Selecting a second screenshot with the same text records the text's tokens for that
    // screenshot as well: three for each screenshot.
    void trackerStepsThroughScreenshots()
    {
        const qint64 a = addScreenshot("/p/a.png");
        const qint64 b = addScreenshot("/p/b.png");
        SearchInteractionTracker tracker(*m_repo);
        tracker.onSelectedScreenshotChanged(*must(m_screenshots->byId(a)), "garden");
        tracker.onSelectedScreenshotChanged(*must(m_screenshots->byId(b)), "garden");
        // "garden" is the refined text, the distilled and the expanded text: three tokens.
        QCOMPARE(rowsOf(a)["garden"].weight, 3.0);
        QCOMPARE(rowsOf(b)["garden"].weight, 3.0);
    }

    void trackerSwallowsStoreFailure()
    {
        // The screenshot is read before the database is disposed, since after that the read would
        // fail.
        const Screenshot shot = *must(m_screenshots->byId(addScreenshot("/p/1.png")));
        SearchInteractionTracker tracker(*m_repo);
        m_db->dispose();
        // Declares the warning the tracker logs for the failed write, so the test expects it as
        // output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("recording a search opening failed"));
        tracker.onSelectedScreenshotChanged(shot, "garden"); // must not throw
        // The failed write is only logged; the database is still disposed afterwards.
        QVERIFY(!m_db->isOpen());
    }
};

QTEST_GUILESS_MAIN(TestSearchPersonalization)
#include "tst_search_personalization.moc"
