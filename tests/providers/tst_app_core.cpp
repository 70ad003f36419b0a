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

namespace {

// A client whose stored session shows up only after a number of checks (never when -1).
class SlowRestoringClient : public FakeBackendClient {
public:
    int checksUntilSession = -1;
    mutable int checks = 0;

    std::optional<AuthSession> currentSession() const override
    {
        ++checks;
        if (checksUntilSession >= 0 && checks > checksUntilSession) {
            return AuthSession{"token", "refresh", {}, {}};
        }
        return std::nullopt;
    }
};

struct Harness {
    QTemporaryDir dir;
    SlowRestoringClient* client = nullptr;
    int factoryCalls = 0;
    qint64 clockMs = 0;

    AppCore::Options options(bool withBackend, QStringList arguments = {})
    {
        AppCore::Options o;
        o.dataDirectory = dir.path();
        o.arguments = std::move(arguments);
        o.credentials = std::make_unique<InMemoryCredentialStore>();
        o.environment = QProcessEnvironment();
        if (withBackend) {
            o.environment.insert("LORIMEK_SUPABASE_URL", "https://abcdref.supabase.co");
            o.environment.insert("LORIMEK_SUPABASE_PUBLISHABLE_KEY", "sb_publishable_x");
        }
        o.clientFactory = [this](const AppSecrets&, QSettings&, CredentialStore&) {
            ++factoryCalls;
            auto created = std::make_unique<SlowRestoringClient>();
            created->checksUntilSession = checksUntilSession;
            client = created.get();
            return created;
        };
        // Each reading of the clock moves it one second, so the 5-second wait ends quickly.
        o.clock = [this] {
            clockMs += 1000;
            return QDateTime::fromMSecsSinceEpoch(clockMs);
        };
        o.sessionPoll = std::chrono::milliseconds(1);
        return o;
    }

    void persistSessionMarker()
    {
        QSettings prefs(dir.filePath("preferences.ini"), QSettings::IniFormat);
        prefs.setValue("sb-abcdref-auth-token", "stored-in-credential-store");
        prefs.sync();
    }

    int checksUntilSession = -1;
};

std::unique_ptr<AppCore> startCore(AppCore::Options options)
{
    auto started = QCoro::waitFor(AppCore::start(std::move(options)));
    if (!started.ok()) {
        qFatal("start-up failed: %s", qPrintable(started.error()));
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
        auto core = startCore((h.options(false, {"io.supabase.lorimek://x"})));
        QCOMPARE(h.factoryCalls, 0);
        QVERIFY(core->backendClient() == nullptr);
        QVERIFY(QFile::exists(h.dir.filePath("db/lorimek.db")));
        QCOMPARE(core->database().queryInt("PRAGMA user_version;"), 3);
    }

    void storedSessionWait_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::addColumn<int>("checksUntilSession");
        QTest::addColumn<int>("expectedChecks");
        QTest::newRow("no marker: no wait") << false << -1 << 0;
        QTest::newRow("back at once") << true << 0 << 1;
        QTest::newRow("back after three polls") << true << 3 << 4;
        // The deadline is 5 clock seconds away and each check reads the clock once more.
        QTest::newRow("never back: gives up at the deadline") << true << -1 << 5;
    }

    void storedSessionWait()
    {
        QFETCH(bool, marker);
        QFETCH(int, checksUntilSession);
        QFETCH(int, expectedChecks);
        Harness h;
        h.checksUntilSession = checksUntilSession;
        if (marker) {
            h.persistSessionMarker();
        }
        auto core = startCore((h.options(true)));
        QCOMPARE(h.factoryCalls, 1);
        QCOMPARE(h.client->checks, expectedChecks);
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
        core->handleLink(QUrl("io.supabase.lorimek://login-callback/?code=later"));
        QTRY_COMPARE(h.client->calls.size(), 1);
        QCOMPARE(h.client->calls.first().arguments.value("link").toString(),
                 QString("io.supabase.lorimek://login-callback/?code=later"));
    }

    void detachClosesTheDatabaseOnce()
    {
        Harness h;
        auto core = startCore((h.options(false)));
        core->didChangeAppLifecycleState(AppLifecycleState::Paused);
        QVERIFY(core->database().isOpen());
        core->didChangeAppLifecycleState(AppLifecycleState::Detached);
        QVERIFY(!core->database().isOpen());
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
        junk.write(QByteArray(8192, 'z'));
        junk.close();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Lorimek database failed to open: .*\n"));
        const auto started = QCoro::waitFor(AppCore::start(h.options(false)));
        QVERIFY(!started.ok());
        QVERIFY(started.error().contains("not a database"));
    }
};

QTEST_GUILESS_MAIN(TestAppCore)
#include "tst_app_core.moc"
