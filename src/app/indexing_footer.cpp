/*
 * Turns an indexing status into the footer's busy flag and text, and decides when the second
 * progress line appears. The branches are checked in priority order: paused, file in progress,
 * queue, stopped, done.
 */
#include "app/indexing_footer.h"

#include "services/indexing/indexing_progress.h"

#include <QFileInfo>

IndexingFooter IndexingFooter::describe(int queued, const QString& currentFile,
                                        const QString& stoppedReason, bool paused)
{
    // Pausing takes over only when no file is in progress; a file still being indexed is shown as
    // busy. For example, paused with queued 3 and no current file gives not busy and the paused
    // text with the count 3.
    if (paused && currentFile.isEmpty()) {
        return {false, queued > 0 ? QStringLiteral("Indexing paused \u00B7 %1 waiting").arg(queued)
                                  : QStringLiteral("Indexing paused")};
    }
    // A file in progress outranks the queue count, and only its base name is shown.
    if (!currentFile.isEmpty()) {
        return {true, QStringLiteral("Indexing ") + QFileInfo(currentFile).fileName()};
    }
    if (queued > 0) {
        return {true, QStringLiteral("Indexing ") + QString::number(queued) +
                          QStringLiteral(" queued\u2026")};
    }
    // Not "all indexed" when the rest was never tried.
    if (!stoppedReason.isEmpty()) {
        // This is the only branch that sets the third field, `stopped`.
        return {false, QStringLiteral("Indexing stopped: ") + stoppedReason, true};
    }
    return {false, QStringLiteral("All screenshots indexed")};
}

QString IndexingFooter::detail(const IndexingProgress& progress)
{
    // The detail line needs files still left and a run of at least kBatch files. For example, done
    // 4 plus left 5 is 9, below 10, so the result is empty; done 4 plus left 6 reaches 10 and
    // gives progress.describe().
    if (progress.left() == 0 || progress.done() + progress.left() < kBatch) {
        return {};
    }
    return progress.describe();
}
