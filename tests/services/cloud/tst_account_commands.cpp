/*
 * Runs the account commands signin, signup, signout and status end to end, through a real client
 * and CloudSyncService, against a loopback backend server. Fixture wires the server, an INI
 * settings file in a temporary directory, an in-memory credential store, the client and the
 * service. run() feeds the password through an input stream and captures standard output, standard
 * error and the exit code. The tests pin exit code 0 for success, 1 for a failed or unconfigured
 * backend, and 2 for usage errors, which send no request at all.
 */
#include "platform/credential_store.h"
#include "services/cloud/account_commands.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/cloud/supabase_client.h"
#include "support/loopback_backend_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <memory>

namespace {

// code stays -1 unless the command finished and returned a value.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Members are destroyed in reverse order of declaration. So cloud goes before client, and client
// goes before the settings and credential store it holds by reference. The temporary directory
// outlives the settings file inside it.
struct Fixture {
    QTemporaryDir dir;
    LoopbackBackendServer server;
    std::unique_ptr<QSettings> preferences;
    InMemoryCredentialStore credentials;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<CloudSyncService> cloud;

    Fixture()
    {
        // The server must be listening before url() is read for the client.
        server.listen();
        preferences = std::make_unique<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat);
        client = std::make_unique<SupabaseClient>(server.url(), server.apiKey(), *preferences,
                                                  credentials);
        cloud = std::make_unique<CloudSyncService>(client.get());
    }
};

// input is taken by value because the read-only stream needs a QString it can point at for the
// whole call.
Run run(CloudSyncService& cloud, const QStringList& arguments, QString input = {})
{
    Run result;
    QTextStream in(&input, QIODevice::ReadOnly);
    QTextStream out(&result.out, QIODevice::WriteOnly);
    QTextStream err(&result.err, QIODevice::WriteOnly);
    result.code = QCoro::waitFor(runAccountCommand(arguments, cloud, in, out, err));
    // QTextStream buffers its writes, so flushing puts all text into result.out and result.err
    // before they are returned.
    out.flush();
    err.flush();
    return result;
}

} // namespace

class TestAccountCommands : public QObject {
    Q_OBJECT
private slots:
    void signInAndStatus();
    void signInRejected();
    void signUpAwaitingConfirmation();
    void signUpWithName();
    void signOut();
    void notConfigured();
    void usage_data();
    void usage();
    void stalledBackend_data();
    void stalledBackend();
    void profileTextPrintedClean();
};

void TestAccountCommands::signInAndStatus()
{
    Fixture f;
    const QString id = f.server.addUser("ada@example.com", "secret-pass", "Ada Lovelace");
    f.server.profiles.insert(id, QJsonObject{{"email", "ada@example.com"},
                                             {"full_name", "Ada King Lovelace"},
                                             {"created_at", "2023-06-01T12:00:00Z"}});

    // The password comes from the input line after the e-mail argument and must not appear on
    // either stream.
    const Run signIn = run(*f.cloud, {"signin", "ada@example.com"}, "secret-pass\n");
    QCOMPARE(signIn.code, 0);
    QCOMPARE(signIn.out, "Signed in as ada@example.com\n");
    QVERIFY(!signIn.out.contains("secret-pass") && !signIn.err.contains("secret-pass"));

    const Run status = run(*f.cloud, {"status"});
    QCOMPARE(status.code, 0);
    QVERIFY(status.out.contains("Signed in as ada@example.com"));
    QVERIFY(status.out.contains("Name: Ada King Lovelace"));
    // Initials use the first and last words of the name, AL here; profileTextPrintedClean shows
    // the same rule giving AK.
    QVERIFY(status.out.contains("Initials: AL"));

    const Run json = run(*f.cloud, {"status", "--json"});
    QCOMPARE(json.code, 0);
    const QJsonObject report = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(report.value("signedIn").toBool(), true);
    QCOMPARE(report.value("configured").toBool(), true);
    QCOMPARE(report.value("email").toString(), "ada@example.com");
    QCOMPARE(report.value("displayName").toString(), "Ada King Lovelace");
    QCOMPARE(report.value("initials").toString(), "AL");
    QCOMPARE(report.value("memberSince").toString(), "2023-06-01T12:00:00Z");
}

