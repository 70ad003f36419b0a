/*
 * Exercises the Router's access rule and navigation. Data-driven rows check that Router::redirect
 * and a live Router::go agree on where each location lands, for every mix of signed-in state and
 * backend setting. Further tests cover collection-id parsing, rejected locations, and how
 * attaching a FakeBackendClient and changing its session move the router between /auth and the
 * library. The last test checks the page URL and shell flag for each screen. Each test builds its
 * own Router, so no state carries from one test to the next.
 */
#include "app/router.h"
#include "support/fake_backend_client.h"

#include <QSignalSpy>
#include <QtTest>

class TestRouter : public QObject {
    Q_OBJECT

private slots:
    void redirectTable_data();
    void redirectTable();
    void collectionId_data();
    void collectionId();
    void unknownLocationStaysPut();
    void startsAtLibraryWithoutSessionWhenBackendConfiguredGoesToAuth();
    void sessionArrivingOnAuthMovesToLibrary();
    void signOutSendsToAuth();
    void neverInitialisedClientCountsAsSignedOut();
    void throwingTestCountsAsSignedOut();
    void localOnlyKeepsAuthReachable();
    void pageSourcesAndShellFlag();
};

// Builds a minimal session with a token, a user id and an e-mail, which is enough for the fake
// client to report someone as signed in.
static AuthSession session()
{
    AuthSession s;
    s.accessToken = QStringLiteral("a");
    s.user.id = QStringLiteral("u1");
    s.user.email = QStringLiteral("ada@example.com");
    return s;
}

void TestRouter::redirectTable_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("backend");
    QTest::addColumn<QString>("expected");

    const QStringList shell = {"/",       "/collections", "/collections/7", "/favorites",
                               "/recent", "/settings",    "/profile"};
    // Every shell screen behaves alike. With a backend, a signed-out visit is sent to /auth, while
    // signed-in visits and all local-only visits stay where they asked.
    for (const QString& loc : shell) {
        QTest::addRow("%s signed out, backend", qPrintable(loc)) << loc << false << true << "/auth";
        QTest::addRow("%s signed in, backend", qPrintable(loc)) << loc << true << true << loc;
        QTest::addRow("%s signed out, local", qPrintable(loc)) << loc << false << false << loc;
        QTest::addRow("%s signed in, local", qPrintable(loc)) << loc << true << false << loc;
    }
    // /auth is the mirror case: only a signed-in user with a backend is moved off it, to the
    // library at /. Without a backend the page stays reachable even when signed in.
    QTest::newRow("/auth signed out, backend") << "/auth" << false << true << "/auth";
    QTest::newRow("/auth signed in, backend") << "/auth" << true << true << "/";
    QTest::newRow("/auth signed out, local") << "/auth" << false << false << "/auth";
    QTest::newRow("/auth signed in, local") << "/auth" << true << false << "/auth";
}

void TestRouter::redirectTable()
{
    QFETCH(QString, location);
    QFETCH(bool, signedIn);
    QFETCH(bool, backend);
    QFETCH(QString, expected);
    // Checks the pure rule first and then the same row through a live router, so the static
    // function and navigation are held to one table.
    QCOMPARE(Router::redirect(location, signedIn, backend), expected);

    // The same through navigation.
    Router router;
    router.setBackendConfigured(backend);
    router.setSignedInTest([signedIn]() { return signedIn; });
    // go returns true even when the redirect changes the destination, because every location in
    // these rows is a known one.
    QVERIFY(router.go(location));
    QCOMPARE(router.location(), expected);
    // inShell is true for every landing spot except /auth.
    QCOMPARE(router.inShell(), expected != QLatin1String("/auth"));
}

void TestRouter::collectionId_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("id");
    QTest::newRow("number") << "/collections/42" << 42;
    QTest::newRow("zero") << "/collections/0" << 0;
    // Only plain digits that fit an int give an id; any other text still matches the detail screen
    // but with id -1. For example, 99999999999 exceeds the int range and gives -1, while a query
    // after the id is dropped, so /collections/9?x=1 gives 9.
    QTest::newRow("letters") << "/collections/abc" << -1;
    QTest::newRow("mixed") << "/collections/12ab" << -1;
    QTest::newRow("decimal point") << "/collections/1.5" << -1;
    QTest::newRow("too large") << "/collections/99999999999" << -1;
    QTest::newRow("with query") << "/collections/9?x=1" << 9;
}

void TestRouter::collectionId()
{
    QFETCH(QString, location);
    QFETCH(int, id);
    const auto match = Router::match(location);
    // The match succeeds for every row, bad ids included; only the id field carries the failure.
    QVERIFY(match.has_value());
    QCOMPARE(match->screen, Router::Screen::collectionDetail);
    QCOMPARE(match->collectionId, id);

    Router router;
    QSignalSpy spy(&router, &Router::locationChanged);
    QVERIFY(router.go(location));
    QCOMPARE(router.collectionId(), id);
    // A successful go emits exactly one locationChanged.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(router.pageSource().toString(),
             QStringLiteral("qrc:/features/collections/CollectionDetailPage.qml"));
}

