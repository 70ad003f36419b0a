#pragma once

#include <QByteArray>
#include <QList>

// One word as Tesseract read it, with what it thinks of it.
struct RecognisedWord {
    QByteArray text;      // UTF-8
    float confidence = 0; // 0 to 100
    bool inDictionary = false;
    bool endsLine = false;  // the last word of its text line
    bool endsBlock = false; // the last word of its block
};

// Icons, toolbar glyphs and window decorations come back as short words of low confidence
// ("=X", "Ctri", "@"); they are dropped below `minConfidence`, except words of four or more
// letters that the English model's dictionary holds (those are real words read uncertainly).
bool keepsWord(const RecognisedWord& word, float minConfidence);

// The kept words as text: words of a line joined by a space, each line ended by a line feed, an
// empty line after each block (as Tesseract lays out its own text). Lines left without words are
// dropped.
QByteArray layOutWords(const QList<RecognisedWord>& words, float minConfidence);

// `text` followed by the lines of `other` that hold a word `text` lacks (words compared without
// case, runs of two or more letters or digits), as a block of their own.
QByteArray addMissingLines(const QByteArray& text, const QByteArray& other);
