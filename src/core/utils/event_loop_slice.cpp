/*
 * Times the current slice. next yields through a zero-delay timer and then restarts the clock.
 */
#include "core/utils/event_loop_slice.h"

#include <QCoroTimer>

EventLoopSlice::EventLoopSlice(int milliseconds)
    : m_milliseconds(milliseconds)
{
    m_clock.start();
}

QCoro::Task<void> EventLoopSlice::next()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    m_clock.start();
}
