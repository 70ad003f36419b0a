/*
 * Drives LibraryController and LibraryControllers against a real database opened in a fresh
 * temporary folder for each test. Each test seeds rows through `fill`, builds a controller (whose
 * first page is already in its state when the constructor returns), and then calls loadMore,
 * refresh or RevisionCounter::increment. The checks follow each call directly with no waiting, so
 * every load completes inside the call. A repository write alone never changes a controller's
 * state; moving the shared revision counter is what makes it re-read.
 */
#include "data/db/app_database.h"
#include "data/repositories/screenshot_repository.h"
#include "providers/library_controller.h"
#include "providers/library_state.h"
#include "support/library_fixture.h"
#include "support/must.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The paged loader over a real store: pages of 120, refresh of what is on screen (120 to 4,800),
// the key's filter, failures that leave the state, and controllers released with their last
// watcher.
class TestLibraryController : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppDatabase> m_db;
    std::unique_ptr<ScreenshotRepository> m_repo;
    std::unique_ptr<RevisionCounter> m_revision;
    // A fixed instant keeps `takenAt` deterministic. Row i is taken i seconds later, so
    // newest-first order is descending index order.
    const QDateTime m_base = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);

    // `count` rows, newest last; every third a favourite, categories cycling through three.
    void fill(int count)
    {
        // All rows are written inside one transaction, which also covers the 5,000-row fill.
        LibraryFixture::inTransaction(*m_db, [&] {
            for (int i = 0; i < count; ++i) {
                LibraryFixture::Row row;
                // Zero-padded to five digits so every path is distinct; for example, 7 becomes
                // /shots/00007.png.
                row.path = QStringLiteral("/shots/%1.png").arg(i, 5, 10, QLatin1Char('0'));
                row.takenAt = m_base.addSecs(i);
                row.title = QStringLiteral("Shot %1").arg(i);
                // With i % 3, index 0 is "receipt", 1 is "code" and 2 is "chat". Favourites are
                // also i % 3 == 0, so the favourites are exactly the receipts; 30 rows give 10 of
                // each.
                row.category = QStringList{"receipt", "code", "chat"}.at(i % 3);
                row.favorite = i % 3 == 0;
                LibraryFixture::addRow(*m_repo, row);
            }
        });
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = AppDatabase::open(m_dir->filePath("db"));
        m_repo = std::make_unique<ScreenshotRepository>(*m_db);
        m_revision = std::make_unique<RevisionCounter>();
    }
    void cleanup()
    {
        // The repository holds a reference to the database, so it is released first. The folder
        // and counter are replaced by the next init.
        m_repo.reset();
        m_db.reset();
    }

    // With 250 rows the pages fill to 120, then 240, then 250; the last page holds only 10, and
    // hasMore turns false.
    void pagesOf120UntilEverythingIsLoaded()
    {
        fill(250);
        LibraryController controller(*m_repo, LibraryKey(), *m_revision);
        QCOMPARE(controller.state().items.size(), 120);
        QCOMPARE(controller.state().total, 250);
        QVERIFY(!controller.state().loading);
        QVERIFY(controller.state().hasMore);
        QVERIFY(!controller.busy());
        // Newest first.
        QCOMPARE(controller.state().items.first().title(), QStringLiteral("Shot 249"));

        QSignalSpy busy(&controller, &LibraryController::busyChanged);
        controller.loadMore();
        QCOMPARE(controller.state().items.size(), 240);
        QCOMPARE(busy.size(), 2); // set, then cleared
        controller.loadMore();
        QCOMPARE(controller.state().items.size(), 250);
        QVERIFY(!controller.state().hasMore);
        QCOMPARE(controller.state().items.last().title(), QStringLiteral("Shot 0"));

        // Nothing left: loadMore reads nothing.
        QSignalSpy changed(&controller, &LibraryController::stateChanged);
        controller.loadMore();
        // Once hasMore is false, loadMore returns without reading, so no stateChanged is emitted.
        QCOMPARE(changed.size(), 0);
    }

    void emptyLibraryEndsLoading()
    {
        LibraryController controller(*m_repo, LibraryKey(), *m_revision);
        QVERIFY(controller.state().items.isEmpty());
        QCOMPARE(controller.state().total, 0);
        QVERIFY(!controller.state().loading);
        QVERIFY(!controller.state().hasMore);
    }

    void keyFiltersByCategoryFavouritesAndCollection()
    {
        fill(30);
        LibraryKey receipts;
        receipts.category = QStringLiteral("RECEIPT");
        // "RECEIPT" matches the lower-case stored category: 10 of the 30 rows.
        QCOMPARE(LibraryController(*m_repo, receipts, *m_revision).state().total, 10);
        LibraryKey favourites;
        favourites.favoritesOnly = true;
        LibraryController favouriteController(*m_repo, favourites, *m_revision);
        QCOMPARE(favouriteController.state().total, 10);
        for (const Screenshot& shot : favouriteController.state().items) {
            QVERIFY(shot.isFavorite());
        }
        LibraryKey both = favourites;
        both.category = QStringLiteral("receipt"); // every third is a favourite and a receipt
        QCOMPARE(LibraryController(*m_repo, both, *m_revision).state().total, 10);
        LibraryKey collection;
        // A collection id with no rows yields a total of 0 rather than a failure.
        collection.collectionId = 99;
        QCOMPARE(LibraryController(*m_repo, collection, *m_revision).state().total, 0);
    }

    // The columns are the rows stored, the pages loaded before the refresh, and the item count
    // expected after it. The refresh re-reads as many rows as were on screen, capped by what
    // exists; with 50 rows the count stays at 50.
    void refreshKeepsTheScrollDepth_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pagesLoaded");
        QTest::addColumn<int>("afterRefresh");
        QTest::newRow("one page stays one page") << 300 << 1 << 120;
        QTest::newRow("three pages are re-read whole") << 400 << 3 << 360;
        QTest::newRow("fewer rows than a page") << 50 << 1 << 50;
    }
    void refreshKeepsTheScrollDepth()
    {
        QFETCH(int, rows);
        QFETCH(int, pagesLoaded);
        QFETCH(int, afterRefresh);
        fill(rows);
        LibraryController controller(*m_repo, LibraryKey(), *m_revision);
        for (int i = 1; i < pagesLoaded; ++i) {
            controller.loadMore();
        }
        // The sixth newest row is changed behind the controller's back. Moving the revision makes
        // it re-read at once, keeping its depth. hasMore then follows the arithmetic: 360 < 400
        // gives true, and 50 < 50 gives false.
        must(m_repo->setFavorite(controller.state().items.at(5).id(), true));
        m_revision->increment();
        QCOMPARE(controller.state().items.size(), afterRefresh);
        QVERIFY(controller.state().items.at(5).isFavorite());
        QCOMPARE(controller.state().hasMore, afterRefresh < rows);
    }

    // Loading all 5,000 rows takes 42 pages. A refresh re-reads only 4,800, that is 40 pages, so
    // hasMore is true again, and the next page continues from 4,800 to 4,920.
    void refreshReadsAtMost4800()
    {
        fill(5000);
        LibraryController controller(*m_repo, LibraryKey(), *m_revision);
        while (controller.state().items.size() < 5000) {
            controller.loadMore();
        }
        controller.refresh();
        QCOMPARE(controller.state().items.size(), 4800);
        QVERIFY(controller.state().hasMore);
        controller.loadMore();
        QCOMPARE(controller.state().items.size(), 4920);
    }

    void newScreenshotAppearsFirstAfterARevision()
    {
        fill(3);
        LibraryController controller(*m_repo, LibraryKey(), *m_revision);
        LibraryFixture::Row row;
        row.path = QStringLiteral("/shots/new.png");
        // One day after the base, this row is later than every filled row, so it sorts first.
        row.takenAt = m_base.addDays(1);
        row.title = QStringLiteral("Fresh");
        LibraryFixture::addRow(*m_repo, row);
        QCOMPARE(controller.state().total, 3); // nothing re-reads by itself
        m_revision->increment();
        QCOMPARE(controller.state().total, 4);
        QCOMPARE(controller.state().items.first().title(), QStringLiteral("Fresh"));
    }

    void failedReadLeavesTheStateAndClearsBusy()
    {
        fill(200);
        LibraryController controller(*m_repo, LibraryKey(), *m_revision);
        const LibraryState before = controller.state();
        // Disposing the database makes every later read fail. ignoreMessage also fails the test if
        // the expected warning is never logged.
        m_db->dispose();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("library read failed"));
        controller.loadMore();
        QVERIFY(!controller.busy());
        QCOMPARE(controller.state().items.size(), before.items.size());
        QCOMPARE(controller.state().total, before.total);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("library read failed"));
        // A failed re-read caused by a revision move also keeps the old items and clears busy.
        m_revision->increment();
        QVERIFY(!controller.busy());
        QCOMPARE(controller.state().items.size(), before.items.size());
    }

    void controllersLiveWhileWatched()
    {
        fill(10);
        LibraryControllers controllers(*m_repo, *m_revision);
        LibraryKey all;
        LibraryKey favourites;
        favourites.favoritesOnly = true;

        // Watching the same key twice returns the same controller. liveCount counts keys that have
        // a live controller.
        auto first = controllers.watch(all);
        auto second = controllers.watch(all);
        QCOMPARE(first.get(), second.get());
        auto other = controllers.watch(favourites);
        QVERIFY(other.get() != first.get());
        QCOMPARE(controllers.liveCount(), 2);

        first.reset();
        QCOMPARE(controllers.liveCount(), 2); // still watched by `second`
        second.reset();
        QCOMPARE(controllers.liveCount(), 1);
        QVERIFY(!controllers.find(all));

        // Watching the key again starts over from a fresh load.
        must(m_repo->setFavorite(must(m_repo->page(1, 0)).first().id(), true));
        auto again = controllers.watch(all);
        QVERIFY(again->state().items.first().isFavorite());

        // A released controller no longer follows the revision.
        QPointer<LibraryController> released = other.get();
        other.reset();
        // The controller is only gone once deferred deletions are processed, which is when the
        // QPointer becomes null. The later revision move then touches only the remaining
        // controller.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(released.isNull());
        m_revision->increment();
        QCOMPARE(controllers.liveCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLibraryController)
#include "tst_library_controller.moc"
