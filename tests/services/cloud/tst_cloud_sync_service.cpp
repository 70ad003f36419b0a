/*
 * Tests the cloud sync service and the account state built on it, against two kinds of backend.
 * Most cases use a fake client that records each call's operation name and JSON arguments, and
 * that can be told to fail, to grant a session or to return a profile row. Other cases run a real
 * client against a local loopback server, so the HTTP requests and stored rows can be inspected.
 * Each coroutine is driven to completion with QCoro::waitFor, while QTRY macros wait for work the
 * service starts on its own, such as a profile load after sign-in. The cases cover the
 * unconfigured service, error texts, sign-up metadata, browser sign-in, when a screenshot is
 * pushed and what row and upload it produces, and how the account state follows session changes.
 */
#include "data/models/app_settings.h"
#include "platform/credential_store.h"
#include "services/cloud/account_state.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/cloud/supabase_client.h"
#include "support/fake_backend_client.h"
#include "support/loopback_backend_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

using namespace std::chrono_literals;

namespace {

// Sync and image upload are separate switches; the push rules below show that turning on images
// alone pushes nothing.
AppSettings settings(bool sync, bool images)
{
    return AppSettings().withCloudSyncEnabled(sync).withSyncImagesToCloud(images);
}

// The session expires an hour from now, so it counts as current; the fixed creation date lets the
// profile tests compare member-since exactly.
AuthSession sessionFor(const QString& id, const QString& email, QJsonObject metadata = {})
{
    AuthSession session;
    session.accessToken = QStringLiteral("access");
    session.refreshToken = QStringLiteral("refresh");
    session.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
    session.user = AuthUser{id, email, QDateTime(QDate(2024, 1, 15), QTime(9, 0), Qt::UTC),
                            std::move(metadata)};
    return session;
}

// Mostly zeros with three marked entries, so the row test can check both position and value; index
// 255 is the last of the 256 slots that test expects.
Embedding sampleEmbedding()
{
    Embedding vector(EmbeddingService::dimensions, 0.0f);
    vector[0] = 0.5f;
    vector[3] = -0.25f;
    vector[255] = 0.125f;
    return vector;
}

// The taken time is 09:30 at UTC+2, so the row must show 07:30 UTC; id 42 becomes the name of the
// uploaded object.
Screenshot sampleScreenshot(const QString& path)
{
    return Screenshot()
        .withId(42)
        .withPath(path)
        .withFileName(QFileInfo(path).fileName())
        .withTakenAt(QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::OffsetFromUTC, 2 * 3600))
        .withTitle(QStringLiteral("Invoice"))
        .withSummary(QStringLiteral("An invoice"))
        .withTags({QStringLiteral("receipt"), QStringLiteral("money")})
        .withCategory(QStringLiteral("Finance"))
        .withOcrText(QStringLiteral("Total 42 EUR"))
        .withFavorite(true);
}

} // namespace

class TestCloudSyncService : public QObject {
    Q_OBJECT
private slots:
    void notConfigured();
    void errorTexts_data();
    void errorTexts();
    void signUpName_data();
    void signUpName();
    void googleOpensTheBrowser();
    void pushRules_data();
    void pushRules();
    void pushRowExactly();
    void secondPushUpdatesOneRow();
    void pushUploadsTheImage();
    void pushErrorsAreSilent();
    void serviceDeletedMidPush();
    void accountStateFollowsTheStream();
    void profileWithAndWithoutRow();
    void profileOfAnotherUserIsNeverShown();
};

