#pragma once

#include <QString>
#include <QStringList>

// Everything known about one screenshot condensed for display and recall.
struct ScreenshotMemory {
    QString sourceApp;       // source-application key ("chrome", "vscode", …) or empty
    QStringList visualHints; // at most 6: colours, brands, salient words
    QString searchMemory;    // lines joined with "\n", no empty line
    QString description;     // the summary, or one made from the other fields

    bool operator==(const ScreenshotMemory&) const = default;
};
