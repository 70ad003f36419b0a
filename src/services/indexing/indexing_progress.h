#pragma once

#include "data/models/indexing_status.h"

#include <QString>

#include <deque>
#include <optional>

// How far the current run of the indexing pipeline has come: images done and left since the queue
// last ran empty, and the time the rest will take at the rate of the last files. Fed with every
// status the pipeline publishes and the time it arrived, so a large first import is not a mystery.
class IndexingProgress {
public:
    // `nowMs`: any steady clock, in milliseconds.
    void update(const IndexingStatus& status, qint64 nowMs);

    // Files finished (indexed, unchanged or failed) in this run.
    int done() const { return m_done; }
    // Files still to do, the one in progress included.
    int left() const { return m_left; }
    // Until the queue is empty, at the measured rate; none until enough files were timed.
    std::optional<qint64> msLeft() const;

    // "1,234 done · 8,766 left · about 42 min left"; the estimate once there is one.
    QString describe() const;
    // "less than a minute", "about 12 min", "about 2 h 5 min".
    static QString describeDuration(qint64 ms);

private:
    // Rate from the last this many finished files: recent enough to follow a change of pace.
    static constexpr int kWindow = 30;
    static constexpr int kMinimumTimed = 3;
    static constexpr qint64 kMinimumSpanMs = 1'000;

    bool m_running = false;
    int m_baseline = 0;
    int m_done = 0;
    int m_left = 0;
    std::deque<qint64> m_finishTimes;
};
