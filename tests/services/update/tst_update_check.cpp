/*
 * Exercises the update check end to end: version comparison, fetching and validating a JSON
 * manifest, resolving its download address, the site base taken from the environment, the delayed
 * one-shot update state, the banner's dismissed property, and the check command both in-process
 * and as the built program. ManifestSite pairs a loopback HTTP server with a response the test
 * sets. Its options() aim checkForUpdate at that server with a fixed running version and a short
 * time limit. Coroutines are driven to completion with QCoro::waitFor, which spins the same event
 * loop the loopback server answers from, so request and response both happen inside that call.
 */
#include "services/update/update_checker.h"
#include "services/update/update_commands.h"
#include "services/update/update_state.h"
#include "support/loopback_backend_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

using namespace std::chrono_literals;

// Registering these types with the meta-type system lets QTest data columns and QFETCH hold them.
Q_DECLARE_METATYPE(LoopbackResponse)
Q_DECLARE_METATYPE(std::optional<UpdateInfo>)

namespace {

// Serves /app/latest.json with whatever the test sets.
struct ManifestSite {
    // Until a test sets an answer, the manifest path also returns 404 with an empty object, which
    // the checker reports as no update.
    LoopbackResponse answer = LoopbackResponse::json(404, QJsonObject());
    // The handler reads answer through this at request time, so a test may replace it after
    // construction and before the check. Any path other than the manifest path gets 404. answer is
    // declared first, so it is initialised before the server that reads it.
    LoopbackHttpServer server{[this](const LoopbackRequest& request) {
        return request.path == QLatin1String("/app/latest.json")
                   ? answer
                   : LoopbackResponse::json(404, QJsonObject());
    }};

    // Listening in the constructor gives the server its address, so baseUrl() and options() are
    // valid as soon as a ManifestSite exists.
    ManifestSite() { server.listen(); }
    // The running version is pinned to 1.2.0 so manifest rows do not depend on the build's
    // version, and the 400 ms limit lets the delayed and silent rows fail quickly.
    UpdateCheckOptions options() const
    {
        UpdateCheckOptions options;
        options.siteBase = server.baseUrl().toString();
        options.runningVersion = QStringLiteral("1.2.0");
        options.timeLimit = 400ms;
        return options;
    }
};

// Arguments go in the order version, notes, download address, matching UpdateInfo's member order.
std::optional<UpdateInfo> info(QString version, QString notes, QString windows)
{
    return UpdateInfo{std::move(version), std::move(notes), std::move(windows)};
}

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    void newerVersion_data();
    void newerVersion();
    void runningVersionIsTheBuilds();
    void manifest_data();
    void manifest();
    void siteBaseFromEnvironment();
    void oversizedManifestIsNotRead();
    void updateInfoStateChecksOnceAfterDelay();
    void bannerDismissed();
    void command_data();
    void command();
    void commandLineProgram();
};

void TestUpdateCheck::newerVersion_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.2.1") << "1.2.1" << true;
    QTest::newRow("1.2.0") << "1.2.0" << false;
    QTest::newRow("1.2") << "1.2" << false;
    QTest::newRow("1.2.0.0") << "1.2.0.0" << false;
    QTest::newRow("1.2.0.1") << "1.2.0.1" << true;
    QTest::newRow("1.10.0 numeric") << "1.10.0" << true;
    QTest::newRow("1.1.9") << "1.1.9" << false;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("1.3.0+7") << "1.3.0+7" << true;
    QTest::newRow("1.2.0+99") << "1.2.0+99" << false;
    QTest::newRow("1.x") << "1.x" << false;
    QTest::newRow("1.x.9") << "1.x.9" << false;
    QTest::newRow("spaces") << " 1 . 3 " << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("1.2.1-beta") << "1.2.1-beta" << false; // "1-beta" is no number: 0
}

void TestUpdateCheck::newerVersion()
{
    QFETCH(QString, remote);
    QFETCH(bool, newer);
    QCOMPARE(isNewerVersion(remote, QStringLiteral("1.2.0")), newer);
}