void TestAccountCommands::signInRejected()
{
    Fixture f;
    f.server.addUser("ada@example.com", "secret-pass");
    const Run result = run(*f.cloud, {"signin", "ada@example.com"}, "wrong\n");
    QCOMPARE(result.code, 1);
    QVERIFY(result.err.endsWith("Invalid login credentials\n"));
    QVERIFY(result.out.isEmpty());

    // With no input line there is no password, so the command fails before contacting the server
    // and the token request count stays at one.
    const Run noPassword = run(*f.cloud, {"signin", "ada@example.com"}, QString());
    QCOMPARE(noPassword.code, 1);
    QCOMPARE(f.server.countRequests("POST", "/auth/v1/token"), 1);
}

void TestAccountCommands::signUpAwaitingConfirmation()
{
    Fixture f;
    // With confirmation required, sign-up succeeds but leaves no session.
    f.server.autoConfirm = false;
    const Run result = run(*f.cloud, {"signup", "new@example.com"}, "secret-pass\n");
    QCOMPARE(result.code, 0);
    QCOMPARE(result.out,
             "Account created. Check your inbox to confirm your email, then sign in.\n");

    const Run status = run(*f.cloud, {"status", "--json"});
    QCOMPARE(QJsonDocument::fromJson(status.out.toUtf8()).object().value("signedIn").toBool(),
             false);
}

void TestAccountCommands::signUpWithName()
{
    Fixture f;
    const Run result =
        run(*f.cloud, {"signup", "grace@example.com", "--name", "Grace Hopper"}, "secret-pass\n");
    QCOMPARE(result.code, 0);
    QCOMPARE(result.out, "Signed in as grace@example.com\n");
    // The --name value is stored as full_name in the user metadata.
    QCOMPARE(f.client->currentUser()->userMetadata.value("full_name").toString(), "Grace Hopper");

    // A second sign-up for the same address is refused by the server and exits with 1.
    const Run again = run(*f.cloud, {"signup", "grace@example.com"}, "secret-pass\n");
    QCOMPARE(again.code, 1);
    QVERIFY(again.err.endsWith("User already registered\n"));
}

void TestAccountCommands::signOut()
{
    Fixture f;
    f.server.addUser("ada@example.com", "secret-pass");
    QCOMPARE(run(*f.cloud, {"signin", "ada@example.com"}, "secret-pass\n").code, 0);
    const Run result = run(*f.cloud, {"signout"});
    QCOMPARE(result.code, 0);
    QVERIFY(!f.client->currentSession());
    QCOMPARE(run(*f.cloud, {"status"}).out, "Not signed in\n");
}

void TestAccountCommands::notConfigured()
{
    // A null client means no backend. Sign-in and sign-up fail with exit code 1, sign-out still
    // succeeds, and status reports configured as false.
    CloudSyncService cloud(nullptr);
    const Run signIn = run(cloud, {"signin", "ada@example.com"}, "secret-pass\n");
    QCOMPARE(signIn.code, 1);
    QVERIFY(signIn.err.endsWith("Cloud is not configured yet.\n"));
    const Run signUp = run(cloud, {"signup", "ada@example.com"}, "secret-pass\n");
    QCOMPARE(signUp.code, 1);
    QVERIFY(signUp.err.endsWith("Cloud is not configured yet.\n"));
    QCOMPARE(run(cloud, {"signout"}).code, 0);
    const Run status = run(cloud, {"status", "--json"});
    const QJsonObject report = QJsonDocument::fromJson(status.out.toUtf8()).object();
    QCOMPARE(report.value("configured").toBool(), false);
    QCOMPARE(report.value("signedIn").toBool(), false);
}

void TestAccountCommands::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("unknown") << QStringList{"delete"};
    QTest::newRow("sign-in without e-mail") << QStringList{"signin"};
    QTest::newRow("two e-mails") << QStringList{"signin", "a@b.c", "d@e.f"};
    QTest::newRow("name on sign-in") << QStringList{"signin", "a@b.c", "--name", "A"};
    QTest::newRow("name without value") << QStringList{"signup", "a@b.c", "--name"};
    QTest::newRow("status option") << QStringList{"status", "--xml"};
}

