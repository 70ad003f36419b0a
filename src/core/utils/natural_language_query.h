#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A time range named by a phrase of the search text ("last week"), with the weight the ranking
// adds to recent results inside it.
struct TimeWindow {
    QDateTime start;
    std::optional<QDateTime> end; // exclusive; none means open towards the present
    double boost = 0.0;           // 0.45, 0.4 or 0.35

    bool operator==(const TimeWindow&) const = default;
};

// The time-phrase and distillation half of NaturalLanguage; proper nouns live in
// natural_language.h.
namespace NaturalLanguage {

// The first time phrase found in `lowerText` (compared case-sensitively: pass lower-cased text),
// relative to `now` (local). Deterministic: the current time is never read here.
std::optional<TimeWindow> parseTemporal(const QString& lowerText, const QDateTime& now);

// The content words of the raw search text: lower-cased, without time phrases, punctuation,
// non-ASCII letters, one-letter words and filler words; joined with single spaces.
QString distillQuery(const QString& raw);

} // namespace NaturalLanguage
