/*
 * Tests how an app profile is assembled from a signed-in account plus an optional backend row, how
 * its display name and initials are derived, and how backend timestamps are parsed. Each
 * data-driven slot pairs a _data table with a body that fetches the columns by name, so every
 * table row runs as its own case. The build cases check precedence: a row field replaces the
 * account's value only when it has the right JSON type and, for the e-mail, is not blank. The
 * timestamp table checks that offsets are normalised to UTC and that fractions are cut to
 * milliseconds.
 */
#include "services/cloud/app_profile.h"
#include "services/cloud/backend_time.h"

#include <QJsonArray>

#include <QTest>

namespace {
// Builds an account with a fixed id, so each test varies only the e-mail, metadata and creation
// time; the default QDateTime is invalid and stands for no creation time.
AuthUser user(QString email, QJsonObject metadata = {}, QDateTime createdAt = {})
{
    return AuthUser{QStringLiteral("user-1"), std::move(email), std::move(createdAt),
                    std::move(metadata)};
}
} // namespace

class TestAppProfile : public QObject {
    Q_OBJECT
private slots:
    void displayNameAndInitials_data();
    void displayNameAndInitials();
    void fromUserAndRow();
    void rowWithWrongTypes();
    void backendTime_data();
    void backendTime();
};

void TestAppProfile::displayNameAndInitials_data()
{
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("initials");
    // Initials are the first letters of the first and last words, uppercased. "grace brewster
    // hopper" gives G and H, and the middle word is skipped.
    QTest::newRow("two words") << "Ada Lovelace"
                               << ""
                               << "Ada Lovelace"
                               << "AL";
    QTest::newRow("three words") << "grace brewster hopper"
                                 << ""
                                 << "grace brewster hopper"
                                 << "GH";
    // Outer whitespace, tabs included, is trimmed, but the inner run of spaces stays in the
    // display name.
    QTest::newRow("spaces around") << "  ada   lovelace \t"
                                   << ""
                                   << "ada   lovelace"
                                   << "AL";
    // With no usable name, the display name falls back to the part of the e-mail before the @, and
    // the initial is its first letter uppercased.
    QTest::newRow("empty name, e-mail") << ""
                                        << "jane.doe@example.com"
                                        << "jane.doe"
                                        << "J";
    QTest::newRow("blank name, e-mail") << "   "
                                        << "max@example.com"
                                        << "max"
                                        << "M";
    QTest::newRow("nothing") << ""
                             << ""
                             << "Lorimek user"
                             << "LU";
    // An e-mail with nothing before the @ counts as no e-mail, so the generic fallback name and
    // its two initials apply.
    QTest::newRow("e-mail without local part") << ""
                                               << "@example.com"
                                               << "Lorimek user"
                                               << "LU";
    QTest::newRow("one word") << "Cher"
                              << "c@example.com"
                              << "Cher"
                              << "C";
}

void TestAppProfile::displayNameAndInitials()
{
    QFETCH(QString, fullName);
    QFETCH(QString, email);
    QFETCH(QString, displayName);
    QFETCH(QString, initials);
    // The third argument is the creation time, left empty because these cases check only names.
    const AppProfile profile(email, fullName, std::nullopt);
    QCOMPARE(profile.displayName(), displayName);
    QCOMPARE(profile.initials(), initials);
}

void TestAppProfile::fromUserAndRow()
{
    const QDateTime joined(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC);
    const AuthUser account = user("ada@example.com", {{"full_name", "Ada Lovelace"}}, joined);

    // No row: everything from the account.
    const AppProfile noRow = AppProfile::build(account, std::nullopt);
    QCOMPARE(noRow.email(), "ada@example.com");
    QCOMPARE(noRow.fullName(), "Ada Lovelace");
    QCOMPARE(noRow.createdAt(), std::optional<QDateTime>(joined));

    // A row's values win; a blank e-mail and a null name do not.
    const AppProfile row =
        AppProfile::build(account, QJsonObject{{"email", "  "},
                                               {"full_name", QJsonValue::Null},
                                               {"created_at", "2020-01-01T00:00:00Z"}});
    // The row's blank e-mail and null name are ignored, so both still come from the account, while
    // its parsable created_at replaces the account's 2024 date.
    QCOMPARE(row.email(), "ada@example.com");
    QCOMPARE(row.fullName(), "Ada Lovelace");
    QCOMPARE(row.createdAt(),
             std::optional<QDateTime>(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)));

    // An empty name in the row is kept (the display name then comes from the e-mail).
    const AppProfile emptyName =
        AppProfile::build(account, QJsonObject{{"email", "work@example.com"}, {"full_name", ""}});
    // An empty string that is present in the row overrides the metadata name instead of falling
    // back to it.
    QCOMPARE(emptyName.fullName(), "");
    QCOMPARE(emptyName.displayName(), "work");

    // Neither time parses: none.
    const AppProfile noTime =
        AppProfile::build(user("x@example.com"), QJsonObject{{"created_at", "yesterday"}});
    // The account was built without a creation time and "yesterday" does not parse, so no source
    // yields a time.
    QVERIFY(!noTime.createdAt());
}

void TestAppProfile::rowWithWrongTypes()
{
    const QDateTime joined(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC);
    // Every field has the wrong JSON type: a number as the metadata name, and a number e-mail, an
    // array name and an epoch number as created_at in the row.
    const AppProfile profile = AppProfile::build(
        user("ada@example.com", {{"full_name", 7}}, joined),
        QJsonObject{{"email", 12}, {"full_name", QJsonArray{1}}, {"created_at", 1700000000}});
    QCOMPARE(profile.email(), "ada@example.com");
    // The numeric metadata name is not turned into text, so the full name is empty and the display
    // name comes from the e-mail.
    QCOMPARE(profile.fullName(), "");
    // A number is not accepted as created_at, so the account's join time stands.
    QCOMPARE(profile.createdAt(), std::optional<QDateTime>(joined));
    QCOMPARE(profile.displayName(), "ada");
}

void TestAppProfile::backendTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime noon(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    QTest::newRow("Z") << "2024-05-01T12:00:00Z" << noon;
    // Six fraction digits are cut to milliseconds: .123456 becomes 123 ms.
    QTest::newRow("micro seconds") << "2024-05-01T12:00:00.123456+00:00" << noon.addMSecs(123);
    // A space in place of T and a two-digit offset are both accepted; 14:00 at +02 is 12:00 UTC.
    QTest::newRow("short offset") << "2024-05-01 14:00:00+02" << noon;
    // An offset without a colon also works; 07:00 at -0500 is 12:00 UTC.
    QTest::newRow("compact offset") << "2024-05-01T07:00:00-0500" << noon;
    // A single fraction digit counts as tenths, so .5 is 500 ms.
    QTest::newRow("one fraction digit") << "2024-05-01T12:00:00.5Z" << noon.addMSecs(500);
    QTest::newRow("not a time") << "soon" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    // Month 13 and day 45 fail even though the layout is correct.
    QTest::newRow("impossible date") << "2024-13-45T12:00:00Z" << QDateTime();
}

void TestAppProfile::backendTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> parsed = parseBackendTime(text);
    // An invalid expected time marks a row that must not parse, so only the empty optional is
    // checked.
    if (!expected.isValid()) {
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    QCOMPARE(*parsed, expected);
}

QTEST_GUILESS_MAIN(TestAppProfile)
#include "tst_app_profile.moc"
