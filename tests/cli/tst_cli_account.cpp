// The account commands of the built lorimek-cli against a backend on 127.0.0.1, on a machine
// without a desktop session (no session bus, so no Secret Service).
#include "cli_harness.h"
#include "platform/credential_store.h"
#include "support/loopback_backend_server.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace cli_harness;

namespace {

constexpr auto kEmail = "ada@example.com";
constexpr auto kPassword = "correct horse battery";

// Runs the command line with `input` on its standard input while this process's event loop
// keeps answering the backend's requests.
Run runServed(const Cli& cli, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    cli.start(process, arguments);
    process.write(input);
    process.closeWriteChannel();
    Run result;
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120'000)) {
        process.kill();
        process.waitForFinished();
        result.err = "did not finish";
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Runs each command as the README says for a machine without a desktop session: inside a
// session bus of its own, with a Secret Service that unlocks the keyring under the test's HOME.
// The keyring daemon is ended with the command.
QStringList withKeyring()
{
    static const QString script = QStringLiteral(
        "printf %s \"$LORIMEK_TEST_KEYRING_PASSWORD\" |"
        " gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &\n"
        "keyring=$!\n"
        "i=0\n"
        "until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus"
        " org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null"
        " | grep -q true; do\n"
        "  i=$((i + 1)); [ $i -gt 200 ] && break; sleep 0.05\n"
        "done\n"
        "\"$@\"\n"
        "status=$?\n"
        "kill $keyring 2>/dev/null; wait $keyring 2>/dev/null\n"
        "exit $status\n");
    return {"dbus-run-session", "--", "sh", "-c", script, "sh"};
}

} // namespace

class TestCliAccount : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void signInWithoutSecretServiceFails();
    void signedInIndexUsesTheCloudEnrichment();
    void stalledSignInEndsWithATimeOut();
    void backendErrorTextIsPrintedClean();
    void eachLibraryHasItsOwnSession();
};

void TestCliAccount::initTestCase()
{
    QVERIFY2(QFileInfo(QDir(binDir()).filePath("lorimek-cli")).isExecutable(),
             "lorimek-cli is not built next to the tests (LORIMEK_BIN_DIR)");
}

void TestCliAccount::signInWithoutSecretServiceFails()
{
    LoopbackBackendServer server;
    QVERIFY(server.listen());
    server.addUser(QLatin1String(kEmail), QLatin1String(kPassword), QStringLiteral("Ada"));
    Cli cli;
    cli.extra.insert("LORIMEK_SUPABASE_URL", server.url().toString());
    cli.extra.insert("LORIMEK_SUPABASE_PUBLISHABLE_KEY", server.apiKey());

    const Run signIn =
        runServed(cli, {"account", "signin", QLatin1String(kEmail)}, QByteArray(kPassword) + '\n');

    // The backend said yes, but nothing could keep the session: a failure, and how to mend it.
    QCOMPARE(server.countRequests("POST", "/auth/v1/token"), 1);
    QCOMPARE(signIn.exitCode, 1);
    QVERIFY2(!signIn.out.contains("Signed in"), qPrintable(signIn.out));
    QVERIFY2(signIn.err.contains(CredentialStore::unavailableMessage), qPrintable(signIn.err));
    // The next command agrees: nobody is signed in.
    const Run status = runServed(cli, {"account", "status"}, {});
    QCOMPARE(status.exitCode, 0);
    QCOMPARE(nonEmptyLines(status.out), QStringList{"Not signed in"});
}

void TestCliAccount::signedInIndexUsesTheCloudEnrichment()
{
    if (QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty() ||
        QStandardPaths::findExecutable("dbus-run-session").isEmpty()) {
        QSKIP("needs gnome-keyring and dbus (scripts/install-deps)");
    }
    LoopbackBackendServer server;
    QVERIFY(server.listen());
    server.addUser(QLatin1String(kEmail), QLatin1String(kPassword), QStringLiteral("Ada"));
    server.functions.insert(
        "enrich", LoopbackResponse::json(200, QJsonObject{{"category", "receipt"},
                                                          {"title", "Harbour invoice"},
                                                          {"summary", "Read by the cloud"},
                                                          {"tags", QJsonArray{"invoice"}}}));
    Cli cli;
    cli.extra.insert("LORIMEK_SUPABASE_URL", server.url().toString());
    cli.extra.insert("LORIMEK_SUPABASE_PUBLISHABLE_KEY", server.apiKey());
    cli.extra.insert("LORIMEK_TEST_KEYRING_PASSWORD", "keyring password");
    cli.runAs = withKeyring();
    const Run signIn =
        runServed(cli, {"account", "signin", QLatin1String(kEmail)}, QByteArray(kPassword) + '\n');
    QVERIFY2(signIn.exitCode == 0, qPrintable(signIn.err));
    QCOMPARE(nonEmptyLines(signIn.out), QStringList{"Signed in as " + QLatin1String(kEmail)});

    // The command line indexes as the application does: the cloud's enrichment function.
    const QString shot = cli.dir.filePath("bill.png");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(image.save(shot));
    const Run indexed = runServed(cli, {"--ocr", "none", "index", shot}, {});
    QVERIFY2(indexed.exitCode == 0, qPrintable(indexed.err));
    QCOMPARE(server.countRequests("POST", "/functions/v1/enrich"), 1);
    const QJsonObject row = json(runServed(cli, {"show", "--json", shot}, {}).out).object();
    QCOMPARE(row.value("title").toString(), QString("Harbour invoice"));
    QCOMPARE(row.value("category").toString(), QString("receipt"));
}

