#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

// The full-text relevance function "lorimek_bm25": the bm25 of FTS5, value for value, that skips
// the rows which cannot reach the best `limit` of a read.
//
//   lorimek_bm25(screenshots_fts, limit, keys, allTwice, weight1, weight2, ...)
//
// gives each row FTS5's bm25 (negative, lower is better; the column weights as bm25 takes them)
// or, for a row whose score cannot come up to the `limit`-th best score seen so far in the same
// read, a positive value that sorts after every real score. With ORDER BY it LIMIT `limit`, the
// rows and their values are those of bm25. A row's bound comes from its phrase counts with the
// shortest possible row, so the length of a row (a read of its own) is only read for rows that
// may still rank. With `keys` (see phraseKeys), a phrase's rows are counted once per text and the
// count is kept on the connection until the library changes; "" counts each phrase's rows in
// each read, as bm25 does. With `allTwice` 1, the expression "p1 OR p2 ..." scores as bm25 scores
// "(p1 AND p2 ...) OR (p1 OR p2 ...)", which matches the same rows: FTS5 would gather every
// phrase's rows twice for it.
//
// A read of words (see Read::plan) passes a plan in place of allTwice and a report after it:
//
//   lorimek_bm25(screenshots_fts, limit, keys, plan, report, weight1, ...)
//
// The report (a pointer of reportType, or NULL) learns why a read of a partial plan ended early.
// A row is known to be skipped from which phrases it holds, before its instances are counted.
class FullTextRanking {
public:
    static constexpr const char* functionName = "lorimek_bm25";
    static constexpr const char* reportType = "lorimek_bm25_report";

    struct Report {
        // The read ended with an error before it could give a wrong score, and the expression
        // is to be read as it is: a row held every word of a partial read, or the plan did not
        // describe the read's phrases.
        bool readWhole = false;
    };
    // What a skipped row gets (bm25 is never positive).
    static constexpr double skipped = 1e300;

    // Adds the function to the connection; false when the connection has no FTS5. The phrase
    // counts kept on the connection belong to `table`, the one full-text table the function
    // ranks.
    static bool install(sqlite3* db, const QByteArray& table);

    static constexpr char keySeparator = '\x1f';

    // For an expression of quoted phrases (each "..." with an optional *) joined by AND, OR, NOT
    // and parentheses: each phrase as written, in order, joined by keySeparator. "" for any
    // other expression.
    static QString phraseKeys(const QString& expression);

    // The expression to match and how it is scored: "(p1 AND p2 ...) OR (p1 OR p2 ...)" of two
    // or more phrases gives "p1 OR p2 ..." with allTwice.
    //
    // "(u1 AND u2 ...) OR (t1 OR t2 ...)", where each word u is a phrase or a group of phrases
    // as alternatives "(p OR q ...)" and the t are some of the u in their order, gives the
    // t's phrases once each, "p1 OR p2 ...", with a plan "<A|P> <word of p1> <word of p2> ...":
    // each phrase's word among the t, counted from 0. The expression matches the same rows (a
    // row holding every u holds the t), and a row holding no u scores alike; the all-words
    // group adds nothing to it. With A (the t are all the u) the read scores every row as
    // bm25 scores the expression. With P (`partial`: the t leave some u out, the common words
    // of a search) a row that holds every t may hold every u, which only the expression
    // itself can score: the read then ends with an error and a report, and the expression is
    // to be read as it is. `words` are the t, each as its phrases' keys.
    //
    // Anything else gives the expression itself.
    struct Read {
        QString expression;
        QString keys;
        bool allTwice = false;
        QString plan;
        bool partial = false;
        QList<QStringList> words;
        bool operator==(const Read&) const = default;
    };
    static Read readFor(const QString& expression);
};