void TestCloudSyncService::notConfigured()
{
    // A null backend client makes the service unconfigured; every call below must then return the
    // not-configured error or do nothing.
    CloudSyncService cloud(nullptr);
    QVERIFY(!cloud.isConfigured());
    const Status signIn = QCoro::waitFor(cloud.signIn("a@b.c", "secret"));
    QCOMPARE(signIn.errorMessage(), CloudSyncService::notConfiguredMessage);
    QCOMPARE(signIn.errorKind(), ErrorKind::NotConfigured);
    QCOMPARE(QCoro::waitFor(cloud.signUp("a@b.c", "secret", "A")).errorMessage(),
             "Cloud is not configured yet.");
    bool opened = false;
    // The opener records any call, because the Google flow must fail before it opens a browser.
    cloud.setUrlOpener([&opened](const QUrl&) { return opened = true; });
    QCOMPARE(QCoro::waitFor(cloud.signInWithGoogle()).errorMessage(),
             "Cloud is not configured yet.");
    QVERIFY(!opened);
    QCoro::waitFor(cloud.signOut());
    QVERIFY(!cloud.isSignedIn());
    QVERIFY(!cloud.currentUser());
    // With no client there is no auth state stream, so an account state built on this service
    // stays empty.
    QVERIFY(!cloud.authStateChanges());
    cloud.applySettings(settings(true, true));
    // Even with both settings on, the push returns quietly because there is nothing to send to.
    QCoro::waitFor(cloud.pushScreenshot(sampleScreenshot("/tmp/x.png"), sampleEmbedding()));
    QVERIFY(!QCoro::waitFor(cloud.loadProfile()));

    AccountState account(cloud);
    QVERIFY(!account.authState());
    QVERIFY(!account.isSignedIn());
    QVERIFY(!account.profile());
    QVERIFY(!account.profileLoading());
}

void TestCloudSyncService::errorTexts_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("rejection");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sign-in refused") << "signIn" << true << "Invalid login credentials";
    QTest::newRow("sign-in other")
        << "signIn" << false << "Sign-in failed: Invalid login credentials";
    QTest::newRow("sign-up refused") << "signUp" << true << "Invalid login credentials";
    QTest::newRow("sign-up other")
        << "signUp" << false << "Sign-up failed: Invalid login credentials";
    QTest::newRow("google refused") << "google" << true << "Invalid login credentials";
    QTest::newRow("google other") << "google" << false
                                  << "Google sign-in failed: Invalid login credentials";
}

void TestCloudSyncService::errorTexts()
{
    QFETCH(QString, operation);
    QFETCH(bool, rejection);
    QFETCH(QString, expected);
    FakeBackendClient client;
    client.error = QStringLiteral("Invalid login credentials");
    // Rejected errors reach the user unchanged, while other kinds get a prefix naming the
    // operation; the error kind is passed through in both cases.
    client.errorKind = rejection ? ErrorKind::Rejected : ErrorKind::Network;
    CloudSyncService cloud(&client);
    cloud.setUrlOpener([](const QUrl&) { return true; });

    // Starts as a success, so any failure can only come from the operation under test.
    Status outcome = Done{};
    if (operation == "signIn") {
        outcome = QCoro::waitFor(cloud.signIn("a@b.c", "secret"));
    } else if (operation == "signUp") {
        outcome = QCoro::waitFor(cloud.signUp("a@b.c", "secret", QString()));
    } else {
        outcome = QCoro::waitFor(cloud.signInWithGoogle());
    }
    QCOMPARE(outcome.errorMessage(), expected);
    QCOMPARE(outcome.errorKind(), client.errorKind);
}

void TestCloudSyncService::signUpName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("metadata");
    // The name is trimmed before it goes into the sign-up metadata; a name that is blank after
    // trimming sends an empty data object with no full_name key.
    QTest::newRow("trimmed") << "  Ada Lovelace " << QJsonObject{{"full_name", "Ada Lovelace"}};
    QTest::newRow("blanks only") << "   " << QJsonObject();
    QTest::newRow("empty") << "" << QJsonObject();
}

void TestCloudSyncService::signUpName()
{
    QFETCH(QString, name);
    QFETCH(QJsonObject, metadata);
    FakeBackendClient client;
    CloudSyncService cloud(&client);
    QVERIFY(QCoro::waitFor(cloud.signUp("a@b.c", "secret", name)).ok());
    // The last recorded call is the sign-up, and its "data" argument is the user metadata sent to
    // the backend.
    QCOMPARE(client.calls.last().arguments.value("data").toObject(), metadata);
}

