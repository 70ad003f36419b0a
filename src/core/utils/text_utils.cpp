/*
 * Implements the tokenizing, sentence splitting, keyword ranking, shortening and terminal-safe
 * printing that TextUtils declares. Regular expressions and the stop-word set are function-local
 * statics compiled or built on first use. topKeywords builds on tokenize and readsAsInteger, and
 * tokenize builds on _tokenRe and isStopWord. firstMeaningfulLine reuses _tokenRe to tell text
 * from decoration. printable is a single forward scan that uses skipControl to drop whole escape
 * and control sequences while it collapses white space.
 */
#include "core/utils/text_utils.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// U+2026 is a single UTF-16 unit, so 179 kept units plus the ellipsis stay within the 180-unit
// limit.
const QChar ellipsis(0x2026);

// ASCII only, unlike QChar::isDigit, which also accepts the decimal digits of other scripts.
bool isDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDecimalDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether the digits (no sign, no prefix) stay within the signed 64-bit range.
bool fitsInt64(QStringView digits, int base)
{
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (const QChar c : digits) {
        // The callers have already checked every character, so a non-decimal character here is
        // always a hexadecimal letter.
        const int digit =
            isDecimalDigit(c) ? c.unicode() - u'0' : (c.toLower().unicode() - u'a' + 10);
        // Value × base + digit stays within the limit exactly when value ≤ (limit − digit) / base,
        // so the test runs before multiplying and can never overflow. For 9223372036854775808, the
        // last step has value 922337203685477580, which exceeds (limit − 8) / 10 =
        // 922337203685477579, so the result is false. A final digit of 7 passes.
        if (value > (limit - quint64(digit)) / quint64(base)) {
            return false;
        }
        value = value * quint64(base) + quint64(digit);
    }
    return true;
}

} // namespace

// "#", "@" and "+" count as word characters, so "c++", "#tag" and "@name" stay whole tokens.
// Upper-case letters matter for firstMeaningfulLine, which matches text that has not been
// lower-cased.
const QRegularExpression& TextUtils::_tokenRe()
{
    static const QRegularExpression re(QStringLiteral("[A-Za-z0-9_#@\\+]+"));
    return re;
}

