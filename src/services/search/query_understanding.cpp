/*
 * Turns a raw search text into an UnderstoodQuery. It parses the typed filters, narrows their date
 * bounds with a natural-language time window, infers a category from intent phrases, and distills
 * the text and widens it with direct expansions and concept groups. The result feeds two texts: a
 * semantic one for the embedding, which also holds the raw text and the category, and a keyword
 * one for full-text search. The lookup tables are function-local statics, built once on first use.
 */
#include "services/search/query_understanding.h"

#include "core/utils/natural_language.h"
#include "core/utils/natural_language_query.h"
#include "core/utils/text_utils.h"
#include "services/memory/content_memory_builder.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Words in insertion order without repeats.
class OrderedWords {
public:
    // The set gives the repeat check and the list keeps the order; every add updates both
    // together.
    void add(const QString& word)
    {
        if (!m_seen.contains(word)) {
            m_seen.insert(word);
            m_words.append(word);
        }
    }
    void add(const QStringList& words)
    {
        for (const QString& word : words)
            add(word);
    }
    QString joined() const { return m_words.join(QLatin1Char(' ')); }

private:
    QStringList m_words;
    QSet<QString> m_seen;
};

// For each word of a concept group (head or member), the groups it belongs to, in table order.
const QHash<QString, QList<int>>& conceptGroupsOfWord()
{
    // This is built once, on the first call. The contains checks keep each group index once per
    // word, even when a word is both head and member of the same group or is listed twice in it.
    static const QHash<QString, QList<int>> groups = [] {
        QHash<QString, QList<int>> result;
        const auto& table = ContentMemoryBuilder::relatedTerms();
        for (int i = 0; i < table.size(); ++i) {
            // operator[] creates an empty list the first time a word is seen.
            QList<int>& ofHead = result[table.at(i).key];
            if (!ofHead.contains(i))
                ofHead.append(i);
            for (const QString& member : table.at(i).terms) {
                QList<int>& ofMember = result[member];
                if (!ofMember.contains(i))
                    ofMember.append(i);
            }
        }
        return result;
    }();
    return groups;
}

const QHash<QString, QStringList>& expansionsByWord()
{
    static const QHash<QString, QStringList> byWord = [] {
        QHash<QString, QStringList> result;
        // insert replaces, so a word that appeared in two rows would keep only the later row's
        // additions.
        for (const QueryUnderstanding::Expansion& row : QueryUnderstanding::expansions())
            result.insert(row.word, row.adds);
        return result;
    }();
    return byWord;
}

// Empty parts are skipped, so there are no stray spaces: joining "" and "x" directly would give "
// x".
QString joinNonEmpty(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            kept.append(part);
    }
    return kept.join(QLatin1Char(' '));
}

} // namespace

const QList<QueryUnderstanding::Intent>& QueryUnderstanding::intents()
{
    static const QList<Intent> ordered = [] {
        QList<Intent> table{
            {"coding error", "error"}, {"code error", "error"},  {"programming error", "error"},
            {"stack trace", "error"},  {"invoice", "receipt"},   {"receipt", "receipt"},
            {"bill", "receipt"},       {"payment", "finance"},   {"recipe", "document"},
            {"cooking", "document"},   {"meme", "social"},       {"funny", "social"},
            {"joke", "social"},        {"shopping", "shopping"}, {"youtube", "video"},
            {"video", "video"},        {"chat message", "chat"}, {"email", "email"},
            {"flight", "travel"},      {"hotel", "travel"},      {"bank", "finance"},
            {"design", "design"},      {"login", "settings"},    {"settings", "settings"},
        };
        // Longest first, so a longer phrase is tested before any shorter one. The sort is stable,
        // so phrases of equal length stay in table order, e.g. "invoice" before "receipt" (both
        // seven letters).
        std::stable_sort(table.begin(), table.end(), [](const Intent& a, const Intent& b) {
            return a.phrase.size() > b.phrase.size();
        });
        return table;
    }();
    return ordered;
}

std::optional<QString> QueryUnderstanding::inferCategory(const QString& lowerText)
{
    for (const Intent& intent : intents()) {
        // This is a substring test, not a word test: "billing" contains "bill" and so infers
        // "receipt".
        if (lowerText.contains(intent.phrase))
            return intent.category;
    }
    return std::nullopt;
}

