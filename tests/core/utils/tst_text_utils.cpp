/*
 * Checks the text helpers in TextUtils and NaturalLanguage through data-driven Qt tests, where
 * each _data slot lists rows and its partner slot compares one call against each row. The rows pin
 * down the exact rules: which characters split tokens, where sentences end, how keywords are
 * ranked and what reads as an integer. They also fix the 180- and 64-unit cut-offs with an
 * ellipsis, which capitalised words count as proper nouns, the fixed stop-word list, and how
 * terminal control sequences are stripped before text is shown.
 */
#include "core/utils/natural_language.h"
#include "core/utils/text_utils.h"

#include <QTest>

class TestTextUtils : public QObject {
    Q_OBJECT

private slots:
    void tokenize_data();
    void tokenize();
    void sentences_data();
    void sentences();
    void topKeywords_data();
    void topKeywords();
    void readsAsInteger_data();
    void readsAsInteger();
    void truncate_data();
    void truncate();
    void firstMeaningfulLine_data();
    void firstMeaningfulLine();
    void extractProperNouns_data();
    void extractProperNouns();
    void stopWordsAreTheFixedList();
    void printable_data();
    void printable();
};

void TestTextUtils::tokenize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");

    // Tokens are lower-cased, and #, @, + and digits stay inside them. The hyphen splits e-mail,
    // and single characters such as a and e are dropped.
    QTest::newRow("mixed symbols")
        << QStringLiteral("Hello, World! Check #tag and @user on Plan+ e-mail 42 a")
        << QStringList{"hello", "world", "check", "#tag", "@user", "plan+", "mail", "42"};
    // Letters outside ASCII act as separators, so é and ß cut the word and are lost.
    QTest::newRow("non-ascii letters split")
        << QStringLiteral("Café Straße") << QStringList{"caf", "stra"};
    QTest::newRow("empty") << QString() << QStringList{};
    // Stop words match after lower-casing, so The, AN and It all go, along with the single
    // letters.
    QTest::newRow("only stop words and single letters")
        << QStringLiteral("The a AN of x y z It") << QStringList{};
    // Underscores and digits are token characters, and repeats are not merged; the one-digit 7 is
    // dropped as a single character.
    QTest::newRow("repeats kept, underscores and digits stay")
        << QStringLiteral("foo_bar 2024 foo_bar 7") << QStringList{"foo_bar", "2024", "foo_bar"};
    QTest::newRow("upper case lowered")
        << QStringLiteral("INVOICE Total") << QStringList{"invoice", "total"};
    // Cyrillic and CJK letters split like any other non-ASCII letter, leaving only the ASCII runs.
    QTest::newRow("cyrillic and cjk separate")
        << QStringLiteral("abcПриветdef 東京xy") << QStringList{"abc", "def", "xy"};
}

void TestTextUtils::tokenize()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    QCOMPARE(TextUtils::tokenize(text), tokens);
}

void TestTextUtils::sentences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sentences");

    // A full stop ends a sentence only when white space follows it.
    QTest::newRow("no space after stop")
        << QStringLiteral("Done.Next line") << QStringList{"Done.Next line"};
    QTest::newRow("space after stop")
        << QStringLiteral("Done. Next") << QStringList{"Done.", "Next"};
    QTest::newRow("empty") << QString() << QStringList{};
    // ? and ! end sentences like a full stop, and extra spaces between sentences vanish.
    QTest::newRow("question and exclamation")
        << QStringLiteral("Really? Yes!  Fine.") << QStringList{"Really?", "Yes!", "Fine."};
    // LF and CRLF both end a sentence; empty lines are dropped and each piece is trimmed.
    QTest::newRow("line feeds and carriage returns")
        << QStringLiteral("first line\r\nsecond\n\n  third  ")
        << QStringList{"first line", "second", "third"};
    QTest::newRow("line feed after stop")
        << QStringLiteral("One.\nTwo") << QStringList{"One.", "Two"};
    QTest::newRow("white space only") << QStringLiteral(" \n\r\t ") << QStringList{};
}

