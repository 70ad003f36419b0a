/*
 * Turns dates and counts into fixed US English labels for the library views, whatever the user's
 * locale.
 */
#include "core/utils/formatters.h"

#include <QLocale>

namespace {

const QLocale& english()
{
    // This static is built once, on first use, and shared by all the date helpers.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// The CLDR skeletons "MMMMd", "yMMMd" and "EEEE" as their en_US patterns.
QString monthDay(const QDate& date)
{
    return english().toString(date, QStringLiteral("MMMM d"));
}

QString fullDate(const QDate& date)
{
    return english().toString(date, QStringLiteral("MMM d, yyyy"));
}

QString weekday(const QDate& date)
{
    return english().toString(date, QStringLiteral("dddd"));
}

QString plural(qint64 count, const char* singular, const char* tail)
{
    // Only a count of exactly 1 stays singular, so 0 gives "0 items" and -1 gives "-1 items".
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(singular) +
           (count == 1 ? QString() : QStringLiteral("s")) + QLatin1String(tail);
}

} // namespace

QString Formatters::dayHeader(const QDateTime& when, const QDateTime& now)
{
    const QDate day = when.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    // The count is positive when the day lies before today. A future day gives a negative count
    // and falls through to the weekday. With the 2nd and the 9th the count is 7, so the label is
    // the month and day.
    const qint64 d = day.daysTo(today);
    if (d == 0) {
        return QStringLiteral("Today");
    }
    if (d == 1) {
        return QStringLiteral("Yesterday");
    }
    if (d > 6) {
        return day.year() == today.year() ? monthDay(day) : fullDate(day);
    }
    return weekday(day);
}

QString Formatters::itemsCapturedLine(qint64 total)
{
    return plural(total, "item", " captured and indexed.");
}

QString Formatters::resultsFoundLine(qint64 count)
{
    return plural(count, "result", " found.");
}
