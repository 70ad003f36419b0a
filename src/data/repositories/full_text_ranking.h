#pragma once

#include <QByteArray>
#include <QString>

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
class FullTextRanking {
public:
    static constexpr const char* functionName = "lorimek_bm25";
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

    // The expression to match and whether it is read with allTwice: "(p1 AND p2 ...) OR (p1 OR
    // p2 ...)" of two or more phrases gives "p1 OR p2 ..." and true, anything else itself and
    // false.
    struct Read {
        QString expression;
        QString keys;
        bool allTwice = false;
        bool operator==(const Read&) const = default;
    };
    static Read readFor(const QString& expression);
};