void TestCloudSyncService::googleOpensTheBrowser()
{
    FakeBackendClient client;
    CloudSyncService cloud(&client);
    QUrl opened;
    cloud.setUrlOpener([&opened](const QUrl& url) {
        opened = url;
        return true;
    });
    QVERIFY(QCoro::waitFor(cloud.signInWithGoogle()).ok());
    QCOMPARE(client.calls.last().arguments.value("provider").toString(), "google");
    // The redirect uses the same callback scheme and path that the sign-in link tests hand to the
    // client.
    QCOMPARE(client.calls.last().arguments.value("redirectTo").toString(),
             "io.supabase.lorimek://login-callback/");
    // The opener gets the provider's sign-in address; checking its host shows that this address
    // was opened, not the redirect.
    QCOMPARE(opened.host(), "accounts.example.test");

    // An opener that reports failure turns the whole sign-in into an error carrying the Google
    // prefix.
    cloud.setUrlOpener([](const QUrl&) { return false; });
    const Status google = QCoro::waitFor(cloud.signInWithGoogle());
    QVERIFY(google.errorMessage().startsWith("Google sign-in failed: "));
}

void TestCloudSyncService::pushRules_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("sync");
    QTest::addColumn<bool>("images");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QStringList>("operations");
    // Sync off blocks every push, even with image upload on, and so does being signed out; image
    // upload adds a file upload after the upsert only when the file exists.
    QTest::newRow("sync off") << true << false << false << true << QStringList();
    QTest::newRow("images on, sync off") << true << false << true << true << QStringList();
    QTest::newRow("signed out") << false << true << true << true << QStringList();
    QTest::newRow("metadata only") << true << true << false << true << QStringList{"upsert"};
    QTest::newRow("with image") << true << true << true << true
                                << QStringList{"upsert", "uploadFile"};
    QTest::newRow("file gone") << true << true << true << false << QStringList{"upsert"};
}

void TestCloudSyncService::pushRules()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, sync);
    QFETCH(bool, images);
    QFETCH(bool, fileExists);
    QFETCH(QStringList, operations);
    // The file is created only when the case wants one, so "file gone" points at a path in an
    // empty temporary folder.
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    if (fileExists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
    FakeBackendClient client;
    if (signedIn) {
        client.setSession(sessionFor("user-1", "a@b.c"), AuthEvent::SignedIn);
    }
    CloudSyncService cloud(&client);
    // Both switches start off until settings are applied.
    QVERIFY(!cloud.syncEnabled() && !cloud.imageUploadEnabled());
    cloud.applySettings(settings(sync, images));
    QSignalSpy settled(&cloud, &CloudSyncService::pushesSettled);

    QCoro::waitFor(cloud.pushScreenshot(sampleScreenshot(path), sampleEmbedding()));
    // Only a push that reached the backend is counted, and it has settled by now.
    QCOMPARE(cloud.pushesInFlight(), 0);
    // pushesSettled fires once for each push that reached the backend, and not at all when a rule
    // stopped the push first.
    QCOMPARE(settled.count(), operations.isEmpty() ? 0 : 1);

    QStringList seen;
    for (const FakeBackendClient::Call& call : std::as_const(client.calls)) {
        seen.append(call.operation);
    }
    QCOMPARE(seen, operations);
    if (operations.contains("uploadFile")) {
        const QJsonObject upload = client.calls.last().arguments;
        QCOMPARE(upload.value("bucket").toString(), "screenshots");
        // The object path is the user id, then the screenshot id with the file's extension:
        // user-1, 42 and shot.png give user-1/42.png.
        QCOMPARE(upload.value("objectPath").toString(), "user-1/42.png");
        QCOMPARE(upload.value("filePath").toString(), path);
        // Uploads replace an existing object, so pushing the same screenshot again overwrites its
        // image.
        QCOMPARE(upload.value("replaceExisting").toBool(), true);
        QCOMPARE(upload.value("cacheControl").toString(), "3600");
    }
}

