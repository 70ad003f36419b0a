/*
 * Tests SearchQuery::parse and the Iso8601 reader and writer it relies on. parse splits raw search
 * text into typed filters (tags, category, folder, before and after bounds, favourites) and the
 * leftover free text. A token it cannot read as a filter stays in the text exactly as typed. The
 * date cases compare instants with values built by local and utc under the fixed test zone, then
 * feed the same value through the before: operator so the parser and the operator agree.
 */
#include "core/utils/iso8601.h"
#include "data/models/search_query.h"
#include "support/fixed_time_zone.h"

#include <QTest>

#include <ctime>

using OptDate = std::optional<QDateTime>;
// Lets std::optional<QDateTime> be a QTest data column, so an invalid date can be given as an
// empty optional.
Q_DECLARE_METATYPE(OptDate)

namespace {

// Builds a local time in the fixed test zone. With the defaults a date gives its local midnight,
// which is how the operators read a bare date.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// Builds a UTC instant for inputs that carry Z or an offset. dates compares milliseconds since the
// epoch, so a UTC value and a local value of the same instant are equal there.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

class TestSearchQuery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(kFixedTimeZone); }

    // Keys match in any case and values are lowercased. cat: and category: both set the category,
    // and the later one wins. since: sets the same bound as after:. Every operator is removed from
    // the text, which leaves hello.
    void operatorExample()
    {
        const SearchQuery q = SearchQuery::parse(
            "tag:Work TAG:urgent cat:UI category:Receipt folder:Downloads before:2024-05-01 "
            "since:2024-01-15 is:fav hello");
        QCOMPARE(q.text(), QString("hello"));
        QCOMPARE(q.tags(), QStringList({"work", "urgent"}));
        QCOMPARE(q.category(), std::optional<QString>("receipt"));
        QCOMPARE(q.folder(), std::optional<QString>("downloads"));
        QVERIFY(q.before());
        QCOMPARE(*q.before(), local(2024, 5, 1));
        QVERIFY(q.after());
        QCOMPARE(*q.after(), local(2024, 1, 15));
        QVERIFY(q.favoritesOnly());
        QVERIFY(!q.isEmpty());
    }

    // Each row is input that is not a valid operator, so it stays in the text as typed. Runs of
    // white space become one space and the order is kept; text made only of operators leaves the
    // text empty.
    void freeText_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("capitalised is value") << "is:Fav"
                                              << "is:Fav";
        QTest::newRow("before a word") << "before:yesterday"
                                       << "before:yesterday";
        QTest::newRow("colon first") << ":x"
                                     << ":x";
        QTest::newRow("colon last") << "tag:"
                                    << "tag:";
        QTest::newRow("unknown key") << "note:todo"
                                     << "note:todo";
        QTest::newRow("is other value") << "is:done"
                                        << "is:done";
        QTest::newRow("invalid day") << "after:2024-02-30"
                                     << "after:2024-02-30";
        QTest::newRow("order kept") << "  foo   note:x\tbar  "
                                    << "foo note:x bar";
        QTest::newRow("only operators text") << "tag:a is:fav"
                                             << "";
        QTest::newRow("unbalanced quote") << "\"invoice NEAR(a b"
                                          << "\"invoice NEAR(a b";
        QTest::newRow("fts column syntax") << "title:acme"
                                           << "title:acme";
    }

    void freeText()
    {
        QFETCH(QString, raw);
        QFETCH(QString, text);
        const SearchQuery q = SearchQuery::parse(raw);
        QCOMPARE(q.text(), text);
    }

    // The same free-text operators must also leave every filter unset.
    void freeTextOperatorsLeaveNoFilter()
    {
        for (const char* raw : {"is:Fav", "before:yesterday", ":x", "tag:", "note:todo"}) {
            const SearchQuery q = SearchQuery::parse(raw);
            QVERIFY2(q.tags().isEmpty() && !q.category() && !q.folder() && !q.before() &&
                         !q.after() && !q.favoritesOnly(),
                     raw);
        }
    }

    // A later before: with an unreadable value clears the bound that an earlier one set and stays
    // in the text. Of two valid after: bounds, the later one wins.
    void invalidDateClearsEarlierOne()
    {
        const SearchQuery q = SearchQuery::parse("before:2024-05-01 before:soon");
        QVERIFY(!q.before());
        QCOMPARE(q.text(), QString("before:soon"));

        const SearchQuery later = SearchQuery::parse("after:2024-01-01 since:2024-02-01");
        QCOMPARE(*later.after(), local(2024, 2, 1));
        QCOMPARE(later.text(), QString());
    }

    // Only the first colon separates key and value, so a tag may itself hold colons.
    void tagKeepsFurtherColons()
    {
        const SearchQuery q = SearchQuery::parse("tag:a:b");
        QCOMPARE(q.tags(), QStringList({"a:b"}));
        QCOMPARE(q.text(), QString());
    }

    // The key matches in any case but the value only in lower case: IS:favorite is a filter, while
    // is:STARRED is not.
    void favoriteSpellings()
    {
        for (const char* raw : {"is:fav", "IS:favorite", "Is:starred"})
            QVERIFY2(SearchQuery::parse(raw).favoritesOnly(), raw);
        QVERIFY(!SearchQuery::parse("is:STARRED").favoritesOnly());
    }

    // Blank text of any kind parses to the default query.
    void emptiness()
    {
        QVERIFY(SearchQuery::parse("").isEmpty());
        QVERIFY(SearchQuery::parse(" \t\n  ").isEmpty());
        QCOMPARE(SearchQuery::parse("   "), SearchQuery());
        QVERIFY(!SearchQuery::parse("is:fav").isEmpty());
        QVERIFY(!SearchQuery::parse("tag:x").isEmpty());
        QVERIFY(!SearchQuery::parse("x").isEmpty());
        QVERIFY(!SearchQuery::parse("after:2024-01-01").isEmpty());
    }

    // About a mebibyte of repeated operators, quotes and control characters. The parse must
    // finish, read every operator and keep the rest as text.
    void hostileInputNeverThrows()
    {
        QString huge;
        huge.reserve(1 << 20);
        while (huge.size() < (1 << 20))
            huge += QStringLiteral("tag:x before:2024-01-01 \x01\x02 \"(NEAR: ");
        const SearchQuery q = SearchQuery::parse(huge);
        QVERIFY(!q.isEmpty());
        QVERIFY(q.before());
        QVERIFY(q.tags().size() > 1000);

        // Seven characters with NULs and a colon inside, which the QString(const QChar*, 7)
        // constructor keeps; as one unknown token they must come back unchanged.
        const QChar controls[] = {QChar(0),   QChar(7),   QChar('a'), QChar(0x1b),
                                  QChar('b'), QChar(':'), QChar(0)};
        QCOMPARE(SearchQuery::parse(QString(controls, 7)).text(), QString(controls, 7));
    }

    // The valid readings come first: extended, basic or mixed forms, signed and longer years,
    // times down to hours only, fractions cut to milliseconds (.123456 gives 123), and Z or an
    // offset turned into the instant (12:00+05:30 is 06:30 UTC, 12:00-01:30 is 13:30 UTC).
    void dates_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<OptDate>("expected");

        QTest::newRow("extended date") << "2024-05-01" << OptDate(local(2024, 5, 1));
        QTest::newRow("basic date") << "20240501" << OptDate(local(2024, 5, 1));
        QTest::newRow("mixed dashes") << "2024-0501" << OptDate(local(2024, 5, 1));
        QTest::newRow("plus sign year") << "+2024-05-01" << OptDate(local(2024, 5, 1));
        QTest::newRow("five digit year") << "12024-05-01" << OptDate(local(12024, 5, 1));
        QTest::newRow("six digit year basic") << "+1020240501" << OptDate(local(102024, 5, 1));
        // Astronomical year -44 is QDate year -45, since QDate has no year zero.
        QTest::newRow("negative year") << "-0044-03-15" << OptDate(local(-45, 3, 15));
        QTest::newRow("hours only") << "2024-05-01T14" << OptDate(local(2024, 5, 1, 14));
        QTest::newRow("hours minutes") << "2024-05-01T14:30" << OptDate(local(2024, 5, 1, 14, 30));
        QTest::newRow("basic time comma fraction")
            << "2024-05-01T143000,5" << OptDate(local(2024, 5, 1, 14, 30, 0, 500));
        QTest::newRow("dot fraction long")
            << "2024-05-01T14:30:00.123456" << OptDate(local(2024, 5, 1, 14, 30, 0, 123));
        QTest::newRow("utc Z") << "2024-05-01T12:00:00Z" << OptDate(utc(2024, 5, 1, 12));
        QTest::newRow("utc z") << "20240501T1200z" << OptDate(utc(2024, 5, 1, 12));
        QTest::newRow("offset hh:mm")
            << "2024-05-01T12:00+05:30" << OptDate(utc(2024, 5, 1, 6, 30));
        QTest::newRow("offset hhmm") << "2024-05-01T12:00-0130" << OptDate(utc(2024, 5, 1, 13, 30));
        QTest::newRow("offset hh") << "2024-05-01T12+02" << OptDate(utc(2024, 5, 1, 10));
        QTest::newRow("leap day") << "2024-02-29" << OptDate(local(2024, 2, 29));
        // A local time that the clock change skips is read as the hour after it.
        QTest::newRow("skipped by the clock change")
            << "2025-03-30T02:30" << OptDate(local(2025, 3, 30, 3, 30));
        QTest::newRow("largest year") << "+999999-12-31" << OptDate(local(999999, 12, 31));

        // Invalid readings give no value: fields out of range, wrong digit counts, a space or a
        // lowercase t before the time, a fraction without seconds, a zone without a time, trailing
        // text, and non-ASCII digits.
        QTest::newRow("month 13") << "2024-13-01" << OptDate();
        QTest::newRow("month 00") << "2024-00-10" << OptDate();
        QTest::newRow("day 30 of february") << "2024-02-30" << OptDate();
        QTest::newRow("no leap day") << "2023-02-29" << OptDate();
        QTest::newRow("day 00") << "2024-05-00" << OptDate();
        QTest::newRow("hour 24") << "2024-05-01T24:00" << OptDate();
        QTest::newRow("minute 60") << "2024-05-01T10:60" << OptDate();
        QTest::newRow("second 60") << "2024-05-01T10:59:60" << OptDate();
        QTest::newRow("three digit year") << "202-05-01" << OptDate();
        QTest::newRow("seven digit year") << "2024567-05-01" << OptDate();
        QTest::newRow("one digit month") << "2024-5-01" << OptDate();
        QTest::newRow("space time") << "2024-05-01 14:30" << OptDate();
        QTest::newRow("lower t") << "2024-05-01t14:30" << OptDate();
        QTest::newRow("fraction without seconds") << "2024-05-01T14:30.5" << OptDate();
        QTest::newRow("empty fraction") << "2024-05-01T14:30:00." << OptDate();
        QTest::newRow("zone without time") << "2024-05-01Z" << OptDate();
        QTest::newRow("three digit offset") << "2024-05-01T12+123" << OptDate();
        QTest::newRow("trailing text") << "2024-05-01x" << OptDate();
        QTest::newRow("a word") << "soon" << OptDate();
        QTest::newRow("slashes") << "2024/05/01" << OptDate();
        QTest::newRow("arabic digits")
            << QString::fromUtf16(u"\u0662\u0660\u0662\u0664-05-01") << OptDate();
    }

    // formatLocal writes the local time with its offset, +01:00 in winter and +02:00 in summer in
    // the test zone. A fraction appears as three digits only when it is not zero, and a year
    // outside four digits gets a sign and six digits.
    void formatRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("winter") << "2025-02-26"
                                << "2025-02-26T00:00:00+01:00";
        QTest::newRow("summer utc") << "2024-07-01T10:00:00.25Z"
                                    << "2024-07-01T12:00:00.250+02:00";
        QTest::newRow("offset") << "2024-01-01T12:00-05:00"
                                << "2024-01-01T18:00:00+01:00";
        QTest::newRow("six digit year") << "+102024-05-01T12"
                                        << "+102024-05-01T12:00:00+02:00";
        QTest::newRow("year zero") << "0000-06-15T12:00Z"
                                   << "0000-06-15T13:00:00+01:00";
        // A year before year zero comes back signed with six digits, as -000044.
        QTest::newRow("before year zero") << "-0044-03-15T12:00Z"
                                          << "-000044-03-15T13:00:00+01:00";
    }

    void formatRoundTrip()
    {
        QFETCH(QString, value);
        QFETCH(QString, formatted);
        const OptDate parsed = Iso8601::parse(value);
        QVERIFY(parsed);
        QCOMPARE(Iso8601::formatLocal(*parsed), formatted);
        // Parsing the formatted text again must give the same instant, so formatting loses nothing
        // at millisecond precision.
        const OptDate again = Iso8601::parse(formatted);
        QVERIFY(again);
        QCOMPARE(again->toMSecsSinceEpoch(), parsed->toMSecsSinceEpoch());
    }

    void dates()
    {
        QFETCH(QString, value);
        QFETCH(OptDate, expected);
        const OptDate parsed = Iso8601::parse(value);
        QCOMPARE(parsed.has_value(), expected.has_value());
        // In every valid case the result is local time, even for inputs given in UTC or with an
        // offset.
        if (expected) {
            QCOMPARE(parsed->toMSecsSinceEpoch(), expected->toMSecsSinceEpoch());
            QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
        }
        // The same reading through the operator (one token: no white space inside).
        if (value.contains(QLatin1Char(' ')))
            return;
        // A date the parser rejects keeps before:value in the text, so the text is empty exactly
        // when a bound was set.
        const SearchQuery q = SearchQuery::parse("before:" + value);
        QCOMPARE(q.before().has_value(), expected.has_value());
        QCOMPARE(q.text().isEmpty(), expected.has_value());
    }
};

QTEST_GUILESS_MAIN(TestSearchQuery)
#include "tst_search_query.moc"
