#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// One term of a full-text match expression: a word of [a-z0-9_], matched as a whole indexed word
// or, as a prefix term, as the start of one.
struct FullTextTerm {
    QString word;
    bool prefix = true;

    // FTS5 syntax, always quoted, so that nothing typed reaches the expression grammar.
    QString rendered() const
    {
        return QLatin1Char('"') + word + (prefix ? QLatin1String("\"*") : QLatin1String("\""));
    }
    bool operator==(const FullTextTerm&) const = default;
};

inline size_t qHash(const FullTextTerm& term, size_t seed = 0)
{
    return qHashMulti(seed, term.word, term.prefix);
}

// How many rows the full-text index holds, and in how many of them each term occurs (a prefix
// term: the sum over the indexed words it starts, capped at the row count). For a prefix term
// that starts few indexed words, also those words.
struct FullTextStatistics {
    // A prefix term that starts more indexed words than this keeps no word list.
    static constexpr int maxWords = 64;

    qint64 rows = 0;
    QHash<FullTextTerm, qint64> documents;
    // Prefix terms only, in the index's order; a term that starts no indexed word, or more than
    // maxWords of them, has no entry.
    QHash<FullTextTerm, QStringList> words;

    // 0 for a term that was not looked up.
    qint64 documentsOf(const FullTextTerm& term) const { return documents.value(term, 0); }
    // Empty when unknown.
    QStringList wordsOf(const FullTextTerm& term) const { return words.value(term); }
};
