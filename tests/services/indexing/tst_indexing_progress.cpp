/*
 * Tests IndexingProgress, which is fed indexer status snapshots with a millisecond timestamp
 * through update() and reports files done, files left, an estimated time left and a one-line
 * description. The first test checks that counting restarts each time the queue runs empty. The
 * second checks that the estimate follows the recent rate. The data-driven pair checks the wording
 * that describeDuration gives to a duration.
 */
#include "services/indexing/indexing_progress.h"

#include <QTest>

namespace {

// Builds a status from the four fields the tests vary; a current file of nullopt means nothing is
// being indexed at that moment.
IndexingStatus status(int queued, int processed, int failed, std::optional<QString> current)
{
    IndexingStatus s;
    s.queued = queued;
    s.processedInSession = processed;
    s.failedInSession = failed;
    s.currentFile = std::move(current);
    return s;
}

} // namespace

class TestIndexingProgress : public QObject {
    Q_OBJECT

private slots:
    void countsTheRunSinceTheQueueWasEmpty()
    {
        IndexingProgress progress;
        // An earlier run left 7 processed and 1 failed in this session.
        progress.update(status(0, 7, 1, std::nullopt), 0);
        QCOMPARE(progress.left(), 0);

        progress.update(status(1, 7, 1, std::nullopt), 10);
        progress.update(status(0, 7, 1, "a.png"), 10);
        progress.update(status(1, 7, 1, "a.png"), 11);
        progress.update(status(2, 7, 1, "a.png"), 12);
        // The baseline is the 7 processed and 1 failed seen while the queue was empty, so done
        // stays 0; left is the 2 queued plus the current a.png.
        QCOMPARE(progress.done(), 0);
        QCOMPARE(progress.left(), 3);
        progress.update(status(2, 8, 1, "a.png"), 500);
        progress.update(status(1, 8, 1, "b.png"), 500);
        progress.update(status(1, 8, 2, "b.png"), 900);
        // Done counts both the extra processed file (7 to 8) and the extra failure (1 to 2) over
        // the baseline; left is 1 queued plus the current b.png.
        QCOMPARE(progress.done(), 2);
        QCOMPARE(progress.left(), 2);
        QCOMPARE(progress.msLeft(), std::nullopt); // two files timed: too few to tell
        QCOMPARE(progress.describe(), QString::fromUtf8("2 done \u00b7 2 left"));

        // The queue ran empty: the next batch is a new run.
        progress.update(status(0, 9, 2, std::nullopt), 1300);
        QCOMPARE(progress.left(), 0);
        // The baseline is now 9 processed and 2 failed, so the session totals give no done count
        // for the new run.
        progress.update(status(1, 9, 2, std::nullopt), 2000);
        QCOMPARE(progress.done(), 0);
        QCOMPARE(progress.left(), 1);
    }

    void estimatesTheTimeLeftFromTheRecentRate()
    {
        IndexingProgress progress;
        const int total = 10'000;
        progress.update(status(total, 0, 0, std::nullopt), 0);
        // Two images a second.
        for (int done = 1; done <= 40; ++done) {
            // The queue is one short of total minus done because one file is always current, so
            // left works out to total minus done.
            progress.update(status(total - done - 1, done, 0, "x.png"), done * 500);
        }
        QCOMPARE(progress.done(), 40);
        QCOMPARE(progress.left(), total - 40);
        // At 500 ms per file, 9,960 files give 4,980,000 ms, which is 83 minutes and is shown as 1
        // h 23 min.
        QCOMPARE(progress.msLeft(), std::optional<qint64>(qint64(total - 40) * 500));
        QCOMPARE(progress.describe(),
                 QString::fromUtf8("40 done \u00b7 9,960 left \u00b7 about 1 h 23 min left"));

        // Three times faster now: the estimate follows within the window.
        for (int done = 41; done <= 80; ++done) {
            progress.update(status(total - done - 1, done, 0, "x.png"),
                            40 * 500 + (done - 40) * 500 / 3);
        }
        // The bound of 200 ms per file lies above the new pace of about 167 ms but well under the
        // old 500 ms, so it passes only once the slower samples stop dominating.
        QVERIFY(*progress.msLeft() < qint64(total - 80) * 200);
    }

    // The rows cover each wording: under a minute, minutes with leftover seconds dropped (12 min
    // 10 s gives 12 min), whole hours, and hours with minutes.
    void durations_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << qint64(20'000) << "less than a minute";
        QTest::newRow("rounded up to a minute") << qint64(45'000) << "about 1 min";
        QTest::newRow("minutes") << qint64(12 * 60'000 + 10'000) << "about 12 min";
        QTest::newRow("whole hours") << qint64(2 * 3'600'000) << "about 2 h";
        QTest::newRow("hours and minutes")
            << qint64(2 * 3'600'000 + 5 * 60'000) << "about 2 h 5 min";
    }

    void durations()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(IndexingProgress::describeDuration(ms), text);
    }
};

// The .moc include supplies the meta-object code for the Q_OBJECT class, which is declared in this
// .cpp rather than in a header.
QTEST_GUILESS_MAIN(TestIndexingProgress)
#include "tst_indexing_progress.moc"
