/*
 * Tests SingleInstance, which lets only one process per key be the primary. Later launches with
 * the same key hand their argument to the primary over a local socket. uniqueKey gives each test a
 * fresh key, so the tests do not collide with each other or with a running app. claim returns true
 * when the object is or becomes the primary, and false once it has handed its argument over. The
 * primary then emits activated for every message it accepts, and linkReceived only when the
 * argument is not empty.
 */
#include "platform/single_instance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

namespace {
// The first 12 hex digits of a random UUID after a fixed prefix give a key that is unlikely to be
// in use already.
QString uniqueKey()
{
    return QStringLiteral("lorimek-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void firstLaunchBecomesPrimary();
    void secondLaunchHandsOverItsLink_data();
    void secondLaunchHandsOverItsLink();
    void nextLaunchAfterExitBecomesPrimary();
    void dropsMessagesWithoutEnd();
};

void TestSingleInstance::firstLaunchBecomesPrimary()
{
    SingleInstance instance(uniqueKey());
    QVERIFY(!instance.isPrimary());
    QVERIFY(instance.claim(QString()));
    QVERIFY(instance.isPrimary());
    QVERIFY(instance.claim(QStringLiteral("again"))); // already the primary
}

void TestSingleInstance::secondLaunchHandsOverItsLink_data()
{
    QTest::addColumn<QString>("argument");
    QTest::newRow("sign-in link") << "io.supabase.lorimek://login-callback/?code=abc-123";
    QTest::newRow("no argument") << "";
    QTest::newRow("non-latin") << "io.supabase.lorimek://login-callback/?name=Zoë";
}

void TestSingleInstance::secondLaunchHandsOverItsLink()
{
    QFETCH(QString, argument);
    const QString key = uniqueKey();
    SingleInstance running(key);
    QVERIFY(running.claim(QString()));
    QSignalSpy links(&running, &SingleInstance::linkReceived);
    QSignalSpy activations(&running, &SingleInstance::activated);

    SingleInstance second(key);
    QVERIFY(!second.claim(argument)); // handed over: this launch ends
    QVERIFY(!second.isPrimary());

    QTRY_COMPARE(activations.size(), 1);
    // Even an empty argument arrives as an activation; only a non-empty one is also emitted as a
    // link.
    QCOMPARE(activations.first().first().toString(), argument);
    QCOMPARE(links.size(), argument.isEmpty() ? 0 : 1);
    if (!argument.isEmpty()) {
        QCOMPARE(links.first().first().toString(), argument);
    }
}

void TestSingleInstance::nextLaunchAfterExitBecomesPrimary()
{
    const QString key = uniqueKey();
    {
        // The first instance ends; the next launch takes its place.
        SingleInstance crashed(key);
        QVERIFY(crashed.claim(QString()));
    }
    // Leaving the block destroyed the first instance, which frees the key for this claim.
    SingleInstance next(key);
    QVERIFY(next.claim(QStringLiteral("io.supabase.lorimek://x")));
    QVERIFY(next.isPrimary());
}

void TestSingleInstance::dropsMessagesWithoutEnd()
{
    SingleInstance running(uniqueKey());
    QVERIFY(running.claim(QString()));
    QSignalSpy activations(&running, &SingleInstance::activated);

    QLocalSocket cut;
    // Connects straight to the primary's server in order to send raw bytes that claim itself would
    // never send.
    cut.connectToServer(running.serverName());
    QVERIFY(cut.waitForConnected(1000));
    // No newline ends this message before the socket closes, so the primary drops it.
    cut.write("io.supabase.lorimek://half");
    QVERIFY(cut.waitForBytesWritten(1000));
    cut.disconnectFromServer();

    QLocalSocket tooLong;
    tooLong.connectToServer(running.serverName());
    QVERIFY(tooLong.waitForConnected(1000));
    // More than maxMessageBytes arrive before the newline, so this message is dropped as well.
    tooLong.write(QByteArray(SingleInstance::maxMessageBytes + 10, 'a'));
    tooLong.write("\n");
    tooLong.waitForBytesWritten(1000);

    // A proper message afterwards still arrives, and only it.
    SingleInstance second(running.serverName().section(u'-', 0, -2));
    QVERIFY(!second.claim(QStringLiteral("io.supabase.lorimek://whole")));
    QTRY_COMPARE(activations.size(), 1);
    // Waits a little longer to show that neither broken message arrives late as a second
    // activation.
    QTest::qWait(100);
    QCOMPARE(activations.size(), 1);
    QCOMPARE(activations.first().first().toString(), "io.supabase.lorimek://whole");
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
