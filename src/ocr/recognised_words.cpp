/*
 * Turns Tesseract's word-by-word results into text and merges a second reading into a first.
 * keepsWord judges each word on its own; layOutWords applies it while rebuilding lines and blocks
 * from the endsLine and endsBlock flags; addMissingLines compares the case-folded words of two
 * texts and appends the lines of the second that bring new ones.
 */
#include "recognised_words.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <algorithm>

bool keepsWord(const RecognisedWord& word, float minConfidence)
{
    if (word.confidence >= minConfidence)
        return true;
    if (!word.inDictionary)
        return false;
    int letters = 0;
    for (const QChar c : QString::fromUtf8(word.text)) {
        if (c.isLetter())
            ++letters;
    }
    // With a minimum of 50, the dictionary word "menu" read at 30 is kept, but "the" at 30 is
    // dropped.
    return letters >= 4;
}

QByteArray layOutWords(const QList<RecognisedWord>& words, float minConfidence)
{
    QByteArray text;
    QByteArray line;
    bool blockHasLines = false;
    for (const RecognisedWord& word : words) {
        if (!word.text.isEmpty() && keepsWord(word, minConfidence)) {
            if (!line.isEmpty())
                line += ' ';
            line += word.text;
        }
        if (word.endsLine || word.endsBlock) {
            if (!line.isEmpty()) {
                text += line;
                text += '\n';
                blockHasLines = true;
            }
            line.clear();
        }
        // A block whose words were all dropped adds no blank line.
        if (word.endsBlock && blockHasLines) {
            text += '\n';
            blockHasLines = false;
        }
    }
    if (!line.isEmpty()) {
        text += line;
        text += '\n';
    }
    return text;
}

namespace {

QStringList wordsOf(const QString& line)
{
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]{2,}"));
    QStringList found;
    for (auto it = word.globalMatch(line); it.hasNext();)
        found.append(it.next().captured().toCaseFolded());
    return found;
}

} // namespace

QByteArray addMissingLines(const QByteArray& text, const QByteArray& other)
{
    const QStringList held = wordsOf(QString::fromUtf8(text));
    const QSet<QString> known(held.begin(), held.end());
    QByteArray added;
    for (const QByteArray& line : other.split('\n')) {
        const QStringList words = wordsOf(QString::fromUtf8(line));
        // The empty piece after a trailing line feed has no words and is skipped.
        if (std::any_of(words.begin(), words.end(),
                        [&](const QString& w) { return !known.contains(w); }))
            added += line + '\n';
    }
    if (added.isEmpty())
        return text;
    QByteArray result = text;
    // "abc" gains "\n\n" and "abc\n" gains "\n", so exactly one blank line comes before the added
    // lines.
    if (!result.isEmpty() && !result.endsWith("\n\n"))
        result += result.endsWith('\n') ? "\n" : "\n\n";
    return result + added;
}
