/*
 * Tests SupabaseClient against an in-process loopback backend. Each slot builds a Fixture, which
 * wires one client to a fresh server, an INI preference store in a temporary folder and an
 * in-memory credential store. Tests run the client's coroutines to completion with QCoro::waitFor.
 * They then check the returned Result or Status, how often authStateChanged fired (through
 * QSignalSpy), the requests the server recorded, and what ended up in the two stores. Scripted
 * server answers produce rejections, malformed or truncated bodies, hangs, slow or oversized
 * transfers. Log checks install a message handler that appends to a file-scope list, so they must
 * restore the previous handler and filter rules before asserting on it.
 */
#include "core/config/app_paths.h"
#include "core/config/app_secrets.h"
#include "platform/credential_store.h"
#include "services/cloud/pkce.h"
#include "services/cloud/supabase_client.h"
#include "support/loopback_backend_server.h"
#include "support/unavailable_credential_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <memory>

using namespace std::chrono_literals;

// QTest data columns of type LoopbackResponse need this meta-type declaration; the badAnswers,
// badTableAnswers and backendTexts data tables rely on it.
Q_DECLARE_METATYPE(LoopbackResponse)

namespace {

// Shared test account, used by Fixture::signIn and perform; signIn registers it only when the
// server lacks it, so one test can sign in several times.
constexpr auto kEmail = "ada@example.com";
constexpr auto kPassword = "correct horse battery";

// Everything a client needs, wired to a fresh loopback backend.
struct Fixture {
    // Declared first so it is destroyed last, after the preference file inside it is no longer
    // used.
    QTemporaryDir dir;
    LoopbackBackendServer server;
    // Built in the constructor body from the temporary folder's path, as an INI file.
    std::unique_ptr<QSettings> preferences;
    // Every client made by newClient gets this same store, so a second client sees the session the
    // first one saved, which is how the restore tests model a restart.
    InMemoryCredentialStore credentials;
    // Declared last so it is destroyed first, before the server and stores it was built over.
    std::unique_ptr<SupabaseClient> client;

    Fixture()
    {
        // listen() runs before newClient reads server.url() and the API key.
        server.listen();
        preferences = std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")),
                                                  QSettings::IniFormat);
        // The client exists from construction on, so anything already in the stores is picked up
        // before a test body runs.
        client = newClient();
    }
    // Each call makes an independent client over the same server and stores; the caller owns it.
    // Tests use it as the next application start, or as a second client next to the fixture's own.
    std::unique_ptr<SupabaseClient> newClient()
    {
        return std::make_unique<SupabaseClient>(server.url(), server.apiKey(), *preferences,
                                                credentials);
    }
    // Signs the fixture's client in and asserts success, so tests that need a failed sign-in call
    // signInWithPassword directly instead.
    AuthSession signIn()
    {
        // An empty id means the e-mail is unknown; without this check, a second signIn in the same
        // test would try to register the account again.
        if (server.userId(QLatin1String(kEmail)).isEmpty()) {
            server.addUser(QLatin1String(kEmail), QLatin1String(kPassword), QStringLiteral("Ada"));
        }
        const Result<AuthSession> session = QCoro::waitFor(
            client->signInWithPassword(QLatin1String(kEmail), QLatin1String(kPassword)));
        Q_ASSERT(session.ok());
        return session.value();
    }
    // Reference into the server's request list; tests read it before the next request, since
    // appending to a QList may move its elements.
    const LoopbackRequest& last() const { return server.requests().last(); }
    // An unparsable or non-object body gives an empty QJsonObject, so value() lookups return
    // undefined instead of failing.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(last().body).object(); }
};

// Follows one address without following its redirect; gives the Location.
QString redirectOf(const QUrl& url)
{
    // The reply is declared after the manager, so the unique_ptr deletes the reply before the
    // manager goes away.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // With manual redirects the reply stops at the redirect answer itself, so its Location header
    // can be read instead of the target's.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("apikey", LoopbackBackendServer::defaultKey.toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    // Runs the event loop until the request finishes.
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    // Empty when the answer had no Location header.
    return QString::fromUtf8(reply->rawHeader("Location"));
}

// A plain function pointer goes to qInstallMessageHandler and cannot capture state, so the lines
// go into this file-scope list; tests clear it before installing the handler.
QStringList capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // Keeps only the text; the message type and source context are dropped.
    capturedMessages.append(message);
}

} // namespace

// Each private slot is one QtTest case; a slot with a _data twin runs once for each row added
// there.
class TestSupabaseClient : public QObject {
    Q_OBJECT
private slots:
    void projectReference_data();
    void projectReference();
    void pkceVerifierAndChallenge();
    void signInSuccess();
    void signInRejected_data();
    void signInRejected();
    void signInWithoutCredentialStore();
    void signUpWithSession();
    void signUpAwaitingConfirmation();
    void pkceRoundTrip();
    void linkCarryingError_data();
    void linkCarryingError();
    void linkWithForeignSchemeIgnored();
    void linkWithoutPendingSignIn();
    void linkWithTokensInsteadOfCode();
    void refreshBeforeExpiredRequest();
    void singleRefreshInFlight();
    void rejectedRefreshOfExpiredSessionSignsOut();
    void offlineRefreshBacksOff();
    void clientDeletedMidRefresh();
    void restoreOnInitialize();
    void restoreExpiredSessionRefreshes();
    void restoreUnreadableSession();
    void signOut();
    void authStateReplaysLatest();
    void selectSingle();
    void selectSingleRejectsSeveralRows();
    void upsertBodyAndHeaders();
    void uploadPathAndHeaders();
    void uploadDuplicateWithoutReplace();
    void invokeFunction();
    void badAnswers_data();
    void badAnswers();
    void badTableAnswers_data();
    void badTableAnswers();
    void noSecretInLogs();
    void tricklingAnswersEndAtTheDeadline_data();
    void tricklingAnswersEndAtTheDeadline();
    void oversizedAnswersAreCutOff_data();
    void oversizedAnswersAreCutOff();
    void backendTextsComeWithoutControls_data();
    void backendTextsComeWithoutControls();
    void sessionsAreKeptPerLibrary();
    void clientOfALibrary();
};

// Rows map a base URL to the first label of its host. The hosted name drops its domain, and a
// trailing slash changes nothing. A loopback address gives "127", which is why later storage keys
// start with "sb-127".
void TestSupabaseClient::projectReference_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("reference");
    QTest::newRow("hosted") << "https://abcdefgh.supabase.co"
                            << "abcdefgh";
    QTest::newRow("trailing slash") << "https://xyz.supabase.co/"
                                    << "xyz";
    QTest::newRow("loopback") << "http://127.0.0.1:5000"
                              << "127";
}

void TestSupabaseClient::projectReference()
{
    QFETCH(QString, url);
    QFETCH(QString, reference);
    QCOMPARE(SupabaseClient::projectReference(QUrl(url)), reference);
}