void TestTextUtils::sentences()
{
    QFETCH(QString, text);
    QFETCH(QStringList, sentences);
    QCOMPARE(TextUtils::sentences(text), sentences);
}

void TestTextUtils::topKeywords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keywords");

    // Ranking is by count, then by length. items appears twice; total and left appear once each,
    // with 5 letters against 4. 42 is an integer and never ranked.
    QTest::newRow("count then length") << QStringLiteral("Total: 42 items. 42 items left!")
                                       << QStringList{"items", "total", "left"};
    QTest::newRow("empty") << QString() << QStringList{};
    // Only five are kept. alpha comes first with two uses, then by length epsilon (7), gamma and
    // delta (5, in text order) and beta (4, ahead of zeta by order); eta misses out.
    QTest::newRow("at most five") << QStringLiteral("alpha beta gamma delta epsilon zeta eta alpha")
                                  << QStringList{"alpha", "epsilon", "gamma", "delta", "beta"};
    // +42, 0x1f and 007 read as integers and are left out. 0x and 12ab are not integers, so both
    // count, the longer one first.
    QTest::newRow("integers never count")
        << QStringLiteral("+42 0x1f 007 0x 12ab") << QStringList{"12ab", "0x"};
    // 9223372036854775807 is the largest signed 64-bit value and reads as an integer; one more
    // overflows and is kept as a word.
    QTest::newRow("integer too large for 64 bits counts")
        << QStringLiteral("9223372036854775807 9223372036854775808")
        << QStringList{"9223372036854775808"};
}

void TestTextUtils::topKeywords()
{
    QFETCH(QString, text);
    QFETCH(QStringList, keywords);
    QCOMPARE(TextUtils::topKeywords(text), keywords);
}

void TestTextUtils::readsAsInteger_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("integer");

    // An optional leading plus is followed by decimal digits, or by 0x and hex digits, and the
    // value must fit a signed 64-bit integer.
    QTest::newRow("decimal") << QStringLiteral("42") << true;
    QTest::newRow("plus sign") << QStringLiteral("+42") << true;
    QTest::newRow("plus only") << QStringLiteral("+") << false;
    QTest::newRow("hex") << QStringLiteral("0xff") << true;
    QTest::newRow("hex prefix only") << QStringLiteral("0x") << false;
    QTest::newRow("hex with bad digit") << QStringLiteral("0xfg") << false;
    QTest::newRow("largest") << QStringLiteral("9223372036854775807") << true;
    QTest::newRow("overflow") << QStringLiteral("9223372036854775808") << false;
    // Leading zeros do not count against the limit; only the value does.
    QTest::newRow("leading zeros") << QStringLiteral("0000000000000000000000042") << true;
    // In hex this is one above the signed 64-bit maximum, so it fails like the decimal overflow.
    QTest::newRow("hex overflow") << QStringLiteral("0x8000000000000000") << false;
    QTest::newRow("trailing plus") << QStringLiteral("42+") << false;
    QTest::newRow("word") << QStringLiteral("abc") << false;
}

void TestTextUtils::readsAsInteger()
{
    QFETCH(QString, token);
    QFETCH(bool, integer);
    QCOMPARE(TextUtils::readsAsInteger(token), integer);
}

void TestTextUtils::truncate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // U+2026, the one-character ellipsis, replaces the cut tail.
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("empty") << QString() << QString();
    // The limit is 180 units; longer text keeps 179 units and adds the ellipsis, which is still
    // 180 in all.
    QTest::newRow("180 unchanged") << QString(180, u'x') << QString(180, u'x');
    QTest::newRow("181 cut") << QString(181, u'x') << QString(179, u'x') + ellipsis;
    QTest::newRow("long cut") << QString(500, u'y') << QString(179, u'y') + ellipsis;
    // Cuts are made in UTF-16 code units, even inside a surrogate pair.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two code units
    // 178 + 2 + 1 = 181 units, so a cut at 179 keeps only the emoji's first surrogate.
    QTest::newRow("code units") << QString(178, u'a') + emoji + QStringLiteral("b")
                                << QString(178, u'a') + emoji.at(0) + ellipsis;
}

