/*
 * Holds one pending action and a single-shot precise timer. call restarts the timer with a new
 * action, dispose clears both, and fire runs the stored action when the timer expires.
 */
#include "core/utils/debouncer.h"

Debouncer::Debouncer(std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent)
    , m_delay(delay)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Debouncer::fire);
}

void Debouncer::call(std::function<void()> action)
{
    m_timer.stop();
    m_action = std::move(action);
    m_timer.start(m_delay);
}

void Debouncer::dispose()
{
    m_timer.stop();
    m_action = nullptr;
}

void Debouncer::fire()
{
    // Moved out first: the action may call() again and schedule its successor.
    std::function<void()> action = std::move(m_action);
    // A moved-from std::function is valid but unspecified, so it is cleared explicitly.
    m_action = nullptr;
    if (action)
        action();
}
