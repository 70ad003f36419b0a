/*
 * Tests Formatters::dayHeader, which turns a moment into the timeline's day label relative to a
 * given now, and the count lines shown under headings. dayHeader_data supplies a now, a when and
 * the expected label per row, and dayHeader compares them one row at a time. countLines checks the
 * singular and plural wording for captured items and for search results.
 */
#include "support/fixed_time_zone.h"

#include "core/utils/formatters.h"

#include <QTest>

// Day labels of the timeline (English, United States) and the count lines of the headings.
class TestFormatters : public QObject {
    Q_OBJECT

private slots:
    void dayHeader_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("label");
        // 3 January 2025 is a Friday.
        const QDateTime jan3(QDate(2025, 1, 3), QTime(9, 30));
        const QDateTime mar20(QDate(2025, 3, 20), QTime(18, 0));
        // The calendar date decides, not a 24-hour distance: both midnight and 23:59 of the same
        // date are Today.
        QTest::newRow("earlier today")
            << jan3 << QDateTime(QDate(2025, 1, 3), QTime(0, 0)) << "Today";
        QTest::newRow("later today")
            << jan3 << QDateTime(QDate(2025, 1, 3), QTime(23, 59)) << "Today";
        QTest::newRow("yesterday late")
            << jan3 << QDateTime(QDate(2025, 1, 2), QTime(23, 59)) << "Yesterday";
        // Up to six days back the label is the weekday name: 1 January 2025 is a Wednesday.
        QTest::newRow("two days ago")
            << jan3 << QDateTime(QDate(2025, 1, 1), QTime(12, 0)) << "Wednesday";
        QTest::newRow("six days, last year")
            << jan3 << QDateTime(QDate(2024, 12, 28), QTime(8, 0)) << "Saturday";
        // More than six days back in an earlier year: month abbreviation, day and year.
        QTest::newRow("more than six days, last year")
            << jan3 << QDateTime(QDate(2024, 12, 20), QTime(8, 0)) << "Dec 20, 2024";
        // Same year and more than six days back: full month name and day, without the year.
        QTest::newRow("this year")
            << mar20 << QDateTime(QDate(2025, 3, 5), QTime(10, 0)) << "March 5";
        // Exactly seven days back already drops the weekday name.
        QTest::newRow("seven days")
            << mar20 << QDateTime(QDate(2025, 3, 13), QTime(10, 0)) << "March 13";
        // Future dates take the weekday name, even a month ahead: 10 February 2025 is a Monday.
        QTest::newRow("tomorrow") << jan3 << QDateTime(QDate(2025, 1, 4), QTime(1, 0))
                                  << "Saturday";
        QTest::newRow("next month")
            << jan3 << QDateTime(QDate(2025, 2, 10), QTime(1, 0)) << "Monday";
        // Across the spring change the day before midnight is 23 hours away: still yesterday.
        QTest::newRow("across daylight saving")
            << QDateTime(QDate(2025, 3, 31), QTime(0, 30))
            << QDateTime(QDate(2025, 3, 30), QTime(0, 10)) << "Yesterday";
    }
    void dayHeader()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, when);
        QFETCH(QString, label);
        // dayHeader takes the labelled moment first and the reference now second.
        QCOMPARE(Formatters::dayHeader(when, now), label);
    }

    void countLines()
    {
        // Zero and any number above one take the plural, and 2841 is printed without a thousands
        // separator.
        QCOMPARE(Formatters::itemsCapturedLine(0), QStringLiteral("0 items captured and indexed."));
        QCOMPARE(Formatters::itemsCapturedLine(1), QStringLiteral("1 item captured and indexed."));
        QCOMPARE(Formatters::itemsCapturedLine(2841),
                 QStringLiteral("2841 items captured and indexed."));
        QCOMPARE(Formatters::resultsFoundLine(1), QStringLiteral("1 result found."));
        QCOMPARE(Formatters::resultsFoundLine(0), QStringLiteral("0 results found."));
        QCOMPARE(Formatters::resultsFoundLine(150), QStringLiteral("150 results found."));
    }
};

QTEST_GUILESS_MAIN(TestFormatters)
#include "tst_formatters.moc"
