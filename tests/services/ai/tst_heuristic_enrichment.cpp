/*
 * Checks the local rule-based enrichment. Titles come from the first meaningful OCR line or else
 * the cleaned file name, summaries from the start of the text cut with an ellipsis, tags from
 * words, and the category from keyword counts. Most tests call enrichNow or the underscored static
 * helpers directly. One confirms that the asynchronous enrich() yields the same result, and the
 * last pins the order of the category tables, since that order settles ties between categories.
 */
#include "services/ai/enrichment_categories.h"
#include "services/ai/heuristic_enrichment_service.h"

#include <QTest>

class TestHeuristicEnrichment : public QObject {
    Q_OBJECT

private slots:
    void enrich_data();
    void enrich();
    void summaryIsTruncated();
    void titleFromText_data();
    void titleFromText();
    void titleFromFileName_data();
    void titleFromFileName();
    void detectCategory_data();
    void detectCategory();
    void asynchronousMatchesSynchronous();
    void categoryTablesInOrder();
};

void TestHeuristicEnrichment::enrich_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("ocrText");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("category");

    // With no text, the title comes from the file name with the extension removed and separators
    // turned into spaces. Only "screenshot" becomes a tag, so the all-digit words are not tags,
    // and that title text alone moves the category from "other" to "web".
    QTest::newRow("empty text, dated file name")
        << QStringLiteral("Screenshot_2024-05-01_093000.png") << QString()
        << QStringLiteral("Screenshot 2024 05 01 093000") << QString() << QStringList{"screenshot"}
        << QStringLiteral("web");
    // The file name leaves nothing after cleaning, so the title and tags are empty and the
    // category stays "other".
    QTest::newRow("empty text, punctuation file name")
        << QStringLiteral("_.png") << QString() << QString() << QString() << QStringList{}
        << QStringLiteral("other");
    // Title and summary both stop at the first line break, giving "Invoice #123" even though the
    // first sentence runs on. The tags are expected longest first.
    QTest::newRow("invoice text")
        << QStringLiteral("scan.png")
        << QStringLiteral("  Invoice #123\nTotal due: $45. Thanks for shopping with Acme.  ")
        << QStringLiteral("Invoice #123") << QStringLiteral("Invoice #123")
        << QStringList{"shopping", "invoice", "thanks"} << QStringLiteral("receipt");
    // Six words against a cap of five tags. The expected order is longest first, with ties kept in
    // file-name order: epsilon (7), then alpha, gamma and delta (5), then beta (4). Zeta (4,
    // coming after beta) is cut.
    QTest::newRow("file-name tags keep up to five")
        << QStringLiteral("alpha-beta_gamma delta epsilon zeta.png") << QString()
        << QStringLiteral("alpha beta gamma delta epsilon zeta") << QString()
        << QStringList{"epsilon", "alpha", "gamma", "delta", "beta"} << QStringLiteral("web");
    // "!!" yields no meaningful line, so the title falls back to the file name, yet the summary
    // still shows the raw text.
    QTest::newRow("text without a meaningful line")
        << QStringLiteral("report_q3.png") << QStringLiteral("!!") << QStringLiteral("report q3")
        << QStringLiteral("!!") << QStringList{"report", "q3"} << QStringLiteral("web");
    // Of the five words, "with" and "and" are left out, and the rest come longest first.
    QTest::newRow("proper nouns fill up the tags")
        << QStringLiteral("a.png") << QStringLiteral("Meeting with Zoe and Omar")
        << QStringLiteral("Meeting with Zoe and Omar")
        << QStringLiteral("Meeting with Zoe and Omar") << QStringList{"meeting", "omar", "zoe"}
        << QStringLiteral("web");
    // The text holds one keyword each for error and receipt, and the earlier table row wins the
    // tie.
    QTest::newRow("error beats total on a tie")
        << QStringLiteral("x.png") << QStringLiteral("error in total")
        << QStringLiteral("error in total") << QStringLiteral("error in total")
        << QStringList{"error", "total"} << QStringLiteral("error");
}