void TestSupabaseClient::pkceVerifierAndChallenge()
{
    const QString first = Pkce::generateVerifier();
    const QString second = Pkce::generateVerifier();
    QVERIFY(Pkce::isValidVerifier(first));
    // Two fresh verifiers must differ, so generation is not a fixed value.
    QVERIFY(first != second);
    // RFC 7636 appendix B.
    QCOMPARE(Pkce::challengeFor(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
             QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    // Five characters is below the length PKCE requires.
    QVERIFY(!Pkce::isValidVerifier(QStringLiteral("short")));
    // Fifty characters lies inside PKCE's 43 to 128 range, so this refusal comes from the slash
    // character, not the length.
    QVERIFY(!Pkce::isValidVerifier(QString(50, u'/')));
}

void TestSupabaseClient::signInSuccess()
{
    Fixture f;
    const QString id = f.server.addUser(QLatin1String(kEmail), QLatin1String(kPassword), "Ada");
    // The spy is attached before signing in so it counts exactly the events this sign-in emits.
    QSignalSpy changes(f.client.get(), &BackendClient::authStateChanged);

    const Result<AuthSession> session = QCoro::waitFor(
        f.client->signInWithPassword(QLatin1String(kEmail), QLatin1String(kPassword)));

    QVERIFY(session.ok());
    QCOMPARE(session->user.id, id);
    QCOMPARE(f.client->currentUser()->email, QLatin1String(kEmail));
    QCOMPARE(f.client->currentUser()->userMetadata.value("full_name").toString(), "Ada");
    // Compared to the millisecond and in UTC, so parsing created_at must keep fractional seconds
    // and the zone.
    QCOMPARE(f.client->currentUser()->createdAt,
             QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 123), Qt::UTC));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(f.client->latestAuthState().event, AuthEvent::SignedIn);

    const LoopbackRequest& request = f.last();
    QCOMPARE(request.path, "/auth/v1/token");
    QCOMPARE(request.queryValue("grant_type"), "password");
    QCOMPARE(request.header("apikey"), f.server.apiKey().toUtf8());
    QCOMPARE(request.header("authorization"), QByteArray()); // a publishable key is no bearer
    // Auth calls carry a pinned API-version header alongside the key.
    QCOMPARE(request.header("x-supabase-api-version"), "2024-01-01");
    QCOMPARE(f.lastBody().value("email").toString(), QLatin1String(kEmail));

    // The preference store holds only a marker; the session lives in the credential store.
    const QString key = f.client->storageKey();
    // With the loopback reference the key is "sb-127-auth-token": both checks pass on it, sharing
    // the hyphen after 127.
    QVERIFY(key.startsWith("sb-127-") && key.endsWith("-auth-token"));
    QCOMPARE(f.preferences->value(key).toString(),
             QString::fromLatin1(SupabaseClient::kStoredMarker));
    QFile prefsFile(f.preferences->fileName());
    // sync() flushes the QSettings to disk before the raw file is read; without it the file might
    // not yet hold the marker.
    f.preferences->sync();
    QVERIFY(prefsFile.open(QIODevice::ReadOnly));
    const QByteArray prefsText = prefsFile.readAll();
    // Searches the raw file text rather than one key, so a token written under any key would be
    // caught.
    QVERIFY(!prefsText.contains(session->refreshToken.toUtf8()));
    QVERIFY(!prefsText.contains(session->accessToken.toUtf8()));
    const QJsonObject stored =
        QJsonDocument::fromJson(f.credentials.value(key).value_or(QString()).toUtf8()).object();
    QCOMPARE(stored.value("refresh_token").toString(), session->refreshToken);
    // A numeric absolute expiry is what lets a later client choose between using the saved session
    // and refreshing it first, as restoreExpiredSessionRefreshes shows.
    QVERIFY(stored.value("expires_at").isDouble());
    QCOMPARE(f.server.refusedRequests(), 0);
}

void TestSupabaseClient::signInRejected_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << "wrong" << true << "Invalid login credentials";
    QTest::newRow("unconfirmed") << kPassword << false << "Email not confirmed";
}

void TestSupabaseClient::signInRejected()
{
    QFETCH(QString, password);
    QFETCH(bool, confirmed);
    QFETCH(QString, message);
    Fixture f;
    // Empty metadata and the row's confirmation flag; the password stored is always the right one.
    f.server.addUser(QLatin1String(kEmail), QLatin1String(kPassword), {}, confirmed);
    QSignalSpy changes(f.client.get(), &BackendClient::authStateChanged);

    const Result<AuthSession> session =
        QCoro::waitFor(f.client->signInWithPassword(QLatin1String(kEmail), password));

    QVERIFY(!session.ok());
    QCOMPARE(session.errorMessage(), message);
    QCOMPARE(session.errorKind(), ErrorKind::Rejected);
    QVERIFY(!f.client->currentSession());
    // A failed sign-in emits no event and writes nothing to either store.
    QCOMPARE(changes.size(), 0);
    QVERIFY(!f.client->hasPersistedSession());

    // The older error shape carries the text in "msg": it comes back unchanged as well.
    f.server.script("/auth/v1/token",
                    LoopbackResponse::json(400, QJsonObject{{"code", 400},
                                                            {"error_code", "invalid_credentials"},
                                                            {"msg", "Invalid login credentials"}}));
    // The scripted answer replaces the server's usual reply for the next call on that path.
    const Result<AuthSession> legacy =
        QCoro::waitFor(f.client->signInWithPassword(QLatin1String(kEmail), password));
    QCOMPARE(legacy.errorMessage(), "Invalid login credentials");
    QCOMPARE(legacy.errorKind(), ErrorKind::Rejected);
}

void TestSupabaseClient::signInWithoutCredentialStore()
{
    // Declared before the Fixture, so the locally built client, destroyed first, never outlives
    // either store.
    UnavailableCredentialStore unavailable;
    Fixture f;
    f.server.addUser(QLatin1String(kEmail), QLatin1String(kPassword), "Ada");
    // Built directly instead of taking the fixture's client, so it pairs the fixture's preferences
    // with a store that cannot save.
    SupabaseClient client(f.server.url(), f.server.apiKey(), *f.preferences, unavailable);
    QSignalSpy changes(&client, &BackendClient::authStateChanged);

    const Result<AuthSession> session =
        QCoro::waitFor(client.signInWithPassword(QLatin1String(kEmail), QLatin1String(kPassword)));

    // Not reported as a sign-in that the next start would have forgotten.
    QVERIFY(!session.ok());
    // The failure text is the credential store's own message, which carries an unlock command for
    // the user.
    QCOMPARE(session.errorMessage(), CredentialStore::unavailableMessage);
    QVERIFY(session.errorMessage().contains("gnome-keyring-daemon --unlock"));
    QVERIFY(!client.currentSession());
    QCOMPARE(changes.size(), 0);
    QVERIFY(!client.hasPersistedSession());
}

void TestSupabaseClient::signUpWithSession()
{
    Fixture f;
    // The metadata object is sent under "data" and becomes the user's metadata.
    const Result<std::optional<AuthSession>> result = QCoro::waitFor(f.client->signUp(
        "new@example.com", "secret-pass", QJsonObject{{"full_name", "Grace Hopper"}}));

    QVERIFY(result.ok());
    QVERIFY(result.value().has_value());
    QCOMPARE(f.client->currentUser()->userMetadata.value("full_name").toString(), "Grace Hopper");
    QCOMPARE(f.client->latestAuthState().event, AuthEvent::SignedIn);
    const LoopbackRequest& request = f.last();
    QCOMPARE(request.path, "/auth/v1/signup");
    // redirect_to tells the backend where confirmation links should lead; here it is the app's own
    // callback address.
    QCOMPARE(request.queryValue("redirect_to"), QLatin1String(SupabaseClient::kRedirectAddress));
    const QJsonObject body = f.lastBody();
    QCOMPARE(body.value("data").toObject().value("full_name").toString(), "Grace Hopper");
    // PKCE fields are sent even when auto-confirm returns a session at once. Forty-three
    // characters is the unpadded base64url form of a 32-byte SHA-256 digest.
    QCOMPARE(body.value("code_challenge_method").toString(), "s256");
    QCOMPARE(body.value("code_challenge").toString().size(), 43);
    QVERIFY(body.value("gotrue_meta_security").isObject());
    // A session came at once: no verifier is left waiting.
    QVERIFY(!f.credentials.value(f.client->storageKey() + "-code-verifier"));
}