void TestUpdateCheck::runningVersionIsTheBuilds()
{
    // The one-argument isNewerVersion compares against the build's version macro, so pinning that
    // macro to 1.2.0 first is what makes the next two checks hold: 1.2.1 is newer, and 1.2.0+5
    // equals 1.2.0 once the suffix is dropped.
    QCOMPARE(QStringLiteral(LORIMEK_VERSION), "1.2.0");
    QVERIFY(isNewerVersion("1.2.1"));
    QVERIFY(!isNewerVersion("1.2.0+5"));
}

void TestUpdateCheck::manifest_data()
{
    QTest::addColumn<LoopbackResponse>("answer");
    QTest::addColumn<std::optional<UpdateInfo>>("expected");
    // Expected addresses use this placeholder because the server's port is known only once a
    // ManifestSite listens; manifest() swaps it for the real base.
    const QString site = QStringLiteral("<site>");
    const auto manifest = [](QJsonObject object) { return LoopbackResponse::json(200, object); };

    // The version is trimmed, and an address starting with a slash resolves against the site root,
    // not the manifest's folder.
    QTest::newRow("relative address")
        << manifest({{"version", " 1.3.0 "}, {"windows", "/download/app.exe"}, {"notes", "Faster"}})
        << info("1.3.0", "Faster", site + "/download/app.exe");
    QTest::newRow("absolute https")
        << manifest({{"version", "1.3.0"}, {"windows", "https://cdn.example.com/Lorimek.exe"}})
        << info("1.3.0", "", "https://cdn.example.com/Lorimek.exe");
    QTest::newRow("absolute http")
        << manifest({{"version", "1.3.0"}, {"windows", "http://cdn.example.com/L.exe"}})
        << info("1.3.0", "", "http://cdn.example.com/L.exe");
    // With no address, an address of another scheme, an unknown scheme or an http address without
    // a host, the result falls back to the site's home page, site + "/", instead of dropping the
    // update.
    QTest::newRow("no address: home page")
        << manifest({{"version", "1.3.0"}}) << info("1.3.0", "", site + "/");
    QTest::newRow("other scheme: home page")
        << manifest({{"version", "1.3.0"}, {"windows", "file:///etc/passwd"}})
        << info("1.3.0", "", site + "/");
    QTest::newRow("httpx scheme: home page")
        << manifest({{"version", "1.3.0"}, {"windows", "httpx://evil"}})
        << info("1.3.0", "", site + "/");
    QTest::newRow("http without a host: home page")
        << manifest({{"version", "1.3.0"}, {"windows", "http:evil"}})
        << info("1.3.0", "", site + "/");
    // Joined as text, "@host" would turn the site into a user name of another host.
    QTest::newRow("at sign stays on the site")
        << manifest({{"version", "1.3.0"}, {"windows", "@evil.example/x"}})
        << info("1.3.0", "", site + "/app/@evil.example/x");
    // Relative addresses resolve against the manifest's own URL: /app/latest.json with ../get/x
    // gives /get/x.
    QTest::newRow("path relative to the manifest")
        << manifest({{"version", "1.3.0"}, {"windows", "../get/Lorimek.exe"}})
        << info("1.3.0", "", site + "/get/Lorimek.exe");
    // Every escape sequence is removed with its parameters, CR LF becomes one newline and the
    // trailing newline is trimmed, leaving "Faster search\nFewer crashes". The version loses its
    // trailing sequence too.
    QTest::newRow("control sequences dropped")
        << manifest({{"version", "1.3.0\x1b[31m"},
                     {"notes", "\x1b]0;owned\x07"
                               "Faster\x1b[1m search\r\nFewer\x1b[0m crashes\n"}})
        << info("1.3.0", "Faster search\nFewer crashes", site + "/");
    // The suffix is ignored when comparing but kept in the reported version.
    QTest::newRow("build suffix newer") << manifest({{"version", "1.3.0+7"}, {"windows", "/d"}})
                                        << info("1.3.0+7", "", site + "/d");
    QTest::newRow("build suffix same")
        << manifest({{"version", "1.2.0+99"}}) << std::optional<UpdateInfo>();
    QTest::newRow("same version") << manifest({{"version", "1.2.0"}})
                                  << std::optional<UpdateInfo>();
    QTest::newRow("older version")
        << manifest({{"version", "1.1.9"}}) << std::optional<UpdateInfo>();
    // A missing or blank version, or any field of the wrong JSON type, rejects the whole manifest
    // even when the version is newer, as the list and object rows show.
    QTest::newRow("no version") << manifest({{"windows", "/d"}}) << std::optional<UpdateInfo>();
    QTest::newRow("blank version") << manifest({{"version", "   "}}) << std::optional<UpdateInfo>();
    QTest::newRow("version a number") << manifest({{"version", 2}}) << std::optional<UpdateInfo>();
    QTest::newRow("notes a list") << manifest({{"version", "1.3.0"}, {"notes", QJsonArray{"a"}}})
                                  << std::optional<UpdateInfo>();
    QTest::newRow("address an object")
        << manifest({{"version", "1.3.0"}, {"windows", QJsonObject()}})
        << std::optional<UpdateInfo>();
    // Only a 200 answer counts: the 404 and 500 rows carry a newer version in their bodies and
    // still yield nothing.
    QTest::newRow("not found") << LoopbackResponse::json(404, QJsonObject{{"version", "9.0.0"}})
                               << std::optional<UpdateInfo>();
    QTest::newRow("status 204") << LoopbackResponse::text(204, {}) << std::optional<UpdateInfo>();
    QTest::newRow("server error") << LoopbackResponse::text(500, "{\"version\":\"9.0.0\"}")
                                  << std::optional<UpdateInfo>();
    QTest::newRow("not json") << LoopbackResponse::text(200, "<html>")
                              << std::optional<UpdateInfo>();
    QTest::newRow("array") << LoopbackResponse::json(200, QJsonArray{"1.3.0"})
                           << std::optional<UpdateInfo>();
    // With truncate set the body does not arrive whole, so no update is reported even though the
    // body names a newer version.
    QTest::newRow("truncated") << LoopbackResponse{.status = 200,
                                                   .body = R"({"version":"1.3.0","windows":"/d"})",
                                                   .truncate = true}
                               << std::optional<UpdateInfo>();
    // 1500 ms exceeds the 400 ms limit from options(), so the check gives up before the answer
    // arrives; the silent row ends the same way.
    QTest::newRow("later than the limit")
        << LoopbackResponse{.status = 200, .body = R"({"version":"1.3.0"})", .delay = 1500ms}
        << std::optional<UpdateInfo>();
    QTest::newRow("never answers") << LoopbackResponse{.hang = true} << std::optional<UpdateInfo>();
}

