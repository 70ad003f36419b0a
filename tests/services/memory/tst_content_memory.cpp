/*
 * Tests ContentMemoryBuilder, which turns a screenshot's category, file name, text, summary,
 * entity list, capture time and title into a ScreenshotMemory. That memory holds a source app,
 * visual hints, a description and a newline-separated searchMemory. Data-driven slots drive each
 * detection and expansion helper on its own. The build() tests check how their results combine
 * into the description and the search lines. The last slot pins the order and sizes of the lookup
 * tables the helpers scan, because tie-breaking and output order follow table order.
 */
#include "services/memory/content_memory_builder.h"

#include <QTest>

namespace {

// A fixed capture time, whose date is what the fallback description prints when no other piece is
// available.
const QDateTime kTakenAt(QDate(2024, 5, 1), QTime(9, 30));

} // namespace

class TestContentMemory : public QObject {
    Q_OBJECT

private slots:
    void sourceApp_data();
    void sourceApp();
    void visualHints_data();
    void visualHints();
    void relatedTerms_data();
    void relatedTerms();
    void fallbackDescription_data();
    void fallbackDescription();
    void nikeShoppingMemory();
    void emptyScreenshotDescribedByDate();
    void summaryIsDescriptionAndLine();
    void searchMemoryHasNoEmptyLine();
    void tablesInOrder();
};

void TestContentMemory::sourceApp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("app");

    // When apps match equally many phrases, the entry that comes first in sourceApps() wins, and
    // chrome heads that table.
    QTest::newRow("three-way tie goes to chrome")
        << QStringLiteral("Open Slack, then Gmail") << QStringLiteral("chrome");
    QTest::newRow("github by two phrases")
        << QStringLiteral("Merged the Pull Request after one more commit")
        << QStringLiteral("github");
    QTest::newRow("nothing") << QStringLiteral("a quiet afternoon") << QString();
    QTest::newRow("empty") << QString() << QString();
    // Distinct phrases matched decide before table order: "visual studio code" and "code -" both
    // hit the vscode entry.
    QTest::newRow("more phrases win over order")
        << QStringLiteral("gmail, then Visual Studio Code - main.cpp") << QStringLiteral("vscode");
    // Each phrase is counted once, so three repeats of slack score one, while discord.com and
    // discord give discord two.
    QTest::newRow("each phrase once")
        << QStringLiteral("slack slack slack discord.com discord") << QStringLiteral("discord");
}

void TestContentMemory::sourceApp()
{
    QFETCH(QString, text);
    QFETCH(QString, app);
    // The helper is given text that is already lowered, while build() gets the raw text and must
    // give the same app, so build() does its own lowering.
    QCOMPARE(ContentMemoryBuilder::_detectSourceApp(text.toLower()), app);
    QCOMPARE(ContentMemoryBuilder::build({}, {}, text, {}, {}, kTakenAt, {}).sourceApp, app);
}

void TestContentMemory::visualHints_data()
{
    QTest::addColumn<QString>("lowered");
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<QStringList>("hints");

    // Colours are found as substrings, so "bored" yields red, and they come out in colourWords
    // order rather than in text order.
    QTest::newRow("colours in table order, inside words")
        << QStringLiteral("so bored of blue") << QStringList{} << QStringList{"blue", "red"};
    // Hints come as colours, then brands, then kept tokens; nike and black, already taken from the
    // text, are not repeated from the tokens.
    QTest::newRow("colours, brands, keys, long words")
        << QStringLiteral("nike shoes in black") << QStringList{"nike", "shoes", "black", "code"}
        << QStringList{"black", "nike", "shoes", "code"};
    // Tokens that parse as integers, including signed and 0x forms, are skipped, as is the
    // four-letter "tiny"; the duplicate "large" appears once.
    QTest::newRow("integers and short words skipped")
        << QString() << QStringList{"123456", "+12345", "0xabcdef", "tiny", "large", "large"}
        << QStringList{"large"};
    // Five-letter tokens and tokens mixing letters and digits are kept; delta is lost only to the
    // cap of six.
    QTest::newRow("at most six") << QStringLiteral("red green blue")
                                 << QStringList{"alpha1", "beta22", "gamma", "delta"}
                                 << QStringList{"blue",   "red",    "green",
                                                "alpha1", "beta22", "gamma"};
}

void TestContentMemory::visualHints()
{
    QFETCH(QString, lowered);
    QFETCH(QStringList, tokens);
    QFETCH(QStringList, hints);
    QCOMPARE(ContentMemoryBuilder::_detectVisualHints(lowered, tokens), hints);
}

