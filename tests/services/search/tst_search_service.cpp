/*
 * Tests SearchService's ranking and the full-text parts beneath it, each test on its own
 * SearchTestLibrary with kMarch12 as its current time. Tests add screenshots and sometimes put
 * vectors straight into the library's index. They then check the whole search, the scored
 * candidates from rankCandidates, or the single parts: the FTS5 expressions built from an
 * understood query, the KeywordPlanner passes built from term counts, and FullTextRanking's rank
 * function, whose scores must equal the built-in bm25. Plans and phrase keys are turned into
 * strings for comparison. The 1,200-row library for the relevance cases is built once, shared, and
 * freed in cleanupTestCase.
 */
#include "search_test_library.h"
#include "support/fixed_time_zone.h"

#include "data/db/database_error.h"
#include "data/db/sql_statement.h"
#include "data/repositories/full_text_ranking.h"
#include "services/search/keyword_plan.h"
#include "services/search/query_understanding.h"
#include "support/must.h"

#include <QTest>

#include <sqlite3.h>

#include <cmath>
#include <ctime>

using IdList = QList<qint64>;
using DocumentCounts = QHash<QString, qint64>;

namespace {

QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

// Both the library's current time and the reference time passed to QueryUnderstanding.
const QDateTime kMarch12 = local(2025, 3, 12, 15, 30);
// The full-text columns' weights of the relevance read, in column order.
const QString kColumnWeights = QStringLiteral("8.0, 4.0, 5.0, 1.0, 6.0, 4.0, 2.0, 3.0, 2.0");

// Looks up a candidate's score by a linear search. It returns NaN when the id is not a candidate,
// which personalBoost checks with isnan.
double scoreOf(const QList<SearchService::ScoredCandidate>& candidates, qint64 id)
{
    for (const auto& c : candidates) {
        if (c.id == id)
            return c.score;
    }
    return std::nan("");
}

// A unit vector orthogonal to `v`: a basis vector of an element where v is zero.
Embedding orthogonalTo(const Embedding& v)
{
    // Sized to EmbeddingService::dimensions, whatever v's size. If v has no zero element the loop
    // finds none and the empty Embedding is returned, which workedExample checks.
    Embedding e(EmbeddingService::dimensions, 0.0f);
    for (int i = 0; i < v.size(); ++i) {
        if (v.at(i) == 0.0f) {
            e[i] = 1.0f;
            return e;
        }
    }
    return {};
}

// Computes wa·a + wb·b element by element. For orthogonal unit vectors a and b with wa² + wb² = 1,
// the result is a unit vector whose cosine with a is wa; for example 0.5 with sqrt(0.75) gives
// 0.5.
Embedding mix(const Embedding& a, double wa, const Embedding& b, double wb)
{
    Embedding r(a.size());
    for (int i = 0; i < a.size(); ++i)
        r[i] = float(wa * a.at(i) + wb * b.at(i));
    return r;
}

} // namespace

