#include "core/utils/event_loop_monitor.h"
#include "core/utils/event_loop_slice.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// Holds the event loop the way a long synchronous step would.
void block(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
    }
}

QCoro::Task<void> sliced(int steps, int stepMs, int* done)
{
    EventLoopSlice slice(20);
    for (int i = 0; i < steps; ++i) {
        EventLoopMonitor::note("sliced work");
        block(stepMs);
        ++*done;
        if (slice.due()) {
            co_await slice.next();
        }
    }
}

} // namespace

class TestEventLoopMonitor : public QObject {
    Q_OBJECT
private slots:
    void reportsAStallWithWhatRan();
    void aStallSpentWaitingIsNotBusy();
    void slicedWorkLetsTheLoopRun();
    void quietWithoutTheCategory();
};

void TestEventLoopMonitor::reportsAStallWithWhatRan()
{
    EventLoopMonitor monitor(*QCoreApplication::instance(), 50);
    QSignalSpy stalls(&monitor, &EventLoopMonitor::stalled);
    QObject receiver;
    receiver.setObjectName(QStringLiteral("slowReceiver"));
    QTimer::singleShot(0, &receiver, [] {
        EventLoopMonitor::note("bulk load");
        block(300);
    });
    QTRY_VERIFY(!stalls.isEmpty());
    const auto stall = stalls.first().first().value<EventLoopMonitor::Stall>();
    QVERIFY(stall.ms >= 250);
    QVERIFY(stall.longestEventMs >= 250);
    QVERIFY2(stall.longestEvent.contains(QStringLiteral("slowReceiver")),
             qPrintable(stall.longestEvent));
    QCOMPARE(stall.notes, QStringList{QStringLiteral("bulk load")});
    QVERIFY(monitor.longestStallMs() >= 250);
    // The thread cannot have run longer than the stall and the probe's own interval.
    QVERIFY(stall.busyMs <= stall.ms + 10);
}

void TestEventLoopMonitor::aStallSpentWaitingIsNotBusy()
{
    EventLoopMonitor monitor(*QCoreApplication::instance(), 50);
    QSignalSpy stalls(&monitor, &EventLoopMonitor::stalled);
    // Waiting (as for a core on a busy machine, or for a lock) holds the loop without running.
    QTimer::singleShot(0, [] { QThread::msleep(300); });
    QTRY_VERIFY(!stalls.isEmpty());
    const auto stall = stalls.first().first().value<EventLoopMonitor::Stall>();
    QVERIFY(stall.ms >= 250);
    QVERIFY2(stall.busyMs < stall.ms / 2,
             qPrintable(QStringLiteral("busy %1 of %2 ms").arg(stall.busyMs).arg(stall.ms)));
}

void TestEventLoopMonitor::slicedWorkLetsTheLoopRun()
{
    // 60 steps of 5 ms, cut into slices of 20 ms: a timer due meanwhile fires long before the
    // work ends.
    int done = 0;
    bool timerFired = false;
    int doneWhenFired = -1;
    QTimer::singleShot(1, [&] {
        timerFired = true;
        doneWhenFired = done;
    });
    sliced(60, 5, &done);
    QTRY_COMPARE(done, 60);
    QVERIFY(timerFired);
    QVERIFY(doneWhenFired < 60);
}

void TestEventLoopMonitor::quietWithoutTheCategory()
{
    // Off unless enabled: the application pays nothing for it.
    QVERIFY(!lcEventLoop().isDebugEnabled());
    QVERIFY(!EventLoopMonitor::createIfEnabled(*QCoreApplication::instance()));
    EventLoopMonitor::note("nobody listens");
}

QTEST_GUILESS_MAIN(TestEventLoopMonitor)
#include "tst_event_loop_monitor.moc"
