/*
 * Turns the backend's loosely written time stamps into the strict ISO 8601 form that QDateTime
 * reads with milliseconds, then parses that. Text the pattern does not match, and a date or time
 * QDateTime rejects, both give none.
 */
#include "services/cloud/backend_time.h"

#include <QRegularExpression>

std::optional<QDateTime> parseBackendTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})(?:[T ](\d{2}:\d{2}(?::\d{2})?)(?:\.(\d+))?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    QString normalized = match.captured(1);
    if (match.hasCaptured(2)) {
        QString time = match.captured(2);
        // A time without seconds gets ":00", so "12:30" becomes "12:30:00".
        if (time.size() == 5) {
            time += QStringLiteral(":00");
        }
        normalized += u'T' + time;
        const QString fraction = match.captured(3);
        if (!fraction.isEmpty()) {
            // The fraction is padded and then cut to exactly three digits: ".5" becomes ".500" and
            // ".123456" becomes ".123", so extra precision is dropped, not rounded.
            normalized += u'.' + (fraction + QStringLiteral("00")).left(3);
        }
        QString zone = match.captured(4);
        // A lower-case "z" is made upper-case, which the strict ISO reader expects.
        if (zone.compare(QStringLiteral("z"), Qt::CaseInsensitive) == 0) {
            zone = QStringLiteral("Z");
        } else if (zone.size() == 3) {
            zone += QStringLiteral(":00");
        } else if (zone.size() == 5) {
            zone.insert(3, u':');
        }
        normalized += zone;
    }
    QDateTime parsed = QDateTime::fromString(normalized, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed;
}