class TestSearchService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(kFixedTimeZone); }

    // Traces one query through both full-text reads, the vector index and the receipt's final
    // score, which must come first. The score is checked against a sum built term by term, to
    // 1e-9.
    void workedExample()
    {
        SearchTestLibrary lib(kMarch12);
        const qint64 receipt = lib.add({"Acme invoice #1042",
                                        "receipt",
                                        {"invoice", "acme"},
                                        local(2025, 3, 9, 15, 30),
                                        false,
                                        "/scans",
                                        "scan.png"});
        // Matches as well, but weaker in the full-text ranking (a longer title), and is an e-mail.
        const qint64 email = lib.add({"Acme invoice #1042 forwarded to the accounting team",
                                      "email",
                                      {"invoice", "acme"},
                                      local(2025, 3, 9, 15, 30)});
        const qint64 a = lib.add({"Holiday photo", "", {}, local(2024, 1, 1)});
        const qint64 b = lib.add({"Garden plan", "", {}, local(2024, 1, 1)});
        const qint64 c = lib.add({"Bike route", "", {}, local(2024, 1, 1)});

        const UnderstoodQuery understood =
            QueryUnderstanding::understand("invoice from Acme last week", kMarch12);
        const QList<KeywordHit> keyword =
            must(lib.repository->keywordSearch(SearchService::ftsExpressionFor(understood)));
        QVERIFY(keyword.size() >= 2);
        QCOMPARE(keyword.first().id, receipt);
        // Of the related words only "receipt" (its category) matches, and only the receipt.
        const QList<KeywordHit> related = must(
            lib.repository->keywordSearch(SearchService::ftsExpansionExpressionFor(understood)));
        QCOMPARE(related.size(), 1);
        QCOMPARE(related.first().id, receipt);

        // The receipt is the fourth vector hit, well above the floor.
        const Embedding q = lib.embeddings.embed(understood.semanticText());
        const Embedding e = orthogonalTo(q);
        QVERIFY(!e.isEmpty());
        // a, b and c get the query vector itself and take the first three vector positions. The
        // receipt, mixed half toward an orthogonal vector, comes after them.
        lib.index.put(a, q);
        lib.index.put(b, q);
        lib.index.put(c, q);
        lib.index.put(receipt, mix(q, 0.5, e, std::sqrt(0.75)));
        const QList<VectorHit> vector = lib.index.topK(q);
        QCOMPARE(vector.at(3).id, receipt);

        // The example's 0.5759 was 1.2/60 + 1/63 + 0.35 + 0.19 with flat word hits and one
        // keyword list. Now "invoice" and "acme" stand in 2 of the 5 screenshots and earn
        // (ln(5/2)/ln(5))^2 of their title and tag hits, "receipt" (1 of 5) its full category
        // hit; the related words' full-text list adds half a keyword rank score, and the category
        // that "invoice" points to adds 0.015 instead of filtering. Being the best hit of both
        // full-text lists adds the keyword strength once and half of it once more (0.4927
        // before that).
        const double common = std::pow(std::log(5.0 / 2.0) / std::log(5.0), 2);
        // The title and tag hits of invoice and acme, 0.08 each, scaled by common ≈ 0.324, plus
        // 0.03 for the category hit of receipt: about 0.0819.
        const double lexical = 2 * 0.08 * common + 0.03;
        const double strength = 1.5 * SearchService::keywordStrength;
        // Without the strength the sum is 0.02 + 0.01 + 0.015873 + 0.35 + 0.0819 + 0.015 ≈ 0.4927.
        // The checked 0.5677 leaves about 0.075 for 1.5 times keywordStrength.
        const double expected =
            1.2 / 60 + 0.5 * 1.2 / 60 + strength + 1.0 / 63 + 0.35 + lexical + 0.015;
        const auto candidates = must(lib.service->rankCandidates(understood));
        const double score = scoreOf(candidates, receipt);
        QVERIFY2(std::abs(score - expected) < 1e-9, qPrintable(QString::number(score, 'f', 6)));
        QCOMPARE(QString::number(score, 'f', 4), QString("0.5677"));
        QCOMPARE(candidates.first().id, receipt);

        // The e-mail no longer fails a category filter: it follows the receipt.
        QCOMPARE(lib.ids(must(lib.service->search("invoice from Acme last week"))),
                 IdList({receipt, email}));
    }

    // After dispose any statement fails. Blank text must return empty before any read, while a
    // real query reports the Database error kind.
    void emptyTextTouchesNothing()
    {
        SearchTestLibrary lib(kMarch12);
        lib.add({"Invoice", "receipt", {}, kMarch12});
        lib.db->dispose(); // any statement would now fail
        QVERIFY(must(lib.service->search("")).isEmpty());
        QVERIFY(must(lib.service->search(" \t \n")).isEmpty());
        QCOMPARE(lib.service->search("invoice").errorKind(), ErrorKind::Database);
    }

    // Each row types filters and words, and only screenshots that pass every filter and match
    // should come back. is:fav also searches its words, so both the unrelated favourite and the
    // ordinary match are left out.
    void filters_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QStringList>("expectedTitles");

        QTest::newRow("is fav searches its words")
            << "is:fav" << QStringList{"fav board favourite"};
        // The typed category matches receipt, RECEIPT and Receipt alike, and it leaves out the
        // coffee note of another category.
        QTest::newRow("typed category any case")
            << "category:receipt coffee"
            << QStringList{"coffee receipt lower", "coffee receipt upper", "bill receipt lower"};
        // folder:downloads matches a Downloads directory anywhere in the path, in any case.
        QTest::newRow("folder") << "folder:downloads report" << QStringList{"report in downloads"};
        // Both typed tags must be present, in any case; the memo with one tag lacks urgent.
        QTest::newRow("both tags") << "tag:work tag:urgent memo" << QStringList{"memo both tags"};
        // The bounds lie at local midnight: before: keeps only the minute before it and after:
        // keeps only noon, so neither keeps the screenshot taken at that instant.
        QTest::newRow("before excludes the instant")
            << "before:2024-05-01 launch" << QStringList{"launch april"};
        QTest::newRow("after excludes the instant")
            << "after:2024-05-01 launch" << QStringList{"launch may noon"};
        QTest::newRow("nothing matches") << "zebra" << QStringList{};
    }

    void filters()
    {
        QFETCH(QString, raw);
        QFETCH(QStringList, expectedTitles);

        SearchTestLibrary lib(kMarch12);
        lib.add({"fav board favourite", "", {}, {}, true});
        lib.add({"fav board ordinary", "", {}, {}, false});
        lib.add({"starred but unrelated", "", {}, {}, true});
        lib.add({"coffee receipt lower", "receipt", {}, local(2025, 1, 2)});
        lib.add({"coffee receipt upper", "RECEIPT", {}, local(2025, 1, 1)});
        lib.add({"coffee note", "document", {}, local(2025, 1, 3)});
        lib.add({"bill receipt lower", "Receipt", {}, {}});
        lib.add({"bill chat", "chat", {}, {}});
        lib.add({"report in downloads", "", {}, {}, false, "/home/u/Downloads/2024"});
        lib.add({"report elsewhere", "", {}, {}, false, "/home/u/Desktop"});
        lib.add({"memo both tags", "", {"Work", "URGENT", "misc"}, {}});
        lib.add({"memo one tag", "", {"work"}, {}});
        lib.add({"launch april", "", {}, local(2024, 4, 30, 23, 59)});
        lib.add({"launch midnight", "", {}, local(2024, 5, 1)});
        lib.add({"launch may noon", "", {}, local(2024, 5, 1, 12)});
        // Only the full-text index brings candidates here: the vector index stays empty.

        QStringList titles;
        for (const Screenshot& s : must(lib.service->search(raw)))
            titles.append(s.title());
        // Both lists are sorted, so only the set of titles is compared, not their ranked order.
        titles.sort();
        expectedTitles.sort();
        QCOMPARE(titles, expectedTitles);
    }

    // Only the screenshot from the day before the reference time lies in the window that
    // "yesterday" gives. It must outscore the same text from the same day or from earlier by more
    // than 0.34, and search keeps it alone.
    void recencyYesterday()
    {
        SearchTestLibrary lib(kMarch12);
        const qint64 yesterday = lib.add({"standup notes", "", {}, local(2025, 3, 11, 9)});
        const qint64 today = lib.add({"standup notes", "", {}, local(2025, 3, 12, 9)});
        const qint64 old = lib.add({"standup notes", "", {}, local(2025, 3, 1, 9)});

        const UnderstoodQuery understood =
            QueryUnderstanding::understand("standup notes yesterday", kMarch12);
        const Screenshot y = *must(lib.repository->byId(yesterday));
        const Screenshot t = *must(lib.repository->byId(today));
        QVERIFY(SearchService::_matchesRecency(y, understood, kMarch12));
        QVERIFY(!SearchService::_matchesRecency(t, understood, kMarch12));

        const auto candidates = must(lib.service->rankCandidates(understood));
        QVERIFY(scoreOf(candidates, yesterday) > scoreOf(candidates, today) + 0.34);
        QVERIFY(scoreOf(candidates, yesterday) > scoreOf(candidates, old) + 0.34);

        QCOMPARE(lib.ids(must(lib.service->search("standup notes yesterday"))), IdList{yesterday});
    }

    void recencyAgeLimit_data()
    {
        QTest::addColumn<QDateTime>("takenAt");
        QTest::addColumn<bool>("matches");
        // Around the age limit: one hour short of 15 days matches, exactly 15 days does not, and a
        // time after the reference also matches.
        QTest::newRow("14 days 23 hours") << kMarch12.addSecs(-(15 * 24 * 3600 - 3600)) << true;
        QTest::newRow("exactly 15 days") << kMarch12.addSecs(-15 * 24 * 3600) << false;
        QTest::newRow("in the future") << kMarch12.addSecs(3600) << true;
    }

    void recencyAgeLimit()
    {
        QFETCH(QDateTime, takenAt);
        QFETCH(bool, matches);
        // "last year" gives a window, but only the last 14 whole days inside it are boosted.
        const UnderstoodQuery open(SearchQuery(), "", "", 0.4, std::nullopt, std::nullopt);
        const Screenshot shot = Screenshot().withTakenAt(takenAt);
        QCOMPARE(SearchService::_matchesRecency(shot, open, kMarch12), matches);
        // With a boost of zero nothing matches, whatever the age.
        const UnderstoodQuery noBoost(SearchQuery(), "", "", 0.0, std::nullopt, std::nullopt);
        QVERIFY(!SearchService::_matchesRecency(shot, noBoost, kMarch12));
        // "last year" gives a window that these times fall outside, so they do not match there
        // either.
        const UnderstoodQuery lastYear =
            QueryUnderstanding::understand("receipts last year", kMarch12);
        QVERIFY(!SearchService::_matchesRecency(shot, lastYear, kMarch12));
    }

    // Each row holds words with one weight, a phrase and the expected boost. The cases fit a title
    // hit of 0.045, a tag hit of 0.035, a category hit of 0.03, and 0.035 more for source app and
    // file name together (team: 0.145). A phrase of three or more characters found in the title
    // adds 0.09. Word hits are scaled by their weight; the phrase hit is not.
    void lexicalBoost_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<double>("boost");
        // Title "Team Invoice Board", tags Team/Board, category Team, source team, file team.png.
        QTest::newRow("one word everywhere") << QStringList{"team"} << 1.0 << "" << 0.145;
        QTest::newRow("title and tag") << QStringList{"board"} << 1.0 << "" << 0.08;
        // Title hits are whole words of the title, singular and plural alike (a part of a title
        // word used to hit).
        QTest::newRow("part of a title word") << QStringList{"voic"} << 1.0 << "" << 0.0;
        QTest::newRow("title word and more") << QStringList{"invoicer"} << 1.0 << "" << 0.0;
        // A plural matches its singular title word: invoices earns the title hit of invoice.
        QTest::newRow("plural of a title word") << QStringList{"invoices"} << 1.0 << "" << 0.045;
        // invoice's title hit of 0.045 plus the phrase hit of 0.09 gives 0.135.
        QTest::newRow("phrase hit") << QStringList{"invoice"} << 1.0 << "invoice board" << 0.135;
        QTest::newRow("two-character phrase") << QStringList{"zz"} << 1.0 << "nv" << 0.0;
        QTest::newRow("three-character phrase") << QStringList{"zz"} << 1.0 << "inv" << 0.09;
        QTest::newRow("no words") << QStringList{} << 1.0 << "" << 0.0;
        QTest::newRow("weighted word") << QStringList{"team"} << 0.25 << "" << 0.145 / 4;
        QTest::newRow("phrase is not weighted")
            << QStringList{"invoice"} << 0.0 << "invoice board" << 0.09;
    }

    void lexicalBoost()
    {
        QFETCH(QStringList, words);
        QFETCH(double, weight);
        QFETCH(QString, phrase);
        QFETCH(double, boost);
        const Screenshot shot = Screenshot()
                                    .withTitle("Team Invoice Board")
                                    .withTags({"Team", "Board"})
                                    .withCategory("Team")
                                    .withSourceApp("team")
                                    .withFileName("Team.PNG");
        QHash<QString, double> weights;
        for (const QString& word : words)
            weights.insert(word, weight);
        // A tolerance instead of exact equality, since the boost is a sum of doubles.
        QVERIFY(std::abs(SearchService::_lexicalBoost(shot, weights, phrase) - boost) < 1e-12);
    }

    // The cases give the weight: 1 when nothing is known or the word is at the rare share, 0 when
    // every row holds it, and otherwise a squared log ratio. A tenth of 100,000 rows gives (ln 10
    // / ln 100)² = 0.25, and two of five give (ln 2.5 / ln 5)² ≈ 0.324.
    void wordWeight_data()
    {
        QTest::addColumn<qint64>("documents");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<double>("weight");
        QTest::newRow("nothing known") << qint64(0) << qint64(0) << 1.0;
        QTest::newRow("word not indexed") << qint64(0) << qint64(100) << 1.0;
        QTest::newRow("one of five") << qint64(1) << qint64(5) << 1.0;
        QTest::newRow("two of five")
            << qint64(2) << qint64(5) << std::pow(std::log(2.5) / std::log(5.0), 2);
        QTest::newRow("every row") << qint64(5) << qint64(5) << 0.0;
        QTest::newRow("at the rare share") << qint64(1000) << qint64(100000) << 1.0;
        QTest::newRow("a tenth of the library") << qint64(10000) << qint64(100000) << 0.25;
        QTest::newRow("nearly every row") << qint64(97000) << qint64(100000)
                                          << std::pow(std::log(100.0 / 97.0) / std::log(100.0), 2);
    }

    void wordWeight()
    {
        QFETCH(qint64, documents);
        QFETCH(qint64, rows);
        QFETCH(double, weight);
        QVERIFY(std::abs(SearchService::wordWeight(documents, rows) - weight) < 1e-12);
    }

    // Each row holds typed text, the expected user expression and the expected expression of
    // related words. Two-letter terms and stop words are matched whole and longer terms as
    // prefixes, while one-letter terms are dropped. FTS5 syntax is reduced to quoted lowercase
    // words, and several words give an all-words group OR-ed with an any-word group.
    void keywordExpressions_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("related");
        // Each word once: the keyword text repeats the distilled words after them.
        QTest::newRow("three words")
            << "blue car dashboard"
            << R"(("blue"* AND "car"* AND "dashboard"*) OR ("blue"* OR "car"* OR "dashboard"*))"
            << "";
        QTest::newRow("one term") << "Invoice"
                                  << R"("invoice"*)"
                                  << R"("receipt"* OR "bill"* OR "payment"* OR "client"* OR )"
                                     R"("total"* OR "due"* OR "paid"* OR "order"* OR )"
                                     R"("subtotal"* OR "tax"*)";
        // "sign in" adds "sign" and the stop word "in", which would match nearly every screenshot.
        QTest::newRow("stop words of related words left out")
            << "login"
            << R"("login"*)"
            << R"("sign"* OR "password"* OR "username"* OR "authentication"* OR "account"*)";
        QTest::newRow("two-letter words matched whole")
            << "chat ui"
            << R"(("chat"* AND "ui") OR ("chat"* OR "ui"))"
            << R"("message"* OR "conversation"* OR "dm" OR "reply"* OR "sent"* OR "shared"*)";
        QTest::newRow("typed stop word matched whole") << "is:fav"
                                                       << R"(("is" AND "fav"*) OR ("is" OR "fav"*))"
                                                       << "";
        QTest::newRow("stop words only") << "the"
                                         << R"("the")"
                                         << "";
        QTest::newRow("one-letter terms dropped") << "a x invoice"
                                                  << R"("invoice"*)"
                                                  << R"("receipt"* OR "bill"* OR "payment"* OR )"
                                                     R"("client"* OR "total"* OR "due"* OR )"
                                                     R"("paid"* OR "order"* OR "subtotal"* OR )"
                                                     R"("tax"*)";
        QTest::newRow("fts syntax is quoted")
            << R"(NEAR("x y" title:* ^ab)"
            << R"(("near"* AND "title"* AND "ab") OR ("near"* OR "title"* OR "ab"))"
            << "";
        QTest::newRow("quotes only") << "\"\"\" ' \""
                                     << ""
                                     << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void keywordExpressions()
    {
        QFETCH(QString, raw);
        QFETCH(QString, user);
        QFETCH(QString, related);
        const UnderstoodQuery understood = QueryUnderstanding::understand(raw, kMarch12);
        QCOMPARE(SearchService::ftsExpressionFor(understood), user);
        QCOMPARE(SearchService::ftsExpansionExpressionFor(understood), related);
    }

    // Terms in, passes out. Frequencies are of 100,000 screenshots unless a case says otherwise;
    // a pass reads as "<order> <weight>[ fill]: <expression>".
    void keywordPlan_data()
    {
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("related");
        QTest::addColumn<QList<qint64>>("documents"); // the user's terms, then the related ones
        QTest::addColumn<qint64>("rows");             // -1: no vocabulary
        QTest::addColumn<QStringList>("passes");
        const qint64 rows = 100000;
        // A term counts as common above a fifth of the rows: 20,000 of 100,000 is not common,
        // 97,000 is. A common user word leaves the any-word group but stays in the all-words
        // group, and a newest-first fill pass follows for it. With only common words, a single
        // newest pass reads them all.
        QTest::newRow("no common term")
            << QStringList{"amount", "zebra"} << QStringList{} << QList<qint64>{19000, 40} << rows
            << QStringList{R"(relevance 1: ("amount"* AND "zebra"*) OR ("amount"* OR "zebra"*))"};
        QTest::newRow("at the share is not common")
            << QStringList{"amount"} << QStringList{} << QList<qint64>{20000} << rows
            << QStringList{R"(relevance 1: "amount"*)"};
        QTest::newRow("common word beside a rare one")
            << QStringList{"amount", "zebra"} << QStringList{} << QList<qint64>{97000, 40} << rows
            << QStringList{R"(relevance 1: ("amount"* AND "zebra"*) OR ("zebra"*))",
                           R"(newest 1 fill: "amount"*)"};
        QTest::newRow("common words only")
            << QStringList{"amount", "balance", "button"} << QStringList{}
            << QList<qint64>{97000, 98000, 60000} << rows
            << QStringList{R"(newest 1: "amount"* OR "balance"* OR "button"*)"};
        // Related words are read at weight 0.5 in a pass of their own; a common one is left out,
        // as total at 90,000 is here.
        QTest::newRow("common related words left out")
            << QStringList{"invoice"} << QStringList{"total", "subtotal"}
            << QList<qint64>{300, 90000, 120} << rows
            << QStringList{R"(relevance 1: "invoice"*)", R"(relevance 0.5: "subtotal"*)"};
        QTest::newRow("common user word, rare related word")
            << QStringList{"total"} << QStringList{"subtotal"} << QList<qint64>{90000, 120} << rows
            << QStringList{R"(newest 1: "total"*)", R"(relevance 0.5: "subtotal"*)"};
        // total, at 4,000 the commonest related word, is left out, while subtotal and tax stay,
        // rarest first.
        QTest::newRow("related words within the scored rows, rarest first")
            << QStringList{"invoice"} << QStringList{"total", "subtotal", "tax"}
            << QList<qint64>{300, 4000, 120, 3000} << rows
            << QStringList{R"(relevance 1: "invoice"*)", R"(relevance 0.5: "subtotal"* OR "tax"*)"};
        // A word found nowhere is left out altogether: it matches no row, and in the all-words
        // group it kept every row from counting twice (it used to drop that group instead).
        QTest::newRow("a word found nowhere is left out")
            << QStringList{"amount", "zebra", "stripe"} << QStringList{}
            << QList<qint64>{300, 0, 40} << rows
            << QStringList{R"(relevance 1: ("amount"* AND "stripe"*) OR ("amount"* OR "stripe"*))"};
        // A word found nowhere is left out even beside a common word, which leaves only the newest
        // pass.
        QTest::newRow("a word found nowhere beside a common one")
            << QStringList{"zebra", "amount"} << QStringList{} << QList<qint64>{0, 97000} << rows
            << QStringList{R"(newest 1: "amount"*)"};
        QTest::newRow("a word found nowhere in a small library")
            << QStringList{"amount", "zebra", "stripe"} << QStringList{} << QList<qint64>{30, 0, 4}
            << qint64(300)
            << QStringList{R"(relevance 1: ("amount"* AND "stripe"*) OR ("amount"* OR "stripe"*))"};
        // When no word is found anywhere, the full expression is kept.
        QTest::newRow("no word found anywhere")
            << QStringList{"amount", "zebra"} << QStringList{} << QList<qint64>{0, 0} << rows
            << QStringList{R"(relevance 1: ("amount"* AND "zebra"*) OR ("amount"* OR "zebra"*))"};
        // Below KeywordPlanner::plannedRows rows the planner keeps the full plan, and so do no
        // vocabulary and an empty library.
        QTest::newRow("small library keeps the full plan")
            << QStringList{"amount", "zebra"} << QStringList{"total"}
            << QList<qint64>{4900, 1, 4000} << qint64(KeywordPlanner::plannedRows - 1)
            << QStringList{R"(relevance 1: ("amount"* AND "zebra"*) OR ("amount"* OR "zebra"*))",
                           R"(relevance 0.5: "total"*)"};
        QTest::newRow("no vocabulary keeps the full plan")
            << QStringList{"amount"} << QStringList{"total"} << QList<qint64>{0, 0} << qint64(-1)
            << QStringList{R"(relevance 1: "amount"*)", R"(relevance 0.5: "total"*)"};
        QTest::newRow("empty library") << QStringList{"amount"} << QStringList{} << QList<qint64>{0}
                                       << qint64(0) << QStringList{R"(relevance 1: "amount"*)"};
        QTest::newRow("no terms") << QStringList{} << QStringList{} << QList<qint64>{} << rows
                                  << QStringList{};
    }

    void keywordPlan()
    {
        QFETCH(QStringList, user);
        QFETCH(QStringList, related);
        QFETCH(QList<qint64>, documents);
        QFETCH(qint64, rows);
        QFETCH(QStringList, passes);
        KeywordTerms terms;
        FullTextStatistics statistics;
        statistics.rows = rows;
        // documents lists the user's counts first and then the related ones, so an index past the
        // user list picks related.at(i - user.size()). The second FullTextTerm field is true for a
        // prefix term, as the whole term with false in prefixWordsFromTheIndex shows.
        for (qsizetype i = 0; i < user.size() + related.size(); ++i) {
            const bool own = i < user.size();
            const FullTextTerm term{own ? user.at(i) : related.at(i - user.size()), true};
            (own ? terms.user : terms.expansion).append(term);
            statistics.documents.insert(term, documents.at(i));
        }
        // A negative row count becomes std::nullopt, the planner's case with no vocabulary.
        const std::optional<FullTextStatistics> known =
            rows < 0 ? std::nullopt : std::make_optional(statistics);
        QStringList planned;
        for (const KeywordPass& pass : KeywordPlanner::plan(terms, known)) {
            // Renders each pass as order, weight, fill marker and expression, the format of the
            // data rows; QString::arg prints the weights as 1 and 0.5.
            planned.append(QStringLiteral("%1 %2%3: %4")
                               .arg(pass.order == KeywordOrder::Newest ? "newest" : "relevance")
                               .arg(pass.weight)
                               .arg(pass.fillsUp ? " fill" : "")
                               .arg(pass.expression));
        }
        QCOMPARE(planned, passes);
    }

    // The singular of a plural typed, as an alternative to the typed prefix wherever the word
    // stands ("buffers"* does not start "buffer"). Frequencies of `rows` screenshots, -1 for no
    // vocabulary.
    void keywordPlanForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DocumentCounts>("documents");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QStringList>("passes");
        // The singular joins the typed prefix as a whole word in parentheses, inside both groups.
        QTest::newRow("plural with its singular")
            << "buffers" << DocumentCounts{{"buffers", 2}, {"buffer", 5}} << qint64(300)
            << QStringList{R"(relevance 1: ("buffers"* OR "buffer"))"};
        QTest::newRow("plural found nowhere, its singular found")
            << "buffers dialog" << DocumentCounts{{"buffers", 0}, {"buffer", 5}, {"dialog", 9}}
            << qint64(300)
            << QStringList{R"(relevance 1: (("buffers"* OR "buffer") AND "dialog"*) OR )"
                           R"((("buffers"* OR "buffer") OR "dialog"*))"};
        // bm25 would weigh "option" by its own rarity, above the "options" typed.
        QTest::newRow("a singular rarer than the plural is left out")
            << "options" << DocumentCounts{{"options", 42}, {"option", 1}} << qint64(300)
            << QStringList{R"(relevance 1: "options"*)"};
        // brushe, a reading that no row holds, is dropped; with no vocabulary all three readings
        // stay.
        QTest::newRow("a reading found nowhere is left out")
            << "brushes" << DocumentCounts{{"brushes", 5}, {"brush", 24}, {"brushe", 0}}
            << qint64(300) << QStringList{R"(relevance 1: ("brushes"* OR "brush"))"};
        QTest::newRow("no vocabulary keeps every reading")
            << "brushes" << DocumentCounts{} << qint64(-1)
            << QStringList{R"(relevance 1: ("brushes"* OR "brushe" OR "brush"))"};
        // layers alone is in a tenth of the rows, but counted together with layer's 15,000 the
        // word passes the common share and gets a fill pass.
        QTest::newRow("the singular makes the word common")
            << "zebra layers" << DocumentCounts{{"zebra", 40}, {"layers", 10000}, {"layer", 15000}}
            << qint64(100000)
            << QStringList{R"(relevance 1: ("zebra"* AND ("layers"* OR "layer")) OR ("zebra"*))",
                           R"(newest 1 fill: ("layers"* OR "layer"))"};
        // gas, bus and class end in s but get no singular reading.
        QTest::newRow("short and non-plural words have no other form")
            << "gas bus class" << DocumentCounts{{"gas", 1}, {"bus", 1}, {"class", 1}}
            << qint64(300)
            << QStringList{R"(relevance 1: ("gas"* AND "bus"* AND "class"*) OR )"
                           R"(("gas"* OR "bus"* OR "class"*))"};
    }

    void keywordPlanForms()
    {
        QFETCH(QString, text);
        QFETCH(DocumentCounts, documents);
        QFETCH(qint64, rows);
        QFETCH(QStringList, passes);
        const KeywordTerms terms = KeywordTerms::of(QueryUnderstanding::understand(text, kMarch12));
        FullTextStatistics statistics;
        statistics.rows = rows;
        // documents.value gives 0 for a form the row does not list, which marks it as found
        // nowhere.
        for (const FullTextTerm& term : terms.all())
            statistics.documents.insert(term, documents.value(term.word));
        const std::optional<FullTextStatistics> known =
            rows < 0 ? std::nullopt : std::make_optional(statistics);
        QStringList planned;
        for (const KeywordPass& pass : KeywordPlanner::plan(terms, known)) {
            if (pass.weight < 1.0)
                continue; // related words, not the subject here
            planned.append(QStringLiteral("%1 %2%3: %4")
                               .arg(pass.order == KeywordOrder::Newest ? "newest" : "relevance")
                               .arg(pass.weight)
                               .arg(pass.fillsUp ? " fill" : "")
                               .arg(pass.expression));
        }
        QCOMPARE(planned, passes);
    }

    // A prefix term that starts few indexed words is spelled as them in a planned search: a
    // single word everywhere (same rows, same bm25), several only in a read that scores nothing.
    // "zebra", "stripe" and the common "common" start one indexed word each, "multi" and the
    // common "often" two, "wide" and the common "every" too many to list; frequencies of
    // 100,000 screenshots.
    void keywordPlanSpellsPrefixes_data()
    {
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("related");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QStringList>("passes");
        const qint64 rows = 100000;
        QTest::newRow("rare words")
            << QStringList{"zebra", "multi", "wide"} << QStringList{"stripe", "common"} << rows
            << QStringList{R"(relevance 1: ("zebra" AND "multi"* AND "wide"*) OR )"
                           R"(("zebra" OR "multi"* OR "wide"*))",
                           R"(relevance 0.5: "stripes")"};
        QTest::newRow("common words read newest first")
            << QStringList{"common", "often", "every"} << QStringList{} << rows
            << QStringList{R"(newest 1: "commons" OR ("often" OR "oftener") OR "every"*)"};
        QTest::newRow("rare beside common")
            << QStringList{"zebra", "often"} << QStringList{} << rows
            << QStringList{R"(relevance 1: ("zebra" AND "often"*) OR ("zebra"))",
                           R"(newest 1 fill: ("often" OR "oftener"))"};
        QTest::newRow("small library keeps the prefixes")
            << QStringList{"zebra", "often"} << QStringList{} << qint64(100)
            << QStringList{R"(relevance 1: ("zebra"* AND "often"*) OR ("zebra"* OR "often"*))"};
    }

    void keywordPlanSpellsPrefixes()
    {
        QFETCH(QStringList, user);
        QFETCH(QStringList, related);
        QFETCH(qint64, rows);
        QFETCH(QStringList, passes);
        // Each word's row count; at the insert below it is clamped to the library's size.
        const QHash<QString, qint64> documents{{"zebra", 40},   {"stripe", 70},    {"multi", 300},
                                               {"wide", 900},   {"common", 50000}, {"often", 60000},
                                               {"every", 90000}};
        // The indexed words each prefix starts. A word missing here, such as wide or every, starts
        // too many words to list.
        const QHash<QString, QStringList> words{{"zebra", {"zebra"}},
                                                {"stripe", {"stripes"}},
                                                {"multi", {"multi", "multiple"}},
                                                {"common", {"commons"}},
                                                {"often", {"often", "oftener"}}};
        KeywordTerms terms;
        FullTextStatistics statistics;
        statistics.rows = rows;
        // A word the user typed goes to the user terms, any other to the related ones.
        for (const QString& word : user + related) {
            const FullTextTerm term{word, true};
            (user.contains(word) ? terms.user : terms.expansion).append(term);
            // std::min keeps every count within the 100-row library's size.
            statistics.documents.insert(term, std::min(rows, documents.value(word)));
            if (words.contains(word))
                statistics.words.insert(term, words.value(word));
        }
        QStringList planned;
        for (const KeywordPass& pass : KeywordPlanner::plan(terms, statistics)) {
            planned.append(QStringLiteral("%1 %2%3: %4")
                               .arg(pass.order == KeywordOrder::Newest ? "newest" : "relevance")
                               .arg(pass.weight)
                               .arg(pass.fillsUp ? " fill" : "")
                               .arg(pass.expression));
        }
        QCOMPARE(planned, passes);
    }

    // The words behind a prefix come from the index; a word is a phrase of its own, so FTS5
    // syntax in an indexed word cannot arise, and a quote would be doubled.
    void prefixWordsFromTheIndex()
    {
        SearchTestLibrary lib(kMarch12);
        lib.add({"Scan", "", {}, {}, false, "/x", "", "", "scan scanner scanned"});
        lib.add({"Other", "", {}, {}, false, "/x", "", "", "scant"});
        const FullTextTerm scan{"scan", true};
        const FullTextTerm whole{"scan", false};
        const FullTextTerm nothing{"nothing", true};
        const std::optional<FullTextStatistics> statistics =
            must(lib.repository->fullTextStatistics({scan, whole, nothing}));
        QVERIFY(statistics);
        // wordsOf lists, in order, the indexed words the prefix starts across all rows, while
        // documentsOf counts rows (2), not words (4).
        QCOMPARE(statistics->wordsOf(scan), (QStringList{"scan", "scanned", "scanner", "scant"}));
        QCOMPARE(statistics->documentsOf(scan), qint64(2));
        // A whole-word term and a prefix that starts nothing have no words.
        QVERIFY(statistics->wordsOf(whole).isEmpty());
        QVERIFY(statistics->wordsOf(nothing).isEmpty());
        // Quoting doubles an inner quote, as FTS5 strings require.
        QCOMPARE(KeywordPlanner::quoted(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    }

    // Where no term is common the planned reads are the full ones, so the ranking is the same.
    void plannedReadsEqualFullReadsWithoutCommonTerms()
    {
        SearchTestLibrary lib(kMarch12);
        // Twelve filler rows keep invoice and acme rare among the 14 rows.
        for (int i = 0; i < 12; ++i)
            lib.add({QStringLiteral("Screen %1").arg(i),
                     "",
                     {},
                     {},
                     false,
                     "/x",
                     "",
                     "",
                     QStringLiteral("word%1 note%1").arg(i)});
        lib.add({"Invoice", "", {}, {}, false, "/x", "", "", "invoice from acme"});
        lib.add({"Acme", "", {}, {}, false, "/x", "", "", "acme order"});
        const UnderstoodQuery understood =
            QueryUnderstanding::understand("invoice from acme", kMarch12);
        const KeywordTerms terms = KeywordTerms::of(understood);
        const std::optional<FullTextStatistics> statistics =
            must(lib.repository->fullTextStatistics(terms.all()));
        QVERIFY(statistics);
        QCOMPARE(statistics->rows, qint64(14));
        QCOMPARE(statistics->documentsOf({"acme", true}), qint64(2));
        // Spelled as the one indexed word each prefix starts: the same rows and scores.
        const QList<KeywordPass> full = KeywordPlanner::plan(terms);
        // With 1 as the third argument the planner spells each prefix as its one indexed word,
        // which the full plan does not; "from" leaves no term.
        const QList<KeywordPass> planned = KeywordPlanner::plan(terms, statistics, 1);
        QCOMPARE(planned.size(), full.size());
        QCOMPARE(planned.first().expression,
                 QString(R"(("invoice" AND "acme") OR ("invoice" OR "acme"))"));
        QCOMPARE(must(lib.repository->keywordSearch(planned.first().expression)).size(), 2);
        for (qsizetype i = 0; i < planned.size(); ++i) {
            QCOMPARE(planned.at(i).order, full.at(i).order);
            QCOMPARE(planned.at(i).weight, full.at(i).weight);
            // Each planned pass must return the same hits, scores included, as the matching full
            // pass.
            QCOMPARE(must(lib.repository->keywordSearch(planned.at(i).expression)),
                     must(lib.repository->keywordSearch(full.at(i).expression)));
        }
    }

    // Planned reads end to end: a rare word's rows first, the rows with only the common word
    // after them newest first; common words alone read the newest rows that hold them.
    void plannedSearchOrders()
    {
        SearchTestLibrary lib(kMarch12);
        // With one planned row this seven-row library is planned, and amount, which is in every
        // row, is common.
        lib.service->setPlannedRows(1);
        const qint64 rare = lib.add({"Zebra", "", {}, {}, false, "/x", "", "", "zebra amount"});
        IdList newestFirst;
        for (int i = 0; i < 6; ++i)
            newestFirst.prepend(lib.add({QStringLiteral("Panel %1").arg(i),
                                         "",
                                         {},
                                         {},
                                         false,
                                         "/x",
                                         "",
                                         "",
                                         "amount shown"}));
        const auto idsOf = [&](const QString& text) {
            IdList ids;
            for (const auto& candidate :
                 must(lib.service->rankCandidates(QueryUnderstanding::understand(text, kMarch12))))
                ids.append(candidate.id);
            return ids;
        };
        // The rare zebra row comes first from the relevance pass, then the fill pass adds the
        // amount rows newest first. amount alone reads everything newest first, and the zebra row
        // is the oldest.
        QCOMPARE(idsOf("amount zebra"), IdList{rare} + newestFirst);
        QCOMPARE(idsOf("amount"), newestFirst + IdList{rare});
    }

    // The newest-first read: highest rowid first, no scores, at most the limit.
    void keywordSearchNewestFirst()
    {
        SearchTestLibrary lib(kMarch12);
        IdList matching;
        // Prepending makes matching run from the highest id down, which is the order a newest read
        // returns.
        for (int i = 0; i < 5; ++i) {
            matching.prepend(lib.add({QStringLiteral("Common %1").arg(i), "", {}, {}}));
            lib.add({QStringLiteral("Other %1").arg(i), "", {}, {}});
        }
        IdList found;
        for (const KeywordHit& hit :
             must(lib.repository->keywordSearch(R"("common"*)", KeywordOrder::Newest))) {
            found.append(hit.id);
            // Newest reads carry no score.
            QCOMPARE(hit.score, 0.0);
        }
        QCOMPARE(found, matching);
        QVERIFY(
            must(lib.repository->keywordSearch(R"("nothing"*)", KeywordOrder::Newest)).isEmpty());
    }

    // The relevance read skips rows that cannot reach its best 400 and gives the others bm25's
    // own values: the same rows, order and scores as a read that scores every row. 1,200 rows:
    // "panel" in all, "amount" in half (some twice), "zebra" in a tenth, "quartz", "violet"
    // (some "violets") and "walnut" in a few each and never all three in a row, "cobalt" and
    // "maroon" in the same few rows, with lengths that differ; where more than 400 rows hold a
    // rarer word, the rows with "panel" alone are skipped. Reads that leave the common words out
    // give the same too: where no row holds every word read, where one does (that read ends and
    // the expression is read as it is), and where one is likely to from the words' frequencies.
    void relevanceReadsEqualBm25_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("skips");
        QTest::newRow("one word in every row") << R"("panel")" << false;
        QTest::newRow("rare and common words")
            << R"(("zebra"* AND "amount"* AND "panel"*) OR ("zebra"* OR "amount"* OR "panel"*))"
            << true;
        QTest::newRow("rare word beside every row's") << R"("zebra" OR "panel")" << false;
        QTest::newRow("fewer rows than a read holds") << R"("zebra"* AND "amount"*)" << false;
        QTest::newRow("repeated phrases")
            << R"(("amount"* OR "panel") OR ("amount"* OR "panel"))" << true;
        QTest::newRow("two words, all or any")
            << R"(("zebra" AND "amount"*) OR ("zebra" OR "amount"*))" << false;
        QTest::newRow("a word found nowhere") << R"("nothing"* OR "amount")" << false;
        QTest::newRow("common word beside words no row holds together")
            << R"(("quartz" AND "violet" AND "walnut" AND "item1"* AND "panel") OR )"
               R"(("quartz" OR "violet" OR "walnut" OR "item1"*))"
            << false;
        QTest::newRow("common word beside words some rows hold together")
            << R"(("cobalt" AND "panel" AND "maroon"*) OR ("cobalt" OR "maroon"*))" << false;
        QTest::newRow("common word beside one word")
            << R"(("zebra" AND "amount"*) OR ("zebra"))" << false;
        QTest::newRow("word with other forms, all read")
            << R"(("zebra" AND ("amount" OR "amounts")) OR ("zebra" OR ("amount" OR "amounts")))"
            << false;
        QTest::newRow("a word the tokenizer reads as nothing")
            << R"(("__" AND "zebra" AND "panel") OR ("__" OR "zebra"))" << false;
        QTest::newRow("word with other forms beside a common word")
            << R"(("quartz" AND ("violet" OR "violets") AND "panel"*) OR )"
               R"(("quartz" OR ("violet" OR "violets")))"
            << false;
    }

    // The library of relevanceReadsEqualBm25, written once.
    SearchTestLibrary* rankedLibrary()
    {
        // Built on the first call and kept for the other cases and for
        // wordReadScoresAsTheWholeExpression.
        if (m_rankedLibrary)
            return m_rankedLibrary.get();
        m_rankedLibrary = std::make_unique<SearchTestLibrary>(kMarch12);
        SearchTestLibrary* lib = m_rankedLibrary.get();
        // One transaction around the 1,200 inserts, committed at the end.
        lib->db->execute(QStringLiteral("BEGIN"));
        for (int i = 0; i < 1200; ++i) {
            QString text = QStringLiteral("panel item%1").arg(i);
            // i % 7 fillers, from none to six, vary the row lengths that bm25 weighs.
            for (int filler = i % 7; filler > 0; --filler)
                text += QStringLiteral(" filler%1").arg(filler);
            // Even rows hold amount, and every fourth row also holds amounts, so those rows match
            // an amount prefix twice.
            if (i % 2 == 0)
                text += i % 4 == 0 ? QStringLiteral(" amount amounts") : QStringLiteral(" amount");
            if (i % 10 == 0)
                text += QStringLiteral(" zebra");
            if (i % 13 == 0)
                text += QStringLiteral(" quartz");
            if (i % 17 == 1)
                text += i % 34 == 1 ? QStringLiteral(" violets") : QStringLiteral(" violet");
            if (i % 19 == 2)
                text += QStringLiteral(" walnut");
            // cobalt and maroon appear together in rows 5, 102, 199 and so on, every 97th row.
            if (i % 97 == 5)
                text += QStringLiteral(" cobalt maroon");
            lib->add({QStringLiteral("Screen %1").arg(i), "", {}, {}, false, "/x", "", "", text});
        }
        lib->db->execute(QStringLiteral("COMMIT"));
        return lib;
    }

    // bm25's own read of `expression`: every matching row scored, the best 400.
    static QList<KeywordHit> bm25Hits(SearchTestLibrary* lib, const QString& expression)
    {
        // The reference read: the built-in bm25 with the same column weights, cut to
        // keywordSearchLimit, and negated so that higher is better, as in keywordSearch's hits.
        SqlStatement every = lib->db->prepare(
            QStringLiteral("SELECT rowid, bm25(screenshots_fts, %1) AS rank FROM screenshots_fts "
                           "WHERE screenshots_fts MATCH ? ORDER BY rank LIMIT ?")
                .arg(kColumnWeights));
        every.bindAll(expression, ScreenshotRepository::keywordSearchLimit);
        QList<KeywordHit> scored;
        while (every.next())
            scored.append({every.int64("rowid"), -every.real("rank")});
        return scored;
    }

    void relevanceReadsEqualBm25()
    {
        QFETCH(QString, expression);
        QFETCH(bool, skips);
        SearchTestLibrary* lib = rankedLibrary();
        const QList<KeywordHit> scored = bm25Hits(lib, expression);
        QVERIFY(!scored.isEmpty());
        // keywordSearch must equal the reference exactly: rows, order and scores.
        QCOMPARE(must(lib->repository->keywordSearch(expression)), scored);

        // Skipping happens at all where more rows match than a read holds.
        SqlStatement skipping = lib->db->prepare(
            QStringLiteral("SELECT %1(screenshots_fts, ?, '', 0, %2) AS r FROM screenshots_fts "
                           "WHERE screenshots_fts MATCH ?")
                .arg(QLatin1String(FullTextRanking::functionName), kColumnWeights));
        // The ranking function is called directly over every matching row, and the rows whose
        // value equals FullTextRanking::skipped are counted.
        skipping.bindAll(ScreenshotRepository::keywordSearchLimit, expression);
        int rows = 0;
        int skipped = 0;
        while (skipping.next()) {
            ++rows;
            skipped += skipping.real("r") == FullTextRanking::skipped ? 1 : 0;
        }
        QVERIFY(rows > 0);
        // Only cases marked skips must skip a row; in the others skipping is not required.
        if (skips)
            QVERIFY(skipped > 0);
    }

    // Frees the shared library once every case that reads it has run.
    void cleanupTestCase() { m_rankedLibrary.reset(); }

    void phraseKeys_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QStringList>("keys");
        // Keys are the quoted phrases in order, each with its star, and duplicates are kept.
        QTest::newRow("all or any") << R"(("a"* AND "b") OR ("a"* OR "b"))"
                                    << QStringList{R"("a"*)", R"("b")", R"("a"*)", R"("b")"};
        QTest::newRow("not") << R"("a" NOT "b"*)" << QStringList{R"("a")", R"("b"*)"};
        QTest::newRow("doubled quote") << R"("a""b")" << QStringList{R"("a""b")"};
        QTest::newRow("no phrases") << "" << QStringList{};
        // A bare word, a column filter or an unclosed quote gives no keys at all.
        QTest::newRow("bare word") << R"(a OR "b")" << QStringList{};
        QTest::newRow("column filter") << R"(title: "a")" << QStringList{};
        QTest::newRow("unclosed quote") << "\"a\" OR \"b" << QStringList{};
    }

    void phraseKeys()
    {
        QFETCH(QString, expression);
        QFETCH(QStringList, keys);
        const QString joined = FullTextRanking::phraseKeys(expression);
        // Keys come joined by keySeparator, and an empty string means no keys.
        QCOMPARE(joined.isEmpty() ? QStringList{}
                                  : joined.split(QChar(FullTextRanking::keySeparator)),
                 keys);
    }

    // The all-words-or-any-word expression is matched as its any-word half and scored as a whole;
    // so is one whose any-word half leaves words out, each word a phrase or alternatives.
    void readFor_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("allTwice");
        QTest::addColumn<QString>("plan");
        QTest::newRow("all or any") << R"(("a"* AND "b") OR ("a"* OR "b"))"
                                    << R"("a"* OR "b")" << true << "";
        QTest::newRow("three phrases") << R"(("a" AND "b" AND "c") OR ("a" OR "b" OR "c"))"
                                       << R"("a" OR "b" OR "c")" << true << "";
        QTest::newRow("a word left out") << R"(("a" AND "b") OR ("a"))"
                                         << R"("a")" << false << "P 0";
        QTest::newRow("words with alternatives")
            << R"(("a" AND ("b" OR "c")) OR ("a" OR ("b" OR "c")))"
            << R"("a" OR "b" OR "c")" << false << "A 0 1 1";
        QTest::newRow("alternatives, a word left out")
            << R"(("a"* AND "b" AND ("c" OR "d"*)) OR ("a"* OR ("c" OR "d"*)))"
            << R"("a"* OR "c" OR "d"*)" << false << "P 0 1 1";
        // Any other shape is read unchanged with no plan: a different word order, a word not in
        // the all-words group, a repeated word, NOT, or OR in the first half.
        QTest::newRow("other order") << R"(("a" AND "b") OR ("b" OR "a"))"
                                     << R"(("a" AND "b") OR ("b" OR "a"))" << false << "";
        QTest::newRow("a word read that is not in the group")
            << R"(("a" AND "b") OR ("a" OR "c"))"
            << R"(("a" AND "b") OR ("a" OR "c"))" << false << "";
        QTest::newRow("a word twice") << R"(("a" AND "a") OR ("a"))"
                                      << R"(("a" AND "a") OR ("a"))" << false << "";
        QTest::newRow("not among alternatives")
            << R"(("a" AND ("b" NOT "c")) OR ("a"))"
            << R"(("a" AND ("b" NOT "c")) OR ("a"))" << false << "";
        QTest::newRow("or in the first half") << R"(("a" OR "b") OR ("a" OR "b"))"
                                              << R"(("a" OR "b") OR ("a" OR "b"))" << false << "";
        QTest::newRow("one phrase") << R"("a")"
                                    << R"("a")" << false << "";
    }

    void readFor()
    {
        QFETCH(QString, expression);
        QFETCH(QString, read);
        QFETCH(bool, allTwice);
        QFETCH(QString, plan);
        const FullTextRanking::Read planned = FullTextRanking::readFor(expression);
        QCOMPARE(planned.expression, read);
        QCOMPARE(planned.allTwice, allTwice);
        QCOMPARE(planned.plan, plan);
        // partial is set exactly for the plans that start with P, the cases that leave words out.
        QCOMPARE(planned.partial, plan.startsWith(u'P'));
        QCOMPARE(planned.keys, FullTextRanking::phraseKeys(read));
        QStringList words;
        for (const QStringList& phrases : planned.words)
            words.append(phrases.join(u'|'));
        // With a plan, the words' phrases together hold every quote of the read, so each phrase
        // that is read belongs to one word.
        if (!plan.isEmpty())
            QCOMPARE(words.join(u' ').count(u'"'), read.count(u'"'));
    }

    // A read of the words' phrases with a plan scores as bm25 scores the whole expression; with
    // words left out, a row that holds every word read ends it with an error and the report
    // set, before any score could be wrong.
    void wordReadScoresAsTheWholeExpression_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("ends");
        QTest::newRow("no row holds every word read")
            << R"(("quartz" AND "violet" AND "walnut" AND "item1"* AND "panel") OR )"
               R"(("quartz" OR "violet" OR "walnut" OR "item1"*))"
            << false;
        QTest::newRow("every word read, with alternatives")
            << R"(("zebra" AND ("amount" OR "amounts")) OR ("zebra" OR ("amount" OR "amounts")))"
            << false;
        QTest::newRow("rows hold every word read")
            << R"(("cobalt" AND "panel" AND "maroon"*) OR ("cobalt" OR "maroon"*))" << true;
    }

    void wordReadScoresAsTheWholeExpression()
    {
        QFETCH(QString, expression);
        QFETCH(bool, ends);
        SearchTestLibrary* lib = rankedLibrary();
        must(lib->repository->keywordSearch(R"("panel")")); // adds the function
        const FullTextRanking::Read read = FullTextRanking::readFor(expression);
        QVERIFY(!read.plan.isEmpty());
        SqlStatement statement = lib->db->prepare(
            QStringLiteral("SELECT rowid, %1(screenshots_fts, ?, ?, ?, ?, %2) AS rank FROM "
                           "screenshots_fts WHERE screenshots_fts MATCH ? ORDER BY rank LIMIT ?")
                .arg(QLatin1String(FullTextRanking::functionName), kColumnWeights));
        FullTextRanking::Report report;
        // Placeholders 1 to 3 take the limit, the keys and the plan. Placeholder 4 is a pointer to
        // report under FullTextRanking::reportType, so the function can set readWhole. report
        // lives on the stack until the loop below is done.
        statement.bindAll(ScreenshotRepository::keywordSearchLimit, read.keys, read.plan);
        sqlite3_bind_pointer(statement.handle(), 4, &report, FullTextRanking::reportType, nullptr);
        // Placeholders 5 and 6 take the match expression and the limit.
        statement.bind(5, read.expression).bind(6, ScreenshotRepository::keywordSearchLimit);
        QList<KeywordHit> hits;
        bool failed = false;
        // The function ending the read shows up as a DatabaseError thrown while stepping.
        try {
            while (statement.next())
                hits.append({statement.int64("rowid"), -statement.real("rank")});
        } catch (const DatabaseError&) {
            failed = true;
        }
        QCOMPARE(failed, ends);
        QCOMPARE(report.readWhole, ends);
        // Where the read did not end, its hits must be bm25's for the whole expression.
        if (!ends)
            QCOMPARE(hits, bm25Hits(lib, expression));
    }

    // Row counts of phrases are kept between reads only while the library stays the same: after
    // a write on the same connection (also inside an open transaction) or a commit by another
    // connection, the scores are bm25's for the changed library.
    void relevanceFollowsTheLibrary_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("same connection") << "same";
        QTest::newRow("open transaction") << "transaction";
        QTest::newRow("another connection") << "other";
    }

    void relevanceFollowsTheLibrary()
    {
        QFETCH(QString, writer);
        SearchTestLibrary lib(kMarch12);
        for (int i = 0; i < 6; ++i)
            lib.add({QStringLiteral("Panel %1").arg(i),
                     "",
                     {},
                     {},
                     false,
                     "/x",
                     "",
                     "",
                     i == 0 ? QStringLiteral("zebra panel") : QStringLiteral("panel")});
        const QString expression = R"("zebra"* OR "panel")";
        // The reference has no limit and the same weights as kColumnWeights, written out.
        const auto bm25 = [&] {
            SqlStatement every = lib.db->prepare(QStringLiteral(
                "SELECT rowid, bm25(screenshots_fts, 8.0, 4.0, 5.0, 1.0, 6.0, 4.0, 2.0, 3.0, "
                "2.0) AS rank FROM screenshots_fts WHERE screenshots_fts MATCH ? ORDER BY rank"));
            every.bind(1, expression);
            QList<KeywordHit> hits;
            while (every.next())
                hits.append({every.int64("rowid"), -every.real("rank")});
            return hits;
        };
        const QList<KeywordHit> before = must(lib.repository->keywordSearch(expression));
        QCOMPARE(before, bm25());

        // Adds zebra to the rows with ids 2 and 3, which changes how many rows hold it and so
        // changes bm25's weights.
        const QString zebra = QStringLiteral(
            "UPDATE screenshots SET search_memory = 'zebra panel' WHERE id IN (2, 3)");
        if (writer == QLatin1String("other")) {
            // A second connection on the same database file; its single statement commits on its
            // own.
            auto other = AppDatabase::open(lib.m_dir.path() + QStringLiteral("/db"));
            other->execute(zebra);
        } else {
            // Inside an open transaction the write is not yet committed, yet reads on this
            // connection must see it.
            if (writer == QLatin1String("transaction"))
                lib.db->execute(QStringLiteral("BEGIN"));
            lib.db->execute(zebra);
        }
        const QList<KeywordHit> after = must(lib.repository->keywordSearch(expression));
        QCOMPARE(after, bm25());
        // The write must change the scores, or the equality above would prove nothing.
        QVERIFY(after != before);
        // Commits, so the library is not left with an open transaction.
        if (writer == QLatin1String("transaction"))
            lib.db->execute(QStringLiteral("COMMIT"));
    }

    // 200 distinct words are cut to KeywordTerms::maxTerms terms, the first ones kept in typing
    // order, from w0 to w127.
    void keywordTermsAreBounded()
    {
        QStringList words;
        for (int i = 0; i < 200; ++i)
            words.append(QStringLiteral("w%1").arg(i));
        const UnderstoodQuery understood =
            QueryUnderstanding::understand(words.join(' '), kMarch12);
        const KeywordTerms terms = KeywordTerms::of(understood);
        QCOMPARE(terms.all().size(), KeywordTerms::maxTerms);
        QCOMPARE(terms.user.first().word, QString("w0"));
        QCOMPARE(terms.user.last().word, QString("w127"));
    }

    // A screenshot titled with a common word ("Tool Options") took the flat title bonus for every
    // query holding that word and outranked the screenshot whose text held the rare word.
    void commonTitleWordNoLongerOutranksRareText()
    {
        SearchTestLibrary lib(kMarch12);
        for (int i = 0; i < 10; ++i)
            lib.add({QStringLiteral("Dialog %1").arg(i),
                     "",
                     {},
                     {},
                     false,
                     "/x",
                     "",
                     "",
                     QStringLiteral("tool options panel %1").arg(i)});
        const qint64 toolOptions = lib.add({"Tool Options", "", {}, {}});
        const qint64 rare = lib.add(
            {"Filter dialog", "", {}, {}, false, "/x", "", "", "kaleidoscope options mirrors"});

        const UnderstoodQuery understood =
            QueryUnderstanding::understand("kaleidoscope options", kMarch12);
        const auto candidates = must(lib.service->rankCandidates(understood));
        QCOMPARE(candidates.first().id, rare);
        // "options" is in every screenshot and earns nothing; its flat title hit would have put
        // "Tool Options" first, unless the full-text strength of the one screenshot that holds
        // both words makes up for it.
        QVERIFY(scoreOf(candidates, toolOptions) < scoreOf(candidates, rare));
        // The gap is smaller than a title hit plus keywordStrength, so a flat title bonus would
        // have reversed the order.
        QVERIFY(scoreOf(candidates, toolOptions) + SearchService::titleHit +
                    SearchService::keywordStrength >
                scoreOf(candidates, rare));
        QCOMPARE(must(lib.service->search("kaleidoscope options")).first().id(), rare);
    }

    // The best full-text hit holds the rare word "ink" as well; the other holds only the words
    // every tool panel shows, with one more of them among its tags. Rank scores alone (1.2/60
    // against 1.2/61) let that tag hit decide.
    void fullTextStrengthOutweighsCommonTagHit()
    {
        SearchTestLibrary lib(kMarch12);
        for (int i = 0; i < 10; ++i)
            lib.add({QStringLiteral("Holiday %1").arg(i),
                     "",
                     {},
                     {},
                     false,
                     "/x",
                     "",
                     "",
                     QStringLiteral("beach photo %1").arg(i)});
        const qint64 tagged = lib.add({"Tool Options",
                                       "",
                                       {"tool", "options"},
                                       {},
                                       false,
                                       "/x",
                                       "",
                                       "",
                                       "tool options general scaling interpolation"});
        const qint64 ink = lib.add({"Tool Options",
                                    "",
                                    {"options"},
                                    {},
                                    false,
                                    "/x",
                                    "",
                                    "",
                                    "tool options ink mode opacity"});

        const QList<KeywordHit> keyword = must(lib.repository->keywordSearch(
            SearchService::ftsExpressionFor(QueryUnderstanding::understand("ink tool options"))));
        QCOMPARE(keyword.size(), 2);
        // ink's row also holds the rare word and is the best full-text hit, even though tagged has
        // one more tag hit.
        QCOMPARE(keyword.first().id, ink);
        QCOMPARE(lib.ids(must(lib.service->search("ink tool options"))), IdList({ink, tagged}));
    }

    // "art" is part of "Start", not a word of it; "brushes" names the brush a title calls
    // "Brush". The parts used to earn title hits, the plural none.
    void titleHitsAreWholeWords()
    {
        SearchTestLibrary lib(kMarch12);
        const qint64 start =
            lib.add({"Start page", "", {}, {}, false, "/x", "", "", "start page brushes"});
        const qint64 brush = lib.add({"Brush", "", {}, {}, false, "/x", "", "", "art brush soft"});
        // brush comes first, and start still follows because its text holds brushes.
        QCOMPARE(lib.ids(must(lib.service->search("art brushes"))), IdList({brush, start}));
    }

    // "submenu" is in no screenshot: in the all-words group it kept the screenshot holding
    // both other words from counting twice, and the one that repeats the commoner word came
    // first.
    void wordFoundNowhereLeavesTheOthersTheirAllWordsGroup()
    {
        SearchTestLibrary lib(kMarch12);
        // fu appears in five of the ten filler rows; as a two-letter word it is matched whole.
        for (int i = 0; i < 10; ++i)
            lib.add({QStringLiteral("Holiday %1").arg(i),
                     "",
                     {},
                     {},
                     false,
                     "/x",
                     "",
                     "",
                     QStringLiteral("beach photo %1 %2").arg(i).arg(i < 5 ? "fu" : "")});
        const qint64 both =
            lib.add({"Console", "", {}, {}, false, "/x", "", "", "python fu console output"});
        const qint64 repeated =
            lib.add({"Scripting", "", {}, {}, false, "/x", "", "", "python python scripting"});

        const UnderstoodQuery understood =
            QueryUnderstanding::understand("python fu submenu", kMarch12);
        const KeywordTerms terms = KeywordTerms::of(understood);
        const auto statistics = must(lib.repository->fullTextStatistics(terms.all()));
        const QList<KeywordPass> passes = KeywordPlanner::plan(terms, statistics);
        // submenu, counted in no row, is left out of both groups.
        QCOMPARE(passes.first().expression,
                 QString(R"(("python"* AND "fu") OR ("python"* OR "fu"))"));
        const QList<KeywordHit> hits =
            must(lib.repository->keywordSearch(passes.first().expression));
        QCOMPARE(hits.value(0).id, both);
        QCOMPARE(hits.value(1).id, repeated);
        // With the missing word in the group, bm25 alone put the repeated word first.
        const QList<KeywordHit> withMissing =
            must(lib.repository->keywordSearch(SearchService::ftsExpressionFor(understood)));
        // ftsExpressionFor keeps submenu in the all-words group, so that group matches no row and
        // bm25 favours the repeated python.
        QCOMPARE(withMissing.value(0).id, repeated);
        QCOMPARE(must(lib.service->search("python fu submenu")).value(0).id(), both);
    }

    // "buffers"* does not start "buffer": the screenshot that holds both words, one of them in
    // the singular, was ranked as if it held only "dialog".
    void pluralFindsItsSingular()
    {
        SearchTestLibrary lib(kMarch12);
        for (int i = 0; i < 10; ++i)
            lib.add({QStringLiteral("Holiday %1").arg(i),
                     "",
                     {},
                     {},
                     false,
                     "/x",
                     "",
                     "",
                     QStringLiteral("beach photo %1").arg(i)});
        const qint64 dialog =
            lib.add({"Dialog Defaults", "", {}, {}, false, "/x", "", "", "reset dialog defaults"});
        const qint64 buffer =
            lib.add({"Paste", "", {}, {}, false, "/x", "", "", "paste buffer dialog as a list"});

        const UnderstoodQuery understood =
            QueryUnderstanding::understand("buffers dialog", kMarch12);
        // The plural typed is read as its prefix or its singular, inside both groups.
        QCOMPARE(SearchService::ftsExpressionFor(understood),
                 QString(R"((("buffers"* OR "buffer") AND "dialog"*) OR )"
                         R"((("buffers"* OR "buffer") OR "dialog"*))"));
        const QList<KeywordHit> hits =
            must(lib.repository->keywordSearch(SearchService::ftsExpressionFor(understood)));
        QCOMPARE(hits.value(0).id, buffer);
        QCOMPARE(lib.ids(must(lib.service->search("buffers dialog"))).mid(0, 2),
                 IdList({buffer, dialog}));
    }

    // "video" points to the category "video"; it used to filter the exact match away.
    void inferredCategoryLiftsWithoutFiltering()
    {
        SearchTestLibrary lib(kMarch12);
        const qint64 exact = lib.add({"Video filter options", "design", {}, {}});
        const qint64 video =
            lib.add({"Holiday clip", "video", {}, {}, false, "/x", "", "", "video player paused"});
        const qint64 other = lib.add({"Audio settings", "settings", {}, {}});

        const QList<qint64> found = lib.ids(must(lib.service->search("video filter options")));
        QCOMPARE(found.value(0), exact);
        QVERIFY(found.contains(video));
        QVERIFY(!found.contains(other));

        // The video screenshot gets the inferred category's lift, the others do not.
        const UnderstoodQuery understood =
            QueryUnderstanding::understand("video filter options", kMarch12);
        // Rebuilt from the six fields the constructor takes. The test expects the copy to lack the
        // inferred category, so the difference in score is the lift alone.
        const UnderstoodQuery plain(understood.query(), understood.semanticText(),
                                    understood.keywordText(), understood.recencyBoost(),
                                    understood.windowStart(), understood.windowEnd());
        const auto lifted = must(lib.service->rankCandidates(understood));
        const auto unlifted = must(lib.service->rankCandidates(plain));
        // Only the video screenshot's score changes, by exactly inferredCategoryHit.
        QVERIFY(std::abs(scoreOf(lifted, video) - scoreOf(unlifted, video) -
                         SearchService::inferredCategoryHit) < 1e-12);
        QVERIFY(std::abs(scoreOf(lifted, exact) - scoreOf(unlifted, exact)) < 1e-12);

        // A typed category still filters.
        QCOMPARE(lib.ids(must(lib.service->search("category:video filter options"))),
                 IdList{video});
    }

    // "my bill" points to receipts: they come first, a bill of another category still follows.
    void inferredCategoryOrdersFirst()
    {
        SearchTestLibrary lib(kMarch12);
        const qint64 chat = lib.add({"bill chat", "chat", {}, {}});
        const qint64 receipt = lib.add({"bill receipt", "Receipt", {}, {}});
        const QList<qint64> found = lib.ids(must(lib.service->search("my bill")));
        // Both hold bill, but "my bill" points to the receipt category, which matches Receipt in
        // any case, so the receipt comes first.
        QCOMPARE(found, IdList({receipt, chat}));
    }

    void vectorFloorAndPositions()
    {
        SearchTestLibrary lib(kMarch12);
        const qint64 near = lib.add({"unrelated words", "", {}, {}});
        const qint64 far = lib.add({"other words", "", {}, {}});
        const UnderstoodQuery understood = QueryUnderstanding::understand("zebra", kMarch12);
        const Embedding q = lib.embeddings.embed(understood.semanticText());
        // If q is a unit vector, the cosines to it are 0.05 and 0.03. Only the first passes the
        // floor, and as the first vector hit it scores 1/60, just as the fourth scored 1/63 in
        // workedExample.
        lib.index.put(near, mix(q, 0.05, orthogonalTo(q), std::sqrt(1 - 0.0025)));
        lib.index.put(far, mix(q, 0.03, orthogonalTo(q), std::sqrt(1 - 0.0009)));
        const auto candidates = must(lib.service->rankCandidates(understood));
        // No title holds zebra, so no full-text hit adds a candidate or a score.
        QCOMPARE(candidates.size(), 1);
        QCOMPARE(candidates.first().id, near);
        QVERIFY(std::abs(candidates.first().score - 1.0 / 60) < 1e-12);
        QCOMPARE(lib.ids(must(lib.service->search("zebra"))), IdList{near});
    }

    void onlyLowVectorHitsGiveNothing()
    {
        SearchTestLibrary lib(kMarch12);
        const qint64 id = lib.add({"unrelated words", "", {}, {}});
        const Embedding q = lib.embeddings.embed("zebra zebra");
        // An orthogonal vector scores nothing against the query, and no title holds zebra, so
        // nothing remains.
        lib.index.put(id, orthogonalTo(q));
        QVERIFY(must(lib.service->search("zebra")).isEmpty());
    }

    void deletedRowIsDropped()
    {
        SearchTestLibrary lib(kMarch12);
        const qint64 kept = lib.add({"zebra crossing", "", {}, kMarch12.addDays(-1)});
        const UnderstoodQuery understood = QueryUnderstanding::understand("zebra", kMarch12);
        const Embedding q = lib.embeddings.embed(understood.semanticText());
        // An id with no screenshot row still enters the candidates from the vector index.
        lib.index.put(987654, q); // no such row any more
        lib.index.put(kept, q);
        const auto candidates = must(lib.service->rankCandidates(understood));
        // The vanished row keeps only its rank score.
        QVERIFY(std::abs(scoreOf(candidates, 987654) - 1.0 / 60) < 1e-12);
        // search leaves the vanished id out and returns only the real screenshot.
        QCOMPARE(lib.ids(must(lib.service->search("zebra"))), IdList{kept});
    }

    void personalBoost()
    {
        SearchTestLibrary lib(kMarch12);
        const qint64 opened = lib.add({"quarterly numbers", "Finance", {}, {}});
        const qint64 sameCategory = lib.add({"quarterly plan", "finance", {}, {}});
        const qint64 other = lib.add({"quarterly party", "social", {}, {}});
        const qint64 notCandidate = lib.add({"unrelated", "finance", {}, {}});

        const auto before = must(
            lib.service->rankCandidates(QueryUnderstanding::understand("quarterly", kMarch12)));
        // Tokens of "quarterly": the refined text and the keyword text ("quarterly quarterly").
        must(lib.personalization->recordOpen("Finance", {"quarterly", "quarterly", "quarterly"},
                                             opened, {}));
        const auto after = must(
            lib.service->rankCandidates(QueryUnderstanding::understand("quarterly", kMarch12)));

        // Own total 3 + category total 3; the other finance screenshot gets the category's 3.
        QVERIFY(std::abs(scoreOf(after, opened) - scoreOf(before, opened) - 0.08 * 6) < 1e-9);
        QVERIFY(std::abs(scoreOf(after, sameCategory) - scoreOf(before, sameCategory) - 0.08 * 3) <
                1e-9);
        QVERIFY(std::abs(scoreOf(after, other) - scoreOf(before, other)) < 1e-12);
        QVERIFY(std::isnan(scoreOf(after, notCandidate)));
        QCOMPARE(must(lib.service->search("quarterly")).first().id(), opened);
    }

    void rankedCut()
    {
        SearchTestLibrary lib(kMarch12);
        for (int i = 0; i < 300; ++i)
            lib.add({QStringLiteral("alpha alpha %1").arg(i), "", {}, {}});
        QList<qint64> favourites;
        for (int i = 0; i < 10; ++i)
            favourites.append(lib.add({"beta", "", {}, {}, true, "/x", "", "", "alpha"}));
        const UnderstoodQuery understood = QueryUnderstanding::understand("alpha is:fav", kMarch12);
        // rankCandidates returns all 310 matches; search cuts the ranking before the favourites
        // filter could keep them.
        QCOMPARE(must(lib.service->rankCandidates(understood)).size(), 310);
        // The favourites rank 301st and later and are never returned.
        QVERIFY(must(lib.service->search("alpha is:fav")).isEmpty());
        // Plain alpha fills a full result of SearchService::resultSize.
        QCOMPARE(must(lib.service->search("alpha")).size(), SearchService::resultSize);
    }

    void hostileText_data()
    {
        QTest::addColumn<QString>("raw");
        QString huge;
        // Each row is text that must not break the search: a mebibyte of FTS5 syntax, a mebibyte
        // of distinct words, control characters, unbalanced quotes, bare operators, NEAR, column
        // filters, stars and carets, punctuation, and a lone surrogate.
        while (huge.size() < (1 << 20))
            huge += QStringLiteral("invoice \"NEAR( title:x ");
        QTest::newRow("one megabyte") << huge;
        QString distinct;
        for (int i = 0; distinct.size() < (1 << 20); ++i)
            distinct += QStringLiteral("Word%1 ").arg(i);
        QTest::newRow("one megabyte of distinct words") << distinct;
        QTest::newRow("control characters")
            << QString::fromUtf16(u"\u0001\u0002inv\u001foice\u007f");
        QTest::newRow("unbalanced quotes") << "\"invoice \"\"acme";
        QTest::newRow("only operators") << "AND OR NOT";
        QTest::newRow("near") << "NEAR(invoice acme, 2)";
        QTest::newRow("column filter") << "title:invoice ocr_text:acme {title}: invoice";
        QTest::newRow("star and caret") << "* ^invoice -acme +";
        QTest::newRow("only punctuation") << "!!! ??? ...";
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "invoice";
    }

    void hostileText()
    {
        QFETCH(QString, raw);
        SearchTestLibrary lib(kMarch12);
        const qint64 id = lib.add({"invoice acme", "", {}, {}});
        lib.index.put(id, lib.embeddings.embed("invoice acme"));
        // Every case must succeed and return at most the one screenshot in the library.
        const Result<QList<Screenshot>> results = lib.service->search(raw);
        QVERIFY2(results.ok(), qPrintable(results.errorMessage()));
        QVERIFY(results->size() <= 1);
    }

private:
    // The library of relevanceReadsEqualBm25, made once for all its cases.
    std::unique_ptr<SearchTestLibrary> m_rankedLibrary;
};

QTEST_GUILESS_MAIN(TestSearchService)
#include "tst_search_service.moc"
