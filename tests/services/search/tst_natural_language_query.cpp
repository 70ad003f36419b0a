/*
 * Table tests for NaturalLanguage helpers. parseTemporal turns a time phrase into a window start,
 * an optional end and a ranking boost, all relative to a given now. distillQuery lowercases a
 * query, splits it into words and drops fillers, time phrases and one-letter words. singularForms
 * lists a word and its candidate singular stems. Dates are built in local time, so the expected
 * values depend on the fixed zone that initTestCase requires. Further tests check that parsing is
 * repeatable and that 1 MiB inputs still work.
 */
#include "core/utils/natural_language.h"
#include "core/utils/natural_language_query.h"
#include "support/fixed_time_zone.h"

#include <QTest>

#include <ctime>

using OptDate = std::optional<QDateTime>;
// Registers the optional type so it can be a data column; a default OptDate means no end is
// expected.
Q_DECLARE_METATYPE(OptDate)

namespace {

QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    // Qt::LocalTime makes each expected instant depend on the process time zone.
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

} // namespace

class TestNaturalLanguageQuery : public QObject {
    Q_OBJECT

private slots:
    // Fails the whole case at the start if kFixedTimeZone is false, since every expected date
    // relies on it.
    void initTestCase() { QVERIFY(kFixedTimeZone); }

    void temporal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<OptDate>("end");
        QTest::addColumn<double>("boost");