void TestSupabaseClient::signUpAwaitingConfirmation()
{
    Fixture f;
    // With auto-confirm off, the server answers a sign-up without a session, so the client must
    // wait for the e-mail link.
    f.server.autoConfirm = false;
    QSignalSpy changes(f.client.get(), &BackendClient::authStateChanged);

    const Result<std::optional<AuthSession>> result =
        QCoro::waitFor(f.client->signUp("new@example.com", "secret-pass", QJsonObject()));

    QVERIFY(result.ok());
    QVERIFY(!result.value().has_value());
    QVERIFY(!f.client->currentSession());
    QCOMPARE(changes.size(), 0);
    // The verifier is kept under the storage key plus "-code-verifier", and the challenge that was
    // sent must be derived from it.
    const std::optional<QString> verifier =
        f.credentials.value(f.client->storageKey() + "-code-verifier");
    QVERIFY(verifier);
    QCOMPARE(f.lastBody().value("code_challenge").toString(), Pkce::challengeFor(*verifier));

    // The confirmation e-mail's link completes the sign-in on this device.
    const QString link = f.server.confirmationLink("new@example.com");
    // The server builds the link the confirmation e-mail would carry, addressed to the app's
    // callback.
    QVERIFY(link.startsWith(QLatin1String(SupabaseClient::kRedirectAddress)));
    const Result<AuthSession> session = QCoro::waitFor(f.client->getSessionFromUrl(QUrl(link)));
    QVERIFY2(session.ok(), qPrintable(session.errorMessage()));
    QCOMPARE(session->user.email, "new@example.com");
    QCOMPARE(changes.size(), 1);
    // A completed exchange removes the verifier, so the same link cannot sign in twice.
    QVERIFY(!f.credentials.value(f.client->storageKey() + "-code-verifier"));
}

void TestSupabaseClient::pkceRoundTrip()
{
    Fixture f;
    // The e-mail the server will report for the account created by the OAuth flow.
    f.server.oauthEmail = QStringLiteral("google.person@example.com");

    // Only builds the address and stores a verifier; the loopback server records no request for
    // it, as linkCarryingError checks.
    const Result<QUrl> address = QCoro::waitFor(f.client->oauthSignInUrl(
        "google", QUrl(QString::fromLatin1(SupabaseClient::kRedirectAddress))));
    QVERIFY(address.ok());
    const QUrlQuery query(address->query());
    QCOMPARE(address->path(), "/auth/v1/authorize");
    QCOMPARE(query.queryItemValue("provider"), "google");
    // redirect_to is percent-encoded inside the query, so it is compared fully decoded.
    QCOMPARE(query.queryItemValue("redirect_to", QUrl::FullyDecoded),
             QLatin1String(SupabaseClient::kRedirectAddress));
    QCOMPARE(query.queryItemValue("code_challenge_method"), "s256");
    const std::optional<QString> verifier =
        f.credentials.value(f.client->storageKey() + "-code-verifier");
    QVERIFY(verifier);
    QCOMPARE(query.queryItemValue("code_challenge"), Pkce::challengeFor(*verifier));
    // Only the challenge travels in the browser address; the verifier stays in the credential
    // store until the code is exchanged.
    QVERIFY(!address->toString().contains(*verifier));

    // The browser's trip ends in a redirect to our scheme with a code.
    const QString location = redirectOf(address.value());
    // redirectOf stands in for the browser's trip: the server's authorize endpoint answers with a
    // redirect whose query carries the code.
    QVERIFY(location.startsWith(QLatin1String(SupabaseClient::kRedirectAddress) + "?code="));

    QSignalSpy changes(f.client.get(), &BackendClient::authStateChanged);
    const Result<AuthSession> session = QCoro::waitFor(f.client->getSessionFromUrl(QUrl(location)));
    QVERIFY2(session.ok(), qPrintable(session.errorMessage()));
    QCOMPARE(session->user.email, "google.person@example.com");
    QCOMPARE(changes.size(), 1);
    // The code exchange uses the pkce grant and sends the stored verifier in the body.
    QCOMPARE(f.last().queryValue("grant_type"), "pkce");
    QCOMPARE(f.lastBody().value("code_verifier").toString(), *verifier);
    QVERIFY(!f.credentials.value(f.client->storageKey() + "-code-verifier"));

    // The same link again: no sign-in is waiting for it, and nothing is sent.
    const qsizetype sent = f.server.requests().size();
    // The verifier was consumed, so the replayed link fails locally and the request count stays
    // where it was.
    const Result<AuthSession> again = QCoro::waitFor(f.client->getSessionFromUrl(QUrl(location)));
    QVERIFY(!again.ok());
    QCOMPARE(f.server.requests().size(), sent);
}

void TestSupabaseClient::linkCarryingError_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("message");
    // Error in the query: "+" decodes to a space, so "Email+link+is+invalid" becomes "Email link
    // is invalid".
    QTest::newRow("query") << "io.supabase.lorimek://login-callback/?error=access_denied"
                              "&error_code=otp_expired&error_description=Email+link+is+invalid"
                           << "Email link is invalid";
    // Error in the fragment: "%20" decodes to a space, and the unrelated "sb=" item is ignored.
    QTest::newRow("fragment") << "io.supabase.lorimek://login-callback/#error=server_error"
                                 "&error_description=Database%20error&sb="
                              << "Database error";
    // With no description, the error code itself becomes the message.
    QTest::newRow("code only") << "io.supabase.lorimek://login-callback/?error_code=bad_oauth_state"
                               << "bad_oauth_state";
}

void TestSupabaseClient::linkCarryingError()
{
    QFETCH(QString, link);
    QFETCH(QString, message);
    Fixture f;
    // Starts an OAuth flow so a verifier is pending; the error link must then clear it.
    QVERIFY(
        QCoro::waitFor(f.client->oauthSignInUrl("google", QUrl(SupabaseClient::kRedirectAddress)))
            .ok());

    const Result<AuthSession> session = QCoro::waitFor(f.client->getSessionFromUrl(QUrl(link)));

    QVERIFY(!session.ok());
    QCOMPARE(session.errorMessage(), message);
    QVERIFY(!f.client->currentSession());
    // The server saw nothing at all, so building the OAuth address sent no request either.
    QCOMPARE(f.server.requests().size(), 0);
    // The flow is over: its verifier is gone.
    QVERIFY(!f.credentials.value(f.client->storageKey() + "-code-verifier"));
}

void TestSupabaseClient::linkWithForeignSchemeIgnored()
{
    Fixture f;
    QVERIFY(
        QCoro::waitFor(f.client->oauthSignInUrl("google", QUrl(SupabaseClient::kRedirectAddress)))
            .ok());
    QSignalSpy changes(f.client.get(), &BackendClient::authStateChanged);

    // Same path and code as a real callback, but another scheme and host, so the client rejects it
    // before any exchange.
    const Result<AuthSession> session = QCoro::waitFor(
        f.client->getSessionFromUrl(QUrl("https://elsewhere.example/login-callback/?code=abc")));

    QVERIFY(!session.ok());
    // No request and no event: the link is dropped, and the pending verifier stays for the real
    // callback.
    QCOMPARE(f.server.requests().size(), 0);
    QCOMPARE(changes.size(), 0);
    // A stray link does not spend the pending sign-in.
    QVERIFY(f.credentials.value(f.client->storageKey() + "-code-verifier"));
}

void TestSupabaseClient::linkWithoutPendingSignIn()
{
    Fixture f;
    // A well-formed callback with a code, but no verifier is stored, so no exchange can be
    // attempted.
    const Result<AuthSession> session = QCoro::waitFor(
        f.client->getSessionFromUrl(QUrl("io.supabase.lorimek://login-callback/?code=abc")));
    QVERIFY(!session.ok());
    QCOMPARE(f.server.requests().size(), 0);
}

void TestSupabaseClient::linkWithTokensInsteadOfCode()
{
    Fixture f;
    // Tokens handed over directly in the fragment are not accepted; only a code exchanged with a
    // verifier signs in.
    const Result<AuthSession> session = QCoro::waitFor(f.client->getSessionFromUrl(
        QUrl("io.supabase.lorimek://login-callback/#access_token=forged&refresh_token=forged"
             "&expires_in=3600&token_type=bearer")));
    QVERIFY(!session.ok());
    QVERIFY(!f.client->currentSession());
    QCOMPARE(f.server.requests().size(), 0);
}