void TestContentMemory::relatedTerms_data()
{
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<QStringList>("entities");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("lowered");
    QTest::addColumn<QStringList>("terms");

    // The category leads, and entities follow with repeats removed. Here "error" is a
    // related-terms key, yet it adds no terms, so only tokens and the lowered text trigger
    // expansion.
    QTest::newRow("category and entities first, no repeats")
        << QStringList{} << QStringList{"acme", "error", "acme"} << QStringLiteral("error")
        << QString() << QStringList{"error", "acme"};
    // A token equal to a key adds that row's terms but not the key itself.
    QTest::newRow("token key brings its terms")
        << QStringList{"video"} << QStringList{} << QString() << QString()
        << QStringList{"youtube", "streaming", "episode", "playlist", "watch"};
    // The key "recipe" is found inside "recipes", so its terms follow the category.
    QTest::newRow("key inside the text")
        << QStringList{} << QStringList{} << QStringLiteral("web") << QStringLiteral("recipes")
        << QStringList{"web",    "ingredients", "cooking", "instructions",
                       "serves", "prep",        "dish",    "meal"};
    // Text containing one of a row's terms adds the row's key before its terms, and "earbuds" is
    // not repeated.
    QTest::newRow("term inside the text brings its key")
        << QStringList{} << QStringList{} << QString() << QStringLiteral("my earbuds")
        << QStringList{"headphones", "earphones", "earbuds", "audio", "beats", "sony", "bose"};
    // The list is cut to ten, which drops the tail of the receipt row after category, entities and
    // its first terms.
    QTest::newRow("cut to ten") << QStringList{"receipt"} << QStringList{"a", "b"}
                                << QStringLiteral("receipt") << QString()
                                << QStringList{"receipt", "a",     "b",       "invoice",
                                               "bill",    "order", "payment", "subtotal",
                                               "tax",     "total"};
    QTest::newRow("nothing") << QStringList{} << QStringList{} << QString() << QString()
                             << QStringList{};
}

void TestContentMemory::relatedTerms()
{
    QFETCH(QStringList, tokens);
    QFETCH(QStringList, entities);
    QFETCH(QString, category);
    QFETCH(QString, lowered);
    QFETCH(QStringList, terms);
    QCOMPARE(ContentMemoryBuilder::_expandRelatedTerms(tokens, entities, category, lowered), terms);
}

void TestContentMemory::fallbackDescription_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("hints");
    QTest::addColumn<QString>("description");

    // Pieces are joined with a middle dot in the order category, source app, hints and title, and
    // only the first two hints are used.
    QTest::newRow("all pieces")
        << QStringLiteral("receipt") << QStringLiteral("chrome") << QStringLiteral("Order 1234")
        << QStringList{"total", "invoice", "third"}
        << QStringLiteral("receipt \u00B7 from chrome \u00B7 mentions total, invoice \u00B7 "
                          "Order 1234");
    // The category "other" is treated like an empty category and is left out.
    QTest::newRow("other is no piece")
        << QStringLiteral("other") << QString() << QStringLiteral("Title") << QStringList{}
        << QStringLiteral("Title");
    QTest::newRow("one hint") << QString() << QString() << QString() << QStringList{"blue"}
                              << QStringLiteral("mentions blue");
    // With no usable piece, the description falls back to the capture date.
    QTest::newRow("nothing gives the date")
        << QStringLiteral("other") << QString() << QString() << QStringList{}
        << QStringLiteral("Screenshot captured 2024-05-01");
}

void TestContentMemory::fallbackDescription()
{
    QFETCH(QString, category);
    QFETCH(QString, app);
    QFETCH(QString, title);
    QFETCH(QStringList, hints);
    QFETCH(QString, description);
    QCOMPARE(ContentMemoryBuilder::_fallbackDescription(category, app, kTakenAt, title, hints),
             description);
}

void TestContentMemory::nikeShoppingMemory()
{
    const ScreenshotMemory memory = ContentMemoryBuilder::build(
        QStringLiteral("shopping"), QStringLiteral("shot.png"), QStringLiteral("Nike Air"),
        QString(), QStringList{"sale"}, kTakenAt, QStringLiteral("Nike Air"));
    QCOMPARE(memory.sourceApp, QString());
    // "Air" is too short to be a hint, and "nike" from the text is a brand.
    QCOMPARE(memory.visualHints, QStringList{"nike"});
    QCOMPARE(memory.description, QStringLiteral("shopping \u00B7 mentions nike \u00B7 Nike Air"));
    // The term "nike" found in the text brings the shoes row, key first and then its terms, after
    // the category, the entity and the text words.
    const QStringList related{"shopping", "sale",     "nike",     "air",     "shoes",
                              "sneakers", "footwear", "trainers", "air max", "jordan"};
    QStringList lines{"Nike Air", "Nike Air", memory.description, "shopping", "sale", "nike",
                      "air",      "nike"};
    lines += related;
    lines += QStringList{"shot.png", "Nike Air"};
    // searchMemory keeps repeats across its sections ("Nike Air" and "nike" several times), so the
    // exact line order is compared.
    QCOMPARE(memory.searchMemory.split(u'\n'), lines);
}

