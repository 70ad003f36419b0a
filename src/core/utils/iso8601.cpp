/*
 * Parses ISO 8601 date and date-time text with one regular expression into a local QDateTime. It
 * also formats a QDateTime back into extended ISO text with its UTC offset. Text without a zone is
 * taken as local wall-clock time, and text with Z or an offset is converted from UTC to local.
 * Years are shifted by one at and below zero because QDate has no year 0.
 */
#include "core/utils/iso8601.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

const QRegularExpression& pattern()
{
    // Each optional "-" or ":" is independent, so "2024-0501" and "14:3000" are read as well;
    // the digit counts keep the reading unambiguous.
    static const QRegularExpression re(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                       "(?:T(\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       "([zZ]|[+-](\\d\\d)(?::?(\\d\\d))?)?)?$"));
    return re;
}

} // namespace

std::optional<QDateTime> Iso8601::parse(const QString& text)
{
    // Eight characters is the shortest accepted form, a basic date such as 20240501.
    if (text.size() < 8)
        return std::nullopt;
    const QRegularExpressionMatch m = pattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;

    bool ok = false;
    int year = m.captured(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    // QDate has no year 0: ISO year 0 is 1 BC, which QDate calls -1.
    if (year <= 0)
        year -= 1;
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const QDate date(year, month, day);
    // QDate refuses impossible dates such as February 30. The month and day are also compared with
    // the parsed numbers.
    if (!date.isValid() || date.month() != month || date.day() != day)
        return std::nullopt;

    const bool hasTime = m.hasCaptured(4);
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    if (hasTime) {
        hour = m.captured(4).toInt();
        minute = m.hasCaptured(5) ? m.captured(5).toInt() : 0;
        second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        if (m.hasCaptured(7)) {
            // The fraction is padded and cut to milliseconds, so "5" gives 500, "25" gives 250,
            // and "123456" gives 123.
            const QString fraction = (m.captured(7) + QStringLiteral("00")).left(3);
            msec = fraction.toInt();
        }
        // Hour 24 and a leap second of 60 are refused.
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }
    const QTime time(hour, minute, second, msec);

    if (!m.hasCaptured(8))
        return localDateTime(date, time);

    const QString zone = m.captured(8);
    QDateTime utc(date, time, Qt::UTC);
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
        const int offsetHours = m.captured(9).toInt();
        const int offsetMinutes = m.hasCaptured(10) ? m.captured(10).toInt() : 0;
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        // For example, 10:00+05:30 subtracts 19800 s to give 04:30 UTC, while 10:00-05:30 adds it
        // to give 15:30 UTC.
        const qint64 offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60;
        // A positive offset means the wall clock is ahead of UTC.
        utc = utc.addSecs(zone.startsWith(QLatin1Char('-')) ? offsetSeconds : -offsetSeconds);
    }
    // The result is always in local time, whatever zone the text named.
    return utc.toLocalTime();
}

QDateTime Iso8601::localDateTime(const QDate& date, const QTime& time)
{
    const QDateTime local(date, time, Qt::LocalTime);
    // A local time is invalid here when the wall clock skipped it, as in a daylight-saving jump
    // forward.
    if (local.isValid())
        return local;
    // Inside a gap Qt still computes the instant the clock reaches after the jump.
    return QDateTime::fromMSecsSinceEpoch(local.toMSecsSinceEpoch(), Qt::LocalTime);
}

QString Iso8601::formatLocal(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    const QDateTime local = value.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // QDate counts 1 BC as -1; ISO 8601 calls it 0000.
    const int year = date.year() < 0 ? date.year() + 1 : date.year();
    QString text;
    // Years 0 to 9999 use four digits. Other years get a sign and six digits, the expanded form
    // that parse also reads.
    if (year >= 0 && year <= 9999)
        text = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    else
        text = (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
               QStringLiteral("%1").arg(qAbs(year), 6, 10, QLatin1Char('0'));
    text += QStringLiteral("-%1-%2T%3:%4:%5")
                .arg(date.month(), 2, 10, QLatin1Char('0'))
                .arg(date.day(), 2, 10, QLatin1Char('0'))
                .arg(time.hour(), 2, 10, QLatin1Char('0'))
                .arg(time.minute(), 2, 10, QLatin1Char('0'))
                .arg(time.second(), 2, 10, QLatin1Char('0'));
    // Milliseconds appear only when nonzero and always as three digits, so 5 ms gives .005.
    if (time.msec() != 0)
        text += QStringLiteral(".%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
    // An offset is always written, and UTC prints as +00:00, not Z. For example, -12600 s is 210
    // minutes, which gives -03:30.
    const int offset = local.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    text += QStringLiteral("%1%2:%3")
                .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text;
}