namespace {

bool hasKeyring()
{
    return !QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty() &&
           !QStandardPaths::findExecutable("dbus-run-session").isEmpty();
}

// An answer that arrives one byte every 20 ms: 20 s for the whole of it.
LoopbackResponse trickling(const QJsonValue& value)
{
    LoopbackResponse response = LoopbackResponse::json(200, value);
    response.body += QByteArray(1000, ' ');
    response.dribble = std::chrono::milliseconds(20);
    return response;
}

} // namespace

void TestCliAccount::stalledSignInEndsWithATimeOut()
{
    LoopbackBackendServer server;
    QVERIFY(server.listen());
    server.addUser(QLatin1String(kEmail), QLatin1String(kPassword), QStringLiteral("Ada"));
    server.script("/auth/v1/token", trickling(QJsonObject{{"access_token", "a"}}));
    Cli cli;
    cli.extra.insert("LORIMEK_SUPABASE_URL", server.url().toString());
    cli.extra.insert("LORIMEK_SUPABASE_PUBLISHABLE_KEY", server.apiKey());
    cli.extra.insert("LORIMEK_BACKEND_DEADLINE_MS", "300");

    const Run signIn =
        runServed(cli, {"account", "signin", QLatin1String(kEmail)}, QByteArray(kPassword) + '\n');

    QCOMPARE(signIn.exitCode, 1);
    QVERIFY2(!signIn.out.contains("Signed in"), qPrintable(signIn.out));
    QVERIFY2(signIn.err.contains("Sign-in failed: The cloud backend did not answer in time"),
             qPrintable(signIn.err));
    QVERIFY2(signIn.err.contains("timed out after 0.3 s"), qPrintable(signIn.err));
}

void TestCliAccount::backendErrorTextIsPrintedClean()
{
    LoopbackBackendServer server;
    QVERIFY(server.listen());
    // A message that would retitle the terminal, clear it and colour the rest.
    server.script("/auth/v1/token",
                  LoopbackResponse::json(
                      400, QJsonObject{{"code", "invalid_credentials"},
                                       {"message", "\x1b]0;owned\x07\x1b[2J\x1b[H\x1b[31mInvalid "
                                                   "login\x1b[0m\r\ncredentials\x08\x7f"}}));
    Cli cli;
    cli.extra.insert("LORIMEK_SUPABASE_URL", server.url().toString());
    cli.extra.insert("LORIMEK_SUPABASE_PUBLISHABLE_KEY", server.apiKey());

    const Run signIn =
        runServed(cli, {"account", "signin", QLatin1String(kEmail)}, QByteArray(kPassword) + '\n');

    QCOMPARE(signIn.exitCode, 1);
    // The prompt, then the message alone on its line.
    QCOMPARE(nonEmptyLines(signIn.err), QStringList{"Password: Invalid login credentials"});
}

void TestCliAccount::eachLibraryHasItsOwnSession()
{
    if (!hasKeyring()) {
        QSKIP("needs gnome-keyring and dbus (scripts/install-deps)");
    }
    LoopbackBackendServer server;
    QVERIFY(server.listen());
    server.addUser(QLatin1String(kEmail), QLatin1String(kPassword), QStringLiteral("Ada"));
    server.addUser("bo@example.com", "another password", QStringLiteral("Bo"));
    Cli cli;
    cli.extra.insert("LORIMEK_SUPABASE_URL", server.url().toString());
    cli.extra.insert("LORIMEK_SUPABASE_PUBLISHABLE_KEY", server.apiKey());
    cli.extra.insert("LORIMEK_TEST_KEYRING_PASSWORD", "keyring password");
    cli.extra.insert("LORIMEK_BACKEND_DEADLINE_MS", "300");
    cli.runAs = withKeyring();
    const QString first = cli.dir.filePath("first");
    const QString second = cli.dir.filePath("second");
    const auto statusOf = [&](const QString& library) {
        cli.data = library;
        const Run status = runServed(cli, {"account", "status"}, {});
        return status.exitCode == 0 ? nonEmptyLines(status.out).value(0) : status.err;
    };

    // One keyring, two libraries, two people.
    cli.data = first;
    const Run ada =
        runServed(cli, {"account", "signin", QLatin1String(kEmail)}, QByteArray(kPassword) + '\n');
    QVERIFY2(ada.exitCode == 0, qPrintable(ada.err));
    cli.data = second;
    const Run bo = runServed(cli, {"account", "signin", "bo@example.com"}, "another password\n");
    QVERIFY2(bo.exitCode == 0, qPrintable(bo.err));
    QCOMPARE(statusOf(first), "Signed in as " + QLatin1String(kEmail));
    QCOMPARE(statusOf(second), QStringLiteral("Signed in as bo@example.com"));

    // Signing out of one leaves the other signed in.
    cli.data = second;
    QCOMPARE(runServed(cli, {"account", "signout"}, {}).exitCode, 0);
    QCOMPARE(statusOf(second), QStringLiteral("Not signed in"));
    QCOMPARE(statusOf(first), "Signed in as " + QLatin1String(kEmail));

    // A profile read that trickles in ends at the deadline: what the session tells, and the
    // time-out as an error.
    server.script("/rest/v1/profiles", trickling(QJsonArray{}));
    cli.data = first;
    const Run stalled = runServed(cli, {"account", "status"}, {});
    QCOMPARE(stalled.exitCode, 1);
    QCOMPARE(nonEmptyLines(stalled.out).value(0), "Signed in as " + QLatin1String(kEmail));
    QVERIFY2(stalled.err.contains("The profile could not be read: The cloud backend did not "
                                  "answer in time"),
             qPrintable(stalled.err));
}

QTEST_GUILESS_MAIN(TestCliAccount)
#include "tst_cli_account.moc"