void TestTextUtils::truncate()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString result = TextUtils::truncate(text);
    QCOMPARE(result, expected);
    QVERIFY(result.size() <= 180);
}

void TestTextUtils::firstMeaningfulLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    const QString ellipsis(QChar(0x2026));
    QTest::newRow("empty") << QString() << QString();
    // A line needs at least four characters; abc is skipped.
    QTest::newRow("short first line skipped")
        << QStringLiteral("abc\nInvoice 2024") << QStringLiteral("Invoice 2024");
    // A line of punctuation alone is skipped, and the chosen line is returned trimmed.
    QTest::newRow("punctuation only skipped")
        << QStringLiteral("-----\n  Hello there  ") << QStringLiteral("Hello there");
    // The limit is 64 characters; longer lines keep 63 and end with the ellipsis.
    QTest::newRow("65 characters cut") << QString(65, u'z') << QString(63, u'z') + ellipsis;
    QTest::newRow("64 characters whole") << QString(64, u'z') << QString(64, u'z');
    // Length is measured after trimming, so the padded ab still falls short while abcd qualifies.
    QTest::newRow("trimmed length counts")
        << QStringLiteral("  ab  \n  abcd ") << QStringLiteral("abcd");
    QTest::newRow("no qualifying line") << QStringLiteral("...\n!!!!\n\n") << QString();
    // A single token character, here +, is enough for a line of otherwise punctuation to count.
    QTest::newRow("one token char is enough") << QStringLiteral("--+--") << QStringLiteral("--+--");
}

void TestTextUtils::firstMeaningfulLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(TextUtils::firstMeaningfulLine(text), line);
}

void TestTextUtils::extractProperNouns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("nouns");

    // Zoom and Slack count and come back lower-cased. The is excluded, and GitHub gives nothing
    // because it has a capital inside the word.
    QTest::newRow("excluded and no boundary")
        << QStringLiteral("The Zoom meeting with GitHub and Slack") << QStringList{"zoom", "slack"};
    QTest::newRow("empty") << QString() << QStringList{};
    // Repeats are kept, and This, That, From, With, Your and Screenshot are all excluded.
    QTest::newRow("repeats kept, all exclusions")
        << QStringLiteral("Paris This That From With Your Screenshot Paris")
        << QStringList{"paris", "paris"};
    // A noun needs at least three letters with only the first in capitals, so Al and NASA are
    // dropped.
    QTest::newRow("two letters too short, caps too")
        << QStringLiteral("Al NASA Bob") << QStringList{"bob"};
    // A digit or underscore next to the letters disqualifies the whole run.
    QTest::newRow("digit or underscore joins the word")
        << QStringLiteral("Item2 _Name Name_x Word") << QStringList{"word"};
    // A non-ASCII letter ends the word, so Café gives caf and Zürich leaves only Z, which is too
    // short.
    QTest::newRow("accented letter is a boundary")
        << QStringLiteral("Café Zürich") << QStringList{"caf"};
    // THE fails as all capitals and the as lower case, while Thee matches no exclusion.
    QTest::newRow("exclusion is case-sensitive")
        << QStringLiteral("THE the Thee") << QStringList{"thee"};
}

void TestTextUtils::extractProperNouns()
{
    QFETCH(QString, text);
    QFETCH(QStringList, nouns);
    QCOMPARE(NaturalLanguage::extractProperNouns(text), nouns);
}