void TestSupabaseClient::refreshBeforeExpiredRequest()
{
    Fixture f;
    f.server.accessTokenLifetime = 5; // inside the 30 s margin: expired for the client
    const AuthSession first = f.signIn();
    QSignalSpy changes(f.client.get(), &BackendClient::authStateChanged);

    // The upsert's token check sees an expired session, so a refresh is sent before the table
    // request.
    const Status upserted = QCoro::waitFor(f.client->upsert(
        "screenshots", QJsonObject{{"user_id", first.user.id}, {"device_path", "/a.png"}},
        "user_id,device_path"));

    QVERIFY2(upserted.ok(), qPrintable(upserted.errorMessage()));
    const QList<LoopbackRequest>& requests = f.server.requests();
    // The second-to-last request is the refresh and the last is the upsert; the refresh body
    // carries the first session's refresh token.
    QCOMPARE(requests[requests.size() - 2].queryValue("grant_type"), "refresh_token");
    QCOMPARE(QJsonDocument::fromJson(requests[requests.size() - 2].body)
                 .object()
                 .value("refresh_token")
                 .toString(),
             first.refreshToken);
    const AuthSession second = *f.client->currentSession();
    QVERIFY(second.refreshToken != first.refreshToken); // rotated
    // The upsert goes out with the refreshed access token, not the expired one.
    QCOMPARE(requests.last().header("authorization"), "Bearer " + second.accessToken.toUtf8());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(f.client->latestAuthState().event, AuthEvent::TokenRefreshed);
    // The stored session follows the rotation.
    QVERIFY(f.credentials.value(f.client->storageKey())->contains(second.refreshToken));
}

void TestSupabaseClient::singleRefreshInFlight()
{
    Fixture f;
    f.server.accessTokenLifetime = 5;
    f.signIn();

    // Both tasks are created before either is awaited; QCoro tasks start eagerly, so both reach
    // the expired-token check together.
    auto first = f.client->selectSingle("profiles", "email", "id", "x");
    auto second = f.client->selectSingle("profiles", "email", "id", "y");
    // Awaiting in order is enough, since the second task has already been running.
    const auto a = QCoro::waitFor(first);
    const auto b = QCoro::waitFor(second);

    QVERIFY2(a.ok(), qPrintable(a.errorMessage()));
    QVERIFY2(b.ok(), qPrintable(b.errorMessage()));
    QCOMPARE(f.server.countRequests("POST", "/auth/v1/token"), 2); // sign-in + one refresh
    QCOMPARE(f.server.countRequests("GET", "/rest/v1/profiles"), 2);
}

void TestSupabaseClient::rejectedRefreshOfExpiredSessionSignsOut()
{
    Fixture f;
    // A zero lifetime makes the signed-in session expired at once.
    f.server.accessTokenLifetime = 0;
    f.signIn();
    // After revoking, the server refuses every refresh token it issued.
    f.server.revokeAllTokens();
    QSignalSpy changes(f.client.get(), &BackendClient::authStateChanged);

    // A refresh that the backend rejects, while the access token has also expired, ends the
    // session locally.
    const Status refreshed = QCoro::waitFor(f.client->refreshSession());

    QVERIFY(!refreshed.ok());
    // The backend's message comes back verbatim.
    QCOMPARE(refreshed.errorMessage(), "Invalid Refresh Token: Refresh Token Not Found");
    QVERIFY(!f.client->currentSession());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(f.client->latestAuthState().event, AuthEvent::SignedOut);
    // Both the preference marker and the credential entry are removed, so the next start finds
    // nothing to restore.
    QVERIFY(!f.client->hasPersistedSession());
    QVERIFY(!f.credentials.value(f.client->storageKey()));
}

void TestSupabaseClient::offlineRefreshBacksOff()
{
    Fixture f;
    f.server.accessTokenLifetime = 5; // inside the margin: every check wants a refresh
    f.signIn();
    // Six failures: one from the periodic check and five explicit refreshes. Each scripted answer
    // serves one request, as the counts below show.
    const int failures = 6;
    for (int i = 0; i < failures; ++i) {
        // Queues one 503 per expected failure on the token path.
        f.server.script("/auth/v1/token",
                        LoopbackResponse::json(503, QJsonObject{{"message", "offline"}}));
    }
    // Counts every token POST, both sign-ins and refreshes, so the baseline is taken first.
    const auto refreshes = [&f] { return f.server.countRequests("POST", "/auth/v1/token"); };
    const int signIns = refreshes();
    // Enables all logging categories under "lorimek" so the refresh messages reach the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("lorimek.*=true"));
    capturedMessages.clear();
    // Keeps the previous handler so it can be put back once the loop is done.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    // The periodic check fails once, then leaves the backend alone for the back-off.
    f.client->setRefreshInterval(5ms);
    // QTRY_COMPARE polls until the first periodic failure sets the delay to 20 s.
    QTRY_COMPARE(f.client->refreshRetryDelay(), 20s);
    // At a 5 ms interval, 300 ms gives the timer many chances, yet only one refresh reaches the
    // server, so the periodic check respects the back-off.
    QTest::qWait(300);
    QCOMPARE(refreshes(), signIns + 1);
    // Every further failure doubles the wait, up to five minutes.
    for (const std::chrono::seconds expected : {40s, 80s, 160s, 300s, 300s}) {
        // Explicit refreshes still go out during the back-off; each failure doubles the delay: 20
        // to 40, 80, 160, then 320 capped to 300, and 300 again.
        QVERIFY(!QCoro::waitFor(f.client->refreshSession()).ok());
        QCOMPARE(f.client->refreshRetryDelay(), expected);
    }
    // One periodic plus five explicit refreshes used up all six scripted failures.
    QCOMPARE(refreshes(), signIns + failures);
    // Back online: the next refresh works and the wait is gone.
    QVERIFY(QCoro::waitFor(f.client->refreshSession()).ok());
    // The seventh token request gets the server's normal reply, and success resets the delay to
    // zero.
    QCOMPARE(f.client->refreshRetryDelay(), 0s);

    // Restored before the asserts on the captured lines so those checks run with normal logging
    // again.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // One line when refreshes start failing, one when they work again.
    QCOMPARE(capturedMessages.filter("session refresh failed").size(), 1);
    // The messages mark changes of state, not each failure: six failures give one "failed" line.
    QCOMPARE(capturedMessages.filter("session refresh works again").size(), 1);
}

void TestSupabaseClient::clientDeletedMidRefresh()
{
    Fixture f;
    f.server.accessTokenLifetime = 5;
    f.signIn();
    // A 503 that arrives only after half a second, long after the client is gone.
    LoopbackResponse late = LoopbackResponse::json(503, QJsonObject{{"message", "slow"}});
    // Half a second, long after the client is destroyed below.
    late.delay = 500ms;
    f.server.script("/auth/v1/token", late);
    QSignalSpy changes(f.client.get(), &BackendClient::authStateChanged);
    const QString key = f.client->storageKey();

    // Two callers wait for the same refresh; the client goes away before the backend answers.
    QCoro::Task<Status> first = f.client->refreshSession();
    // Both callers join one refresh: the count below is the sign-in plus a single refresh request.
    QCoro::Task<Status> second = f.client->refreshSession();
    // Waits until the refresh request has reached the server, so destruction really happens
    // mid-flight.
    QTRY_COMPARE(f.server.countRequests("POST", "/auth/v1/token"), 2);
    // Destroys the client while the delayed answer is still pending.
    f.client.reset();

    // Both end as failures instead of waiting forever, and the session is left as it was.
    QVERIFY(first.isReady());
    // Both tasks are already finished right after the reset, without the event loop running, so
    // destroying the client completes its waiting callers.
    QVERIFY(second.isReady());
    QVERIFY(!QCoro::waitFor(std::move(first)).ok());
    QVERIFY(!QCoro::waitFor(std::move(second)).ok());
    // No sign-out happens on destruction: both stores still hold the session.
    QCOMPARE(changes.size(), 0);
    QVERIFY(f.credentials.value(key));
    QVERIFY(f.preferences->contains(key));
}

