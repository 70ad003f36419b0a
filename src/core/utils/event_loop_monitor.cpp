/*
 * Measures how responsive the creating thread's event loop is. An application event filter
 * timestamps each delivery, and a 10 ms probe timer compares the gap between its ticks with the
 * threshold. Between ticks, the filter remembers the delivery that ran longest, and note() gathers
 * up to eight distinct labels. On a late tick, the monitor logs and emits a Stall, and each tick
 * then resets these per-turn records. A static pointer to the latest monitor lets note() reach it
 * without a handle.
 */
#include "core/utils/event_loop_monitor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QWindow>

#include <algorithm>

#include <ctime>

Q_LOGGING_CATEGORY(lcEventLoop, "lorimek.eventloop", QtWarningMsg)

EventLoopMonitor* EventLoopMonitor::s_current = nullptr;

namespace {
constexpr qint64 nsPerMs = 1000000;
constexpr int maxNotes = 8;
constexpr int probeMs = 10;

// Processor time of the calling thread.
qint64 threadCpuNs()
{
    timespec now{};
    // A failed call gives 0 instead of reporting an error.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) {
        return 0;
    }
    // For example, 2 s and 5 ns give 2000000005.
    return qint64(now.tv_sec) * 1000 * nsPerMs + now.tv_nsec;
}
} // namespace

QString EventLoopMonitor::Delivery::describe() const
{
    // An event type without a registered enum name prints as its decimal number.
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    QString text = name ? QString::fromLatin1(name) : QString::number(type);
    if (className) {
        text += QStringLiteral(" to ") + QString::fromLatin1(className);
        if (!objectName.isEmpty()) {
            text += QStringLiteral(" \"") + objectName + QLatin1Char('"');
        }
    }
    return text;
}

EventLoopMonitor::EventLoopMonitor(QCoreApplication& app, int thresholdMs, QObject* parent)
    : QObject(parent)
    , m_thresholdNs(qint64(thresholdMs) * nsPerMs)
{
    m_clock.start();
    m_lastTickCpuNs = threadCpuNs();
    app.installEventFilter(this);
    m_probe.setTimerType(Qt::PreciseTimer);
    m_probe.setInterval(probeMs);
    connect(&m_probe, &QTimer::timeout, this, &EventLoopMonitor::onProbe);
    m_probe.start();
    // The newest monitor becomes the target of note(). The destructor clears the pointer only
    // while it still points here.
    s_current = this;
}

EventLoopMonitor::~EventLoopMonitor()
{
    if (s_current == this) {
        s_current = nullptr;
    }
}

std::unique_ptr<EventLoopMonitor> EventLoopMonitor::createIfEnabled(QCoreApplication& app)
{
    // This is checked once, at creation, so enabling the category later starts no monitor.
    if (!lcEventLoop().isDebugEnabled()) {
        return nullptr;
    }
    return std::make_unique<EventLoopMonitor>(app);
}

void EventLoopMonitor::note(const char* what)
{
    if (s_current) {
        s_current->addNote(what);
    }
}

void EventLoopMonitor::addNote(const char* what)
{
    const QString text = QString::fromLatin1(what);
    // Duplicates are dropped and the list stops at eight per turn. A loop that calls note() many
    // times therefore costs only a conversion and a lookup per call.
    if (m_notes.size() < maxNotes && !m_notes.contains(text)) {
        m_notes.append(text);
    }
}

void EventLoopMonitor::reportMilestone(const QString& what, qint64 atMs)
{
    qCDebug(lcEventLoop).noquote().nospace() << what << " at " << atMs << " ms";
}

bool EventLoopMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const qint64 now = m_clock.nsecsElapsed();
    if (now - m_eventStartNs > m_longestEventNs) {
        // The previous delivery lasted until this one began (or nested it).
        m_longestEventNs = now - m_eventStartNs;
        m_longest = m_current;
    }
    m_eventStartNs = now;
    // className points to static metadata, and objectName is held by value, so the record stays
    // usable after the receiver is deleted.
    m_current =
        Delivery{int(event->type()), watched->metaObject()->className(), watched->objectName()};

    if (event->type() == QEvent::KeyPress && event->spontaneous() &&
        qobject_cast<QWindow*>(watched)) {
        // The focus item is read by property name, so a window without that property reports
        // "none".
        const QObject* focus = watched->property("activeFocusItem").value<QObject*>();
        qCDebug(lcEventLoop).noquote().nospace()
            << "key press at " << now / nsPerMs << " ms, focus "
            << (focus ? (focus->objectName().isEmpty()
                             ? QString::fromLatin1(focus->metaObject()->className())
                             : focus->objectName())
                      : QStringLiteral("none"));
    }
    // The filter never consumes the event.
    return false;
}

void EventLoopMonitor::onProbe()
{
    const qint64 now = m_clock.nsecsElapsed();
    // sinceTick includes the 10 ms interval itself, which stallNs subtracts. A tick 75 ms after
    // the last gives a 65 ms stall, reported at the default 50 ms threshold. A tick after 55 ms
    // gives 45 ms and is not reported.
    const qint64 sinceTick = now - m_lastTickNs;
    const qint64 started = m_lastTickNs;
    m_lastTickNs = now;
    const qint64 cpuNow = threadCpuNs();
    const qint64 busyNs = cpuNow - m_lastTickCpuNs;
    m_lastTickCpuNs = cpuNow;
    // The probe event itself ends the previous delivery.
    if (now - m_eventStartNs > m_longestEventNs && m_eventStartNs >= started) {
        m_longestEventNs = now - m_eventStartNs;
        m_longest = m_current;
    }
    const qint64 stallNs = sinceTick - qint64(probeMs) * nsPerMs;
    if (stallNs > m_thresholdNs) {
        const Stall stall{stallNs / nsPerMs, busyNs / nsPerMs, m_longestEventNs / nsPerMs,
                          m_longest.describe(), m_notes};
        m_longestStallMs = std::max(m_longestStallMs, stall.ms);
        qCDebug(lcEventLoop).noquote().nospace()
            << "stall " << stall.ms << " ms (busy " << stall.busyMs << " ms) at "
            << started / nsPerMs << " ms: longest event " << stall.longestEventMs << " ms ("
            << stall.longestEvent << ")"
            << (stall.notes.isEmpty() ? QString()
                                      : QStringLiteral("; ran ") + stall.notes.join(", "));
        emit stalled(stall);
    }
    // Per-turn records are reset on every tick, late or not, so each report covers only the last
    // interval.
    m_longestEventNs = 0;
    m_longest = Delivery();
    m_notes.clear();
}
