#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The date values of search operators ("before:2024-05-01"): a strict reader of the ISO 8601
// forms a user types, nothing more.
//
// Accepted: a year of 4 to 6 digits with an optional "+" or "-" sign, a two-digit month and a
// two-digit day, each "-" between them optional ("2024-05-01", "20240501"). After "T" a time may
// follow: two-digit hours, then optionally minutes and seconds (each optionally preceded by ":"),
// and after the seconds a fraction of one or more digits introduced by "." or ",". After a time,
// "Z" or "z" marks UTC, or "+"/"-" an offset of two-digit hours with optional two-digit minutes
// (":" optional). Without such a mark the value is local time; a date alone is local midnight.
//
// Out-of-range fields are rejected, never rolled over: a month outside 01-12, a day past the end
// of its month ("2024-02-30"), hours above 23, minutes or seconds above 59 and offsets above
// 23:59 make the value "not a date" (the caller then treats the token as free text). Fractions
// keep millisecond precision (further digits are cut). Years follow ISO 8601, where year 0000
// is 1 BC and -0001 is 2 BC.
class Iso8601 {
public:
    // The instant, as a local date-time; nullopt when the text is not exactly one of the forms
    // above.
    static std::optional<QDateTime> parse(const QString& text);

    // The local date-time of a wall-clock reading. A reading skipped by a daylight-saving change
    // (02:30 on the night clocks jump from 02:00 to 03:00) moves forward by the gap, so the
    // result is always valid.
    static QDateTime localDateTime(const QDate& date, const QTime& time);

    // "2025-02-26T00:00:00+01:00": local time with the offset in force at that instant,
    // milliseconds only when present; years outside 0000-9999 are written with a sign and at
    // least six digits. Empty for an invalid value.
    static QString formatLocal(const QDateTime& value);
};