void TestSupabaseClient::restoreOnInitialize()
{
    Fixture f;
    const AuthSession session = f.signIn();
    const qsizetype sent = f.server.requests().size();

    // A new client (the next start) finds the session at once, without a network call.
    auto restarted = f.newClient();
    // The new client restored the session in its constructor from the marker and the credential
    // entry, before any request.
    QVERIFY(restarted->hasPersistedSession());
    QVERIFY(restarted->currentSession());
    QCOMPARE(restarted->currentSession()->refreshToken, session.refreshToken);
    QCOMPARE(restarted->currentUser()->email, QLatin1String(kEmail));
    // A restored session is reported as InitialSession, not SignedIn.
    QCOMPARE(restarted->latestAuthState().event, AuthEvent::InitialSession);
    // Returns true at once because nothing is left to restore; the request count confirms no
    // network use.
    QVERIFY(QCoro::waitFor(restarted->waitForRestoredSession(5s)));
    QCOMPARE(f.server.requests().size(), sent);

    // Initialising again changes nothing.
    QSignalSpy changes(restarted.get(), &BackendClient::authStateChanged);
    // A second initialize finds the session already restored and emits nothing.
    restarted->initialize();
    QCOMPARE(changes.size(), 0);
}

void TestSupabaseClient::restoreExpiredSessionRefreshes()
{
    Fixture f;
    // One second of lifetime is inside the client's 30 s margin, so the saved session counts as
    // expired when restored.
    f.server.accessTokenLifetime = 1;
    const AuthSession session = f.signIn();

    auto restarted = f.newClient();
    // Restoring stays in progress while the refresh runs, and no session is exposed until it
    // succeeds.
    QVERIFY(restarted->isRestoring());
    QVERIFY(!restarted->currentSession()); // not before the refresh
    QSignalSpy changes(restarted.get(), &BackendClient::authStateChanged);
    QVERIFY(QCoro::waitFor(restarted->waitForRestoredSession(5s)));
    QVERIFY(!restarted->isRestoring());
    QVERIFY(restarted->currentSession()->refreshToken != session.refreshToken);
    QCOMPARE(f.last().queryValue("grant_type"), "refresh_token");
    // The refresh produces a single event, still InitialSession rather than TokenRefreshed, since
    // it completes the restore.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(restarted->latestAuthState().event, AuthEvent::InitialSession);
}

void TestSupabaseClient::restoreUnreadableSession()
{
    Fixture f;
    // The credential entry holds truncated JSON.
    f.credentials.insert(f.client->storageKey(), QStringLiteral("{\"access_token\": 12"));
    // The marker is set too, as a real sign-in would, so the new client does try to read the
    // credential entry.
    f.preferences->setValue(f.client->storageKey(), SupabaseClient::kStoredMarker);

    // This client's constructor meets the broken entry.
    auto restarted = f.newClient();

    QVERIFY(!restarted->currentSession());
    QCOMPARE(restarted->latestAuthState().event, AuthEvent::InitialSession);
    QVERIFY(!restarted->latestAuthState().session);
    QVERIFY(!restarted->hasPersistedSession());
    QVERIFY(!f.credentials.value(f.client->storageKey()));
    // Nothing can be restored, so the wait runs out after 120 ms and returns false.
    QVERIFY(!QCoro::waitFor(restarted->waitForRestoredSession(120ms)));
    QCOMPARE(f.server.requests().size(), 0);
}

void TestSupabaseClient::signOut()
{
    Fixture f;
    const AuthSession session = f.signIn();
    QSignalSpy changes(f.client.get(), &BackendClient::authStateChanged);

    QVERIFY(QCoro::waitFor(f.client->signOut()).ok());

    const LoopbackRequest& request = f.last();
    QCOMPARE(request.path, "/auth/v1/logout");
    // Logout is authorised with the session being ended.
    QCOMPARE(request.header("authorization"), "Bearer " + session.accessToken.toUtf8());
    QVERIFY(!f.client->currentSession());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(f.client->latestAuthState().event, AuthEvent::SignedOut);
    QVERIFY(!f.client->hasPersistedSession());
    QVERIFY(!f.credentials.value(f.client->storageKey()));

    // Signing out with the backend out of reach still ends the session on this device.
    f.signIn();
    // The server never answers the logout.
    f.server.script("/auth/v1/logout", LoopbackResponse{.hang = true});
    // 200 ms bounds the hanging logout request.
    f.client->setRequestTimeout(200ms);
    // The timed-out logout still reports success, and the session is gone locally.
    QVERIFY(QCoro::waitFor(f.client->signOut()).ok());
    QVERIFY(!f.client->currentSession());
}

void TestSupabaseClient::authStateReplaysLatest()
{
    Fixture f;
    f.signIn();
    QList<AuthEvent> seen;
    // Receiver for the subscription; declared after seen, so it is destroyed first.
    QObject context;
    f.client->subscribeAuthState(&context,
                                 [&seen](const AuthState& state) { seen.append(state.event); });
    // Subscribing replays the latest state at once, before any new event.
    QCOMPARE(seen, QList<AuthEvent>{AuthEvent::SignedIn});
    QCoro::waitFor(f.client->signOut());
    // Later events arrive in order after the replay.
    QCOMPARE(seen, (QList<AuthEvent>{AuthEvent::SignedIn, AuthEvent::SignedOut}));
}

void TestSupabaseClient::selectSingle()
{
    Fixture f;
    const AuthSession session = f.signIn();
    // No profile row exists yet.
    const auto none = QCoro::waitFor(
        f.client->selectSingle("profiles", "email,full_name,created_at", "id", session.user.id));
    QVERIFY(none.ok());
    // An empty answer is success with no row, not an error.
    QVERIFY(!none.value());
    QCOMPARE(f.last().queryValue("select"), "email,full_name,created_at");
    // The filter is written as "eq." followed by the id value.
    QCOMPARE(f.last().queryValue("id"), "eq." + session.user.id);
    QCOMPARE(f.last().header("authorization"), "Bearer " + session.accessToken.toUtf8());

    // The stored row has an extra column that the select list does not name.
    f.server.profiles.insert(session.user.id,
                             QJsonObject{{"email", "row@example.com"},
                                         {"full_name", "Row Name"},
                                         {"created_at", "2023-01-02T03:04:05+00:00"},
                                         {"secret", "not selected"}});
    const auto row = QCoro::waitFor(
        f.client->selectSingle("profiles", "email,full_name,created_at", "id", session.user.id));
    QVERIFY(row.ok());
    QCOMPARE(row.value()->value("full_name").toString(), "Row Name");
    // Only the requested columns come back.
    QVERIFY(!row.value()->contains("secret"));
}

void TestSupabaseClient::selectSingleRejectsSeveralRows()
{
    Fixture f;
    f.signIn();
    f.server.script(
        "/rest/v1/profiles",
        LoopbackResponse::json(200, QJsonArray{QJsonObject{{"id", 1}}, QJsonObject{{"id", 2}}}));
    // The scripted answer returns two rows for a single-row select.
    const auto rows = QCoro::waitFor(f.client->selectSingle("profiles", "id", "id", "x"));
    // More than one row is an error, not the first row.
    QVERIFY(!rows.ok());
}