void TestHeuristicEnrichment::enrich()
{
    QFETCH(QString, fileName);
    QFETCH(QString, ocrText);
    QFETCH(QString, title);
    QFETCH(QString, summary);
    QFETCH(QStringList, tags);
    QFETCH(QString, category);

    const EnrichmentResult result = HeuristicEnrichmentService().enrichNow(fileName, ocrText);
    QCOMPARE(result.title, title);
    QCOMPARE(result.summary, summary);
    QCOMPARE(result.tags, tags);
    QCOMPARE(result.category, category);
}

// The first sentence is 200 characters long. The summary is cut to 180 characters (179 plus
// U+2026) and the title to 64 (63 plus the ellipsis).
void TestHeuristicEnrichment::summaryIsTruncated()
{
    const QString sentence = QString(200, u'w') + QStringLiteral(". Second sentence.");
    const EnrichmentResult result =
        HeuristicEnrichmentService().enrichNow(QStringLiteral("a.png"), sentence);
    QCOMPARE(result.summary.size(), 180);
    QCOMPARE(result.summary, QString(179, u'w') + QChar(0x2026));
    QCOMPARE(result.title, QString(63, u'w') + QChar(0x2026));
}

void TestHeuristicEnrichment::titleFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    // Icons and window decorations read as symbols at the ends of a line.
    QTest::newRow("symbols around") << QStringLiteral("\u00A9 Rearrange Colormap \u2014")
                                    << QStringLiteral("Rearrange Colormap");
    QTest::newRow("a letter among symbols")
        << QStringLiteral("Kaleidoscope =X") << QStringLiteral("Kaleidoscope");
    QTest::newRow("radio button") << QStringLiteral("@) Enter manually")
                                  << QStringLiteral("Enter manually");
    QTest::newRow("bars and dots stay inside")
        << QStringLiteral("| Calibrate... |") << QStringLiteral("Calibrate...");
    QTest::newRow("stray separators")
        << QStringLiteral("-- Shift+Ctrl+N:") << QStringLiteral("Shift+Ctrl+N");
    QTest::newRow("a line of junk gives way to the next")
        << QStringLiteral("\u2014 | = @\nVideo Degradation") << QStringLiteral("Video Degradation");
    QTest::newRow("only junk") << QStringLiteral("=X \u00A9 |") << QString();
    // Words that merely carry punctuation, or are one letter or digit, are words.
    QTest::newRow("number sign") << QStringLiteral("Invoice #123")
                                 << QStringLiteral("Invoice #123");
    QTest::newRow("single digit") << QStringLiteral("Step 2") << QStringLiteral("Step 2");
    QTest::newRow("single letter") << QStringLiteral("Plan B") << QStringLiteral("Plan B");
    QTest::newRow("bracketed digit") << QStringLiteral("Item (1)") << QStringLiteral("Item (1)");
    QTest::newRow("quoted") << QStringLiteral("\"Save as\" \u2014")
                            << QStringLiteral("\"Save as\"");
    QTest::newRow("price and handle")
        << QStringLiteral("@anna paid $45") << QStringLiteral("@anna paid $45");
}

// When the helper gives an empty title, enrichNow would use the file name instead, so the second
// check runs only for non-empty titles.
void TestHeuristicEnrichment::titleFromText()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(HeuristicEnrichmentService::_titleFromText(text), title);
    if (!title.isEmpty()) {
        QCOMPARE(HeuristicEnrichmentService().enrichNow(QStringLiteral("a.png"), text).title,
                 title);
    }
}

void TestHeuristicEnrichment::titleFromFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");

    // Only the final suffix is removed, so "archive.tar.gz" keeps ".tar".
    QTest::newRow("only the last extension")
        << QStringLiteral("archive.tar.gz") << QStringLiteral("archive.tar");
    // Each run of underscores and hyphens collapses to one space, and the uppercase ".PNG" is
    // still removed.
    QTest::newRow("runs of separators")
        << QStringLiteral("my__cool--shot_-_1.PNG") << QStringLiteral("my cool shot 1");
    QTest::newRow("no extension") << QStringLiteral("notes") << QStringLiteral("notes");
    // The suffix "pñg" contains a non-ASCII letter and is not taken as an extension.
    QTest::newRow("non-ascii extension stays")
        << QStringLiteral("shot.pñg") << QStringLiteral("shot.pñg");
    QTest::newRow("trimmed") << QStringLiteral("_start_.png") << QStringLiteral("start");
    QTest::newRow("empty") << QString() << QString();
}

