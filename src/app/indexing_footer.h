#pragma once

#include <QString>

class IndexingProgress;

// What the rail's indexing footer shows for one indexing status.
struct IndexingFooter {
    // From this many files in one run on, the footer also counts them and estimates the time left.
    static constexpr int kBatch = 10;

    bool busy = false;
    QString text;
    // Indexing stopped on an error that every further file would meet (a full disk).
    bool stopped = false;

    // `currentFile` may be a full path; the footer names its base name. `stoppedReason`: why
    // indexing stopped, when it did. While paused the footer says so, with the files waiting.
    static IndexingFooter describe(int queued, const QString& currentFile,
                                   const QString& stoppedReason = {}, bool paused = false);
    // The second line during a large run ("1,234 done · 8,766 left · about 42 min left"); empty
    // otherwise.
    static QString detail(const IndexingProgress& progress);
};