void TestSupabaseClient::upsertBodyAndHeaders()
{
    Fixture f;
    const AuthSession session = f.signIn();
    // A space and a non-ASCII letter in the path check that the JSON body round-trips unchanged.
    const QJsonObject row{
        {"user_id", session.user.id}, {"device_path", "C:/a b/ü.png"}, {"title", "T"}};

    QVERIFY(QCoro::waitFor(f.client->upsert("screenshots", row, "user_id,device_path")).ok());
    const LoopbackRequest& request = f.last();
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.path, "/rest/v1/screenshots");
    QCOMPARE(request.queryValue("on_conflict"), "user_id,device_path");
    // Merge on conflict and no row in the answer.
    QCOMPARE(request.header("prefer"), "resolution=merge-duplicates,return=minimal");
    QVERIFY(request.header("content-type").startsWith("application/json"));
    // The body is exactly the row, with no fields added.
    QCOMPARE(QJsonDocument::fromJson(request.body).object(), row);

    // The backend's refusal comes back as its message.
    const Status foreign = QCoro::waitFor(f.client->upsert(
        "screenshots", QJsonObject{{"user_id", "someone-else"}, {"device_path", "/x"}},
        "user_id,device_path"));
    // The server refuses a row whose user_id is not the signed-in user's.
    QVERIFY(!foreign.ok());
    // The backend's own text is passed on.
    QVERIFY(foreign.errorMessage().contains("row-level security"));
}

void TestSupabaseClient::uploadPathAndHeaders()
{
    Fixture f;
    const AuthSession session = f.signIn();
    const QString file = f.dir.filePath("shot.png");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The explicit length of 21 covers the whole literal.
    out.write(QByteArray("\x89PNG\r\n\x1a\n-image-bytes-", 21));
    out.close();

    const QString objectPath = session.user.id + "/42.png";
    // Replace is on, and "3600" is the cache lifetime in seconds.
    QVERIFY(
        QCoro::waitFor(f.client->uploadFile("screenshots", objectPath, file, true, "3600")).ok());

    const LoopbackRequest& request = f.last();
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.path, "/storage/v1/object/screenshots/" + objectPath);
    // Replace true is sent as x-upsert: true, and the lifetime as max-age=3600.
    QCOMPARE(request.header("x-upsert"), "true");
    QCOMPARE(request.header("cache-control"), "max-age=3600");
    QCOMPARE(request.header("content-type"), "image/png");
    QCOMPARE(request.header("authorization"), "Bearer " + session.accessToken.toUtf8());
    // The server keys stored objects by bucket and path, and the bytes must match the file
    // exactly.
    QCOMPARE(f.server.objects.value("screenshots/" + objectPath).body,
             QByteArray("\x89PNG\r\n\x1a\n-image-bytes-", 21));

    // Replacing the existing object works.
    QVERIFY(
        QCoro::waitFor(f.client->uploadFile("screenshots", objectPath, file, true, "3600")).ok());
    // A missing file is an error, not a crash.
    QVERIFY(!QCoro::waitFor(
                 f.client->uploadFile("screenshots", objectPath, file + ".gone", true, "3600"))
                 .ok());
}

void TestSupabaseClient::uploadDuplicateWithoutReplace()
{
    Fixture f;
    const AuthSession session = f.signIn();
    const QString file = f.dir.filePath("shot.jpg");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("jpeg");
    out.close();
    const QString objectPath = session.user.id + "/7.jpg";
    // Replace off; the first upload of this path succeeds.
    QVERIFY(
        QCoro::waitFor(f.client->uploadFile("screenshots", objectPath, file, false, "3600")).ok());
    // A .jpg file is sent as image/jpeg.
    QCOMPARE(f.last().header("content-type"), "image/jpeg");
    const Status second =
        QCoro::waitFor(f.client->uploadFile("screenshots", objectPath, file, false, "3600"));
    // Without replace, a second upload to the same path is refused.
    QVERIFY(!second.ok());
    // The storage backend's message comes back verbatim.
    QCOMPARE(second.errorMessage(), "The resource already exists");
}

void TestSupabaseClient::invokeFunction()
{
    Fixture f;
    f.signIn();
    f.server.functions.insert("enrich",
                              LoopbackResponse::json(200, QJsonObject{{"title", "Invoice"}}));
    // The brace list converts to the request body object.
    const Result<QJsonValue> json =
        QCoro::waitFor(f.client->invokeFunction("enrich", {{"fileName", "a.png"}}));
    QVERIFY(json.ok());
    QCOMPARE(json->toObject().value("title").toString(), "Invoice");
    QCOMPARE(QJsonDocument::fromJson(f.last().body).object().value("fileName").toString(), "a.png");

    // A text answer is returned as a JSON string value.
    f.server.functions.insert("enrich", LoopbackResponse::text(200, "plain words"));
    const Result<QJsonValue> text = QCoro::waitFor(f.client->invokeFunction("enrich", {}));
    // Dereferenced without checking ok(), since a text answer is expected to succeed.
    QCOMPARE(text->toString(), "plain words");

    // Any non-2xx status fails with a fixed message, whatever the body says.
    f.server.functions.insert("enrich",
                              LoopbackResponse::json(500, QJsonObject{{"error", "boom"}}));
    const Result<QJsonValue> failed = QCoro::waitFor(f.client->invokeFunction("enrich", {}));
    QVERIFY(!failed.ok());
    // The body's "boom" is not used; the fixed message comes from the status alone.
    QCOMPARE(failed.errorMessage(), "Edge Function returned a non-2xx status code");

    LoopbackResponse relay = LoopbackResponse::json(200, QJsonObject());
    // A relay-error header makes even a 200 answer a failure.
    relay.addHeader("x-relay-error", "true");
    f.server.functions.insert("enrich", relay);
    QVERIFY(!QCoro::waitFor(f.client->invokeFunction("enrich", {})).ok());

    // The content type says JSON but the body is cut off, so parsing fails.
    f.server.functions.insert("enrich",
                              LoopbackResponse::text(200, "{\"title\":", "application/json"));
    QVERIFY(!QCoro::waitFor(f.client->invokeFunction("enrich", {})).ok());
}

void TestSupabaseClient::badAnswers_data()
{
    QTest::addColumn<LoopbackResponse>("answer");
    // Every field has the wrong JSON type.
    const QJsonObject wrongTypes{
        {"access_token", 12}, {"refresh_token", true}, {"expires_in", "soon"}, {"user", "nobody"}};
    // Each row must end as a Network or Timeout error with a non-empty message and no session.
    QTest::newRow("not json") << LoopbackResponse::text(200, "<html>gateway</html>", "text/html");
    // The connection closes before the body is complete.
    QTest::newRow("truncated") << LoopbackResponse{
        .status = 200,
        .body = R"({"access_token":"a","refresh_token":"r","expires_in":3600,"user":{"id":"u"}})",
        .headers = {{"Content-Type", "application/json"}},
        .truncate = true};
    // All four fields are present but have the wrong types.
    QTest::newRow("wrong field types") << LoopbackResponse::json(200, wrongTypes);
    QTest::newRow("array") << LoopbackResponse::json(200, QJsonArray{1, 2});
    // Tokens with no user object.
    QTest::newRow("no user") << LoopbackResponse::json(
        200, QJsonObject{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 60}});
    // A gateway's HTML page.
    QTest::newRow("gateway error page") << LoopbackResponse::text(502, "Bad gateway", "text/html");
    // The server never answers.
    QTest::newRow("time-out") << LoopbackResponse{.hang = true};
    // A valid status that arrives after 2 s, beyond the 300 ms timeout.
    QTest::newRow("late") << LoopbackResponse{.status = 200, .delay = 2s};
}

