/*
 * Tests the filtering and merging of OCR output. keepsWord decides whether one recognised word
 * passes a confidence threshold, and layOutWords turns words carrying line-end and block-end flags
 * into newline-separated text. addMissingLines merges a second recognition's text into a first.
 * The word helper builds a RecognisedWord from its text, its confidence and three flags, in field
 * order.
 */
#include "recognised_words.h"

#include <QTest>

namespace {

RecognisedWord word(const char* text, float confidence, bool inDictionary = false,
                    bool endsLine = false, bool endsBlock = false)
{
    return {QByteArray(text), confidence, inDictionary, endsLine, endsBlock};
}

} // namespace

class TestRecognisedWords : public QObject {
    Q_OBJECT

private slots:
    // The rows show that confidence at or above the threshold keeps any word. Below it, a
    // dictionary word is still kept if it has at least four letters. Letters are counted as
    // characters, not bytes; punctuation does not count, and digits are not letters.
    void keepsWord_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<float>("confidence");
        QTest::addColumn<bool>("inDictionary");
        QTest::addColumn<bool>("kept");
        QTest::newRow("confident") << QByteArray("Kaleidoscope") << 96.0f << false << true;
        QTest::newRow("at the threshold") << QByteArray("Zx") << 50.0f << false << true;
        QTest::newRow("glyph") << QByteArray("=X") << 12.0f << false << false;
        QTest::newRow("unlikely non-word") << QByteArray("SBEADACS") << 30.0f << false << false;
        QTest::newRow("dictionary word of four letters")
            << QByteArray("Mode") << 20.0f << true << true;
        QTest::newRow("dictionary word with punctuation")
            << QByteArray("Blur,") << 5.0f << true << true;
        QTest::newRow("short dictionary word") << QByteArray("are") << 9.0f << true << false;
        QTest::newRow("letters counted, not bytes")
            << QByteArray("Straße") << 10.0f << true << true;
        QTest::newRow("digits are no letters") << QByteArray("1,00") << 10.0f << true << false;
    }

    void keepsWord()
    {
        QFETCH(QByteArray, text);
        QFETCH(float, confidence);
        QFETCH(bool, inDictionary);
        QFETCH(bool, kept);
        QCOMPARE(::keepsWord({text, confidence, inDictionary, false, false}, 50.0f), kept);
    }

    void layOut()
    {
        const QList<RecognisedWord> words{
            word("=X", 10, false, true), // a line of glyphs only: dropped
            word("Video", 96),
            word("Degradation", 96, true, true),
            word("ee", 20),
            word("Presets:", 96, true, true, true), // ends a block
            word("Pattern", 96, true),
            word("v|", 0, false, true, true),
            word("Preview", 95, true, true), // the last line, no block end
        };
        // A line end emits a newline, a block end adds a blank line, and words on one line are
        // joined by spaces. At 50 the glyph-only line disappears entirely, while ee and v| drop
        // out of lines that survive.
        QCOMPARE(layOutWords(words, 50.0f),
                 QByteArray("Video Degradation\nPresets:\n\nPattern\n\nPreview\n"));
        // Nothing dropped: every word in its place.
        QCOMPARE(layOutWords(words, 0.0f),
                 QByteArray("=X\nVideo Degradation\nee Presets:\n\nPattern v|\n\nPreview\n"));
        QCOMPARE(layOutWords({}, 50.0f), QByteArray());
        // A single dropped word yields empty output, not a stray newline.
        QCOMPARE(layOutWords({word("@", 3, false, true, true)}, 50.0f), QByteArray());
    }

    // Lines are compared word by word with case folded and order ignored. A line of other is new
    // only if it holds a word of two or more characters that text lacks, and it is then appended
    // whole as its own block. No extra blank line follows an existing block end, and an empty side
    // simply yields the other.
    void addMissingLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<QByteArray>("merged");
        QTest::newRow("nothing new")
            << QByteArray("Layers\nOpacity 100\n") << QByteArray("layers\n100 Opacity\n")
            << QByteArray("Layers\nOpacity 100\n");
        QTest::newRow("a new line as a block of its own")
            << QByteArray("Transparency\n") << QByteArray("Display\nTransparency\n")
            << QByteArray("Transparency\n\nDisplay\n");
        QTest::newRow("a line with one new word is kept whole")
            << QByteArray("Select\n") << QByteArray("Selection Tools Select\n")
            << QByteArray("Select\n\nSelection Tools Select\n");
        QTest::newRow("single characters are no new words")
            << QByteArray("Save\n") << QByteArray("a |\n") << QByteArray("Save\n");
        QTest::newRow("after a block end")
            << QByteArray("Save\n\n") << QByteArray("Close\n") << QByteArray("Save\n\nClose\n");
        QTest::newRow("first text empty")
            << QByteArray() << QByteArray("Close\n") << QByteArray("Close\n");
        QTest::newRow("other empty")
            << QByteArray("Save\n") << QByteArray() << QByteArray("Save\n");
        QTest::newRow("case folded beyond ASCII") << QByteArray("\xc3\x89"
                                                                "CRAN\n")
                                                  << QByteArray("\xc3\xa9"
                                                                "cran\n")
                                                  << QByteArray("\xc3\x89"
                                                                "CRAN\n");
    }

    void addMissingLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, other);
        QFETCH(QByteArray, merged);
        QCOMPARE(::addMissingLines(text, other), merged);
    }
};

QTEST_GUILESS_MAIN(TestRecognisedWords)
#include "tst_recognised_words.moc"
