/*
 * Tests QueryUnderstanding::understand, which turns a raw query and a now into an UnderstoodQuery.
 * The result holds a refined SearchQuery, a category inferred from intent phrases, keyword and
 * semantic texts widened by term expansion, and a recency window merged into the after and before
 * filters. Further tests cover the QueryExplanation JSON of that result, _expandQueryTerms on its
 * own, the order of the intent table, and stable results for hostile and megabyte inputs. Expected
 * strings are compared whole, so any change to word order or to an expansion list fails here.
 */
#include "services/search/query_explanation.h"
#include "services/search/query_understanding.h"
#include "services/search/search_service.h"
#include "support/fixed_time_zone.h"

#include <QJsonArray>

#include <QTest>

#include <ctime>

using OptDate = std::optional<QDateTime>;
using OptText = std::optional<QString>;
Q_DECLARE_METATYPE(OptDate)
Q_DECLARE_METATYPE(OptText)

namespace {

QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

// Wednesday 12 March 2025, 15:30 local time is the now for every case.
const QDateTime kMarch12 = local(2025, 3, 12, 15, 30);

} // namespace

class TestQueryUnderstanding : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(kFixedTimeZone); }

    void workedExample()
    {
        const UnderstoodQuery u =
            QueryUnderstanding::understand("invoice from Acme last week", kMarch12);
        const SearchQuery& q = u.query();
        // The distilled text drops "from" and "last week" and lowercases "Acme".
        QCOMPARE(q.text(), QString("invoice acme"));
        QVERIFY(q.tags().isEmpty());
        // "invoice" points to receipts, but only a typed category filters: the refined query
        // carries none, and the inferred one lifts receipts in the ranking.
        QVERIFY(!q.category());
        QCOMPARE(u.inferredCategory(), OptText("receipt"));
        QVERIFY(!q.folder());
        QVERIFY(!q.before());
        QCOMPARE(q.after(), OptDate(local(2025, 2, 26)));
        QVERIFY(!q.favoritesOnly());
        // The keyword text is the refined text, then the expansion, which starts with the
        // distilled words again, then the proper nouns. The category name itself is not added.
        QCOMPARE(u.keywordText(), QString("invoice acme invoice acme receipt bill payment client "
                                          "total due paid order subtotal tax acme"));
        // The semantic text starts with the raw query unchanged and adds the inferred category
        // "receipt" before the proper noun "acme".
        QCOMPARE(u.semanticText(),
                 QString("invoice from Acme last week invoice acme invoice acme receipt bill "
                         "payment client total due paid order subtotal tax receipt acme"));
        QCOMPARE(u.recencyBoost(), 0.35);
        QCOMPARE(u.windowStart(), OptDate(local(2025, 2, 26)));
        QVERIFY(!u.windowEnd());
    }

    void explanation()
    {
        const QString raw = "invoice from Acme last week tag:Paid";
        const UnderstoodQuery u = QueryUnderstanding::understand(raw, kMarch12);
        const QJsonObject json = QueryExplanation::toJson(u, SearchQuery::parse(raw));
        const QJsonObject query = json["query"].toObject();
        // The seven query keys come back in sorted order, because QJsonObject keeps keys sorted.
        // Unset filters are present as JSON null rather than missing.
        QCOMPARE(query.keys(), QStringList({"after", "before", "category", "favoritesOnly",
                                            "folder", "tags", "text"}));
        // The refined text keeps the words of the tag operator, and the tag itself is lowercased
        // to "paid".
        QCOMPARE(query["text"].toString(), QString("invoice acme tag paid"));
        QCOMPARE(query["tags"].toArray(), QJsonArray({"paid"}));
        QVERIFY(query["category"].isNull());
        QCOMPARE(json["inferredCategory"].toString(), QString("receipt"));
        QVERIFY(query["folder"].isNull());
        QVERIFY(query["before"].isNull());
        // Local time with its offset: central European winter time.
        QCOMPARE(query["after"].toString(), QString("2025-02-26T00:00:00+01:00"));
        QCOMPARE(query["favoritesOnly"].toBool(), false);
        // The typed query is SearchQuery::parse of the raw text: the tag operator is removed from
        // its text, but case and fillers remain.
        QCOMPARE(json["typedQuery"].toObject()["text"].toString(),
                 QString("invoice from Acme last week"));
        QCOMPARE(json["typedQuery"].toObject()["category"].isNull(), true);
        QCOMPARE(json["semanticText"].toString(), u.semanticText());
        QCOMPARE(json["keywordText"].toString(), u.keywordText());
        QCOMPARE(json["recencyBoost"].toDouble(), 0.35);
        QCOMPARE(json["windowStart"].toString(), QString("2025-02-26T00:00:00+01:00"));
        QVERIFY(json["windowEnd"].isNull());
        // Each term is quoted with a prefix star, so operator words in user text stay plain
        // strings. An all-terms group is ORed with an any-term group.
        QCOMPARE(json["ftsExpression"].toString(),
                 QString(R"(("invoice"* AND "acme"* AND "tag"* AND "paid"*) OR )"
                         R"(("invoice"* OR "acme"* OR "tag"* OR "paid"*))"));
        // Only expansion words are listed, and "paid" is left out because it is already a query
        // term.
        QCOMPARE(json["ftsExpansionExpression"].toString(),
                 QString(R"("receipt"* OR "bill"* OR "payment"* OR "client"* OR "total"* OR )"
                         R"("due"* OR "order"* OR "subtotal"* OR "tax"*)"));

        const QString typedCategory = "category:receipt acme";
        const QJsonObject typedJson =
            QueryExplanation::toJson(QueryUnderstanding::understand(typedCategory, kMarch12),
                                     SearchQuery::parse(typedCategory));
        QCOMPARE(typedJson["query"].toObject()["category"].toString(), QString("receipt"));
        // A typed category leaves inferredCategory null even though "receipt" would also be
        // inferred from the words.
        QVERIFY(typedJson["inferredCategory"].isNull());

        const QDateTime summer(QDate(2024, 7, 1), QTime(12, 0, 0, 250), Qt::LocalTime);
        QCOMPARE(QueryExplanation::dateTimeToJson(summer).toString(),
                 QString("2024-07-01T12:00:00.250+02:00"));
        // A UTC input is rendered back in local time with its offset and milliseconds, so both
        // calls give the same string.
        QCOMPARE(QueryExplanation::dateTimeToJson(summer.toUTC()).toString(),
                 QString("2024-07-01T12:00:00.250+02:00"));
    }

    void expandWorkedExample()
    {
        QCOMPARE(QueryUnderstanding::_expandQueryTerms("invoice acme", {"acme"}),
                 QString("invoice acme receipt bill payment client total due paid order subtotal "
                         "tax"));
    }

    void expand_data()
    {
        QTest::addColumn<QString>("distilled");
        QTest::addColumn<QStringList>("properNouns");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("chicken rice recipe")
            << "chicken rice recipe" << QStringList()
            << "chicken rice recipe poultry dish dinner meal grain side ingredients cooking "
               "instructions serves prep cook";
        QTest::newRow("nothing") << "" << QStringList() << "";
        QTest::newRow("white space") << "   " << QStringList() << "";
        // Proper nouns are added once even when repeated, and they appear even with no distilled
        // text.
        QTest::newRow("proper nouns only") << "" << QStringList{"john", "john"} << "john";
        QTest::newRow("stop words only") << "the" << QStringList() << "";
        QTest::newRow("member brings head")
            << "sneakers" << QStringList()
            << "sneakers shoes footwear trainers air max jordan nike adidas";
        // Expansion goes one level deep: the words that "invoice" and "receipt" bring in are not
        // expanded again.
        QTest::newRow("one level deep") << "client" << QStringList()
                                        << "client customer project contract proposal invoice "
                                           "receipt bill order payment subtotal tax total due paid";
    }

    void expand()
    {
        QFETCH(QString, distilled);
        QFETCH(QStringList, properNouns);
        QFETCH(QString, expanded);
        QCOMPARE(QueryUnderstanding::_expandQueryTerms(distilled, properNouns), expanded);
    }

    void intentOrder()
    {
        QStringList phrases;
        for (const QueryUnderstanding::Intent& intent : QueryUnderstanding::intents())
            phrases.append(intent.phrase);
        // Pins the exact sequence, which runs from the longest phrase to the shortest. Adding,
        // removing or reordering an intent fails here.
        QCOMPARE(phrases.join(','),
                 QString("programming error,coding error,chat message,stack trace,code error,"
                         "shopping,settings,invoice,receipt,payment,cooking,youtube,recipe,flight,"
                         "design,funny,video,email,hotel,login,bill,meme,joke,bank"));
    }

    void cases_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptText>("category");
        QTest::addColumn<QString>("keywordText");
        QTest::addColumn<OptDate>("after");
        QTest::addColumn<OptDate>("before");
        QTest::addColumn<double>("boost");

        QTest::newRow("chicken rice recipe")
            << "Chicken rice recipe"
            << "chicken rice recipe" << OptText("document")
            << "chicken rice recipe chicken rice recipe poultry dish dinner meal grain side "
               "ingredients cooking instructions serves prep cook chicken"
            << OptDate() << OptDate() << 0.0;
        QTest::newRow("funny meme from john")
            << "funny meme from John"
            << "funny meme john" << OptText("social")
            << "funny meme john funny meme john humor joke lol haha post shared social image "
               "reddit instagram john"
            << OptDate() << OptDate() << 0.0;
        QTest::newRow("typed category wins")
            << "category:design invoice"
            << "category design invoice" << OptText("design")
            << "category design invoice category design invoice receipt bill payment client "
               "total due paid order subtotal tax"
            << OptDate() << OptDate() << 0.0;
        // The value of a typed tag counts for inference.
        QTest::newRow("tag value infers category")
            << "tag:bill notes"
            << "tag bill notes" << OptText("receipt")
            << "tag bill notes tag bill notes receipt invoice order payment subtotal tax total "
               "client due paid"
            << OptDate() << OptDate() << 0.0;
        // The intent "bill" is found inside "billing", so the category is inferred, but expansion
        // matches whole words only and adds nothing.
        QTest::newRow("inside longer words") << "billing"
                                             << "billing" << OptText("receipt") << "billing billing"
                                             << OptDate() << OptDate() << 0.0;
        // Distilling "today" leaves nothing, yet the refined text keeps the word. The window still
        // sets after and before.
        QTest::newRow("today falls back")
            << "today"
            << "today" << OptText() << "today today" << OptDate(local(2025, 3, 12))
            << OptDate(local(2025, 3, 13)) << 0.35;
        QTest::newRow("is fav") << "is:fav"
                                << "is fav" << OptText() << "is fav fav" << OptDate() << OptDate()
                                << 0.0;
        // The later of the typed after and the window start is kept: March 10 beats February 26.
        // The next row shows the window start beating January 10.
        QTest::newRow("typed after wins")
            << "after:2025-03-10 last week"
            << "after 2025 03 10" << OptText() << "after 2025 03 10 after 2025 03 10"
            << OptDate(local(2025, 3, 10)) << OptDate() << 0.35;
        QTest::newRow("window start wins")
            << "after:2025-01-10 last week"
            << "after 2025 01 10" << OptText() << "after 2025 01 10 after 2025 01 10"
            << OptDate(local(2025, 2, 26)) << OptDate() << 0.35;
        // The earlier upper bound is kept. Here the typed March 11 beats the window end of March
        // 12, and after still takes the window start of March 11.
        QTest::newRow("earlier upper bound wins")
            << "before:2025-03-11 yesterday"
            << "before 2025 03 11" << OptText() << "before 2025 03 11 before 2025 03 11"
            << OptDate(local(2025, 3, 11)) << OptDate(local(2025, 3, 11)) << 0.35;
        QTest::newRow("window end beats later before")
            << "before:2025-06-01 yesterday"
            << "before 2025 06 01" << OptText() << "before 2025 06 01 before 2025 06 01"
            << OptDate(local(2025, 3, 11)) << OptDate(local(2025, 3, 12)) << 0.35;
        // An open-ended window still sets after to March 1, and the typed before of March 1 stays
        // as it is, so both bounds are the same instant.
        QTest::newRow("typed before with open window")
            << "before:2025-03-01 this month"
            << "before 2025 03 01" << OptText() << "before 2025 03 01 before 2025 03 01"
            << OptDate(local(2025, 3, 1)) << OptDate(local(2025, 3, 1)) << 0.35;
        // In the expanded half each word appears only once: "2024" and "01" from the dates are not
        // repeated.
        QTest::newRow("no window keeps typed range")
            << "since:2024-01-01 before:2024-02-01 notes"
            << "since 2024 01 01 before 2024 02 01 notes" << OptText()
            << "since 2024 01 01 before 2024 02 01 notes since 2024 01 before 02 notes"
            << OptDate(local(2024, 1, 1)) << OptDate(local(2024, 2, 1)) << 0.0;
        QTest::newRow("last month window")
            << "bank last month"
            << "bank" << OptText("finance")
            << "bank bank finance balance transaction transfer "
               "statement payment"
            << OptDate(local(2025, 2, 1)) << OptDate(local(2025, 3, 1)) << 0.45;
        // Expansion of a lone stop word is empty, so the keyword text is just the refined text
        // with no trailing space.
        QTest::newRow("stop word only")
            << "the"
            << "the" << OptText() << "the" << OptDate() << OptDate() << 0.0;
    }

    void cases()
    {
        QFETCH(QString, raw);
        QFETCH(QString, text);
        QFETCH(OptText, category);
        QFETCH(QString, keywordText);
        QFETCH(OptDate, after);
        QFETCH(OptDate, before);
        QFETCH(double, boost);

        const UnderstoodQuery u = QueryUnderstanding::understand(raw, kMarch12);
        QCOMPARE(u.query().text(), text);
        // `category` is the typed one, or else the one the words point to; only a typed one
        // stays in the refined query as a filter.
        const SearchQuery typedQuery = SearchQuery::parse(raw);
        QCOMPARE(u.query().category(), typedQuery.category());
        QCOMPARE(typedQuery.category() ? typedQuery.category() : u.inferredCategory(), category);
        QVERIFY(!(u.query().category() && u.inferredCategory()));
        QCOMPARE(u.keywordText(), keywordText);
        QCOMPARE(u.query().after(), after);
        QCOMPARE(u.query().before(), before);
        // The window accessors report the merged bounds, not the raw phrase window. For example,
        // "typed after wins" reports March 10 here.
        QCOMPARE(u.windowStart(), u.query().after());
        QCOMPARE(u.windowEnd(), u.query().before());
        QCOMPARE(u.recencyBoost(), boost);
        // Filters the understanding does not touch come through as typed.
        const SearchQuery typed = SearchQuery::parse(raw);
        QCOMPARE(u.query().tags(), typed.tags());
        QCOMPARE(u.query().folder(), typed.folder());
        QCOMPARE(u.query().favoritesOnly(), typed.favoritesOnly());
    }

    void semanticTextCarriesCategoryAndNouns()
    {
        const UnderstoodQuery u = QueryUnderstanding::understand("funny meme from John", kMarch12);
        // The semantic text ends with the inferred category name "social" and then the proper
        // noun.
        QVERIFY(u.semanticText().startsWith("funny meme from John funny meme john "));
        QVERIFY(u.semanticText().endsWith(" reddit instagram social john"));
    }

    void emptyText()
    {
        const UnderstoodQuery u = QueryUnderstanding::understand("   ", kMarch12);
        QVERIFY(u.query().isEmpty());
        QCOMPARE(u.keywordText(), QString());
        // Blank input leaves the query and the keyword text empty, while the semantic text keeps
        // the raw spaces.
        QCOMPARE(u.semanticText(), QString("   "));
    }

    void hostileText_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::newRow("fts near") << "NEAR(invoice acme, 3)";
        QTest::newRow("column filter") << "title:invoice OR ocr_text:*";
        QTest::newRow("quotes") << "\"\"\" unbalanced \"quote";
        QTest::newRow("only operators") << "AND OR NOT";
        QTest::newRow("control chars") << QString::fromUtf16(u"\u0001\u0002\u001f\u007f tab\tx");
        QTest::newRow("surrogates") << QString::fromUtf16(u"\U0001F600 \xD800 invoice");
    }

    void hostileText()
    {
        QFETCH(QString, raw);
        const UnderstoodQuery u = QueryUnderstanding::understand(raw, kMarch12);
        // Only repeatability is asserted: FTS operators, unbalanced quotes, control characters and
        // a lone surrogate must give equal results on two calls.
        QVERIFY(u == QueryUnderstanding::understand(raw, kMarch12));
    }

    void megabyteText()
    {
        QString huge;
        while (huge.size() < (1 << 20))
            huge += QStringLiteral("Invoice Acme funny meme from John last week tag:x ");
        const UnderstoodQuery u = QueryUnderstanding::understand(huge, kMarch12);
        QCOMPARE(u.inferredCategory(), OptText("receipt"));
        // Keyword text holds the refined text and then its expansion, so it is expected to exceed
        // half the 2^20-unit input.
        QVERIFY(u.keywordText().size() > (1 << 19));
        QCOMPARE(u.recencyBoost(), 0.35);
    }
};

QTEST_GUILESS_MAIN(TestQueryUnderstanding)
#include "tst_query_understanding.moc"
