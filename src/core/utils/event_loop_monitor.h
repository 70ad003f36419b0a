#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QCoreApplication;

// Debug output about the responsiveness of the event loop; off unless enabled, for example with
// QT_LOGGING_RULES="lorimek.eventloop.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcEventLoop)

// Watches the thread's event loop and reports every stretch of more than a threshold in which
// it could not take input, with the event that took longest meanwhile and the work the code named
// (note()). A probe timer ticks every 10 ms; a tick that comes late by more than the threshold
// marks a stall (this holds through nested event loops and work between events alike). Events
// are timed from one delivery to the next through an application event filter. A stall also says
// how much of it the thread spent running: on a machine shared with other work the rest was a
// wait for a core, not work of ours.
// It also reports every key press a window receives with the item that had the keyboard focus,
// and the milestones of start-up it is told of, so that a benchmark can tell when the window
// appeared and when typing was accepted.
class EventLoopMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultThresholdMs = 50;

    struct Stall {
        qint64 ms = 0;
        qint64 busyMs = 0; // processor time of the thread during the stall
        qint64 longestEventMs = 0;
        QString longestEvent; // event type and receiver of the longest delivery
        QStringList notes;    // what the code named during the turn
    };

    explicit EventLoopMonitor(QCoreApplication& app, int thresholdMs = defaultThresholdMs,
                              QObject* parent = nullptr);
    ~EventLoopMonitor() override;

    // A monitor on `app` when the category's debug output is enabled, otherwise none.
    static std::unique_ptr<EventLoopMonitor> createIfEnabled(QCoreApplication& app);

    // Names the work that runs now (a slice of a bulk load, a rescan step, …); a stall report
    // lists the names given during the stalled turn. Costs next to nothing without a monitor.
    static void note(const char* what);

    // Logs a moment of start-up ("first frame", …) measured with elapsedMs().
    void reportMilestone(const QString& what, qint64 atMs);
    // Milliseconds since the monitor was created; safe to call from any thread.
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    qint64 longestStallMs() const { return m_longestStallMs; }

signals:
    void stalled(const EventLoopMonitor::Stall& stall);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onProbe();
    void addNote(const char* what);

    static EventLoopMonitor* s_current;

    QElapsedTimer m_clock;
    QTimer m_probe;
    qint64 m_thresholdNs;
    qint64 m_lastTickNs = 0;
    qint64 m_lastTickCpuNs = 0;
    struct Delivery {
        int type = 0;
        const char* className = nullptr;
        QString objectName;
        QString describe() const;
    };
    qint64 m_eventStartNs = 0;
    Delivery m_current;
    qint64 m_longestEventNs = 0;
    Delivery m_longest;
    QStringList m_notes;
    qint64 m_longestStallMs = 0;
};
