/*
 * Latches a one-shot action to the first Detached lifecycle report; every other state, and any
 * later Detached report, is ignored.
 */
#pragma once

#include <functional>

enum class AppLifecycleState { Resumed, Inactive, Hidden, Paused, Detached };

// Runs its action on the first "detached" report, and never again.
class LifecycleFlusher {
public:
    explicit LifecycleFlusher(std::function<void()> onDetach)
        : m_onDetach(std::move(onDetach))
    {
    }

    void didChangeAppLifecycleState(AppLifecycleState state)
    {
        if (state != AppLifecycleState::Detached || m_flushed) {
            return;
        }
        // The flag is set before the action runs, so a Detached report arriving during the action
        // does not run it twice.
        m_flushed = true;
        m_onDetach();
    }

private:
    std::function<void()> m_onDetach;
    bool m_flushed = false;
};
