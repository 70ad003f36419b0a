#include "core/utils/event_loop_monitor.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QWindow>

#include <algorithm>

Q_LOGGING_CATEGORY(lcEventLoop, "lorimek.eventloop", QtWarningMsg)

EventLoopMonitor* EventLoopMonitor::s_current = nullptr;

namespace {
constexpr qint64 nsPerMs = 1000000;
constexpr int maxNotes = 8;
} // namespace

QString EventLoopMonitor::Delivery::describe() const
{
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
    , m_dispatcher(QAbstractEventDispatcher::instance(app.thread()))
    , m_thresholdNs(qint64(thresholdMs) * nsPerMs)
{
    m_clock.start();
    app.installEventFilter(this);
    if (m_dispatcher) {
        // Both signals mark the edge of a turn: which one comes first differs between the
        // dispatchers (glib emits about-to-block before it polls, the Unix one after it has run
        // the posted events), so a turn runs from its first event to the next edge.
        connect(m_dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &EventLoopMonitor::endTurn, Qt::DirectConnection);
        connect(m_dispatcher, &QAbstractEventDispatcher::awake, this, &EventLoopMonitor::endTurn,
                Qt::DirectConnection);
    }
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
    if (m_inTurn && m_notes.size() < maxNotes && !m_notes.contains(text)) {
        m_notes.append(text);
    }
}

void EventLoopMonitor::reportMilestone(const QString& what, qint64 atMs)
{
    qCDebug(lcEventLoop).noquote().nospace() << what << " at " << atMs << " ms";
}

void EventLoopMonitor::beginTurnIfIdle(qint64 now)
{
    if (m_inTurn) {
        return;
    }
    m_inTurn = true;
    m_turnStartNs = now;
    m_longestEventNs = 0;
    m_longest = Delivery();
    m_notes.clear();
}

bool EventLoopMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const qint64 now = m_clock.nsecsElapsed();
    if (m_inTurn && now - m_eventStartNs > m_longestEventNs) {
        // The previous delivery lasted until this one began (or nested it).
        m_longestEventNs = now - m_eventStartNs;
        m_longest = m_current;
    }
    beginTurnIfIdle(now);
    m_eventStartNs = now;
    m_current =
        Delivery{int(event->type()), watched->metaObject()->className(), watched->objectName()};

    if (event->type() == QEvent::KeyPress && event->spontaneous() &&
        qobject_cast<QWindow*>(watched)) {
        const QObject* focus = watched->property("activeFocusItem").value<QObject*>();
        qCDebug(lcEventLoop).noquote().nospace()
            << "key press at " << now / nsPerMs << " ms, focus "
            << (focus ? (focus->objectName().isEmpty()
                             ? QString::fromLatin1(focus->metaObject()->className())
                             : focus->objectName())
                      : QStringLiteral("none"));
    }
    return false;
}

void EventLoopMonitor::endTurn()
{
    if (!m_inTurn) {
        return;
    }
    const qint64 now = m_clock.nsecsElapsed();
    if (now - m_eventStartNs > m_longestEventNs) {
        m_longestEventNs = now - m_eventStartNs;
        m_longest = m_current;
    }
    m_inTurn = false;
    const qint64 turnNs = now - m_turnStartNs;
    m_longestTurnMs = std::max(m_longestTurnMs, turnNs / nsPerMs);
    if (turnNs <= m_thresholdNs) {
        return;
    }
    const Stall stall{turnNs / nsPerMs, m_longestEventNs / nsPerMs, m_longest.describe(), m_notes};
    qCDebug(lcEventLoop).noquote().nospace()
        << "stall " << stall.ms << " ms at " << m_turnStartNs / nsPerMs << " ms: longest event "
        << stall.longestEventMs << " ms (" << stall.longestEvent << ")"
        << (stall.notes.isEmpty() ? QString() : QStringLiteral("; ran ") + stall.notes.join(", "));
    emit stalled(stall);
}