// The lookbehind leaves the punctuation with the sentence before it, so only the white space is
// cut.
const QRegularExpression& TextUtils::_sentenceRe()
{
    // Unicode-aware \s so that no-break and other wide spaces end a sentence too.
    static const QRegularExpression re(QStringLiteral("(?<=[.!?])\\s+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QStringList& TextUtils::stopWords()
{
    static const QStringList words = {
        QStringLiteral("the"),  QStringLiteral("a"),     QStringLiteral("an"),
        QStringLiteral("and"),  QStringLiteral("or"),    QStringLiteral("but"),
        QStringLiteral("of"),   QStringLiteral("to"),    QStringLiteral("in"),
        QStringLiteral("on"),   QStringLiteral("for"),   QStringLiteral("with"),
        QStringLiteral("at"),   QStringLiteral("by"),    QStringLiteral("from"),
        QStringLiteral("is"),   QStringLiteral("are"),   QStringLiteral("was"),
        QStringLiteral("were"), QStringLiteral("be"),    QStringLiteral("been"),
        QStringLiteral("it"),   QStringLiteral("its"),   QStringLiteral("this"),
        QStringLiteral("that"), QStringLiteral("these"), QStringLiteral("those"),
        QStringLiteral("as"),   QStringLiteral("not"),   QStringLiteral("no"),
        QStringLiteral("you"),  QStringLiteral("your"),  QStringLiteral("i"),
        QStringLiteral("we"),   QStringLiteral("they"),  QStringLiteral("he"),
        QStringLiteral("she"),  QStringLiteral("my"),    QStringLiteral("me"),
        QStringLiteral("us"),   QStringLiteral("do"),    QStringLiteral("does"),
        QStringLiteral("did"),  QStringLiteral("has"),   QStringLiteral("have"),
        QStringLiteral("had"),  QStringLiteral("will"),  QStringLiteral("can"),
        QStringLiteral("all"),
    };
    return words;
}

bool TextUtils::isStopWord(const QString& token)
{
    // Built once from stopWords, so the list and the set always hold the same words. The
    // comparison is case-sensitive, and tokenize always passes lower-cased tokens.
    static const QSet<QString> set(stopWords().cbegin(), stopWords().cend());
    return set.contains(token);
}

// Examples: "0x1F", "+42" and "007" give true. "0x" is not longer than two characters, so it takes
// the decimal path and fails on "x". "+" leaves nothing after the sign, and "+0x10" fails the
// decimal test.
bool TextUtils::readsAsInteger(const QString& token)
{
    QStringView view(token);
    if (view.size() > 2 && view[0] == u'0' && (view[1] == u'x' || view[1] == u'X')) {
        const QStringView digits = view.mid(2);
        return std::all_of(digits.begin(), digits.end(), isHexDigit) && fitsInt64(digits, 16);
    }
    if (view.startsWith(u'+')) {
        view = view.mid(1);
    }
    return !view.isEmpty() && std::all_of(view.begin(), view.end(), isDecimalDigit) &&
           fitsInt64(view, 10);
}

QStringList TextUtils::tokenize(const QString& text)
{
    QStringList tokens;
    const QString lowered = text.toLower();
    auto it = _tokenRe().globalMatch(lowered);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // One-character tokens are dropped before the stop-word test. For "The C++ API is #1", the
        // result is "c++", "api" and "#1".
        if (match.capturedLength() < 2) {
            continue;
        }
        QString token = match.captured();
        if (!isStopWord(token)) {
            tokens.append(std::move(token));
        }
    }
    return tokens;
}

QStringList TextUtils::sentences(const QString& text)
{
    QString normalised = text;
    // Turning carriage returns into spaces lets "\r\n" split like "\n", with trimming removing the
    // extra space. A lone "\r" never splits a sentence.
    normalised.replace(u'\r', u' ');
    QStringList result;
    // "Done. Next!\nLast" gives "Done.", "Next!" and "Last".
    const QStringList pieces = normalised.split(_sentenceRe());
    for (const QString& piece : pieces) {
        const QStringList lines = piece.split(u'\n');
        for (const QString& line : lines) {
            QString trimmed = line.trimmed();
            if (!trimmed.isEmpty()) {
                result.append(std::move(trimmed));
            }
        }
    }
    return result;
}

QStringList TextUtils::topKeywords(const QString& text)
{
    QStringList distinct; // first appearance order keeps equal keys deterministic
    QHash<QString, int> counts;
    for (const QString& token : tokenize(text)) {
        // Numbers such as "2024" or "0xff" never become keywords, but "#1" does, because it does
        // not read as an integer.
        if (readsAsInteger(token)) {
            continue;
        }
        auto it = counts.find(token);
        if (it == counts.end()) {
            counts.insert(token, 1);
            distinct.append(token);
        } else {
            ++it.value();
        }
    }
    // A stable sort keeps first appearance as the last tie-breaker. For "build build test deploy",
    // the order is build (count 2), then deploy (6 letters), then test.
    std::stable_sort(distinct.begin(), distinct.end(), [&](const QString& a, const QString& b) {
        const int countA = counts.value(a);
        const int countB = counts.value(b);
        if (countA != countB) {
            return countA > countB;
        }
        return a.size() > b.size();
    });
    if (distinct.size() > maxKeywords) {
        distinct.resize(maxKeywords);
    }
    return distinct;
}

QString TextUtils::truncate(const QString& text)
{
    // Lengths are counted in UTF-16 units. A text of 200 units becomes its first 179 followed by
    // the ellipsis.
    if (text.size() <= maxSummaryLength) {
        return text;
    }
    return text.left(maxSummaryLength - 1) + ellipsis;
}

QString TextUtils::firstMeaningfulLine(const QString& text)
{
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        // Lines shorter than four characters after trimming, or with no token character (such as
        // "----" or "..."), are skipped. The "\r" of a CRLF ending is removed by trimming.
        if (trimmed.size() < 4 || !_tokenRe().match(trimmed).hasMatch()) {
            continue;
        }
        if (trimmed.size() <= maxLineLength) {
            return trimmed;
        }
        return trimmed.left(maxLineLength - 1) + ellipsis;
    }
    return QString();
}

namespace {

constexpr char16_t kEscape = 0x1B;
constexpr char16_t kBell = 0x07;
constexpr char16_t kCsi = 0x9B;
constexpr char16_t kStringTerminator = 0x9C;

// U+0080 to U+009F, the single-unit forms of the C1 controls.
bool isC1(char16_t c)
{
    return c >= 0x80 && c <= 0x9F;
}

// Controls that open a string ended by ST (or BEL): DCS, SOS, OSC, PM, APC.
bool opensString(char16_t c)
{
    return c == 0x90 || c == 0x98 || c == 0x9D || c == 0x9E || c == 0x9F;
}

// Embedding, override and isolate controls: they reorder what follows on screen.
bool isBidiControl(char16_t c)
{
    // U+202A to U+202E and U+2066 to U+2069: the embeddings, overrides, isolates and their pop
    // characters.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The index after the control sequence whose C1 introducer `kind` ended just before `at`.
qsizetype skipControl(const QString& text, qsizetype at, char16_t kind)
{
    const qsizetype size = text.size();
    // The loop accepts parameter and intermediate bytes in any order. "\x9B31m" skips "31m".
    // Without a final byte, the run is still dropped and the scan goes on at the next character.
    if (kind == kCsi) {
        // Parameter and intermediate bytes, then one final byte.
        while (at < size && text.at(at).unicode() >= 0x20 && text.at(at).unicode() <= 0x3F) {
            ++at;
        }
        if (at < size && text.at(at).unicode() >= 0x40 && text.at(at).unicode() <= 0x7E) {
            ++at;
        }
        return at;
    }
    // Any other C1 control, such as U+0085, takes nothing after it.
    if (!opensString(kind)) {
        return at;
    }
    // The string's content is never shown, terminated or not.
    while (at < size) {
        const char16_t c = text.at(at).unicode();
        ++at;
        if (c == kBell || c == kStringTerminator) {
            break;
        }
        // An escape not followed by "\" stays inside the string and is skipped with it.
        if (c == kEscape && at < size && text.at(at) == u'\\') {
            ++at;
            break;
        }
    }
    return at;
}

} // namespace

// `clean` never gets two spaces in a row or a leading space, because space() checks its last
// character. endLine strips any trailing spaces before a line feed.
QString TextUtils::printable(const QString& text, LineBreaks lineBreaks)
{
    QString clean;
    clean.reserve(text.size());
    const auto endLine = [&clean] {
        while (clean.endsWith(u' ')) {
            clean.chop(1);
        }
        clean.append(u'\n');
    };
    const auto space = [&clean] {
        if (!clean.isEmpty() && !clean.endsWith(u' ') && !clean.endsWith(u'\n')) {
            clean.append(u' ');
        }
    };
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        const char16_t c = text.at(at).unicode();
        ++at;
        if (c == kEscape) {
            // A final lone escape is dropped.
            if (at >= size) {
                break;
            }
            const char16_t next = text.at(at).unicode();
            // Adding 0x40 maps the 7-bit form to its C1 control: "[" (0x5B) becomes CSI (0x9B) and
            // "]" (0x5D) becomes OSC (0x9D). "\x1b[1;31mred" therefore becomes "red".
            if (next >= 0x40 && next <= 0x5F) {
                // The 7-bit form of a C1 control.
                at = skipControl(text, at + 1, char16_t(next + 0x40));
            } else {
                // Intermediate bytes, then one final byte.
                while (at < size && text.at(at).unicode() >= 0x20 &&
                       text.at(at).unicode() <= 0x2F) {
                    ++at;
                }
                if (at < size && text.at(at).unicode() >= 0x30 && text.at(at).unicode() <= 0x7E) {
                    ++at;
                }
            }
            continue;
        }
        if (isC1(c)) {
            at = skipControl(text, at, c);
            continue;
        }
        // A carriage return followed by a line feed is not a break itself. It falls through to the
        // control test below and is dropped, so CRLF counts as one break. In Keep mode each break
        // adds its own line feed, so blank lines survive.
        if (c == u'\n' || (c == u'\r' && (at >= size || text.at(at) != u'\n'))) {
            if (lineBreaks == LineBreaks::Keep) {
                endLine();
            } else {
                space();
            }
            continue;
        }
        // Vertical tab and form feed read as a space too.
        if (c == u' ' || c == u'\t' || c == u'\v' || c == u'\f') {
            space();
            continue;
        }
        // These controls vanish without leaving a space, so "ab\x00cd" becomes "abcd".
        if (c < 0x20 || c == 0x7F || isBidiControl(c)) {
            continue;
        }
        clean.append(QChar(c));
    }
    // Trimming removes any white space left at the ends, including line feeds kept with
    // LineBreaks::Keep.
    return clean.trimmed();
}