void TestUpdateCheck::manifest()
{
    QFETCH(LoopbackResponse, answer);
    QFETCH(std::optional<UpdateInfo>, expected);
    ManifestSite site;
    site.answer = answer;
    // Rows expecting no update have nothing to patch.
    if (expected) {
        expected->windows.replace("<site>", site.options().siteBase);
    }

    const std::optional<UpdateInfo> result = QCoro::waitFor(checkForUpdate(site.options()));

    QCOMPARE(result.has_value(), expected.has_value());
    if (expected) {
        QCOMPARE(result->version, expected->version);
        QCOMPARE(result->notes, expected->notes);
        QCOMPARE(result->windows, expected->windows);
    }
    // Each check sends exactly one GET, even in the failing rows, so none of them retries.
    QCOMPARE(site.server.requests().size(), 1);
    QCOMPARE(site.server.requests().first().method, "GET");
}

void TestUpdateCheck::oversizedManifestIsNotRead()
{
    ManifestSite site;
    // announceLength is off, so the client cannot learn the 50 MiB size in advance and can stop
    // only by counting what it has read.
    constexpr qint64 size = 50 * 1024 * 1024;
    site.answer = LoopbackResponse::text(200, R"({"version":"1.3.0"})", "application/json");
    site.answer.streamedSize = size;
    site.answer.announceLength = false;
    UpdateCheckOptions options = site.options();
    options.timeLimit = 20s; // only the size may end it

    QVERIFY(!QCoro::waitFor(checkForUpdate(options)));
    // Fewer than 25 MiB sent shows the client aborted the transfer early; on failure the message
    // shows the byte count.
    QVERIFY2(site.server.streamedBodyBytes() < size / 2,
             qPrintable(QString::number(site.server.streamedBodyBytes())));
}