void TestCloudSyncService::pushRowExactly()
{
    FakeBackendClient client;
    client.setSession(sessionFor("user-1", "a@b.c"), AuthEvent::SignedIn);
    CloudSyncService cloud(&client);
    cloud.applySettings(settings(true, false));

    QCoro::waitFor(cloud.pushScreenshot(sampleScreenshot("C:/Shots/shot.png"), sampleEmbedding()));

    QCOMPARE(client.calls.size(), 1);
    const QJsonObject arguments = client.calls.first().arguments;
    QCOMPARE(arguments.value("table").toString(), "screenshots");
    // The conflict target is the user plus the device path, so a second push of the same file
    // updates its row instead of adding one.
    QCOMPARE(arguments.value("onConflict").toString(), "user_id,device_path");
    const QJsonObject row = arguments.value("row").toObject();
    // Exactly eleven columns are sent, so no extra field reaches the backend.
    QCOMPARE(row.keys().size(), 11);
    QCOMPARE(row.value("user_id").toString(), "user-1");
    QCOMPARE(row.value("device_path").toString(), "C:/Shots/shot.png");
    QCOMPARE(row.value("file_name").toString(), "shot.png");
    // The taken time is converted to UTC and written with milliseconds and a Z: 09:30 at +02:00
    // becomes 07:30:00.000Z.
    QCOMPARE(row.value("taken_at").toString(), "2024-05-01T07:30:00.000Z");
    QCOMPARE(row.value("title").toString(), "Invoice");
    QCOMPARE(row.value("summary").toString(), "An invoice");
    QCOMPARE(row.value("tags").toArray(), (QJsonArray{"receipt", "money"}));
    QCOMPARE(row.value("category").toString(), "Finance");
    QCOMPARE(row.value("ocr_text").toString(), "Total 42 EUR");
    // The favourite flag must be a JSON boolean, not a number or a string.
    QVERIFY(row.value("is_favorite").isBool());
    QCOMPARE(row.value("is_favorite").toBool(), true);
    const QJsonArray numbers = row.value("embedding").toArray();
    // The embedding is sent as a plain array of numbers, zeros included.
    QCOMPARE(numbers.size(), 256);
    QCOMPARE(numbers[0].toDouble(), 0.5);
    QCOMPARE(numbers[3].toDouble(), -0.25);
    QCOMPARE(numbers[255].toDouble(), 0.125);
    QCOMPARE(numbers[1].toDouble(), 0.0);
}

void TestCloudSyncService::secondPushUpdatesOneRow()
{
    QTemporaryDir dir;
    LoopbackBackendServer server;
    QVERIFY(server.listen());
    QSettings preferences(dir.filePath("prefs.ini"), QSettings::IniFormat);
    InMemoryCredentialStore credentials;
    // The real client talks to the loopback server, with its preferences in a temporary file and
    // its credentials in memory.
    SupabaseClient client(server.url(), server.apiKey(), preferences, credentials);
    const QString userId = server.addUser("ada@example.com", "secret-pass");
    CloudSyncService cloud(&client);
    cloud.applySettings(settings(true, false));
    QVERIFY(QCoro::waitFor(cloud.signIn("ada@example.com", "secret-pass")).ok());

    const Screenshot shot = sampleScreenshot(dir.filePath("shot.png"));
    QCoro::waitFor(cloud.pushScreenshot(shot, sampleEmbedding()));
    // Same path and user with a changed title and favourite flag, so the server's upsert must
    // merge this into the first row.
    QCoro::waitFor(cloud.pushScreenshot(shot.withTitle("Paid invoice").withFavorite(false),
                                        sampleEmbedding()));

    QCOMPARE(server.screenshots.size(), 1);
    const QJsonObject row = server.screenshots.first();
    QCOMPARE(row.value("user_id").toString(), userId);
    QCOMPARE(row.value("title").toString(), "Paid invoice");
    QCOMPARE(row.value("is_favorite").toBool(), false);
    // Two POSTs reached the server but only one row exists, which shows the conflict target
    // working end to end.
    QCOMPARE(server.countRequests("POST", "/rest/v1/screenshots"), 2);
    // On the wire: the row's JSON exactly as built.
    QCOMPARE(QJsonDocument::fromJson(server.requests().last().body).object(),
             CloudSyncService::screenshotRow(
                 userId, shot.withTitle("Paid invoice").withFavorite(false), sampleEmbedding()));
}

