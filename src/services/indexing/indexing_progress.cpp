/*
 * Turns the pipeline's status stream into a per-run count of files done and left, plus a time
 * estimate. update() opens a run when a status first shows work, keeps one finish time per newly
 * finished file in a sliding window, and closes the run when nothing is queued or in progress;
 * msLeft() and describe() read that state.
 */
#include "services/indexing/indexing_progress.h"

#include <QLocale>

#include <cmath>

namespace {
QString number(int value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value);
}
} // namespace

void IndexingProgress::update(const IndexingStatus& status, qint64 nowMs)
{
    const int finished = status.processedInSession + status.failedInSession;
    const bool busy = status.currentFile.has_value() || status.queued > 0;
    if (busy && !m_running) {
        m_running = true;
        m_baseline = finished;
        m_done = 0;
        m_finishTimes.clear();
    }
    if (!busy) {
        m_running = false;
        m_left = 0;
        return;
    }
    // One stamp per file finished since the last status, all at nowMs. Three finishes between two
    // statuses add three equal stamps.
    for (int newlyDone = finished - m_baseline - m_done; newlyDone > 0; --newlyDone) {
        m_finishTimes.push_back(nowMs);
        if (int(m_finishTimes.size()) > kWindow) {
            m_finishTimes.pop_front();
        }
    }
    m_done = finished - m_baseline;
    m_left = status.queued + (status.currentFile ? 1 : 0);
}

std::optional<qint64> IndexingProgress::msLeft() const
{
    if (!m_running || int(m_finishTimes.size()) < kMinimumTimed) {
        return std::nullopt;
    }
    const qint64 span = m_finishTimes.back() - m_finishTimes.front();
    if (span < kMinimumSpanMs) {
        return std::nullopt;
    }
    // The average gap between stamps: 30 stamps over 58,000 ms gives 2,000 ms per file, so 10 left
    // gives 20,000 ms.
    const double msPerFile = double(span) / double(m_finishTimes.size() - 1);
    return qint64(std::llround(msPerFile * m_left));
}

QString IndexingProgress::describe() const
{
    QString text = QStringLiteral("%1 done \u00b7 %2 left").arg(number(m_done), number(m_left));
    if (const std::optional<qint64> ms = msLeft()) {
        text += QStringLiteral(" \u00b7 %1 left").arg(describeDuration(*ms));
    }
    return text;
}

QString IndexingProgress::describeDuration(qint64 ms)
{
    // Rounds to the nearest minute. 89,999 ms gives 1 and 90,000 gives 2; anything under 30,000
    // gives 0.
    const qint64 minutes = (ms + 30'000) / 60'000;
    if (minutes < 1) {
        return QStringLiteral("less than a minute");
    }
    if (minutes < 60) {
        return QStringLiteral("about %1 min").arg(minutes);
    }
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    return rest == 0 ? QStringLiteral("about %1 h").arg(hours)
                     : QStringLiteral("about %1 h %2 min").arg(hours).arg(rest);
}