void TestUpdateCheck::siteBaseFromEnvironment()
{
    ManifestSite site;
    site.answer =
        LoopbackResponse::json(200, QJsonObject{{"version", "9.9.9"}, {"windows", "/get"}});
    // A null array means the variable was unset, which the restore step below tells apart from an
    // empty value.
    const QByteArray previous = qgetenv("LORIMEK_SITE_BASE");
    // The trailing slash is added so the check below can see that the base read back comes out
    // without it.
    qputenv("LORIMEK_SITE_BASE", (site.server.baseUrl().toString() + "/").toUtf8());
    const QString base = UpdateCheckOptions::defaultSiteBase();
    // siteBase is left at its default, yet the check reaches the loopback server, so that default
    // follows the environment.
    UpdateCheckOptions options;
    options.timeLimit = 2s;
    const std::optional<UpdateInfo> result = QCoro::waitFor(checkForUpdate(options));
    // The variable is unset and restored before any assertion, because a failing QCOMPARE returns
    // from the test and would leave it changed for later tests.
    qunsetenv("LORIMEK_SITE_BASE");
    const QString builtIn = UpdateCheckOptions::defaultSiteBase();
    if (!previous.isNull()) {
        qputenv("LORIMEK_SITE_BASE", previous);
    }
    QCOMPARE(base, site.server.baseUrl().toString());
    QVERIFY(result);
    QCOMPARE(result->windows, site.server.baseUrl().toString() + "/get");
    // With the variable unset, the default falls back to the base compiled into the build.
    QCOMPARE(builtIn, QStringLiteral(LORIMEK_SITE_BASE));
}

void TestUpdateCheck::updateInfoStateChecksOnceAfterDelay()
{
    int checks = 0;
    // The state takes a parent, a factory returning the check as a coroutine task, and the delay
    // before it runs; the factory counts calls so the test sees how often the check ran.
    UpdateInfoState state(
        nullptr,
        [&checks]() -> QCoro::Task<std::optional<UpdateInfo>> {
            ++checks;
            co_return UpdateInfo{"1.3.0", "Notes", "https://example.com/d"};
        },
        50ms);
    QSignalSpy changed(&state, &UpdateInfoState::updateInfoChanged);
    QVERIFY(!state.checked());
    // Calling start twice before the delay still leads to one check.
    state.start();
    state.start();
    QCOMPARE(checks, 0); // not before the delay
    // QTRY_VERIFY spins the event loop until the delayed check has finished.
    QTRY_VERIFY(state.checked());
    QCOMPARE(checks, 1);
    QCOMPARE(changed.size(), 1);
    QVERIFY(state.available());
    QCOMPARE(state.version(), "1.3.0");
    QCOMPARE(state.notes(), "Notes");
    QCOMPARE(state.windows(), "https://example.com/d");
    // A start after the check has completed does nothing: 120 ms, well past the 50 ms delay, still
    // leaves one call.
    state.start();
    QTest::qWait(120);
    QCOMPARE(checks, 1);

    // A check that finds nothing still marks the state checked, with no update available and empty
    // fields.
    UpdateInfoState none(
        nullptr, []() -> QCoro::Task<std::optional<UpdateInfo>> { co_return std::nullopt; }, 10ms);
    none.start();
    QTRY_VERIFY(none.checked());
    QVERIFY(!none.available());
    QCOMPARE(none.version(), QString());
}