        const QDateTime march12 = local(2025, 3, 12, 15, 30);
        // Rows use Wednesday 12 March 2025, 15:30, as now. Windows start at local midnight, and
        // boosts are 0.45 for last month, 0.4 for last year and 0.35 for the rest.
        QTest::newRow("last month") << "receipts last month" << march12 << true << local(2025, 2, 1)
                                    << OptDate(local(2025, 3, 1)) << 0.45;
        // Crosses the year: in January, last month is December of the year before.
        QTest::newRow("last month in january")
            << "last month" << local(2025, 1, 7, 9) << true << local(2024, 12, 1)
            << OptDate(local(2025, 1, 1)) << 0.45;
        // The last-month window is chosen even though "yesterday" and "today" appear earlier in
        // the text.
        QTest::newRow("last month beats table")
            << "yesterday and today last month" << march12 << true << local(2025, 2, 1)
            << OptDate(local(2025, 3, 1)) << 0.45;
        QTest::newRow("this month")
            << "bills this month" << march12 << true << local(2025, 3, 1) << OptDate() << 0.35;
        QTest::newRow("last year") << "last year taxes" << march12 << true << local(2024, 1, 1)
                                   << OptDate(local(2025, 1, 1)) << 0.4;
        QTest::newRow("today") << "today" << march12 << true << local(2025, 3, 12)
                               << OptDate(local(2025, 3, 13)) << 0.35;
        QTest::newRow("today beats yesterday")
            << "yesterday or today" << march12 << true << local(2025, 3, 12)
            << OptDate(local(2025, 3, 13)) << 0.35;
        QTest::newRow("yesterday") << "yesterday" << march12 << true << local(2025, 3, 11)
                                   << OptDate(local(2025, 3, 12)) << 0.35;
        QTest::newRow("last night")
            << "chat last night" << march12 << true << local(2025, 3, 11) << OptDate() << 0.35;
        // "This week" starts seven days back, on March 5, not on a fixed weekday. "This weekend"
        // gives the same window, as its phrase contains "this week".
        QTest::newRow("this week")
            << "this week" << march12 << true << local(2025, 3, 5) << OptDate() << 0.35;
        QTest::newRow("this weekend")
            << "this weekend" << march12 << true << local(2025, 3, 5) << OptDate() << 0.35;
        // Last week starts fourteen days back: 12 March minus 14 days is 26 February in 2025.
        QTest::newRow("last week") << "invoice from acme last week" << march12 << true
                                   << local(2025, 2, 26) << OptDate() << 0.35;
        // "Recently", "recent" and "a few days ago" all start five days back, on March 7, while
        // "couple days ago" starts three days back.
        QTest::newRow("recently") << "recently" << march12 << true << local(2025, 3, 7) << OptDate()
                                  << 0.35;
        QTest::newRow("recent") << "recent memes" << march12 << true << local(2025, 3, 7)
                                << OptDate() << 0.35;
        QTest::newRow("a few days ago")
            << "a few days ago" << march12 << true << local(2025, 3, 7) << OptDate() << 0.35;
        QTest::newRow("couple days ago")
            << "couple days ago" << march12 << true << local(2025, 3, 9) << OptDate() << 0.35;
        // The extra "of" is not matched, so no window is found.
        QTest::newRow("a couple of days ago")
            << "a couple of days ago" << march12 << false << QDateTime() << OptDate() << 0.0;
        QTest::newRow("nothing") << "invoice acme" << march12 << false << QDateTime() << OptDate()
                                 << 0.0;
        // Matching is case-sensitive, so callers must lowercase first, as hugeText does.
        QTest::newRow("case sensitive")
            << "Last Week" << march12 << false << QDateTime() << OptDate() << 0.0;
        // A now at exactly midnight gives the same today window as one later in the day.
        QTest::newRow("midnight now") << "today" << local(2025, 3, 12) << true << local(2025, 3, 12)
                                      << OptDate(local(2025, 3, 13)) << 0.35;
    }

    void temporal()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, now);
        QFETCH(bool, found);
        const std::optional<TimeWindow> window = NaturalLanguage::parseTemporal(text, now);
        QCOMPARE(window.has_value(), found);
        // Rows that expect nothing still supply placeholders, but those columns are never fetched.
        if (!found)
            return;
        QFETCH(QDateTime, start);
        QFETCH(OptDate, end);
        QFETCH(double, boost);
        QCOMPARE(window->start, start);
        QCOMPARE(window->end.has_value(), end.has_value());
        if (end)
            QCOMPARE(*window->end, *end);
        QCOMPARE(window->boost, boost);
    }

    void temporalIsDeterministic()
    {
        const QDateTime now = local(2025, 3, 12, 15, 30);
        QCOMPARE(NaturalLanguage::parseTemporal("last week", now),
                 NaturalLanguage::parseTemporal("last week", now));
    }

    void distill_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("distilled");
        QTest::newRow("invoice example") << "Show me that invoice from Acme I saw last week!"
                                         << "show me invoice acme";
        // Time phrases are cut inside words: "this week" is removed from "this weekend", leaving
        // "end". The accented letter is dropped, leaving "caf", and "recently" and "shared" go as
        // well.
        QTest::newRow("accents and weekend") << "recently shared Café menu, this weekend"
                                             << "caf menu end";
        QTest::newRow("operator falls apart") << "tag:work"
                                              << "tag work";
        QTest::newRow("is fav") << "is:fav"
                                << "is fav";
        QTest::newRow("only time phrase") << "today"
                                          << "";
        QTest::newRow("only fillers") << "the thing that was"
                                      << "";
        // None of these four words is a filler, so all of them survive.
        QTest::newRow("survivors") << "is me and or"
                                   << "is me and or";
        // One-letter words are dropped and two-letter ones are kept.
        QTest::newRow("one letter dropped") << "a b c dd"
                                            << "dd";
        // Repeats are lowercased, not merged.
        QTest::newRow("repeats kept") << "Acme ACME acme"
                                      << "acme acme acme";
        QTest::newRow("digits kept") << "order #1042"
                                     << "order 1042";
        QTest::newRow("fts syntax") << "NEAR(title: \"x y\")"
                                    << "near title";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("white space") << " \t\n "
                                     << "";
        QTest::newRow("last year cut") << "taxes last year 2024"
                                       << "taxes 2024";
        // Overlapping phrases are removed in turn until none is left.
        QTest::newRow("phrases in order") << "a few days ago couple days ago few days ago"
                                          << "";
    }

    void distill()
    {
        QFETCH(QString, raw);
        QFETCH(QString, distilled);
        QCOMPARE(NaturalLanguage::distillQuery(raw), distilled);
    }

    void fillerListIsComplete()
    {
        const QString fillers =
            "the a an that this those these my your our his her their its with from into about "
            "some any very really just like when where what who how there here one ones thing "
            "stuff something sent shared showed posted saved took found saw got get had has was "
            "were been being";
        // Guards the count, so a word added to or removed from this test string must change the
        // number too.
        QCOMPARE(fillers.split(' ').size(), 52);
        QCOMPARE(NaturalLanguage::distillQuery(fillers), QString());
    }

    void singularForms_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("forms");
        // The input word always comes first, followed by stems with s, es or ies removed. Words
        // ending in ss and short words such as "its" stay as they are.
        QTest::newRow("plain plural") << "tools" << QStringList{"tools", "tool"};
        QTest::newRow("es plural") << "brushes" << QStringList{"brushes", "brushe", "brush"};
        QTest::newRow("e stem") << "images" << QStringList{"images", "image", "imag"};
        QTest::newRow("ies plural")
            << "properties" << QStringList{"properties", "propertie", "properti", "property"};
        QTest::newRow("singular") << "layer" << QStringList{"layer"};
        QTest::newRow("double s") << "glass" << QStringList{"glass"};
        QTest::newRow("short word") << "its" << QStringList{"its"};
        QTest::newRow("empty") << "" << QStringList{""};
    }

    void singularForms()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, forms);
        QCOMPARE(NaturalLanguage::singularForms(word), forms);
    }

    void hugeText()
    {
        QString huge;
        // Grows the text to 2^20 UTF-16 units of one repeated chunk. The control character splits
        // words, "NEAR(" becomes "near" and "last week" is removed, while parseTemporal still
        // finds a window in the lowercased text.
        while (huge.size() < (1 << 20))
            huge += QStringLiteral("Invoice NEAR( \x01 last week ");
        const QString distilled = NaturalLanguage::distillQuery(huge);
        QVERIFY(distilled.startsWith("invoice near invoice near"));
        QVERIFY(NaturalLanguage::parseTemporal(huge.toLower(), QDateTime::currentDateTime()));
    }
};

QTEST_GUILESS_MAIN(TestNaturalLanguageQuery)
#include "tst_natural_language_query.moc"