void TestHeuristicEnrichment::titleFromFileName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QCOMPARE(HeuristicEnrichmentService::_titleFromFileName(fileName), title);
}

void TestHeuristicEnrichment::detectCategory_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("category");

    // One keyword each for error and receipt; the tie goes to "error" because it comes first in
    // rules().
    QTest::newRow("tie goes to the earlier row")
        << QStringLiteral("error and total") << QStringLiteral("error");
    // "checkout" and "cart" count two for shopping, against one for receipt from "total".
    QTest::newRow("two against one")
        << QStringLiteral("checkout cart total") << QStringLiteral("shopping");
    QTest::newRow("brace and import") << QStringLiteral("{ import }") << QStringLiteral("code");
    // Repeating "error" still counts once, so "total" and "invoice" give receipt two against one.
    QTest::newRow("keyword counted once")
        << QStringLiteral("error error error total invoice") << QStringLiteral("receipt");
    // Keywords match inside longer words, so fragments of these words can outvote what the text is
    // actually about.
    QTest::newRow("substring matches")
        << QStringLiteral("css border syntax") << QStringLiteral("receipt");
    QTest::newRow("sent inside present") << QStringLiteral("present") << QStringLiteral("chat");
    QTest::newRow("multi-word keyword")
        << QStringLiteral("add to cart") << QStringLiteral("shopping");
    // Text without any keyword gives "web"; only empty text gives "other".
    QTest::newRow("no keyword") << QStringLiteral("hello world") << QStringLiteral("web");
    QTest::newRow("empty") << QString() << QStringLiteral("other");
    QTest::newRow("last row reachable")
        << QStringLiteral("chapter one of the pdf") << QStringLiteral("document");
}

void TestHeuristicEnrichment::detectCategory()
{
    QFETCH(QString, text);
    QFETCH(QString, category);
    QCOMPARE(HeuristicEnrichmentService::_detectCategory(text), category);
}

void TestHeuristicEnrichment::asynchronousMatchesSynchronous()
{
    HeuristicEnrichmentService service;
    const QString text = QStringLiteral("Flight booking confirmed\nDeparture 09:40");
    // The image path does not exist, so this shows that the asynchronous path produces the local
    // text result unchanged.
    const EnrichmentResult async = QCoro::waitFor(
        service.enrich(QStringLiteral("ticket.png"), text, QStringLiteral("/nonexistent.png")));
    QCOMPARE(async, service.enrichNow(QStringLiteral("ticket.png"), text));
    QCOMPARE(async.category, QStringLiteral("travel"));
}

// The rule order decides ties in detectCategory, so reordering rules() changes results. The cloud
// list adds "web" and "other", the two fallbacks that no rule yields, and isKnown is
// case-sensitive.
void TestHeuristicEnrichment::categoryTablesInOrder()
{
    QStringList ruleOrder;
    for (const EnrichmentCategories::Rule& rule : EnrichmentCategories::rules()) {
        ruleOrder.append(rule.category);
    }
    QCOMPARE(ruleOrder,
             (QStringList{"error", "code", "receipt", "shopping", "social", "chat", "email",
                          "video", "design", "finance", "travel", "settings", "document"}));
    QCOMPARE(
        EnrichmentCategories::cloudCategories(),
        (QStringList{"code", "error", "receipt", "shopping", "social", "chat", "email", "video",
                     "document", "design", "web", "settings", "finance", "travel", "other"}));
    for (const QString& category : ruleOrder) {
        QVERIFY(EnrichmentCategories::isKnown(category));
    }
    QVERIFY(!EnrichmentCategories::isKnown(QStringLiteral("Finance")));
}

QTEST_GUILESS_MAIN(TestHeuristicEnrichment)
#include "tst_heuristic_enrichment.moc"