void TestContentMemory::emptyScreenshotDescribedByDate()
{
    const ScreenshotMemory memory = ContentMemoryBuilder::build(
        QStringLiteral("other"), QStringLiteral("x.png"), QString(), QString(), {}, kTakenAt, {});
    QCOMPARE(memory.visualHints, QStringList{});
    QCOMPARE(memory.description, QStringLiteral("Screenshot captured 2024-05-01"));
    // "other" appears twice, once as the category line and once as the first related term; the
    // empty text and title add no lines.
    QCOMPARE(memory.searchMemory,
             QStringLiteral("Screenshot captured 2024-05-01\nother\nother\nx.png"));
}

void TestContentMemory::summaryIsDescriptionAndLine()
{
    const QString summary = QStringLiteral("Paid in full.");
    const ScreenshotMemory memory = ContentMemoryBuilder::build(
        QStringLiteral("receipt"), QStringLiteral("r.png"), QStringLiteral("Paid in full. Thanks"),
        summary, {}, kTakenAt, QStringLiteral("Paid in full. Thanks"));
    // A non-empty summary replaces the fallback description.
    QCOMPARE(memory.description, summary);
    const QStringList lines = memory.searchMemory.split(u'\n');
    // The summary appears twice, once as the description line and once as its own line, before the
    // category.
    QCOMPARE(lines.mid(0, 5), (QStringList{"Paid in full. Thanks", "Paid in full. Thanks", summary,
                                           summary, "receipt"}));
}

void TestContentMemory::searchMemoryHasNoEmptyLine()
{
    // Every input here is empty or only white space, apart from the entity "kept ".
    const ScreenshotMemory memory = ContentMemoryBuilder::build(
        QString(), QStringLiteral("  "), QStringLiteral(" \n "), QStringLiteral("\t"),
        QStringList{"", " ", "kept "}, kTakenAt, QStringLiteral("   "));
    const QStringList lines = memory.searchMemory.split(u'\n');
    for (const QString& line : lines) {
        QVERIFY2(!line.trimmed().isEmpty(), qPrintable(memory.searchMemory));
    }
    // Kept entries are not trimmed.
    QVERIFY(lines.contains(QStringLiteral("kept ")));
    // A summary of white space is still "not empty": it is the description, but no line.
    QCOMPARE(memory.description, QStringLiteral("\t"));
}

void TestContentMemory::tablesInOrder()
{
    QStringList keys;
    // Order matters here because app ties go to the earlier entry, and related terms are emitted
    // in row order.
    for (const ContentMemoryBuilder::SourceApp& app : ContentMemoryBuilder::sourceApps()) {
        keys.append(app.key);
    }
    QCOMPARE(keys, (QStringList{"chrome", "edge", "firefox", "vscode", "slack", "discord", "teams",
                                "youtube", "spotify", "github", "terminal", "explorer", "amazon",
                                "shopping", "email", "figma", "notion"}));
    // Index 3 is the vscode row; the phrase at position 3 is not pinned, only the count and its
    // neighbours.
    const QStringList vscode = ContentMemoryBuilder::sourceApps().at(3).phrases;
    QCOMPARE(vscode.size(), 7);
    QCOMPARE(vscode.mid(0, 3), (QStringList{"visual studio code", "vscode", "code -"}));
    QCOMPARE(vscode.mid(4), (QStringList{".ts", ".tsx", ".py"}));

    QStringList relatedKeys;
    for (const ContentMemoryBuilder::RelatedTerms& row : ContentMemoryBuilder::relatedTerms()) {
        relatedKeys.append(row.key);
    }
    QCOMPARE(relatedKeys,
             (QStringList{"shoes", "headphones", "error", "code", "receipt", "invoice", "recipe",
                          "meme", "video", "login", "chat", "travel", "finance"}));
    const QStringList code = ContentMemoryBuilder::relatedTerms().at(3).terms;
    QCOMPARE(code.size(), 7);
    QCOMPARE(code.mid(0, 3), (QStringList{"programming", "developer", "software"}));
    QCOMPARE(code.mid(4), (QStringList{"python", "javascript", "typescript"}));
    // Only the sizes of the colour and brand tables are fixed; their order shows up through the
    // visual hint rows above.
    QCOMPARE(ContentMemoryBuilder::colourWords().size(), 14);
    QCOMPARE(ContentMemoryBuilder::brandWords().size(), 13);
}

QTEST_GUILESS_MAIN(TestContentMemory)
#include "tst_content_memory.moc"
