/*
 * Turns free search text into an optional time window and a query of content words. parseTemporal
 * tests the month and year phrases first, then walks kRelativePhrases in order, building every
 * bound from local midnights of the calendar day of `now`. distillQuery lower-cases the text, cuts
 * out each phrase of kTimePhrases, blanks every character that is not an ASCII small letter, digit
 * or space, then drops short and filler words. The only shared state is the constant tables and
 * the filler set, which is built once on first use.
 */
#include "core/utils/natural_language_query.h"

#include "core/utils/iso8601.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <array>

namespace {

// One row of kRelativePhrases: the phrase looked for and how many whole days before today's
// midnight its window starts.
struct RelativePhrase {
    const char* phrase;
    int daysBack;
};

// First match wins, in this order ("today" before "yesterday").
constexpr std::array<RelativePhrase, 10> kRelativePhrases{{
    {"today", 0},
    {"yesterday", 1},
    {"last night", 1},
    {"this week", 7},
    {"last week", 14},
    {"recently", 5},
    {"recent", 5},
    {"a few days ago", 5},
    {"couple days ago", 3},
    {"few days ago", 5},
}};

// Cut out one after the other, in this order, before punctuation is removed.
constexpr std::array<const char*, 13> kTimePhrases{
    "last month", "this month",     "last year",       "last week",    "this week",
    "last night", "a few days ago", "couple days ago", "few days ago", "yesterday",
    "today",      "recently",       "recent",
};

// Words a search sentence carries without naming content. They are compared after lower-casing and
// punctuation removal, so every entry is lower-case ASCII. The set is a function-local static,
// built once on first call.
const QSet<QString>& fillerWords()
{
    static const QSet<QString> words{
        QStringLiteral("the"),    QStringLiteral("a"),      QStringLiteral("an"),
        QStringLiteral("that"),   QStringLiteral("this"),   QStringLiteral("those"),
        QStringLiteral("these"),  QStringLiteral("my"),     QStringLiteral("your"),
        QStringLiteral("our"),    QStringLiteral("his"),    QStringLiteral("her"),
        QStringLiteral("their"),  QStringLiteral("its"),    QStringLiteral("with"),
        QStringLiteral("from"),   QStringLiteral("into"),   QStringLiteral("about"),
        QStringLiteral("some"),   QStringLiteral("any"),    QStringLiteral("very"),
        QStringLiteral("really"), QStringLiteral("just"),   QStringLiteral("like"),
        QStringLiteral("when"),   QStringLiteral("where"),  QStringLiteral("what"),
        QStringLiteral("who"),    QStringLiteral("how"),    QStringLiteral("there"),
        QStringLiteral("here"),   QStringLiteral("one"),    QStringLiteral("ones"),
        QStringLiteral("thing"),  QStringLiteral("stuff"),  QStringLiteral("something"),
        QStringLiteral("sent"),   QStringLiteral("shared"), QStringLiteral("showed"),
        QStringLiteral("posted"), QStringLiteral("saved"),  QStringLiteral("took"),
        QStringLiteral("found"),  QStringLiteral("saw"),    QStringLiteral("got"),
        QStringLiteral("get"),    QStringLiteral("had"),    QStringLiteral("has"),
        QStringLiteral("was"),    QStringLiteral("were"),   QStringLiteral("been"),
        QStringLiteral("being"),
    };
    return words;
}

// The start of `date` on the local wall clock, the unit every window bound is built from.
QDateTime localMidnight(const QDate& date)
{
    return QDateTime(date, QTime(0, 0), Qt::LocalTime);
}

} // namespace

namespace NaturalLanguage {

// Month and year phrases are tested before the table, so "last month" wins over "last week" in the
// same text. For now = 2024-03-10, "last month" gives [2024-02-01, 2024-03-01) with boost 0.45,
// and "last year" gives [2023-01-01, 2024-01-01) with 0.4. In January, addMonths(-1) gives
// December of the year before.
std::optional<TimeWindow> parseTemporal(const QString& lowerText, const QDateTime& now)
{
    // Converting `now` to local time first means a UTC `now` still yields the local calendar day.
    const QDate today = now.toLocalTime().date();
    const QDateTime todayMidnight = localMidnight(today);
    const QDate firstOfMonth(today.year(), today.month(), 1);

    if (lowerText.contains(QLatin1String("last month"))) {
        return TimeWindow{localMidnight(firstOfMonth.addMonths(-1)), localMidnight(firstOfMonth),
                          0.45};
    }
    if (lowerText.contains(QLatin1String("this month")))
        return TimeWindow{localMidnight(firstOfMonth), std::nullopt, 0.35};
    if (lowerText.contains(QLatin1String("last year"))) {
        return TimeWindow{localMidnight(QDate(today.year() - 1, 1, 1)),
                          localMidnight(QDate(today.year(), 1, 1)), 0.4};
    }
    // Plain substring tests, so "todays" also matches "today", and a text naming two phrases gets
    // the earlier table row ("yesterday and today" gives today's window).
    for (const RelativePhrase& entry : kRelativePhrases) {
        const QLatin1String phrase(entry.phrase);
        if (!lowerText.contains(phrase))
            continue;
        // Whole 24-hour steps back from today's midnight.
        const QDateTime start = todayMidnight.addSecs(-qint64(entry.daysBack) * 24 * 3600);
        std::optional<QDateTime> end;
        // Only "yesterday" and "today" get a closed end. Every other phrase, "last night"
        // included, stays open towards the present. For example, "last week" on 2024-05-15 starts
        // at 2024-05-01 00:00 with no end.
        if (phrase == QLatin1String("yesterday"))
            end = todayMidnight;
        else if (phrase == QLatin1String("today"))
            end = todayMidnight.addSecs(24 * 3600);
        return TimeWindow{start, end, 0.35};
    }
    // No phrase matched: the search has no time restriction.
    return std::nullopt;
}

// Example: "Screenshot of the invoice from last week!" loses "last week", then "!", then the
// filler words "the" and "from", giving "screenshot of invoice". "of" survives because it has two
// letters and is not a filler word.
QString distillQuery(const QString& raw)
{
    QString text = raw.toLower();
    // The order of kTimePhrases matters. If "recent" were cut before "recently", "recently" would
    // leave "ly", which has two letters and would survive as a word.
    for (const char* phrase : kTimePhrases)
        text.replace(QLatin1String(phrase), QStringLiteral(" "));

    // Anything but ASCII small letters, digits and white space becomes a space.
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // Non-ASCII letters split words: "café" becomes "caf" followed by a space.
        const bool keep = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c.isSpace();
        if (!keep)
            c = QLatin1Char(' ');
    }

    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QStringList kept;
    // SkipEmptyParts drops the empty pieces left by leading, trailing or repeated spaces.
    const QStringList words = text.split(whiteSpace, Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (word.size() >= 2 && !fillerWords().contains(word))
            kept.append(word);
    }
    // Empty when every word was a time phrase, filler, punctuation or a single letter.
    return kept.join(QLatin1Char(' '));
}

} // namespace NaturalLanguage
