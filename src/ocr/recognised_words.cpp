#include "recognised_words.h"

#include <QString>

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