void TestCloudSyncService::pushUploadsTheImage()
{
    QTemporaryDir dir;
    LoopbackBackendServer server;
    QVERIFY(server.listen());
    QSettings preferences(dir.filePath("prefs.ini"), QSettings::IniFormat);
    InMemoryCredentialStore credentials;
    SupabaseClient client(server.url(), server.apiKey(), preferences, credentials);
    const QString userId = server.addUser("ada@example.com", "secret-pass");
    CloudSyncService cloud(&client);
    cloud.applySettings(settings(true, true));
    QVERIFY(QCoro::waitFor(cloud.signIn("ada@example.com", "secret-pass")).ok());
    // The extension is upper case, and the object key keeps it as given: 42.PNG.
    const QString path = dir.filePath("Shot.PNG");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("image bytes");
    file.close();

    QCoro::waitFor(cloud.pushScreenshot(sampleScreenshot(path), sampleEmbedding()));
    // A second push checks that the upload overwrites the existing object instead of failing on
    // it.
    QCoro::waitFor(cloud.pushScreenshot(sampleScreenshot(path), sampleEmbedding()));

    const QString key = "screenshots/" + userId + "/42.PNG";
    QVERIFY(server.objects.contains(key));
    QCOMPARE(server.objects.value(key).body, "image bytes");
    // The client sends a cache control of 3600 seconds, which the server stores as max-age=3600.
    QCOMPARE(server.objects.value(key).cacheControl, "max-age=3600");
    // The x-upsert header set to true is what lets the second upload replace the first.
    QCOMPARE(server.requests().last().header("x-upsert"), "true");
    QCOMPARE(server.countRequests("POST", "/storage/v1/object/" + key), 2);
}

void TestCloudSyncService::pushErrorsAreSilent()
{
    FakeBackendClient client;
    client.setSession(sessionFor("user-1", "a@b.c"), AuthEvent::SignedIn);
    // Every call fails with this message while a session is present, so the push reaches the
    // backend and fails at its first step.
    client.error = QStringLiteral("relation \"screenshots\" does not exist");
    CloudSyncService cloud(&client);
    cloud.applySettings(settings(true, true));
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An empty file still exists, so only the failed upsert, not a missing file, can stop the
    // upload.
    file.close();
    // The push returns normally; the error is not reported to the caller.
    QCoro::waitFor(cloud.pushScreenshot(sampleScreenshot(path), sampleEmbedding()));
    // The failed upsert ends the push: no upload after it.
    QCOMPARE(client.calls.size(), 1);
}