void TestRouter::unknownLocationStaysPut()
{
    Router router;
    QVERIFY(router.go(QStringLiteral("/recent")));
    // The spy is created after the first go, so only the rejected calls below are counted.
    QSignalSpy spy(&router, &Router::locationChanged);
    QVERIFY(!router.go(QStringLiteral("/nowhere")));
    // An extra segment after the id, or a path without the leading slash, is unknown, so go
    // returns false and leaves the location and signal count as they were.
    QVERIFY(!router.go(QStringLiteral("/collections/1/extra")));
    QVERIFY(!router.go(QStringLiteral("recent")));
    QCOMPARE(router.location(), QStringLiteral("/recent"));
    QCOMPARE(spy.count(), 0);
}

void TestRouter::startsAtLibraryWithoutSessionWhenBackendConfiguredGoesToAuth()
{
    Router router;
    // A fresh router starts at /, and nothing redirects until a backend is attached.
    QCOMPARE(router.location(), QStringLiteral("/"));
    FakeBackendClient client;
    // Attaching a configured backend with no session applies the rule at once and sends the router
    // to /auth.
    router.attachBackend(&client, true);
    QCOMPARE(router.location(), QStringLiteral("/auth"));
    QVERIFY(!router.inShell());

    FakeBackendClient restored;
    // A session that is already present before attach keeps the second router at / and inside the
    // shell.
    restored.setSession(session(), AuthEvent::InitialSession);
    Router second;
    second.attachBackend(&restored, true);
    QCOMPARE(second.location(), QStringLiteral("/"));
    QVERIFY(second.inShell());
}

void TestRouter::sessionArrivingOnAuthMovesToLibrary()
{
    FakeBackendClient client;
    Router router;
    router.attachBackend(&client, true);
    QCOMPARE(router.location(), QStringLiteral("/auth"));
    QSignalSpy spy(&router, &Router::locationChanged);
    client.setSession(session(), AuthEvent::SignedIn);
    // QTRY_COMPARE polls while the event loop runs, so the move off /auth may arrive after
    // setSession returns; exactly one locationChanged is expected.
    QTRY_COMPARE(router.location(), QStringLiteral("/"));
    QCOMPARE(spy.count(), 1);
    // Signed in, asking for the sign-in page lands on the dashboard.
    QVERIFY(router.go(QStringLiteral("/auth")));
    QCOMPARE(router.location(), QStringLiteral("/"));
}

void TestRouter::signOutSendsToAuth()
{
    FakeBackendClient client;
    client.setSession(session(), AuthEvent::InitialSession);
    Router router;
    router.attachBackend(&client, true);
    QVERIFY(router.go(QStringLiteral("/collections/3")));
    QCOMPARE(router.location(), QStringLiteral("/collections/3"));
    // Clearing the session on the client moves even a deep collection page back to /auth.
    client.setSession(std::nullopt, AuthEvent::SignedOut);
    QTRY_COMPARE(router.location(), QStringLiteral("/auth"));
}

void TestRouter::neverInitialisedClientCountsAsSignedOut()
{
    Router router;
    // A null client with a configured backend counts as signed out. The router lands on /auth, and
    // a later shell page is redirected there again while go still returns true.
    router.attachBackend(nullptr, true);
    QCOMPARE(router.location(), QStringLiteral("/auth"));
    QVERIFY(router.go(QStringLiteral("/settings")));
    QCOMPARE(router.location(), QStringLiteral("/auth"));
}

void TestRouter::throwingTestCountsAsSignedOut()
{
    Router router;
    router.setBackendConfigured(true);
    // A sign-in test that throws is read as signed out instead of propagating, and installing it
    // re-evaluates the current location from / to /auth.
    router.setSignedInTest([]() -> bool { throw std::runtime_error("unreachable"); });
    QVERIFY(!router.isSignedIn());
    QCOMPARE(router.location(), QStringLiteral("/auth"));
}

void TestRouter::localOnlyKeepsAuthReachable()
{
    Router router;
    // With no backend configured nothing redirects: / stays put, and /auth can be opened by hand,
    // which takes the router out of the shell.
    router.attachBackend(nullptr, false);
    QCOMPARE(router.location(), QStringLiteral("/"));
    QVERIFY(router.go(QStringLiteral("/auth")));
    QCOMPARE(router.location(), QStringLiteral("/auth"));
    QVERIFY(!router.inShell());
    QVERIFY(router.go(QStringLiteral("/favorites")));
    QCOMPARE(router.location(), QStringLiteral("/favorites"));
}

void TestRouter::pageSourcesAndShellFlag()
{
    // Each location maps to a page under qrc:/features/; the loop checks that URL and that only
    // /auth falls outside the shell.
    const struct {
        const char* location;
        const char* page;
    } cases[] = {
        {"/auth", "auth/AuthPage.qml"},
        {"/", "library/LibraryPage.qml"},
        {"/collections", "collections/CollectionsPage.qml"},
        {"/favorites", "favorites/FavoritesPage.qml"},
        {"/recent", "recent/RecentPage.qml"},
        {"/settings", "settings/SettingsPage.qml"},
        {"/profile", "profile/ProfilePage.qml"},
    };
    for (const auto& c : cases) {
        Router router;
        QVERIFY(router.go(QString::fromLatin1(c.location)));
        QCOMPARE(router.pageSource().toString(),
                 QStringLiteral("qrc:/features/") + QString::fromLatin1(c.page));
        QCOMPARE(router.inShell(), QString::fromLatin1(c.location) != QLatin1String("/auth"));
    }
    // The transition durations are fixed constants: 180 forward and 300 in reverse.
    QCOMPARE(Router::forwardDuration(), 180);
    QCOMPARE(Router::reverseDuration(), 300);
}

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
