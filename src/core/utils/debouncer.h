#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs an action once input has been quiet for a set time: each call restarts the wait and
// replaces the pending action.
class Debouncer : public QObject {
    Q_OBJECT

public:
    explicit Debouncer(std::chrono::milliseconds delay, QObject* parent = nullptr);

    // Cancels the pending action, if any, and schedules `action` after the delay.
    void call(std::function<void()> action);
    // Cancels the pending action, if any; the debouncer stays usable.
    void dispose();

    bool isPending() const { return m_timer.isActive(); }
    std::chrono::milliseconds delay() const { return m_delay; }

private:
    void fire();

    std::chrono::milliseconds m_delay;
    QTimer m_timer;
    std::function<void()> m_action;
};