// Every malformed command line exits with 2, prints usage on standard error and sends nothing to
// the server, even with a password waiting on input.
void TestAccountCommands::usage()
{
    QFETCH(QStringList, arguments);
    Fixture f;
    const Run result = run(*f.cloud, arguments, "secret\n");
    QCOMPARE(result.code, 2);
    QVERIFY(result.err.startsWith("Usage:"));
    QCOMPARE(f.server.requests().size(), 0);
}

void TestAccountCommands::stalledBackend_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // The "Password: " prompt goes to standard error, so it leads the error text.
    QTest::newRow("signin") << QStringList{"signin", "ada@example.com"} << "/auth/v1/token" << 1
                            << ""
                            << "Password: Sign-in failed: The cloud backend did not answer in "
                               "time (the request timed out after 0.3 s).\n";
    // The session is known locally, so the first lines print before the profile read times out.
    QTest::newRow("status") << QStringList{"status"} << "/rest/v1/profiles" << 1
                            << "Signed in as ada@example.com\nName: Ada\nInitials: A\n"
                               "Member since: March 2024\n"
                            << "The profile could not be read: The cloud backend did not answer "
                               "in time (the request timed out after 0.3 s).\n";
    // Signing out ends the session on this device whatever the backend does.
    QTest::newRow("signout") << QStringList{"signout"} << "/auth/v1/logout" << 0 << "Signed out\n"
                             << "";
}

void TestAccountCommands::stalledBackend()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    Fixture f;
    f.server.addUser("ada@example.com", "secret-pass", "Ada");
    // Commands other than signin need a session, so one is created before the stall is scripted
    // and before the short deadline is set.
    if (arguments.first() != "signin") {
        QCOMPARE(run(*f.cloud, {"signin", "ada@example.com"}, "secret-pass\n").code, 0);
    }
    // One byte every 20 ms: the whole answer would take 20 s, and never trips the transfer
    // time-out.
    LoopbackResponse trickle = LoopbackResponse::json(200, QJsonArray{});
    trickle.body += QByteArray(1000, ' ');
    trickle.dribble = std::chrono::milliseconds(20);
    f.server.script(path, trickle);
    // This whole-request deadline of 300 ms, shown as 0.3 s in the messages, is what stops the
    // trickle.
    f.client->setRequestDeadline(std::chrono::milliseconds(300));

    const Run stalled = run(*f.cloud, arguments, "secret-pass\n");

    QCOMPARE(stalled.code, code);
    QCOMPARE(stalled.out, out);
    QCOMPARE(stalled.err, err);
    // Exactly one request reached the path, so the command does not retry after the deadline. The
    // profile read is a GET; the other commands POST.
    QCOMPARE(f.server.countRequests(path == "/rest/v1/profiles" ? "GET" : "POST", path), 1);
}

// The name carries escape sequences, a CR LF pair and a bidirectional override character. Status
// must print it stripped, with the line break turned into a space, giving "Ada King" and initials
// AK.
void TestAccountCommands::profileTextPrintedClean()
{
    Fixture f;
    const QString id = f.server.addUser("ada@example.com", "secret-pass",
                                        "\x1b]0;owned\x07\x1b[2JAda\x1b[0m\r\nKing\u202e");
    // The profile e-mail also carries an escape sequence, yet the output must show only the plain
    // address.
    f.server.profiles.insert(id, QJsonObject{{"email", "\x1b[8mada@example.com"}});
    QCOMPARE(run(*f.cloud, {"signin", "ada@example.com"}, "secret-pass\n").code, 0);

    const Run status = run(*f.cloud, {"status"});

    QCOMPARE(status.code, 0);
    QCOMPARE(status.out, "Signed in as ada@example.com\nName: Ada King\nInitials: AK\n"
                         "Member since: March 2024\n");
    QCOMPARE(status.err, "");
}

QTEST_GUILESS_MAIN(TestAccountCommands)
#include "tst_account_commands.moc"
