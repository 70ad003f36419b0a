/*
 * Tests how sign-in links reach the backend client, both from the app's own launch arguments and
 * from later launches forwarded to the running instance. The fake client records getSessionFromUrl
 * calls and can either fail or grant a session. Only a first argument that starts with the app's
 * exact callback scheme is handed over.
 */
#include "platform/single_instance.h"
#include "services/cloud/sign_in_links.h"
#include "support/fake_backend_client.h"

#include <QTest>
#include <QUuid>

#include <QCoroTask>

class TestSignInLinks : public QObject {
    Q_OBJECT
private slots:
    void launchArguments_data();
    void launchArguments();
    void linksFromLaterLaunches();
};

void TestSignInLinks::launchArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("handed");
    QTest::newRow("no arguments") << QStringList() << false;
    // Only the first argument is examined, so a link later in the list is ignored.
    QTest::newRow("other first argument")
        << QStringList{"--data-dir", "io.supabase.lorimek://x"} << false;
    // The scheme match is case-sensitive, so the upper-case form is not handed over.
    QTest::newRow("different case")
        << QStringList{"IO.SUPABASE.LORIMEK://login-callback/?code=1"} << false;
    QTest::newRow("web address") << QStringList{"https://example.com/?code=1"} << false;
    QTest::newRow("sign-in link") << QStringList{"io.supabase.lorimek://login-callback/?code=1"}
                                  << true;
    // A link without a code is still handed over, and the client then decides it cannot be used.
    QTest::newRow("link without code")
        << QStringList{"io.supabase.lorimek://login-callback/"} << true;
}

void TestSignInLinks::launchArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, handed);
    FakeBackendClient client;
    client.error = QStringLiteral("no code"); // a link that cannot be used is ignored

    const bool signedIn = QCoro::waitFor(SignInLinks::handleLaunchArguments(client, arguments));

    // Every case ends without a session: either nothing was handed over or the fake client refused
    // the link.
    QVERIFY(!signedIn);
    QCOMPARE(client.calls.size(), handed ? 1 : 0);
    if (handed) {
        QCOMPARE(client.calls.first().operation, "getSessionFromUrl");
        QCOMPARE(client.calls.first().arguments.value("link").toString(), arguments.first());
    }
    QVERIFY(!client.currentSession());
}

void TestSignInLinks::linksFromLaterLaunches()
{
    FakeBackendClient client;
    AuthSession session;
    session.accessToken = QStringLiteral("a");
    session.refreshToken = QStringLiteral("r");
    session.user.id = QStringLiteral("u");
    client.sessionToGrant = session;
    const QString key =
        QStringLiteral("lorimek-links-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    SingleInstance running(key);
    QVERIFY(running.claim(QString()));
    QObject context;
    SignInLinks::follow(&running, &SingleInstance::linkReceived, client, &context);

    SingleInstance second(key);
    // The second claim fails because the key is taken, and its argument is forwarded to the
    // running instance as a link.
    QVERIFY(!second.claim(QStringLiteral("io.supabase.lorimek://login-callback/?code=abc")));

    // The forwarded link arrives asynchronously, so the test waits for the granted session.
    QTRY_VERIFY(client.currentSession().has_value());
    QCOMPARE(client.calls.size(), 1);
    QCOMPARE(client.calls.first().arguments.value("link").toString(),
             "io.supabase.lorimek://login-callback/?code=abc");
}

QTEST_GUILESS_MAIN(TestSignInLinks)
#include "tst_sign_in_links.moc"