void TestSupabaseClient::badAnswers()
{
    QFETCH(LoopbackResponse, answer);
    Fixture f;
    // Keeps the hang and late rows short.
    f.client->setRequestTimeout(300ms);
    f.server.script("/auth/v1/token", answer);
    QSignalSpy changes(f.client.get(), &BackendClient::authStateChanged);

    const Result<AuthSession> session =
        QCoro::waitFor(f.client->signInWithPassword("a@example.com", "whatever"));

    QVERIFY(!session.ok());
    QVERIFY(!session.errorMessage().isEmpty());
    // Malformed answers are reported as Network errors, never as Rejected.
    QVERIFY(session.errorKind() == ErrorKind::Network || session.errorKind() == ErrorKind::Timeout);
    QVERIFY(!f.client->currentSession());
    QCOMPARE(changes.size(), 0);
    QVERIFY(!f.client->hasPersistedSession());
}

void TestSupabaseClient::badTableAnswers_data()
{
    QTest::addColumn<LoopbackResponse>("answer");
    // Each row must fail the select while leaving the signed-in session alone.
    QTest::newRow("not json") << LoopbackResponse::text(200, "nope");
    QTest::newRow("object") << LoopbackResponse::json(200, QJsonObject{{"email", "x"}});
    QTest::newRow("row not an object") << LoopbackResponse::json(200, QJsonArray{"x"});
    QTest::newRow("truncated") << LoopbackResponse{
        .status = 200, .body = R"([{"email":"someone@example.com"}])", .truncate = true};
    QTest::newRow("time-out") << LoopbackResponse{.hang = true};
}

void TestSupabaseClient::badTableAnswers()
{
    QFETCH(LoopbackResponse, answer);
    Fixture f;
    f.signIn();
    // Set after signing in, so the sign-in itself uses the default timeout.
    f.client->setRequestTimeout(300ms);
    // Only the table path is scripted, so the sign-in above already got a normal answer.
    f.server.script("/rest/v1/profiles", answer);
    const auto row = QCoro::waitFor(f.client->selectSingle("profiles", "email", "id", "x"));
    QVERIFY(!row.ok());
    QVERIFY(f.client->currentSession()); // a bad answer does not end the session
}