void TestCloudSyncService::serviceDeletedMidPush()
{
    QTemporaryDir dir;
    LoopbackBackendServer server;
    QVERIFY(server.listen());
    QSettings preferences(dir.filePath("prefs.ini"), QSettings::IniFormat);
    InMemoryCredentialStore credentials;
    SupabaseClient client(server.url(), server.apiKey(), preferences, credentials);
    server.addUser("ada@example.com", "secret-pass");
    auto cloud = std::make_unique<CloudSyncService>(&client);
    cloud->applySettings(settings(true, true));
    QVERIFY(QCoro::waitFor(cloud->signIn("ada@example.com", "secret-pass")).ok());
    const QString path = dir.filePath("shot.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("image bytes");
    file.close();
    // The upsert's answer is held back 200 ms, so the service can be destroyed while the push
    // waits for it.
    LoopbackResponse late = LoopbackResponse::text(201, {});
    late.delay = 200ms;
    server.script("/rest/v1/screenshots", late);
    // Counted before the push, so the later wait can spot exactly this one answer.
    const int answered = server.answeredRequests();

    QCoro::Task<> push = cloud->pushScreenshot(sampleScreenshot(path), sampleEmbedding());
    QTRY_COMPARE(server.countRequests("POST", "/rest/v1/screenshots"), 1);
    // Gone while the push waits for the backend: the push ends without touching it, and
    // nothing is uploaded on its behalf.
    cloud.reset();
    // Waits for the delayed answer to reach the client, then for the push's task to finish.
    QTRY_COMPARE(server.answeredRequests(), answered + 1);
    QTRY_VERIFY(push.isReady());
    // A short pause gives any stray upload time to reach the server before the check.
    QTest::qWait(50);
    QVERIFY(server.objects.isEmpty());
}

void TestCloudSyncService::accountStateFollowsTheStream()
{
    FakeBackendClient client;
    // With no profile row, the profile is built from the session's user alone.
    client.rowToReturn = std::nullopt;
    CloudSyncService cloud(&client);
    AccountState account(cloud);
    QSignalSpy signedIn(&account, &AccountState::isSignedInChanged);
    QVERIFY(account.authState()); // the latest state was replayed at once
    QVERIFY(!account.isSignedIn());

    // The sign-in state is checked straight after the event without waiting; only the profile load
    // needs QTRY.
    client.setSession(sessionFor("user-1", "ada@example.com"), AuthEvent::SignedIn);
    QVERIFY(account.isSignedIn());
    QCOMPARE(account.userEmail(), "ada@example.com");
    QCOMPARE(signedIn.size(), 1);
    QTRY_VERIFY(account.profile().has_value());
    // With no row and no name in the metadata, the display name is the part of the e-mail before
    // the @.
    QCOMPARE(account.displayName(), "ada");

    // A refreshed token for the same user neither changes the user nor reloads the profile.
    const qsizetype reads = client.calls.size();
    client.setSession(sessionFor("user-1", "ada@example.com"), AuthEvent::TokenRefreshed);
    QCOMPARE(account.authState()->event, AuthEvent::TokenRefreshed);
    QCOMPARE(client.calls.size(), reads);

    // Sign-out clears the profile as well as the user, and the spy sees the second change of
    // signed-in state.
    client.setSession(std::nullopt, AuthEvent::SignedOut);
    QVERIFY(!account.isSignedIn());
    QVERIFY(!account.profile());
    QCOMPARE(signedIn.size(), 2);
}

void TestCloudSyncService::profileWithAndWithoutRow()
{
    FakeBackendClient client;
    CloudSyncService cloud(&client);
    AccountState account(cloud);

    // The profile loads by itself after sign-in; the name, initials and member-since below come
    // from this session's user.
    client.setSession(
        sessionFor("user-1", "grace@example.com", {{"full_name", "Grace Brewster Hopper"}}),
        AuthEvent::SignedIn);
    QTRY_VERIFY(account.profile().has_value());
    QCOMPARE(account.fullName(), "Grace Brewster Hopper");
    QCOMPARE(account.initials(), "GH");
    QCOMPARE(account.email(), "grace@example.com");
    QCOMPARE(account.memberSince(), QDateTime(QDate(2024, 1, 15), QTime(9, 0), Qt::UTC));
    const QJsonObject read = client.calls.last().arguments;
    QCOMPARE(read.value("table").toString(), "profiles");
    // The read asks the profiles table for three columns, filtered on id equal to the user id.
    QCOMPARE(read.value("columns").toString(), "email,full_name,created_at");
    QCOMPARE(read.value("filterColumn").toString(), "id");
    QCOMPARE(read.value("filterValue").toString(), "user-1");

    client.rowToReturn = QJsonObject{{"email", "work@example.com"},
                                     {"full_name", ""},
                                     {"created_at", "2023-06-01T12:00:00+00:00"}};
    QSignalSpy changed(&account, &AccountState::profileChanged);
    // A manual refresh reads the row again, and profileLoading drops to false once it finishes.
    account.refreshProfile();
    QTRY_VERIFY(!account.profileLoading());
    QCOMPARE(account.email(), "work@example.com");
    QCOMPARE(account.displayName(), "work"); // the row's empty name wins over the metadata
    QCOMPARE(account.initials(), "W");
    QCOMPARE(account.memberSince(), QDateTime(QDate(2023, 6, 1), QTime(12, 0), Qt::UTC));
    // At least one change signal is required; more are allowed.
    QVERIFY(changed.size() >= 1);

    // A failing read falls back to the user's own data.
    client.error = QStringLiteral("permission denied");
    account.refreshProfile();
    QTRY_VERIFY(!account.profileLoading());
    QCOMPARE(account.displayName(), "Grace Brewster Hopper");
}

void TestCloudSyncService::profileOfAnotherUserIsNeverShown()
{
    FakeBackendClient client;
    CloudSyncService cloud(&client);
    AccountState account(cloud);
    client.setSession(sessionFor("user-1", "one@example.com"), AuthEvent::SignedIn);
    QTRY_VERIFY(account.profile().has_value());
    // Switches straight to another user with no sign-out in between.
    client.setSession(sessionFor("user-2", "two@example.com"), AuthEvent::SignedIn);
    // Right after the switch the first user's profile must already be gone: there is either no
    // profile yet or the new user's one.
    QVERIFY(!account.profile() || account.email() == "two@example.com");
    QTRY_COMPARE(account.email(), "two@example.com");
}

QTEST_GUILESS_MAIN(TestCloudSyncService)
#include "tst_cloud_sync_service.moc"
