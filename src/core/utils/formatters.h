#pragma once

#include <QDateTime>
#include <QString>

// Labels of dates and counts as the library views show them (English, United States).
class Formatters {
public:
    // "Today", "Yesterday", the weekday name for 2 to 6 days ago or any day ahead, then the month
    // and day ("March 5") within the current year, or the short date with year ("Mar 5, 2023").
    // Days are counted between calendar dates, so a daylight-saving change never shifts a label.
    static QString dayHeader(const QDateTime& when,
                             const QDateTime& now = QDateTime::currentDateTime());

    // "1 item captured and indexed.", "0 items captured and indexed."
    static QString itemsCapturedLine(qint64 total);
    // "1 result found.", "12 results found."
    static QString resultsFoundLine(qint64 count);
};