const QList<QueryUnderstanding::Expansion>& QueryUnderstanding::expansions()
{
    static const QList<Expansion> table{
        {"invoice", {"receipt", "bill", "payment", "client", "total", "due", "paid"}},
        {"client", {"customer", "project", "contract", "proposal", "invoice"}},
        {"recipe", {"ingredients", "cooking", "instructions", "serves", "prep", "cook"}},
        {"chicken", {"poultry", "recipe", "dish", "dinner", "meal"}},
        {"rice", {"grain", "recipe", "dish", "side", "meal"}},
        {"meme", {"funny", "image", "post", "shared", "social", "reddit", "instagram"}},
        {"funny", {"meme", "humor", "joke", "lol", "haha"}},
    };
    return table;
}

QString QueryUnderstanding::_expandQueryTerms(const QString& distilled,
                                              const QStringList& properNouns)
{
    // Whitespace-only distilled text with no proper nouns gives an empty string.
    if (distilled.trimmed().isEmpty() && properNouns.isEmpty())
        return QString();

    // The original words go first, so they keep the earliest places in the joined text ahead of
    // any additions.
    const QStringList words = TextUtils::tokenize(distilled) + properNouns;
    OrderedWords expanded;
    expanded.add(words);

    const auto& groups = ContentMemoryBuilder::relatedTerms();
    const auto& groupsOfWord = conceptGroupsOfWord();
    const auto& direct = expansionsByWord();
    // Only the original words are looked up, so additions are not widened again: "invoice" adds
    // "client", but not client's own expansions.
    for (const QString& word : words) {
        const auto adds = direct.constFind(word);
        if (adds != direct.cend())
            expanded.add(*adds);
        const auto memberOf = groupsOfWord.constFind(word);
        if (memberOf == groupsOfWord.cend())
            continue;
        // A word in several groups adds all of them, each group's head before its members.
        for (int group : *memberOf) {
            expanded.add(groups.at(group).key);
            expanded.add(groups.at(group).terms);
        }
    }
    return expanded.joined();
}

UnderstoodQuery QueryUnderstanding::understand(const QString& raw)
{
    return understand(raw, QDateTime::currentDateTime());
}

UnderstoodQuery QueryUnderstanding::understand(const QString& raw, const QDateTime& now)
{
    const SearchQuery typed = SearchQuery::parse(raw);
    const QString lower = raw.toLower();
    const QStringList properNouns = NaturalLanguage::extractProperNouns(raw);
    const std::optional<TimeWindow> window = NaturalLanguage::parseTemporal(lower, now);

    double recencyBoost = 0.0;
    std::optional<QDateTime> lowerBound = typed.after();
    std::optional<QDateTime> upperBound = typed.before();
    // The window can only narrow the typed bounds. The later start wins and the earlier end wins,
    // so a typed after: date inside the window is kept, and one before the window is moved up to
    // the window's start.
    if (window) {
        recencyBoost = window->boost;
        if (!lowerBound || *lowerBound < window->start)
            lowerBound = window->start;
        if (window->end && (!upperBound || *window->end < *upperBound))
            upperBound = window->end;
    }

    // A typed category filters; one read from the words only lifts its results, because a word
    // such as "video" or "settings" names a category far less surely than "category:" does.
    const std::optional<QString> inferred = typed.category() ? std::nullopt : inferCategory(lower);
    const std::optional<QString> category = typed.category() ? typed.category() : inferred;

    // This ensures the refined query still carries the typed text when distillation yields
    // nothing.
    QString distilled = NaturalLanguage::distillQuery(raw);
    if (distilled.isEmpty())
        distilled = typed.text();

    // Only the typed category goes into the refined query. The inferred one travels separately, so
    // it cannot reach the filters.
    SearchQuery refined(distilled, typed.tags(), typed.category(), typed.folder(), upperBound,
                        lowerBound, typed.favoritesOnly());

    const QString expanded = _expandQueryTerms(distilled, properNouns);

    // The semantic text holds the raw text and the category (typed or inferred) as well. The
    // keyword text holds only the distilled and added words and the proper nouns.
    const QString semanticText =
        joinNonEmpty(QStringList{raw, distilled, expanded} +
                     (category ? QStringList{*category} : QStringList{}) + properNouns);
    const QString keywordText = joinNonEmpty(QStringList{distilled, expanded} + properNouns);

    return UnderstoodQuery(std::move(refined), semanticText, keywordText, recencyBoost, lowerBound,
                           upperBound, inferred);
}