void TestTextUtils::stopWordsAreTheFixedList()
{
    const QStringList& words = TextUtils::stopWords();
    // The list has exactly 49 entries in a fixed order, pinned here by its first and last.
    QCOMPARE(words.size(), 49);
    QCOMPARE(words.first(), QStringLiteral("the"));
    QCOMPARE(words.last(), QStringLiteral("all"));
    // Every entry is lower-case and is matched by isStopWord().
    for (const QString& word : words) {
        QVERIFY2(TextUtils::isStopWord(word), qPrintable(word));
        QCOMPARE(word, word.toLower());
    }
    // isStopWord() is exact, with no case folding and no prefix match.
    QVERIFY(!TextUtils::isStopWord(QStringLiteral("The")));
    QVERIFY(!TextUtils::isStopWord(QStringLiteral("them")));
}

void TestTextUtils::printable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keepLineBreaks");
    QTest::addColumn<QString>("printed");

    QTest::newRow("plain text unchanged") << QStringLiteral("Invalid login credentials") << false
                                          << QStringLiteral("Invalid login credentials");
    // CSI sequences such as colour, cursor and screen-clear codes are removed with all their
    // parameters.
    QTest::newRow("colour and cursor sequences")
        << QStringLiteral("\x1b[31;1mInvalid\x1b[0m login\x1b[2J\x1b[H credentials") << false
        << QStringLiteral("Invalid login credentials");
    // An OSC sequence ends at BEL or at ESC followed by a backslash, and everything up to that
    // terminator is removed.
    QTest::newRow("window title by OSC, ended by BEL and by ST")
        << QStringLiteral("a\x1b]0;owned\x07"
                          "b\x1b]8;;http://x\x1b\\c")
        << false << QStringLiteral("abc");
    // Without a terminator the OSC runs to the end of the text, so everything after it is dropped.
    QTest::newRow("unterminated OSC hides the rest")
        << QStringLiteral("Refused\x1b]2;title") << false << QStringLiteral("Refused");
    // The single-character C1 forms U+009B, U+009D and U+009C act like ESC [, ESC ] and the
    // ESC-backslash terminator.
    QTest::newRow("C1 forms of CSI and OSC")
        << QStringLiteral("x\u009b7my\u009d0;t\u009cz") << false << QStringLiteral("xyz");
    // ESC c, ESC ( B and ESC 7 are removed whole, so the characters after ESC do not leak into the
    // output.
    QTest::newRow("two-character escapes") << QStringLiteral("a\x1b"
                                                             "cb\x1b(Bc\x1b"
                                                             "7d")
                                           << false << QStringLiteral("abcd");
    // Other C0 and C1 controls, DEL and the bidirectional override and isolate characters are
    // deleted without leaving a space.
    QTest::newRow("other controls, DEL and bidi overrides")
        << QStringLiteral("a\x01\x08\x7f\u0085b\u202Ec\u2066d") << false << QStringLiteral("abcd");
    // Flatten turns every run of white space, line breaks included, into a single space and trims
    // the ends.
    QTest::newRow("line breaks and tabs flattened")
        << QStringLiteral("  Email\r\nnot\tconfirmed\n\n ") << false
        << QStringLiteral("Email not confirmed");
    // Keep turns CRLF into a line feed, drops the spaces and tabs around each break along with a
    // trailing break, and still strips escapes.
    QTest::newRow("line breaks kept on request")
        << QStringLiteral("Faster search. \r\n\tFewer\x1b[5m crashes.\n") << true
        << QStringLiteral("Faster search.\nFewer crashes.");
    // A lone ESC at the end is dropped.
    QTest::newRow("lone escape at the end")
        << QStringLiteral("done\x1b") << false << QStringLiteral("done");
    QTest::newRow("letters beyond ASCII stay")
        << QStringLiteral("Straße 東京 café") << false << QStringLiteral("Straße 東京 café");
}

void TestTextUtils::printable()
{
    QFETCH(QString, text);
    QFETCH(bool, keepLineBreaks);
    QFETCH(QString, printed);
    QCOMPARE(TextUtils::printable(text, keepLineBreaks ? TextUtils::LineBreaks::Keep
                                                       : TextUtils::LineBreaks::Flatten),
             printed);
}

QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_text_utils.moc"
