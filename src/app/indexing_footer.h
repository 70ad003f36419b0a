#pragma once

#include <QString>

// What the rail's indexing footer shows for one indexing status.
struct IndexingFooter {
    bool busy = false;
    QString text;

    // `currentFile` may be a full path; the footer names its base name.
    static IndexingFooter describe(int queued, const QString& currentFile);
};
