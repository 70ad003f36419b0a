/*
 * Tests AppCore::start. Start-up opens the database under the data directory and makes a backend
 * client only when both backend variables are set. It can also wait for a stored session and pass
 * a launch link to the client. Harness supplies the options: a temporary data directory, in-memory
 * credentials, an empty environment and a counting factory. The factory makes a
 * SlowRestoringClient whose session appears after a chosen delay. startCore runs start to
 * completion and aborts on failure, so each test works with a ready core.
 */
#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "providers/app_core.h"
#include "support/fake_backend_client.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A client whose stored session is announced some time after it was made (never when -1);
// counts how often start-up looks at it.
class SlowRestoringClient : public FakeBackendClient {
public:
    // mutable because currentSession is const; each look that start-up takes adds one.
    mutable int checks = 0;

    void restoreAfter(int milliseconds)
    {
        // Any negative delay, such as -1, means the session never appears, for the case where
        // start-up has to give up.
        if (milliseconds < 0) {
            return;
        }
        const auto restore = [this] {
            setSession(AuthSession{"token", "refresh", {}, {}}, AuthEvent::InitialSession);
        };
        // With 0 the session is set at once, before the factory hands the client to start-up.
        if (milliseconds == 0) {
            restore();
        } else {
            // The timer uses this client as its context, so it cannot fire after the client is
            // destroyed.
            QTimer::singleShot(milliseconds, this, restore);
        }
    }

    std::optional<AuthSession> currentSession() const override
    {
        ++checks;
        return FakeBackendClient::currentSession();
    }
};

struct Harness {
    QTemporaryDir dir;
    SlowRestoringClient* client = nullptr;
    int factoryCalls = 0;

    // withBackend adds the URL and publishable key variables; without them start-up makes no
    // client.
    AppCore::Options options(bool withBackend, QStringList arguments = {})
    {
        AppCore::Options o;
        o.dataDirectory = dir.path();
        o.arguments = std::move(arguments);
        o.credentials = std::make_unique<InMemoryCredentialStore>();
        // Starts from an empty environment instead of the process's own, so variables on the test
        // machine cannot turn the backend on.
        o.environment = QProcessEnvironment();
        if (withBackend) {
            o.environment.insert("LORIMEK_SUPABASE_URL", "https://abcdref.supabase.co");
            o.environment.insert("LORIMEK_SUPABASE_PUBLISHABLE_KEY", "sb_publishable_x");
        }
        // Keeps a raw pointer to each client it makes; the core owns the client, so h.client is
        // valid only while that core lives.
        o.clientFactory = [this](const AppSecrets&, QSettings&, CredentialStore&) {
            ++factoryCalls;
            auto created = std::make_unique<SlowRestoringClient>();
            created->restoreAfter(restoreAfterMs);
            client = created.get();
            return created;
        };
        // Caps the wait for a stored session at 300 ms; the 100 ms row is restored well before
        // that, and the -1 row runs into it.
        o.sessionWait = std::chrono::milliseconds(300);
        return o;
    }

    // Writes a preference key that marks a stored session, which makes start-up wait for the
    // client to restore it; the key contains the same abcdref as the URL set in options.
    void persistSessionMarker()
    {
        QSettings prefs(dir.filePath("preferences.ini"), QSettings::IniFormat);
        prefs.setValue("sb-abcdref-auth-token", "stored-in-credential-store");
        prefs.sync();
    }

    // The delay passed to each client's restoreAfter; -1 by default, so no session appears unless
    // a test sets it.
    int restoreAfterMs = -1;
};

std::unique_ptr<AppCore> startCore(AppCore::Options options)
{
    // waitFor drives the start-up coroutine to completion before returning its result.
    auto started = QCoro::waitFor(AppCore::start(std::move(options)));
    if (!started.ok()) {
        qFatal("start-up failed: %s", qPrintable(started.errorMessage()));
    }
    return std::move(started).value();
}

} // namespace

class TestAppCore : public QObject {
    Q_OBJECT

private slots:
    void withoutBackendNoClientIsMade()
    {
        Harness h;
        // A link argument alone does not create a client while the backend variables are missing.
        auto core = startCore((h.options(false, {"io.supabase.lorimek://x"})));
        QCOMPARE(h.factoryCalls, 0);
        QVERIFY(core->backendClient() == nullptr);
        QVERIFY(QFile::exists(h.dir.filePath("db/lorimek.db")));
        // The fresh database's user_version reads 3 after start-up.
        QCOMPARE(core->database().queryInt("PRAGMA user_version;"), 3);
    }

