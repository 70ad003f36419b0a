#pragma once

#include <QString>
#include <QStringList>

class QRegularExpression;

// The one tokenizer of the system plus the helpers that turn recognised screen text into titles,
// summaries and keywords. Indexing and searching both cut text with `tokenize`, so they agree on
// what a word is. Lengths and cuts are in UTF-16 code units.
class TextUtils {
public:
    enum class LineBreaks { Flatten, Keep };
    // Longest text `truncate` returns; longest line `firstMeaningfulLine` returns.
    static constexpr int maxSummaryLength = 180;
    static constexpr int maxLineLength = 64;
    static constexpr int maxKeywords = 5;

    // Lower-cased runs of [A-Za-z0-9_#@+], without one-letter tokens and stop words; repeats kept.
    static QStringList tokenize(const QString& text);
    // Sentences split after . ! ? followed by white space, and at line feeds; trimmed, non-empty.
    static QStringList sentences(const QString& text);
    // At most 5 tokens: most frequent first, then longest; integers never count.
    static QStringList topKeywords(const QString& text);
    // At most 180 characters; a longer text keeps 179 and gets "…".
    static QString truncate(const QString& text);
    // The first trimmed line of at least 4 characters holding a token character; at most 64
    // characters (63 and "…"); empty when none qualifies.
    static QString firstMeaningfulLine(const QString& text);

    // Whether `token` is one of the 49 stop words (lower-case comparison).
    static bool isStopWord(const QString& token);
    // The 49 stop words in their fixed order.
    static const QStringList& stopWords();
    // Whether `token` reads as a whole signed 64-bit integer: decimal digits with an optional
    // leading "+", or "0x" and hexadecimal digits.
    static bool readsAsInteger(const QString& token);

    // Text from elsewhere (a server's message, a link) made safe to print on a terminal or show in
    // the window: escape sequences (CSI, OSC, DCS and the other string controls, two-character
    // escapes, and their C1 forms) go whole; every other C0 or C1 control, DEL and the
    // bidirectional overrides go; tab, line feed and carriage return read as a space, or line
    // feeds stay with LineBreaks::Keep. Runs of spaces become one; the ends are trimmed.
    static QString printable(const QString& text, LineBreaks lineBreaks = LineBreaks::Flatten);

    // "[A-Za-z0-9_#@\+]+", compiled once.
    static const QRegularExpression& _tokenRe();
    // "(?<=[.!?])\s+", compiled once.
    static const QRegularExpression& _sentenceRe();
};
