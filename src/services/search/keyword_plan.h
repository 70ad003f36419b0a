#pragma once

#include "data/models/full_text_term.h"
#include "data/models/screenshot_records.h"
#include "data/models/understood_query.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The full-text terms of an understood query, in two groups: the user's own words and the related
// words that query understanding added. Each term once, in order of first appearance.
struct KeywordTerms {
    // Terms kept in all. Typed queries stay far below it (a ten-word query with its expansions
    // makes about sixty); a pasted page of text would otherwise make FTS5 evaluate hundreds of
    // thousands of prefix terms and block the interface for minutes.
    static constexpr int maxTerms = 128;
    // Shorter words match too much of the library as the start of a word ("in"* starts "info",
    // "install", "inbox", ...): they are matched whole.
    static constexpr int minPrefixLength = 3;

    // From the refined text (the user's words) and the keyword text (the rest are expansions).
    // Words of [A-Za-z0-9_] runs, lower-cased, of two or more characters; stop words and words
    // shorter than three letters are matched whole, the others as prefixes; stop words among the
    // expansions are left out. A user's word that reads as a plural gets its singular readings
    // (three letters or more) as other forms.
    static KeywordTerms of(const UnderstoodQuery& understood);
    // [A-Za-z0-9_]: nothing else can reach the FTS5 grammar.
    static bool isTermCharacter(char16_t c);

    QList<FullTextTerm> user;
    QList<FullTextTerm> expansion;
    // Other forms of a user's word (by the word), matched as whole words wherever the word is:
    // the singular of a plural, which the typed prefix does not start ("buffers"* misses
    // "buffer").
    QHash<QString, QList<FullTextTerm>> forms;

    // The user's terms, their other forms, then the related terms.
    QList<FullTextTerm> all() const;
    bool isEmpty() const { return user.isEmpty() && expansion.isEmpty(); }
    bool operator==(const KeywordTerms&) const = default;
};

// One full-text read of a search and what its hits are worth.
struct KeywordPass {
    using Order = KeywordOrder;

    QString expression;
    Order order = Order::Relevance;
    // Multiplies the keyword weight of each hit's rank score.
    double weight = 1.0;
    // Read only when the pass before found fewer hits than a read holds; its hits rank after
    // that pass's, and rows it already found are not counted again.
    bool fillsUp = false;

    bool operator==(const KeywordPass&) const = default;
};

// Decides which full-text reads a search makes: the user's words ranked by bm25, then the related
// words in a second, lower-weighted pass, so that what query understanding added never outweighs
// what was typed.
//
// In a large library a term found in most screenshots makes bm25 score nearly every row before
// the best 400 are kept, and it tells the rows apart hardly at all (its inverse document
// frequency is near zero). With the terms' document frequencies known, such common terms stop
// driving the bm25 read: the user's rarer terms do, with rows holding every word still counted
// twice, and when they leave room the newest rows holding the common words fill it; a query of
// common words only reads the newest rows that hold them; common related words are left out.
// Prefix terms that stand for few indexed words are spelled as those words (see plan()).
//
// With the vocabulary known, a user's word found in no screenshot is left out of the reads, and
// so is an other form found nowhere or rarer than the word typed (bm25 weighs each form by its
// own rarity). A word with other forms is read as "(t OR "form")"; such an expression is scored
// by FTS5 itself rather than as a plain all-or-any group.
class KeywordPlanner {
public:
    static constexpr double expansionWeight = 0.5;
    // A term in more than this share of the screenshots counts as common. In the generated
    // 100,000-row library the everyday interface words sit above it and the words that name
    // something below (bench/bench_search).
    static constexpr double commonShare = 0.2;
    // Below this many screenshots bm25 over every match costs a few milliseconds: the plan stays
    // the full one, so small libraries rank exactly as they always did.
    static constexpr qint64 plannedRows = 5000;
    // At most this many indexed words stand in for prefixes in one plan.
    static constexpr int maxSpelledWords = 256;
    // bm25 scores every row that its words match, about 2 microseconds each: the related words'
    // read takes its rarest words up to this many rows in all and leaves the others out.
    static constexpr qint64 scoredRelatedRows = 5000;

    // Without statistics (no vocabulary), or below `minRows` screenshots, every term drives the
    // bm25 reads.
    static QList<KeywordPass>
    plan(const KeywordTerms& terms,
         const std::optional<FullTextStatistics>& statistics = std::nullopt,
         qint64 minRows = plannedRows);

    // How a term is spelled in an expression (FullTextTerm::rendered when empty).
    using Render = std::function<QString(const FullTextTerm&)>;

    // "t" for one term; "(t1 AND t2) OR (t1 OR t2)" for several: a row that holds every word
    // counts twice in bm25, any word is enough to match.
    static QString allOrAny(const QList<FullTextTerm>& terms, const Render& render = {});
    // allOrAny of the user's terms, each with its other forms as "(t OR "f1" ...)".
    static QString userExpression(const KeywordTerms& terms);
    // `render` (FullTextTerm::rendered when empty) of a user's term with those of `forms`, as
    // alternatives: "(t OR f1 ...)"; the term alone without forms.
    static QString withForms(const FullTextTerm& term, const QList<FullTextTerm>& forms,
                             const Render& render);
    // "t1 OR t2 ..."; "" without terms.
    static QString any(const QList<FullTextTerm>& terms, const Render& render = {});
    // "t1 AND t2 ..."; "" without terms.
    static QString all(const QList<FullTextTerm>& terms, const Render& render = {});
    // An indexed word as an FTS5 string.
    static QString quoted(const QString& word);

private:
    static QString joined(const QList<FullTextTerm>& terms, QLatin1String separator,
                          const Render& render);
};