void TestSupabaseClient::noSecretInLogs()
{
    // Turns on every "lorimek" category so debug lines are captured too.
    QLoggingCategory::setFilterRules(QStringLiteral("lorimek.*=true"));
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    // The password, tokens, API key and PKCE verifier are collected as the secrets to look for.
    QStringList secrets{QLatin1String(kPassword)};
    {
        // Scoped so the client and server are destroyed, and log, before the handler is removed.
        Fixture f;
        // A zero lifetime sends the later refresh down the expired-token path.
        f.server.accessTokenLifetime = 0;
        const AuthSession session = f.signIn();
        secrets << session.accessToken << session.refreshToken << f.server.apiKey();
        QCoro::waitFor(f.client->oauthSignInUrl("google", QUrl(SupabaseClient::kRedirectAddress)));
        // The verifier from the OAuth address just built.
        secrets << f.credentials.value(f.client->storageKey() + "-code-verifier").value_or("-");
        f.server.revokeAllTokens();
        QCoro::waitFor(f.client->refreshSession());
        f.signIn();
        QCoro::waitFor(f.client->signOut());
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(!capturedMessages.isEmpty()); // the refused refresh and sign-out were reported
    // Every captured line is searched for every secret.
    for (const QString& message : std::as_const(capturedMessages)) {
        for (const QString& secret : std::as_const(secrets)) {
            QVERIFY2(!message.contains(secret), qPrintable(message));
        }
    }
}

namespace {

// One request of each kind the application makes; gives its error (Internal with no message
// when it succeeded).
enum class Operation { SignIn, ReadRow, Upsert, InvokeFunction };

// Runs one operation to completion on the fixture's client and returns only its error.
Error perform(Fixture& f, Operation operation)
{
    switch (operation) {
    case Operation::SignIn:
        return QCoro::waitFor(
                   f.client->signInWithPassword(QLatin1String(kEmail), QLatin1String(kPassword)))
            .error();
    case Operation::ReadRow:
        return QCoro::waitFor(f.client->selectSingle("profiles", "email", "id", "x")).error();
    case Operation::Upsert:
        return QCoro::waitFor(
                   f.client->upsert("screenshots", QJsonObject{{"id", 1}}, "user_id,device_path"))
            .error();
    case Operation::InvokeFunction:
        return QCoro::waitFor(f.client->invokeFunction("enrich", QJsonObject{{"ocrText", "x"}}))
            .error();
    }
    // Reached only if the value matches none of the four enumerators.
    return Error{};
}

} // namespace

// Registers the enum for the data column; the macro is used at global scope, after the anonymous
// namespace closes.
Q_DECLARE_METATYPE(Operation)

void TestSupabaseClient::tricklingAnswersEndAtTheDeadline_data()
{
    // Each row pairs an operation with the path its request takes, so the trickle is scripted
    // where that request lands.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("path");
    QTest::newRow("sign-in") << Operation::SignIn << "/auth/v1/token";
    QTest::newRow("table row") << Operation::ReadRow << "/rest/v1/profiles";
    QTest::newRow("upsert") << Operation::Upsert << "/rest/v1/screenshots";
    QTest::newRow("function") << Operation::InvokeFunction << "/functions/v1/enrich";
}

// A deadline bounds the whole request, while the transfer timeout only notices silence.
void TestSupabaseClient::tricklingAnswersEndAtTheDeadline()
{
    QFETCH(Operation, operation);
    QFETCH(QString, path);
    Fixture f;
    f.server.addUser(QLatin1String(kEmail), QLatin1String(kPassword), "Ada");
    // For the other operations, sign in first, so only the measured request meets the trickle.
    if (operation != Operation::SignIn) {
        f.signIn();
    }
    // A byte every 20 ms keeps the transfer time-out (left at its 30 s) from ever firing; the
    // whole answer would take 20 s.
    LoopbackResponse trickle =
        LoopbackResponse::json(200, QJsonObject{{"padding", QString(1000, u'x')}});
    // At one byte every 20 ms, a 300 ms deadline stops the transfer after about 15 bytes.
    trickle.dribble = 20ms;
    f.server.script(path, trickle);
    // Caps the whole request at 300 ms.
    f.client->setRequestDeadline(300ms);

    const Error error = perform(f, operation);

    QCOMPARE(error.kind, ErrorKind::Timeout);
    QVERIFY2(error.message.contains("timed out"), qPrintable(error.message));
    // A timed-out table or function call keeps the session; a timed-out sign-in leaves none.
    QCOMPARE(f.client->currentSession().has_value(), operation != Operation::SignIn);
    // Exactly one request: the client does not retry after the deadline.
    QVERIFY(f.server.countRequests(operation == Operation::ReadRow ? "GET" : "POST", path) == 1);
}

void TestSupabaseClient::oversizedAnswersAreCutOff_data()
{
    QTest::addColumn<bool>("announced");
    QTest::newRow("length announced") << true;
    QTest::newRow("length not announced") << false;
}

void TestSupabaseClient::oversizedAnswersAreCutOff()
{
    QFETCH(bool, announced);
    Fixture f;
    // 52,428,800 bytes.
    constexpr qint64 size = 50 * 1024 * 1024;
    LoopbackResponse huge = LoopbackResponse::text(200, "[1,2,3,4,5,6,7,8]", "application/json");
    // The server streams a body of this size, not just the short text.
    huge.streamedSize = size;
    // Announced means a Content-Length header is sent; without one the client must stop while
    // reading.
    huge.announceLength = announced;
    f.server.script("/auth/v1/token", huge);

    const Error error = perform(f, Operation::SignIn);

    // An oversized answer is a Network error, not a Timeout.
    QCOMPARE(error.kind, ErrorKind::Network);
    // The limit named in the message is 4096 KiB, that is 4 MiB.
    QVERIFY2(error.message.contains("larger than 4096 KiB"), qPrintable(error.message));
    // The client stopped reading: most of the body was never even sent.
    QVERIFY2(f.server.streamedBodyBytes() < size / 2,
             qPrintable(QString::number(f.server.streamedBodyBytes())));
    QVERIFY(!f.client->currentSession());
}

void TestSupabaseClient::backendTextsComeWithoutControls_data()
{
    QTest::addColumn<LoopbackResponse>("answer");
    QTest::addColumn<QString>("message");
    // Control sequences wrapped around the words of a real message.
    const QString hostile = QStringLiteral(
        "\x1b]0;owned\x07\x1b[31mInvalid\x1b[0m login\r\n\x1b[2J\u009b1mcredentials\x07");
    // Only the readable words survive, joined by single spaces.
    QTest::newRow("auth message") << LoopbackResponse::json(
                                         400, QJsonObject{{"code", "invalid_credentials"},
                                                          {"message", hostile}})
                                  << "Invalid login credentials";
    // The older "msg" field is cleaned the same way.
    QTest::newRow("legacy msg") << LoopbackResponse::json(400, QJsonObject{{"msg", hostile}})
                                << "Invalid login credentials";
    // When nothing readable is left, a generic message with the status number is used instead.
    QTest::newRow("only controls")
        << LoopbackResponse::json(400, QJsonObject{{"message", QStringLiteral("\x1b[2J\x1b[H")}})
        << "The cloud backend answered with status 400.";
}

void TestSupabaseClient::backendTextsComeWithoutControls()
{
    QFETCH(LoopbackResponse, answer);
    QFETCH(QString, message);
    Fixture f;
    // Each row's answer is scripted on the sign-in path.
    f.server.script("/auth/v1/token", answer);

    const Error error = perform(f, Operation::SignIn);

    // The cleaned message must match exactly, so stray spaces or leftover control bytes would
    // fail.
    QCOMPARE(error.message, message);

    // A sign-in link's error text is the provider's too.
    const Result<AuthSession> link = QCoro::waitFor(f.client->getSessionFromUrl(
        QUrl("io.supabase.lorimek://login-callback/"
             "?error=access_denied&error_description=%1B%5D0%3Bx%07Sign%1B%5B1m+in+refused%0A")));
    // The description mixes percent-encoded control characters into its words; only the words
    // remain, and the trailing line break is dropped.
    QCOMPARE(link.errorMessage(), "Sign in refused");
}

void TestSupabaseClient::sessionsAreKeptPerLibrary()
{
    Fixture f;
    f.server.addUser(QLatin1String(kEmail), QLatin1String(kPassword), "Ada");
    // Builds a client for a named session scope, sharing the fixture's server and stores.
    const auto clientOf = [&f](const QString& scope) {
        SupabaseClient::Options options;
        // The scope is appended after "@" to the session entry; without one the entry has no
        // suffix.
        options.sessionScope = scope;
        return std::make_unique<SupabaseClient>(f.server.url(), f.server.apiKey(), *f.preferences,
                                                f.credentials, options);
    };
    auto first = clientOf("/libraries/first");
    QVERIFY(
        QCoro::waitFor(first->signInWithPassword(QLatin1String(kEmail), QLatin1String(kPassword)))
            .ok());

    // The session lives under the library's own entry; another library, and the default one,
    // find none even with the same preference store.
    QCOMPARE(first->sessionEntry(), "sb-127-auth-token@/libraries/first");
    // With a scope, nothing is written under the plain default entry.
    QVERIFY(f.credentials.value("sb-127-auth-token@/libraries/first"));
    QVERIFY(!f.credentials.value("sb-127-auth-token"));
    // Each temporary client restores in its constructor, so its currentSession answers right away.
    QVERIFY(!clientOf("/libraries/second")->currentSession());
    // The default client finds nothing, because its entry is the unscoped one.
    QVERIFY(!f.newClient()->currentSession());
    QVERIFY(clientOf("/libraries/first")->currentSession());

    // The default library keeps the entry name it always had, so its sign-in survives.
    QCOMPARE(f.client->sessionEntry(), "sb-127-auth-token");
    // The fixture's client signs in under the unscoped entry.
    f.signIn();
    QVERIFY(f.credentials.value("sb-127-auth-token"));
    QVERIFY(f.newClient()->currentSession());

    // A sign-up's verifier is the library's too.
    f.server.autoConfirm = false;
    // A new client for the second library, used for sign-up.
    auto second = clientOf("/libraries/second");
    QVERIFY(QCoro::waitFor(second->signUp("bo@example.com", "secret-enough", {})).ok());
    // The scope suffix comes after "-code-verifier", so the verifier key is
    // "sb-127-auth-token-code-verifier@/libraries/second".
    QVERIFY(f.credentials.value("sb-127-auth-token-code-verifier@/libraries/second"));
    QVERIFY(!f.credentials.value("sb-127-auth-token-code-verifier"));

    // Signing out of one library leaves the others signed in.
    QVERIFY(QCoro::waitFor(first->signOut()).ok());
    // Only the first library's entry is removed.
    QVERIFY(!f.credentials.value("sb-127-auth-token@/libraries/first"));
    // The default library's session is untouched.
    QVERIFY(f.credentials.value("sb-127-auth-token"));
}

void TestSupabaseClient::clientOfALibrary()
{
    Fixture f;
    // Only these variables are visible to AppSecrets::load; nothing is read from the real
    // environment.
    QProcessEnvironment environment;
    environment.insert("LORIMEK_SUPABASE_URL", f.server.url().toString());
    environment.insert("LORIMEK_SUPABASE_PUBLISHABLE_KEY", f.server.apiKey());
    // Loads secrets for a folder and returns the session entry of the client that create() builds
    // from them.
    const auto entryOf = [&](const QString& folder) {
        const AppSecrets secrets = AppSecrets::load(folder, environment);
        return SupabaseClient::create(secrets, *f.preferences, f.credentials)->sessionEntry();
    };

    // The default library's entry is the one it always had.
    QCOMPARE(entryOf(AppPaths::defaultSupportDirectory()), "sb-127-auth-token");
    // Another library's is named by its folder, however the folder is spelled.
    const QString library = QDir(f.dir.path()).canonicalPath() + "/library";
    // The expected names use the canonical path of the temporary folder, so they still match if
    // that folder itself sits behind a link.
    QVERIFY(QDir().mkpath(library));
    // A symbolic link to the library folder.
    QVERIFY(QFile::link(library, f.dir.filePath("shortcut")));
    // A folder outside the default support directory gets its path appended after "@".
    QCOMPARE(entryOf(library), "sb-127-auth-token@" + library);
    // ".." and a trailing slash are resolved, so the entry is the same.
    QCOMPARE(entryOf(library + "/../library/"), "sb-127-auth-token@" + library);
    // The link resolves to the library's canonical path too.
    QCOMPARE(entryOf(f.dir.filePath("shortcut")), "sb-127-auth-token@" + library);

    // The deadline can be set for a slow link; nonsense leaves the built-in one.
    QVERIFY(!AppSecrets::load(library, environment).requestDeadline());
    // 90000 ms is accepted as a deadline.
    environment.insert("LORIMEK_BACKEND_DEADLINE_MS", "90000");
    // The value is taken as a count of milliseconds.
    QVERIFY(AppSecrets::load(library, environment).requestDeadline() ==
            std::chrono::milliseconds(90000));
    // insert() replaces the previous value, so only "-5" is seen now.
    environment.insert("LORIMEK_BACKEND_DEADLINE_MS", "-5");
    // A negative value is rejected and no deadline is set.
    QVERIFY(!AppSecrets::load(library, environment).requestDeadline());
}

// Creates a core application without a GUI, whose event loop the networking and QCoro waits use;
// the moc include provides the Q_OBJECT code for a class defined in this .cpp.
QTEST_GUILESS_MAIN(TestSupabaseClient)
#include "tst_supabase_client.moc"