    void storedSessionWait_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::addColumn<int>("restoreAfterMs");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("mostChecks");
        // Without the marker, start-up does not look at the session at all, even though the client
        // set one at once.
        QTest::newRow("no marker: no wait") << false << 0 << true << 0;
        QTest::newRow("back at once") << true << 0 << true << 1;
        // Woken by the announcement, not by polling: one look before, one after.
        QTest::newRow("back later") << true << 100 << true << 2;
        // One look after the wait's timer (and one more should the timer fire a little early).
        QTest::newRow("never back: gives up at the deadline") << true << -1 << false << 3;
    }

    void storedSessionWait()
    {
        QFETCH(bool, marker);
        QFETCH(int, restoreAfterMs);
        QFETCH(bool, signedIn);
        QFETCH(int, mostChecks);
        Harness h;
        h.restoreAfterMs = restoreAfterMs;
        if (marker) {
            h.persistSessionMarker();
        }
        auto core = startCore((h.options(true)));
        QCOMPARE(h.factoryCalls, 1);
        // The number of checks is an upper bound because timing decides how often start-up looks;
        // the failure message prints the actual count.
        QVERIFY2(h.client->checks <= mostChecks, qPrintable(QString::number(h.client->checks)));
        QCOMPARE(core->backendClient()->latestAuthState().session.has_value(), signedIn);
    }

    void launchLink_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("taken");
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("other argument") << QStringList{"--verbose"} << false;
        QTest::newRow("prefix is case-sensitive")
            << QStringList{"IO.SUPABASE.LORIMEK://login-callback/?code=1"} << false;
        QTest::newRow("link") << QStringList{"io.supabase.lorimek://login-callback/?code=abc"}
                              << true;
    }

    void launchLink()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, taken);
        Harness h;
        auto core = startCore((h.options(true, arguments)));
        // Only a getSessionFromUrl call recorded by the fake shows that the launch link was handed
        // over.
        const bool asked =
            std::any_of(h.client->calls.cbegin(), h.client->calls.cend(),
                        [](const auto& c) { return c.operation == "getSessionFromUrl"; });
        QCOMPARE(asked, taken);
        // A link without a usable code leaves the user signed out; start-up completes.
        QVERIFY(!core->backendClient()->latestAuthState().session);
    }

    void linksWhileRunningAreHandedToTheClient()
    {
        Harness h;
        auto core = startCore((h.options(true)));
        // QTRY allows the fake to record the call after handleLink has returned.
        core->handleLink(QUrl("io.supabase.lorimek://login-callback/?code=later"));
        QTRY_COMPARE(h.client->calls.size(), 1);
        QCOMPARE(h.client->calls.first().arguments.value("link").toString(),
                 QString("io.supabase.lorimek://login-callback/?code=later"));
    }

    void detachClosesTheDatabaseOnce()
    {
        Harness h;
        auto core = startCore((h.options(false)));
        // Paused leaves the database open; only Detached closes it.
        core->didChangeAppLifecycleState(AppLifecycleState::Paused);
        QVERIFY(core->database().isOpen());
        core->didChangeAppLifecycleState(AppLifecycleState::Detached);
        QVERIFY(!core->database().isOpen());
        // A second Detached, then checkpoint and dispose on the closed database, must all pass
        // without error and leave it closed.
        core->didChangeAppLifecycleState(AppLifecycleState::Detached);
        core->database().checkpoint();
        core->database().dispose();
        QVERIFY(!core->database().isOpen());
    }

    void databaseThatCannotOpenIsLoggedAndRaised()
    {
        Harness h;
        QVERIFY(QDir(h.dir.path()).mkpath("db"));
        QFile junk(h.dir.filePath("db/lorimek.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 8192 bytes of 'z' sit where the database file is expected, so opening it fails with
        // SQLite's not-a-database error.
        junk.write(QByteArray(8192, 'z'));
        junk.close();
        // Declaring the warning also makes the test fail if it is never logged.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Lorimek database failed to open: .*\n"));
        const auto started = QCoro::waitFor(AppCore::start(h.options(false)));
        QVERIFY(!started.ok());
        QVERIFY(started.errorMessage().contains("not a database"));
    }
};

QTEST_GUILESS_MAIN(TestAppCore)
#include "tst_app_core.moc"
