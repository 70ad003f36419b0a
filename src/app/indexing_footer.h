#pragma once

#include <QString>

class IndexingProgress;

// What the rail's indexing footer shows for one indexing status.
struct IndexingFooter {
    // From this many files in one run on, the footer also counts them and estimates the time left.
    static constexpr int kBatch = 10;

    bool busy = false;
    QString text;

    // `currentFile` may be a full path; the footer names its base name.
    static IndexingFooter describe(int queued, const QString& currentFile);
    // The second line during a large run ("1,234 done · 8,766 left · about 42 min left"); empty
    // otherwise.
    static QString detail(const IndexingProgress& progress);
};
