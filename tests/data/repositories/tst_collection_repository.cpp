/*
 * Tests CollectionRepository on a real database opened in a fresh temporary folder for each test,
 * with a ScreenshotRepository on the same database to create the screenshots that collections
 * hold. init builds folder, database and repositories in that order and cleanup tears them down in
 * reverse. The repository reads time from tick, so every write gets a distinct, increasing
 * timestamp. must() unwraps each result, and tests check both returned values and raw rows. The
 * changed signal is watched with QSignalSpy: it arrives only once the event loop runs, once per
 * write, and not for reads or failed writes.
 */
#include "data/db/app_database.h"
#include "data/repositories/collection_repository.h"
#include "data/repositories/screenshot_repository.h"
#include "support/must.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestCollectionRepository : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppDatabase> m_db;
    std::unique_ptr<ScreenshotRepository> m_screenshots;
    std::unique_ptr<CollectionRepository> m_repo;
    // Starting point of the fake clock, in milliseconds since the epoch.
    qint64 m_nowMs = 1'700'000'000'000;

    // Every call of the clock is one second later, so creations and additions are ordered.
    QDateTime tick()
    {
        // The last creation is stamped m_nowMs and the one before it m_nowMs - 1000, which
        // createStoresAsGiven relies on.
        m_nowMs += 1000;
        return QDateTime::fromMSecsSinceEpoch(m_nowMs);
    }

    qint64 shot(const QString& name)
    {
        // Registers a screenshot under /shots and returns its id; distinct names give distinct
        // paths, so each call adds a row.
        return must(m_screenshots->upsertDiscovered(name, 10, QStringLiteral("/shots"),
                                                    QStringLiteral("/shots/") + name,
                                                    QDateTime::fromMSecsSinceEpoch(1)));
    }

    qint64 memberships()
    {
        // Counts memberships in the raw table, independent of the repository's own reads.
        return m_db->queryInt(QStringLiteral("SELECT COUNT(*) FROM collection_items"));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = AppDatabase::open(m_dir->path());
        m_screenshots = std::make_unique<ScreenshotRepository>(*m_db);
        m_repo = std::make_unique<CollectionRepository>(*m_db);
        // The lambda captures this, so the repository must not outlive the test object.
        m_repo->setClock([this] { return tick(); });
    }

    void cleanup()
    {
        // Repositories hold a reference to the database, so they go first, and the database before
        // the folder holding its file.
        m_repo.reset();
        m_screenshots.reset();
        m_db.reset();
        m_dir.reset();
    }

    void emptyTable()
    {
        QVERIFY(must(m_repo->all()).isEmpty());
        // Unknown ids, negative ones included, give an empty result rather than an error.
        QVERIFY(!must(m_repo->byId(-1)));
        QVERIFY(!must(m_repo->byId(1)));
    }

    void createStoresAsGiven()
    {
        // Leading and trailing blanks are kept as given.
        const qint64 plain = must(m_repo->create(QStringLiteral(" Trips ")));
        const qint64 red = must(m_repo->create(QStringLiteral("Work"), 0xFFFF0000));
        QVERIFY(plain > 0 && red > plain);

        const auto a = must(m_repo->byId(plain));
        QVERIFY(a);
        QCOMPARE(a->name(), QStringLiteral(" Trips "));
        // Without a colour argument the default is stored.
        QCOMPARE(a->color(), QRgb(0xFF7C6CF0));
        QCOMPARE(a->itemCount(), qint64(0));
        QVERIFY(!a->coverPath());
        QCOMPARE(must(m_repo->byId(red))->color(), QRgb(0xFFFF0000));

        SqlStatement row = m_db->prepare(
            QStringLiteral("SELECT description, color, created_at FROM collections WHERE id = ?"));
        row.bind(1, plain);
        QVERIFY(row.next());
        QCOMPARE(row.text("description"), QString());
        QVERIFY(!row.isNull("description"));
        // The same colour as 0xFF7C6CF0, stored as an unsigned integer.
        QCOMPARE(row.int64("color"), qint64(4286344432));
        // The second creation ticked the clock once more, so the first is one second older than
        // m_nowMs.
        QCOMPARE(row.int64("created_at"), m_nowMs - 1000);

        // Newest first.
        const QList<Collection> all = must(m_repo->all());
        QCOMPARE(all.size(), 2);
        // Newest first: red was created later.
        QCOMPARE(all[0].id(), red);
        QCOMPARE(all[1].id(), plain);
    }

    void renameAndDelete()
    {
        const qint64 id = must(m_repo->create(QStringLiteral("Old")));
        const qint64 s = shot(QStringLiteral("a.png"));
        must(m_repo->addToCollection(id, s));
        must(m_repo->rename(id, QStringLiteral("New")));
        QCOMPARE(must(m_repo->byId(id))->name(), QStringLiteral("New"));

        must(m_repo->deleteCollection(id));
        QVERIFY(!must(m_repo->byId(id)));
        QCOMPARE(memberships(), qint64(0));
        QVERIFY(must(m_screenshots->byId(s)));
    }

    void coverIsTheLatestMember()
    {
        const qint64 id = must(m_repo->create(QStringLiteral("C")));
        const qint64 a = shot(QStringLiteral("a.png"));
        const qint64 b = shot(QStringLiteral("b.png"));
        const qint64 c = shot(QStringLiteral("c.png"));
        must(m_repo->addToCollection(id, a));
        must(m_repo->addToCollection(id, b));
        must(m_repo->addToCollection(id, c));

        Collection collection = must(m_repo->all()).first();
        QCOMPARE(collection.itemCount(), qint64(3));
        // The cover is the path of the member added most recently, c.
        QCOMPARE(collection.coverPath(), std::optional<QString>(QStringLiteral("/shots/c.png")));
        // byId counts but never has a cover.
        QCOMPARE(must(m_repo->byId(id))->itemCount(), qint64(3));
        QVERIFY(!must(m_repo->byId(id))->coverPath());

        // Adding a member again refreshes it: it becomes the cover, the count stays.
        must(m_repo->addToCollection(id, a));
        // a was re-added last, so it now leads.
        collection = must(m_repo->all()).first();
        QCOMPARE(collection.itemCount(), qint64(3));
        QCOMPARE(collection.coverPath(), std::optional<QString>(QStringLiteral("/shots/a.png")));

        // Deleting the cover screenshot hands the cover to the next most recent member.
        must(m_screenshots->deleteByPath(QStringLiteral("/shots/a.png")));
        // The deleted screenshot's membership goes with it, so the count drops to 2 and c, the
        // newest remaining, is cover.
        collection = must(m_repo->all()).first();
        QCOMPARE(collection.itemCount(), qint64(2));
        QCOMPARE(collection.coverPath(), std::optional<QString>(QStringLiteral("/shots/c.png")));

        must(m_repo->removeFromCollection(id, c));
        collection = must(m_repo->all()).first();
        QCOMPARE(collection.itemCount(), qint64(1));
        // b is the only member left.
        QCOMPARE(collection.coverPath(), std::optional<QString>(QStringLiteral("/shots/b.png")));

        must(m_repo->removeFromCollection(id, b));
        QVERIFY(!must(m_repo->all()).first().coverPath());
        QCOMPARE(must(m_repo->all()).first().itemCount(), qint64(0));
    }

    void collectionsOfAScreenshot()
    {
        const qint64 one = must(m_repo->create(QStringLiteral("One")));
        const qint64 two = must(m_repo->create(QStringLiteral("Two")));
        must(m_repo->create(QStringLiteral("Three")));
        const qint64 s = shot(QStringLiteral("a.png"));
        const qint64 other = shot(QStringLiteral("b.png"));
        QVERIFY(must(m_repo->collectionsOf(s)).isEmpty());
        must(m_repo->addToCollection(two, s));
        must(m_repo->addToCollection(one, s));
        must(m_repo->addToCollection(one, other));
        // Only s's own memberships are listed, not Three's or other's; one comes before two
        // although two was added first.
        QCOMPARE(must(m_repo->collectionsOf(s)), QList<qint64>({one, two}));
        must(m_repo->removeFromCollection(two, s));
        // Removing what is not there is harmless.
        must(m_repo->removeFromCollection(two, s));
        QCOMPARE(must(m_repo->collectionsOf(s)), QList<qint64>({one}));
    }

    void membershipWithMissingEndsFails_data()
    {
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("collectionExists");
        QTest::addColumn<bool>("screenshotExists");
        QTest::addColumn<QString>("message");
        // Each operation meets a missing collection, a missing screenshot, and both; with both
        // missing the message names the collection.
        for (bool add : {true, false}) {
            const char* op = add ? "add" : "remove";
            QTest::addRow("%s, missing collection", op) << add << false << true << "collection";
            QTest::addRow("%s, missing screenshot", op) << add << true << false << "screenshot";
            QTest::addRow("%s, both missing", op) << add << false << false << "collection";
        }
    }

    void membershipWithMissingEndsFails()
    {
        QFETCH(bool, add);
        QFETCH(bool, collectionExists);
        QFETCH(bool, screenshotExists);
        QFETCH(QString, message);
        const qint64 collection = must(m_repo->create(QStringLiteral("C")));
        const qint64 screenshot = shot(QStringLiteral("a.png"));
        must(m_repo->addToCollection(collection, screenshot));
        // Delivers the setup writes' queued notifications before the spy starts, so it counts only
        // the failed call.
        QCoreApplication::processEvents();
        QSignalSpy spy(m_repo.get(), &CollectionRepository::changed);

        // Adding 100 gives ids no row has, since only the rows made above exist.
        const qint64 collectionId = collectionExists ? collection : collection + 100;
        const qint64 screenshotId = screenshotExists ? screenshot : screenshot + 100;
        const Status outcome = add ? m_repo->addToCollection(collectionId, screenshotId)
                                   : m_repo->removeFromCollection(collectionId, screenshotId);
        QCOMPARE(outcome.errorKind(), ErrorKind::NotFound);
        QVERIFY2(outcome.errorMessage().contains(message), qPrintable(outcome.errorMessage()));
        // The one membership survives the failed call.
        QCOMPARE(memberships(), qint64(1));
        QCOMPARE(must(m_repo->collectionsOf(screenshot)), QList<qint64>({collection}));
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
    }

    void notifications_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("create") << "create";
        QTest::newRow("rename") << "rename";
        QTest::newRow("delete") << "delete";
        QTest::newRow("delete of a missing id") << "deleteMissing";
        QTest::newRow("add") << "add";
        QTest::newRow("remove") << "remove";
    }

    void notifications()
    {
        QFETCH(QString, write);
        const qint64 id = must(m_repo->create(QStringLiteral("C")));
        const qint64 s = shot(QStringLiteral("a.png"));
        // Flushes the setup writes' notifications so neither spy counts them.
        QCoreApplication::processEvents();
        QSignalSpy spy(m_repo.get(), &CollectionRepository::changed);
        QSignalSpy screenshotSpy(m_screenshots.get(), &ScreenshotRepository::changed);

        if (write == "create") {
            must(m_repo->create(QStringLiteral("D")));
        } else if (write == "rename") {
            must(m_repo->rename(id, QStringLiteral("E")));
        } else if (write == "delete") {
            must(m_repo->deleteCollection(id));
        } else if (write == "deleteMissing") {
            // Deleting an id no collection has still counts as a write and notifies once.
            must(m_repo->deleteCollection(id + 50));
        } else if (write == "add") {
            must(m_repo->addToCollection(id, s));
        } else {
            must(m_repo->removeFromCollection(id, s));
        }
        // Right after the write nothing has arrived; only processEvents delivers the signal.
        QCOMPARE(spy.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 1);
        // Collection writes, membership changes included, leave the screenshot repository silent.
        QCOMPARE(screenshotSpy.count(), 0);

        // Reads are silent.
        must(m_repo->all());
        must(m_repo->byId(id));
        must(m_repo->collectionsOf(s));
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 1);
    }

    void threeWritesThenDispose()
    {
        QSignalSpy spy(m_repo.get(), &CollectionRepository::changed);
        const qint64 id = must(m_repo->create(QStringLiteral("A")));
        must(m_repo->rename(id, QStringLiteral("B")));
        must(m_repo->deleteCollection(id));
        QCOMPARE(spy.count(), 0);
        // QTRY_COMPARE runs the event loop until the count reaches 3: each write notifies
        // separately.
        QTRY_COMPARE(spy.count(), 3);

        // This notification is still queued when dispose runs and is never delivered.
        must(m_repo->create(QStringLiteral("Queued before dispose")));
        m_repo->dispose();
        // After dispose writes still succeed but emit nothing.
        must(m_repo->create(QStringLiteral("After dispose")));
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 3);
        // Both later creations were stored; A was deleted above.
        QCOMPARE(must(m_repo->all()).size(), 2);
    }

    void failingWriteRaisesNothing()
    {
        QSignalSpy spy(m_repo.get(), &CollectionRepository::changed);
        m_db->dispose();
        // With the database closed, writes and reads report Database errors as results instead of
        // throwing.
        QCOMPARE(m_repo->create(QStringLiteral("A")).errorKind(), ErrorKind::Database);
        QCOMPARE(m_repo->all().errorKind(), ErrorKind::Database);
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCollectionRepository)
#include "tst_collection_repository.moc"
