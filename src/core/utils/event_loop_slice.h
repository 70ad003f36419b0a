#pragma once

#include <QCoroTask>
#include <QElapsedTimer>

// Bulk work on the one event loop, cut into slices so that the window paints and takes input in
// between: run steps while !due(), then `co_await slice.next()` returns to the event loop and
// starts the next slice. Code after next() must check that what it works on still exists.
class EventLoopSlice {
public:
    static constexpr int defaultMilliseconds = 10;

    explicit EventLoopSlice(int milliseconds = defaultMilliseconds);

    // The slice has held the event loop for its time.
    bool due() const { return m_clock.elapsed() >= m_milliseconds; }
    // Lets the event loop run everything that is waiting, then starts a new slice.
    QCoro::Task<void> next();

private:
    QElapsedTimer m_clock;
    int m_milliseconds;
};