void TestUpdateCheck::bannerDismissed()
{
    UpdateBannerState banner;
    QSignalSpy changed(&banner, &UpdateBannerState::dismissedChanged);
    QVERIFY(!banner.dismissed());
    // setProperty returns true only for a writable property, so this shows dismissed is exposed to
    // the meta-object system.
    QVERIFY(banner.setProperty("dismissed", true));
    QVERIFY(banner.dismissed());
    // Setting the same value again emits nothing; the spy holds only the change from setProperty.
    banner.setDismissed(true);
    QCOMPARE(changed.size(), 1);
}

void TestUpdateCheck::command_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("output");
    // The text form prints the version with a v, the download address and the notes; when up to
    // date it names the running version.
    QTest::newRow("update") << QStringList{"check"} << "1.4.0" << 0
                            << "Update available: v1.4.0\nDownload: <site>/dl\nNotes: Better\n";
    QTest::newRow("up to date") << QStringList{"check"} << "1.2.0" << 0
                                << "Lorimek 1.2.0 is up to date\n";
    // JSON output is one compact line with keys in sorted order. When up to date, only the current
    // version and the flag are printed.
    QTest::newRow("json update")
        << QStringList{"check", "--json"} << "1.4.0" << 0
        << R"({"currentVersion":"1.2.0","notes":"Better","updateAvailable":true,"version":"1.4.0","windows":"<site>/dl"})"
           "\n";
    QTest::newRow("json up to date")
        << QStringList{"check", "--json"} << "1.2.0" << 0
        << "{\"currentVersion\":\"1.2.0\",\"updateAvailable\":false}\n";
    // An unknown subcommand exits with 2 and prints nothing on standard output, while command()
    // expects text on standard error.
    QTest::newRow("usage") << QStringList{"install"} << "1.4.0" << 2 << "";
}

void TestUpdateCheck::command()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, version);
    QFETCH(int, code);
    QFETCH(QString, output);
    ManifestSite site;
    site.answer = LoopbackResponse::json(
        200, QJsonObject{{"version", version}, {"windows", "/dl"}, {"notes", "Better"}});
    output.replace("<site>", site.options().siteBase);
    QString out;
    QString err;
    // QTextStream buffers, so both streams are flushed before their strings are compared.
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    QCOMPARE(QCoro::waitFor(runUpdateCommand(arguments, outStream, errStream, site.options())),
             code);
    outStream.flush();
    errStream.flush();
    QCOMPARE(out, output);
    // Standard error stays empty exactly when the command succeeds.
    QCOMPARE(err.isEmpty(), code == 0);
}

void TestUpdateCheck::commandLineProgram()
{
    // The built program takes the path without explicit options: the build's defaults, with the
    // site from the environment.
    ManifestSite site;
    site.answer = LoopbackResponse::json(
        200, QJsonObject{{"version", "9.9.9"}, {"windows", "/dl"}, {"notes", "Better"}});
    // HOME and the XDG folders point into a temporary folder, so whatever the program keeps there
    // is removed with it.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("LORIMEK_SITE_BASE", site.server.baseUrl().toString());
    QProcess cli;
    cli.setProcessEnvironment(env);
    // The program's folder comes from an environment variable; the arguments ask for the JSON
    // report.
    cli.start(qEnvironmentVariable("LORIMEK_BIN_DIR") + "/lorimek-cli",
              {"update", "check", "--json"});
    QVERIFY(cli.waitForStarted());
    // The loopback site answers from this event loop, so wait by spinning it.
    QTRY_VERIFY_WITH_TIMEOUT(cli.state() == QProcess::NotRunning, 60'000);
    // Any output on standard error fails the test and is shown in the message.
    const QByteArray err = cli.readAllStandardError();
    QVERIFY2(err.isEmpty(), err.constData());
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    const QJsonObject report = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    QCOMPARE(report.value("updateAvailable").toBool(), true);
    QCOMPARE(report.value("version").toString(), QStringLiteral("9.9.9"));
    QCOMPARE(report.value("windows").toString(), site.server.baseUrl().toString() + "/dl");
    // The program made exactly one request to the loopback site.
    QCOMPARE(site.server.requests().size(), 1);
}

// A QCoreApplication main suffices here; the moc include supplies the meta-object code for the
// Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
