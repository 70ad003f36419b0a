/*
 * Implements the backend client over HTTP against the backend's auth, REST, storage and functions
 * services. One AuthState in memory holds the current session, and m_sessionJson holds its raw
 * token answer. That answer is what goes to the credential store, with a marker in the preferences
 * telling whether one was kept. Every request goes through makeRequest and send, which attach keys
 * and tokens, bound the time and size of the answer and turn transport failures into Errors. A
 * timer refreshes the session ahead of its expiry, and concurrent refreshes share one flight
 * through refreshSession.
 */
#include "services/cloud/supabase_client.h"

#include "core/config/app_secrets.h"
#include "core/utils/bounded_reply.h"
#include "core/utils/text_utils.h"
#include "platform/credential_store.h"
#include "services/cloud/backend_time.h"
#include "services/cloud/pkce.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QNetworkReply>
#include <QUrlQuery>

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QPointer>

#include <memory>

Q_LOGGING_CATEGORY(lcCloud, "lorimek.cloud", QtWarningMsg)

using namespace std::chrono_literals;

namespace {

// Sent as X-Supabase-Api-Version, on auth requests only.
constexpr auto kApiVersion = "2024-01-01";
// How often onTick checks whether the session needs a refresh.
constexpr auto kTickInterval = 10s;
// The periodic check refreshes this much earlier than a request would.
constexpr auto kEarlyRefresh = 30s;
// After a failed refresh the periodic check waits this long, doubling up to the limit, so an
// offline machine is not asked every tick.
constexpr std::chrono::seconds kFirstRetryDelay = 20s;
// With backOff doubling the delay, successive waits run 20, 40, 80 and 160 s, then stay at 300 s.
constexpr std::chrono::seconds kLongestRetryDelay = 5min;
// The slowest uplink an upload is given time for (256 kbit/s, a poor mobile link): a request's
// deadline grows by its body's size at this rate.
constexpr qint64 kSlowestUplinkBytesPerSecond = 32 * 1024;
// Which service a request goes to, for its deadline.
constexpr auto kServiceAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);
// How far the network thread reads ahead of what the client took from a reply.
constexpr qint64 kReadAhead = 64 * 1024;

// A unique_ptr deleter that defers deletion to the event loop, so a reply is not deleted while its
// own finished signal is being handled.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// A string field, or empty when the key is absent or holds another type; numbers are not
// converted.
QString text(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// A user needs a non-empty string id. An unreadable created_at gives an invalid QDateTime, and
// metadata that is not an object gives an empty one.
std::optional<AuthUser> parseUser(const QJsonValue& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QString id = text(object, QStringLiteral("id"));
    if (id.isEmpty()) {
        return std::nullopt;
    }
    AuthUser user;
    user.id = id;
    user.email = text(object, QStringLiteral("email"));
    user.createdAt =
        parseBackendTime(text(object, QStringLiteral("created_at"))).value_or(QDateTime());
    const QJsonValue metadata = object.value(QStringLiteral("user_metadata"));
    user.userMetadata = metadata.isObject() ? metadata.toObject() : QJsonObject();
    return user;
}

// Reads a token answer; fills in "expires_at" when only "expires_in" came. None when a required
// field is missing or has the wrong type.
std::optional<AuthSession> parseSession(QJsonObject& json)
{
    AuthSession session;
    session.accessToken = text(json, QStringLiteral("access_token"));
    session.refreshToken = text(json, QStringLiteral("refresh_token"));
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty()) {
        return std::nullopt;
    }
    const QJsonValue expiresAt = json.value(QStringLiteral("expires_at"));
    const QJsonValue expiresIn = json.value(QStringLiteral("expires_in"));
    qint64 expirySeconds = 0;
    if (expiresAt.isDouble()) {
        // expires_at is taken as epoch seconds; any fraction is cut off by the qint64 cast.
        expirySeconds = qint64(expiresAt.toDouble());
    } else if (expiresIn.isDouble()) {
        // expires_in is relative: 3600 read at epoch second 1000 gives 4600.
        expirySeconds = QDateTime::currentSecsSinceEpoch() + qint64(expiresIn.toDouble());
        // Written back so that the persisted answer holds an absolute time; otherwise a later
        // restore would add expires_in to a new "now".
        json.insert(QStringLiteral("expires_at"), double(expirySeconds));
    } else {
        return std::nullopt;
    }
    session.expiresAt = QDateTime::fromSecsSinceEpoch(expirySeconds, Qt::UTC);
    const std::optional<AuthUser> user = parseUser(json.value(QStringLiteral("user")));
    if (!user) {
        return std::nullopt;
    }
    session.user = *user;
    return session;
}

std::optional<QJsonObject> parseObject(const QByteArray& body)
{
    // Only a JSON object counts; an array, a scalar or invalid JSON gives none.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

// The message of an error answer as the backend wrote it, in the order the official clients
// look for it, without control characters (it reaches terminals and the window); empty when the
// body carries none.
QString backendMessage(const QByteArray& body)
{
    const std::optional<QJsonObject> object = parseObject(body);
    if (!object) {
        return {};
    }
    // The first of these keys that still holds text after control characters are removed wins. For
    // example, {"error":"invalid_grant"} is used only because the other keys are absent.
    for (const auto* key : {"msg", "message", "error_description", "error"}) {
        const QString message = TextUtils::printable(text(*object, QLatin1String(key)));
        if (!message.isEmpty()) {
            return message;
        }
    }
    return {};
}

// "30" or "0.3": the deadline as a user reads it.
QString seconds(std::chrono::milliseconds duration)
{
    // One decimal below 10 s and none from 10 s up: 9500 ms gives "9.5" and 10000 ms gives "10".
    const double value = double(duration.count()) / 1000.0;
    return QString::number(value, 'f', value < 10 ? 1 : 0);
}

bool isRetryableStatus(int status)
{
    // Statuses 500 to 504 and 520 to 530 count as temporary; any other failing status, such as
    // 400, is taken by refreshSession as a refusal.
    return (status >= 500 && status <= 504) || (status >= 520 && status <= 530);
}

QByteArray encodeQuery(const QList<QPair<QString, QString>>& items)
{
    QByteArray query;
    for (const auto& [key, value] : items) {
        if (!query.isEmpty()) {
            query += '&';
        }
        // Everything is percent-encoded except commas in values, so a column list such as
        // "user_id,device_path" reaches the server as written.
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value, ",");
    }
    return query;
}

// Link parameters from the fragment and the query, the query winning; "+" reads as a space.
QHash<QString, QString> linkParameters(const QUrl& link)
{
    QHash<QString, QString> parameters;
    // insert overwrites an existing key, so reading the query after the fragment is what makes the
    // query win.
    for (const QString& part :
         {link.fragment(QUrl::FullyEncoded), link.query(QUrl::FullyEncoded)}) {
        QString encoded = part;
        // QUrlQuery leaves "+" as it is, so "+" is turned into %20 before decoding: "a+b" reads as
        // "a b".
        encoded.replace(u'+', QStringLiteral("%20"));
        const QUrlQuery query(encoded);
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            parameters.insert(key, value);
        }
    }
    return parameters;
}

QString cleanObjectPath(const QString& path)
{
    QStringList segments;
    // Empty segments are dropped and each segment is percent-encoded on its own: "/u1//my
    // file.png" becomes "u1/my%20file.png".
    for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts)) {
        segments.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    }
    return segments.join(u'/');
}

} // namespace

SupabaseClient::SupabaseClient(QUrl url, QString publishableKey, QSettings& preferences,
                               CredentialStore& credentials, QObject* parent)
    : SupabaseClient(std::move(url), std::move(publishableKey), preferences, credentials, Options(),
                     parent)
{
}

SupabaseClient::SupabaseClient(QUrl url, QString publishableKey, QSettings& preferences,
                               CredentialStore& credentials, Options options, QObject* parent)
    : BackendClient(parent)
    , m_url(std::move(url))
    , m_publishableKey(std::move(publishableKey).trimmed())
    , m_preferences(preferences)
    , m_credentials(credentials)
    , m_sessionScope(std::move(options.sessionScope))
    , m_requestDeadline(options.requestDeadline)
{
    // Trailing slashes, the query and the fragment are removed so that endpoint() can append
    // "/auth/v1…" directly; a base path of "/" becomes "".
    QString path = m_url.path();
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    m_url.setPath(path);
    m_url.setQuery(QString());
    m_url.setFragment(QString());
    // Redirects are not followed, here and on each request, so a 3xx comes back as its own status
    // and callers treat it as a failure.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_refreshTimer.setInterval(kTickInterval);
    connect(&m_refreshTimer, &QTimer::timeout, this, &SupabaseClient::onTick);
    // QCoro tasks start at once: restore runs up to its first wait here and resumes later. The
    // returned task is not kept.
    initialize();
}

SupabaseClient::~SupabaseClient()
{
    // Requests still under way end now, as failures: their replies go away with this client,
    // and a coroutine waiting for one would otherwise never resume. What they resume into sees
    // m_closing and changes nothing.
    m_closing = true;
    m_refreshTimer.stop();
    // Replies are children of the manager, so this finds every request still open; each abort
    // resumes the coroutine waiting in send.
    const QList<QNetworkReply*> inFlight = m_network.findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : inFlight) {
        reply->abort();
    }
}

std::unique_ptr<SupabaseClient> SupabaseClient::create(const AppSecrets& secrets,
                                                       QSettings& preferences,
                                                       CredentialStore& credentials)
{
    Options options;
    options.sessionScope = secrets.sessionScope();
    // A deadline left unset in the secrets falls back to kRequestDeadline.
    options.requestDeadline = secrets.requestDeadline().value_or(kRequestDeadline);
    return std::make_unique<SupabaseClient>(QUrl(secrets.supabaseUrl()),
                                            secrets.supabasePublishableKey(), preferences,
                                            credentials, std::move(options));
}

QString SupabaseClient::projectReference(const QUrl& url)
{
    // The host's first dot-separated label.
    return url.host().section(u'.', 0, 0);
}

QString SupabaseClient::storageKey() const
{
    // For example, a project "abcd" gives "sb-abcd-auth-token". The same key, unscoped, names the
    // marker in the preferences.
    return QStringLiteral("sb-%1-auth-token").arg(projectReference(m_url));
}

QString SupabaseClient::sessionEntry() const
{
    // A scope keeps sessions apart in the credential store: scope "test" gives
    // "sb-abcd-auth-token@test".
    return m_sessionScope.isEmpty() ? storageKey() : storageKey() + u'@' + m_sessionScope;
}

bool SupabaseClient::hasPersistedSession() const
{
    // Reads only the preferences marker, never the credential store, so it answers without
    // waiting.
    return m_preferences.contains(storageKey());
}

QString SupabaseClient::verifierKey() const
{
    // Same scope rule as sessionEntry, with "-code-verifier" placed before the "@scope".
    const QString entry = storageKey() + QStringLiteral("-code-verifier");
    return m_sessionScope.isEmpty() ? entry : entry + u'@' + m_sessionScope;
}

std::optional<AuthUser> SupabaseClient::currentUser() const
{
    // Only an announced session counts; raw JSON held during restore does not.
    if (!m_state.session) {
        return std::nullopt;
    }
    return m_state.session->user;
}

void SupabaseClient::initialize()
{
    // Guards against a second timer start and a second restore.
    if (m_initialized) {
        return;
    }
    m_initialized = true;
    m_refreshTimer.start();
    // While m_restoring is set, a successful refresh announces InitialSession rather than
    // TokenRefreshed.
    m_restoring = true;
    restore();
}

QCoro::Task<> SupabaseClient::restore()
{
    const QPointer<SupabaseClient> self(this);
    const QString key = sessionEntry();
    // The client may be destroyed while the credential store is read; nothing of it is touched
    // after that.
    const std::optional<QString> stored = co_await m_credentials.read(key);
    if (!self) {
        co_return;
    }
    // Unreadable JSON and an answer missing a required field both count as no session.
    std::optional<QJsonObject> json = stored ? parseObject(stored->toUtf8()) : std::nullopt;
    std::optional<AuthSession> session = json ? parseSession(*json) : std::nullopt;
    if (!session) {
        // A corrupt entry or a stray marker is wiped so that later starts do not meet it again.
        if (stored || hasPersistedSession()) {
            forgetPersisted();
        }
        m_restoring = false;
        announce(AuthState{AuthEvent::InitialSession, std::nullopt});
        co_return;
    }
    // The raw answer is held before any refresh, because refreshSession reads the refresh token
    // from m_sessionJson.
    m_sessionJson = *json;
    // Still valid beyond the margin: announced as it is, with no network request.
    if (!isExpiring(*session, m_expiryMargin)) {
        m_restoring = false;
        announce(AuthState{AuthEvent::InitialSession, session});
        co_return;
    }
    // The stored access token has run out: only a refreshed session is announced, unless the
    // backend cannot be reached, in which case the stored one is kept for later attempts.
    const Status refreshed = co_await refreshSession();
    m_restoring = false;
    // Nothing more is done when closing, when the refresh announced a new session, or when a
    // session was set meanwhile, for example by a sign-in during the wait.
    if (m_closing || refreshed.ok() || m_state.session) {
        co_return;
    }
    // m_sessionJson is empty when a refusal dropped the session. Otherwise, after network trouble
    // or a refusal while the token still has time, the stored session is announced and the timer
    // keeps retrying.
    if (!m_sessionJson.isEmpty()) {
        announce(AuthState{AuthEvent::InitialSession, session});
    }
}

QCoro::Task<bool> SupabaseClient::waitForRestoredSession(std::chrono::milliseconds limit)
{
    // Woken by the next announcement (or the deadline) rather than by polling.
    const QPointer<SupabaseClient> self(this);
    const QDeadlineTimer deadline(limit);
    // Returns as soon as a session exists; each announcement wakes the loop, and no wait runs past
    // what is left of the limit.
    while (self && !self->m_state.session && !deadline.hasExpired()) {
        // Kept at 1 ms or more so that the wait always gets a positive timeout.
        const std::chrono::milliseconds left(std::max<qint64>(1, deadline.remainingTime()));
        // A plain pointer for the qCoro wait; self is checked again on every pass after the wait.
        SupabaseClient* const client = self.data();
        co_await qCoro(client, &BackendClient::authStateChanged, left);
    }
    co_return self && self->m_state.session.has_value();
}

bool SupabaseClient::isExpiring(const AuthSession& session, std::chrono::seconds margin) const
{
    // Expiring means the expiry falls within the margin from now: with a 30 s margin, a token due
    // in 20 s counts.
    return QDateTime::currentDateTimeUtc().addSecs(margin.count()) >= session.expiresAt;
}

void SupabaseClient::onTick()
{
    // The timer acts 30 s earlier than a request would (margin plus kEarlyRefresh). It does
    // nothing while a refresh is under way or while signed out.
    if (m_refreshing || !m_state.session ||
        !isExpiring(*m_state.session, m_expiryMargin + kEarlyRefresh)) {
        return;
    }
    // After failures, ticks wait until the backoff delay has passed; a delay of 0 means no failure
    // since the last session was set or dropped.
    if (m_retryDelay > 0s && !m_retryAfter.hasExpired()) {
        return;
    }
    // Started without waiting; its outcome reaches listeners through announce or is only logged.
    refreshSession();
}

bool SupabaseClient::backOff()
{
    // Gives true only on the first failure of a series, so callers log once. useSession and
    // dropSession reset the series.
    const bool first = m_retryDelay == 0s;
    m_retryDelay = first ? kFirstRetryDelay : std::min(m_retryDelay * 2, kLongestRetryDelay);
    m_retryAfter.setRemainingTime(m_retryDelay);
    return first;
}

// ---------------------------------------------------------------------------------------------
// Requests

QUrl SupabaseClient::endpoint(Service service, const QString& path) const
{
    // Indexed by int(service), so the order of these prefixes must match the order of Service's
    // values.
    static const char* prefixes[] = {"/auth/v1", "/rest/v1", "/storage/v1", "/functions/v1"};
    QUrl url = m_url;
    // StrictMode rejects an invalid path rather than repairing it; names reach here already
    // percent-encoded by cleanObjectPath.
    url.setPath(m_url.path() + QLatin1String(prefixes[int(service)]) + path, QUrl::StrictMode);
    return url;
}

QNetworkRequest SupabaseClient::makeRequest(Service service, const QUrl& url,
                                            bool withUserToken) const
{
    QNetworkRequest request(url);
    request.setRawHeader("apikey", m_publishableKey.toUtf8());
    // The user's token is sent only when asked for and signed in; otherwise the key may serve as
    // the bearer.
    if (withUserToken && m_state.session) {
        request.setRawHeader("Authorization", "Bearer " + m_state.session->accessToken.toUtf8());
    } else if (m_publishableKey.startsWith(QLatin1String("eyJ"))) {
        // A legacy anon key is a JWT and doubles as the bearer; a publishable key never does.
        request.setRawHeader("Authorization", "Bearer " + m_publishableKey.toUtf8());
    }
    if (service == Service::Auth) {
        request.setRawHeader("X-Supabase-Api-Version", kApiVersion);
    }
    request.setRawHeader("X-Client-Info", "lorimek/" LORIMEK_VERSION);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // A per-transfer timeout; the whole-request deadline is enforced separately in send.
    request.setTransferTimeout(int(m_requestTimeout.count()));
    // Carried on the request so that send can choose the deadline without an extra parameter.
    request.setAttribute(kServiceAttribute, int(service));
    return request;
}

SupabaseClient::Reply SupabaseClient::closedReply()
{
    Reply closed;
    closed.transportFailed = true;
    // Cancelled, so callers can tell a closed client from network trouble.
    closed.transportError =
        Error{ErrorKind::Cancelled, QStringLiteral("The cloud client was closed.")};
    return closed;
}

std::chrono::milliseconds SupabaseClient::deadlineFor(Service service, qint64 uploadBytes) const
{
    // Functions get twice the base. With a 30 s base, a 64 KiB upload adds 65536 * 1000 / 32768 =
    // 2000 ms, giving 32 s.
    const std::chrono::milliseconds base =
        service == Service::Functions ? 2 * m_requestDeadline : m_requestDeadline;
    return base + std::chrono::milliseconds(std::max<qint64>(0, uploadBytes) * 1000 /
                                            kSlowestUplinkBytesPerSecond);
}

QCoro::Task<SupabaseClient::Reply> SupabaseClient::send(QByteArray method, QNetworkRequest request,
                                                        QByteArray body, QIODevice* device)
{
    // Nothing is started once the destructor has begun.
    if (m_closing) {
        co_return closedReply();
    }
    const auto service = Service(request.attribute(kServiceAttribute).toInt());
    // A device upload is sized by device->size(); an empty body adds nothing.
    const std::chrono::milliseconds deadline =
        deadlineFor(service, device ? device->size() : body.size());
    QNetworkReply* raw = nullptr;
    // GET sends no body; a device streams its content; any other method sends the byte array,
    // which may be empty, as in sign-out.
    if (method == "GET") {
        raw = m_network.get(request);
    } else if (device) {
        raw = m_network.sendCustomRequest(request, method, device);
    } else {
        raw = m_network.sendCustomRequest(request, method, body);
    }
    // Owns the reply from here on, so every return path frees it through deleteLater.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);
    // An answer larger than any the backend gives is cut off, not read whole first.
    const std::shared_ptr<BoundedReply> bounded =
        BoundedReply::watch(raw, {deadline, kReplyLimit, kReadAhead});
    // Resumes when the reply finishes, including after an abort from the destructor.
    co_await reply.get();
    const QByteArray answer = bounded->finish();

    // The destructor may have aborted this reply; its partial answer is not read.
    if (m_closing) {
        co_return closedReply();
    }
    Reply result;
    // The deadline and the size limit are checked before the HTTP status, since a cut-off answer's
    // status would mislead.
    if (bounded->timedOut() || bounded->tooLarge()) {
        result.transportFailed = true;
        result.transportError =
            bounded->timedOut()
                ? Error{ErrorKind::Timeout,
                        QStringLiteral("The cloud backend did not answer in time (the request "
                                       "timed out after %1 s).")
                            .arg(seconds(deadline))}
                : Error{ErrorKind::Network,
                        QStringLiteral("The cloud backend's answer was larger than %1 KiB and "
                                       "was not read.")
                            .arg(kReplyLimit / 1024)};
        co_return result;
    }
    // No status means that no HTTP answer arrived at all.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Errors below 200 and a broken protocol concern the connection itself (a cut-off answer
    // among them); the others only repeat an HTTP status, which is read from the answer.
    const bool connectionError = (error != QNetworkReply::NoError && error < 200) ||
                                 error == QNetworkReply::ProtocolFailure ||
                                 error == QNetworkReply::ProtocolUnknownError;
    // HTTP errors such as 404 keep their status and body for the caller to judge; only connection
    // failures become transport errors here.
    if (!status.isValid() || connectionError) {
        result.transportFailed = true;
        // An abort or a transfer timeout reads as a timeout; any other code is shown by its
        // number.
        result.transportError =
            (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
                ? Error{ErrorKind::Timeout, QStringLiteral("The request timed out.")}
                : Error{ErrorKind::Network,
                        QStringLiteral("Could not reach the cloud backend (%1).")
                            .arg(error == QNetworkReply::RemoteHostClosedError
                                     ? QStringLiteral("connection closed")
                                     : QStringLiteral("error %1").arg(int(error)))};
        co_return result;
    }
    // The status is passed on whatever it is, 3xx and 4xx included; callers decide.
    result.status = status.toInt();
    result.body = answer;
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.headers = reply->rawHeaderPairs();
    co_return result;
}

Error SupabaseClient::rejected(const Reply& reply)
{
    // A transport failure passes on unchanged, with its own kind.
    if (reply.transportFailed) {
        return reply.transportError;
    }
    const QString message = backendMessage(reply.body);
    // A failing answer with no readable message, such as a body that is not JSON, is reported by
    // its status as Network rather than as a refusal.
    if (message.isEmpty()) {
        return Error{
            ErrorKind::Network,
            QStringLiteral("The cloud backend answered with status %1.").arg(reply.status)};
    }
    // Rejected keeps the backend's text unchanged, and CloudSyncService shows it without a prefix.
    return Error{ErrorKind::Rejected, message};
}

QCoro::Task<bool> SupabaseClient::ensureFreshSession()
{
    // Signed out, or not yet expiring: the request goes ahead as it is.
    if (!m_state.session || !isExpiring(*m_state.session, m_expiryMargin)) {
        co_return true;
    }
    const Status refreshed = co_await refreshSession();
    // True only when the refresh itself succeeded.
    co_return refreshed.ok();
}

// ---------------------------------------------------------------------------------------------
// Session

// Waits for the refresh under way and gives its outcome without reading the client again.
struct SupabaseClient::RefreshWaiter {
    explicit RefreshWaiter(SupabaseClient* owner)
        : client(owner)
    {
    }
    SupabaseClient* client;
    std::coroutine_handle<> waiting;
    // Filled in by refreshSession just before it resumes the waiting caller.
    Status outcome = Done{};

    // Always suspends: a waiter is made only while a refresh is under way.
    bool await_ready() const noexcept { return false; }
    // Registered once the caller is suspended, so refreshSession can resume it directly when its
    // own answer is in.
    void await_suspend(std::coroutine_handle<> caller)
    {
        waiting = caller;
        client->m_refreshWaiters.push_back(this);
    }
    // Moved out once; each waiter holds its own copy of the outcome.
    Status await_resume() { return std::move(outcome); }
};

QCoro::Task<Status> SupabaseClient::refreshSession()
{
    // A second caller joins the refresh already under way instead of sending the refresh token a
    // second time.
    if (m_refreshing) {
        RefreshWaiter waiter(this);
        co_return co_await waiter;
    }
    // Read from the raw answer, which restore holds even before any session is announced.
    const QString refreshToken = text(m_sessionJson, QStringLiteral("refresh_token"));
    if (refreshToken.isEmpty()) {
        // InvalidInput rather than a network kind: there is nothing here to retry.
        co_return Error{ErrorKind::InvalidInput, QStringLiteral("Not signed in.")};
    }
    m_refreshing = true;
    // A copy taken now, compared after the wait to learn whether the session changed meanwhile.
    const QJsonObject held = m_sessionJson;
    QUrl url = endpoint(Service::Auth, QStringLiteral("/token"));
    url.setQuery(QStringLiteral("grant_type=refresh_token"));
    // No user token: the refresh token in the body is the credential.
    QNetworkRequest request = makeRequest(Service::Auth, url, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json;charset=UTF-8");
    const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
    const Reply reply =
        co_await send("POST", request, QJsonDocument(body).toJson(QJsonDocument::Compact));

    Status outcome = Done{};
    // A sign-out or a new sign-in while the refresh was under way wins over its answer.
    const bool superseded = m_sessionJson != held;
    // Only a 200 carrying a complete token answer yields a new session.
    std::optional<QJsonObject> json = reply.status == 200 ? parseObject(reply.body) : std::nullopt;
    std::optional<AuthSession> session = json ? parseSession(*json) : std::nullopt;
    // Closing: the answer is ignored and the state is left as it is.
    if (m_closing) {
        outcome = reply.transportError;
    } else if (superseded) {
        outcome =
            Error{ErrorKind::Cancelled, QStringLiteral("The session changed during the refresh.")};
    } else if (session) {
        if (m_retryDelay > 0s) {
            qCInfo(lcCloud) << "session refresh works again";
        }
        // The new tokens are announced and persisted in one step.
        adoptSession(*json, *session,
                     m_restoring ? AuthEvent::InitialSession : AuthEvent::TokenRefreshed);
    } else if (reply.transportFailed || isRetryableStatus(reply.status) || reply.status == 200) {
        // An unreachable backend, a temporary status or an unreadable 200 keeps the session, and
        // the next tick retries after the backoff. A 200 is reported as Network; the other cases
        // come from rejected().
        outcome = reply.status == 200
                      ? Error{ErrorKind::Network,
                              QStringLiteral("The refreshed session could not be read.")}
                      : rejected(reply);
        // Said once when refreshes start failing, not on every retry.
        if (backOff()) {
            qCWarning(lcCloud) << "session refresh failed, will retry:" << outcome.error();
        }
    } else {
        // Any other answer, such as a 400 for a refresh token the backend no longer accepts, is a
        // refusal.
        outcome = rejected(reply);
        if (backOff()) {
            qCWarning(lcCloud) << "session refresh refused:" << outcome.error();
        }
        QJsonObject expired = held;
        // The held copy is parsed because parseSession writes into its argument. The session is
        // then dropped only if its access token has already run out at zero margin.
        const std::optional<AuthSession> heldSession = parseSession(expired);
        // The refresh token is gone; the access token still works until it runs out.
        if (!heldSession || isExpiring(*heldSession, 0s)) {
            dropSession(AuthEvent::SignedOut);
        }
    }
    // Cleared before waiters resume, so a resumed waiter may start a new refresh. std::exchange
    // empties the list first, so such a waiter registers with the new refresh, not with this loop.
    m_refreshing = false;
    // Handed over directly, not through a queued signal: a waiter must resume even when this
    // client is on its way out.
    for (RefreshWaiter* waiter : std::exchange(m_refreshWaiters, {})) {
        waiter->outcome = outcome;
        waiter->waiting.resume();
    }
    co_return outcome;
}

void SupabaseClient::adoptSession(const QJsonObject& sessionJson, AuthSession session,
                                  AuthEvent event)
{
    // Listeners see the session before the credential store has answered, and persist's task is
    // not awaited. A failure to store it only logs and removes the marker.
    useSession(sessionJson, std::move(session), event);
    // Kept in the background: the session works in memory meanwhile.
    persist(sessionJson);
}

QCoro::Task<bool> SupabaseClient::adoptKeptSession(QJsonObject sessionJson, AuthSession session)
{
    // A session that cannot outlive the process would be gone at the next start without a
    // word: refused while the user can still act on it.
    const QPointer<SupabaseClient> self(this);
    // Unlike adoptSession, the write comes first and is awaited; nothing is announced until it
    // succeeds.
    const bool kept = co_await persist(sessionJson);
    if (!kept || !self) {
        co_return false;
    }
    useSession(sessionJson, std::move(session), AuthEvent::SignedIn);
    co_return true;
}

void SupabaseClient::useSession(const QJsonObject& sessionJson, AuthSession session,
                                AuthEvent event)
{
    m_sessionJson = sessionJson;
    // A new session ends any backoff series.
    m_retryDelay = 0s;
    announce(AuthState{event, std::move(session)});
}

void SupabaseClient::dropSession(AuthEvent event)
{
    m_sessionJson = QJsonObject();
    m_retryDelay = 0s;
    forgetPersisted();
    announce(AuthState{event, std::nullopt});
}

void SupabaseClient::announce(AuthState state)
{
    // m_state is set before the signal, so a listener that calls currentUser sees the new state.
    m_state = std::move(state);
    emit authStateChanged(m_state);
}

QCoro::Task<bool> SupabaseClient::persist(QJsonObject sessionJson)
{
    const QPointer<SupabaseClient> self(this);
    const QString key = storageKey();
    const QString serialized =
        QString::fromUtf8(QJsonDocument(sessionJson).toJson(QJsonDocument::Compact));
    const bool kept = co_await m_credentials.write(sessionEntry(), serialized);
    if (!self) {
        co_return kept;
    }
    // The marker follows the outcome, removed on failure and set on success, so
    // hasPersistedSession reports only a session that was kept.
    if (!kept) {
        qCWarning(lcCloud) << "the session could not be kept in the credential store";
        m_preferences.remove(key);
    } else {
        m_preferences.setValue(key, QString::fromLatin1(kStoredMarker));
    }
    // Written out at once rather than at QSettings' next sync.
    m_preferences.sync();
    co_return kept;
}

void SupabaseClient::forgetPersisted()
{
    // Nobody waits for the removal; the marker goes at once, so no start-up waits for a session.
    m_credentials.remove(sessionEntry());
    // The credential removal's task is dropped; only the marker is gone for certain when this
    // returns.
    m_preferences.remove(storageKey());
    m_preferences.sync();
}

QCoro::Task<std::optional<QString>> SupabaseClient::takeVerifier()
{
    const QString key = verifierKey();
    std::optional<QString> verifier = co_await m_credentials.read(key);
    // Read once: the next link needs a new sign-in. Nobody waits for the removal.
    m_credentials.remove(key);
    // An empty stored value counts as no verifier, so the exchange reports that no sign-in is
    // waiting.
    if (verifier && verifier->isEmpty()) {
        co_return std::nullopt;
    }
    co_return verifier;
}

void SupabaseClient::discardVerifier()
{
    m_credentials.remove(verifierKey());
}

template <typename T> Result<T> SupabaseClient::closedFailure()
{
    // The Cancelled error of closedReply, wrapped as a Result of any type.
    return closedReply().transportError;
}

QCoro::Task<Result<AuthSession>> SupabaseClient::requestSession(QString grantType, QJsonObject body)
{
    QUrl url = endpoint(Service::Auth, QStringLiteral("/token"));
    // grant_type goes in the query; the credentials go in the JSON body.
    url.setQuery(QString::fromLatin1(encodeQuery({{QStringLiteral("grant_type"), grantType}})));
    QNetworkRequest request = makeRequest(Service::Auth, url, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json;charset=UTF-8");
    const Reply reply =
        co_await send("POST", request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Any status outside 2xx, including an unfollowed 3xx, is turned into an error by rejected().
    if (reply.transportFailed || reply.status < 200 || reply.status >= 300) {
        co_return rejected(reply);
    }
    std::optional<QJsonObject> json = parseObject(reply.body);
    std::optional<AuthSession> session = json ? parseSession(*json) : std::nullopt;
    if (!session) {
        co_return Error{ErrorKind::Network,
                        QStringLiteral("The cloud backend's answer could not be read.")};
    }
    const QPointer<SupabaseClient> self(this);
    // The session counts only once it is stored. If it cannot be stored, the sign-in fails with a
    // credential-store error and nothing is announced.
    const bool kept = co_await adoptKeptSession(*json, *session);
    if (!self) {
        co_return closedFailure<AuthSession>();
    }
    if (!kept) {
        co_return Error{ErrorKind::CredentialStore, CredentialStore::unavailableMessage};
    }
    co_return *session;
}

QCoro::Task<Result<AuthSession>> SupabaseClient::getSessionFromUrl(QUrl link)
{
    // A link of any other scheme is refused before anything in it is read.
    if (link.scheme() != QLatin1String(kLinkScheme)) {
        co_return Error{ErrorKind::InvalidInput, QStringLiteral("Not a sign-in link.")};
    }
    const QHash<QString, QString> parameters = linkParameters(link);
    // Any of the three error keys counts, and the waiting verifier is discarded since this sign-in
    // is over.
    if (parameters.contains(QStringLiteral("error")) ||
        parameters.contains(QStringLiteral("error_code")) ||
        parameters.contains(QStringLiteral("error_description"))) {
        discardVerifier();
        // The most specific text comes first:
        // "error=access_denied&error_description=User+cancelled" gives "User cancelled".
        QString message = parameters.value(QStringLiteral("error_description"));
        if (message.isEmpty()) {
            message = parameters.value(QStringLiteral("error"));
        }
        if (message.isEmpty()) {
            message = parameters.value(QStringLiteral("error_code"));
        }
        message = TextUtils::printable(message);
        co_return Error{ErrorKind::Rejected,
                        message.isEmpty() ? QStringLiteral("Sign-in was refused.") : message};
    }
    const QString code = parameters.value(QStringLiteral("code"));
    if (code.isEmpty()) {
        // Only the PKCE flow is used: tokens handed over in a link are never taken.
        co_return Error{ErrorKind::InvalidInput,
                        QStringLiteral("The sign-in link carries no code.")};
    }
    const QPointer<SupabaseClient> self(this);
    // The verifier is taken and its removal started before the exchange, whether or not the
    // exchange then succeeds.
    const std::optional<QString> verifier = co_await takeVerifier();
    if (!self) {
        co_return closedFailure<AuthSession>();
    }
    if (!verifier) {
        co_return Error{ErrorKind::InvalidInput,
                        QStringLiteral("No sign-in is waiting for this link.")};
    }
    QJsonObject body;
    body.insert(QStringLiteral("auth_code"), code);
    body.insert(QStringLiteral("code_verifier"), *verifier);
    // The pkce grant sends auth_code and code_verifier; requestSession then stores and announces
    // the session.
    co_return co_await requestSession(QStringLiteral("pkce"), body);
}

QCoro::Task<Result<AuthSession>> SupabaseClient::signInWithPassword(QString email, QString password)
{
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    co_return co_await requestSession(QStringLiteral("password"), body);
}

QCoro::Task<Result<std::optional<AuthSession>>>
SupabaseClient::signUp(QString email, QString password, QJsonObject userMetadata)
{
    using Answer = std::optional<AuthSession>;
    // The confirmation link comes back with a code that only this verifier redeems.
    const QPointer<SupabaseClient> self(this);
    // The verifier is stored before the request; if it cannot be kept, the sign-up is not sent at
    // all.
    const QString verifier = Pkce::generateVerifier();
    const QString key = verifierKey();
    const bool stored = co_await m_credentials.write(key, verifier);
    if (!self) {
        co_return closedFailure<Answer>();
    }
    if (!stored) {
        co_return Error{ErrorKind::CredentialStore, CredentialStore::unavailableMessage};
    }
    QUrl url = endpoint(Service::Auth, QStringLiteral("/signup"));
    // redirect_to goes in the query, encoded as a single value.
    url.setQuery(QString::fromLatin1(
        encodeQuery({{QStringLiteral("redirect_to"), QString::fromLatin1(kRedirectAddress)}})));
    QNetworkRequest request = makeRequest(Service::Auth, url, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json;charset=UTF-8");
    const QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("password"), password},
        {QStringLiteral("data"), userMetadata},
        {QStringLiteral("gotrue_meta_security"),
         QJsonObject{{QStringLiteral("captcha_token"), QJsonValue::Null}}},
        {QStringLiteral("code_challenge"), Pkce::challengeFor(verifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("s256")},
    };
    const Reply reply =
        co_await send("POST", request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (reply.transportFailed || reply.status < 200 || reply.status >= 300) {
        // A failed sign-up leaves no verifier behind.
        discardVerifier();
        co_return rejected(reply);
    }
    std::optional<QJsonObject> json = parseObject(reply.body);
    // An access_token in the answer means no confirmation is needed, so the verifier is of no
    // further use and is discarded.
    if (json && json->contains(QStringLiteral("access_token"))) {
        std::optional<AuthSession> session = parseSession(*json);
        discardVerifier();
        if (!session) {
            co_return Error{ErrorKind::Network,
                            QStringLiteral("The cloud backend's answer could not be read.")};
        }
        const bool kept = co_await adoptKeptSession(*json, *session);
        if (!self) {
            co_return closedFailure<Answer>();
        }
        if (!kept) {
            co_return Error{ErrorKind::CredentialStore, CredentialStore::unavailableMessage};
        }
        co_return Answer(*session);
    }
    // Confirmation required: the bare user (or a wrapped one) and no tokens.
    if (json && (parseUser(*json) || parseUser(json->value(QStringLiteral("user"))))) {
        // A user object at the top level or under "user" means confirmation is required; the
        // verifier stays stored for the confirmation link.
        co_return Answer(std::nullopt);
    }
    // Neither tokens nor a user: the answer is treated as unreadable.
    discardVerifier();
    co_return Error{ErrorKind::Network,
                    QStringLiteral("The cloud backend's answer could not be read.")};
}

QCoro::Task<Result<QUrl>> SupabaseClient::oauthSignInUrl(QString provider, QUrl redirectTo)
{
    const QPointer<SupabaseClient> self(this);
    const QString verifier = Pkce::generateVerifier();
    const QString key = verifierKey();
    // Stored before the address is built, so the code that comes back in the link can be redeemed
    // by getSessionFromUrl.
    const bool stored = co_await m_credentials.write(key, verifier);
    if (!self) {
        co_return closedFailure<QUrl>();
    }
    if (!stored) {
        co_return Error{ErrorKind::CredentialStore, CredentialStore::unavailableMessage};
    }
    QUrl url = endpoint(Service::Auth, QStringLiteral("/authorize"));
    // The redirect is fully encoded and then encoded again as a query value, so its own "?" and
    // "&" cannot split this query.
    url.setQuery(QString::fromLatin1(encodeQuery({
                     {QStringLiteral("provider"), provider},
                     {QStringLiteral("redirect_to"), redirectTo.toString(QUrl::FullyEncoded)},
                     {QStringLiteral("code_challenge"), Pkce::challengeFor(verifier)},
                     {QStringLiteral("code_challenge_method"), QStringLiteral("s256")},
                 })),
                 QUrl::StrictMode);
    // Nothing is sent here; the caller opens this address.
    co_return url;
}

QCoro::Task<Status> SupabaseClient::signOut()
{
    // Only a signed-in client contacts the backend; the local session is dropped in every case.
    if (m_state.session) {
        QUrl url = endpoint(Service::Auth, QStringLiteral("/logout"));
        url.setQuery(QStringLiteral("scope=local"));
        const QNetworkRequest request = makeRequest(Service::Auth, url, true);
        // Whatever the backend says (an expired token, no network), this device forgets the
        // session: the refresh token is revoked when the backend is reachable.
        const Reply reply = co_await send("POST", request, QByteArray());
        // A refusal or a network failure is only logged.
        if (reply.transportFailed || reply.status >= 300) {
            qCWarning(lcCloud) << "sign-out was not confirmed by the backend";
        }
    }
    // This also drops a verifier left by an unfinished browser or sign-up flow.
    discardVerifier();
    dropSession(AuthEvent::SignedOut);
    co_return Done{};
}

// ---------------------------------------------------------------------------------------------
// Data

QCoro::Task<Result<std::optional<QJsonObject>>> SupabaseClient::selectSingle(QString table,
                                                                             QString columns,
                                                                             QString filterColumn,
                                                                             QString filterValue)
{
    using Answer = std::optional<QJsonObject>;
    // The refresh result is ignored: after a failed refresh, the request still goes out with
    // whatever token is held.
    co_await ensureFreshSession();
    QUrl url = endpoint(Service::Rest, u'/' + cleanObjectPath(table));
    // The filter is column=eq.value: the column "id" and the value "u1" give "id=eq.u1", next to
    // the select list.
    url.setQuery(
        QString::fromLatin1(encodeQuery({{QStringLiteral("select"), columns},
                                         {filterColumn, QStringLiteral("eq.") + filterValue}})),
        QUrl::StrictMode);
    QNetworkRequest request = makeRequest(Service::Rest, url, true);
    request.setRawHeader("Accept", "application/json");
    const Reply reply = co_await send("GET", request, QByteArray());
    if (reply.transportFailed || reply.status < 200 || reply.status >= 300) {
        co_return rejected(reply);
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    // A list is expected even for a single row.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        co_return Error{ErrorKind::Network,
                        QStringLiteral("The cloud backend's answer could not be read.")};
    }
    const QJsonArray rows = document.array();
    if (rows.isEmpty()) {
        co_return Answer(std::nullopt);
    }
    // More than one row means the filter was not unique, which is an error rather than a pick.
    if (rows.size() > 1 || !rows.first().isObject()) {
        co_return Error{ErrorKind::Network,
                        QStringLiteral("Expected at most one row from %1.").arg(table)};
    }
    co_return Answer(rows.first().toObject());
}

QCoro::Task<Status> SupabaseClient::upsert(QString table, QJsonObject row, QString onConflict)
{
    co_await ensureFreshSession();
    QUrl url = endpoint(Service::Rest, u'/' + cleanObjectPath(table));
    url.setQuery(QString::fromLatin1(encodeQuery({{QStringLiteral("on_conflict"), onConflict}})),
                 QUrl::StrictMode);
    QNetworkRequest request = makeRequest(Service::Rest, url, true);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // merge-duplicates turns a collision on the on_conflict columns into an update of that row;
    // return=minimal asks for no body back.
    request.setRawHeader("Prefer", "resolution=merge-duplicates,return=minimal");
    const Reply reply =
        co_await send("POST", request, QJsonDocument(row).toJson(QJsonDocument::Compact));
    if (reply.transportFailed || reply.status < 200 || reply.status >= 300) {
        co_return rejected(reply);
    }
    co_return Done{};
}

QCoro::Task<Status> SupabaseClient::uploadFile(QString bucket, QString objectPath, QString filePath,
                                               bool replaceExisting, QString cacheControl)
{
    co_await ensureFreshSession();
    // The file stays open through the awaited send below, which streams from it.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        co_return Error{ErrorKind::Io,
                        QStringLiteral("Could not read %1.").arg(QFileInfo(filePath).fileName())};
    }
    const QUrl url =
        endpoint(Service::Storage, QStringLiteral("/object/") + cleanObjectPath(bucket) + u'/' +
                                       cleanObjectPath(objectPath));
    QNetworkRequest request = makeRequest(Service::Storage, url, true);
    static const QMimeDatabase mimeTypes;
    // The MIME type comes from the file name's extension only, not from its content.
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      mimeTypes.mimeTypeForFile(filePath, QMimeDatabase::MatchExtension).name());
    // A bare number such as "3600" becomes "max-age=3600"; a value already starting with "max-age"
    // is passed on trimmed.
    const QString maxAge = cacheControl.trimmed().startsWith(QLatin1String("max-age"))
                               ? cacheControl.trimmed()
                               : QStringLiteral("max-age=") + cacheControl.trimmed();
    request.setRawHeader("cache-control", maxAge.toUtf8());
    // "true" lets the upload replace an object already stored at that path.
    request.setRawHeader("x-upsert", replaceExisting ? "true" : "false");
    // The file is the body device, so its size sets the deadline in send.
    const Reply reply = co_await send("POST", request, QByteArray(), &file);
    if (reply.transportFailed || reply.status < 200 || reply.status >= 300) {
        co_return rejected(reply);
    }
    co_return Done{};
}

QCoro::Task<Result<QJsonValue>> SupabaseClient::invokeFunction(QString name, QJsonObject body)
{
    co_await ensureFreshSession();
    const QUrl url = endpoint(Service::Functions, u'/' + cleanObjectPath(name));
    QNetworkRequest request = makeRequest(Service::Functions, url, true);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const Reply reply =
        co_await send("POST", request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (reply.transportFailed) {
        co_return reply.transportError;
    }
    // Checked before the status. The header name is matched without regard to case, and its value
    // is trimmed.
    for (const auto& [header, value] : reply.headers) {
        if (header.compare("x-relay-error", Qt::CaseInsensitive) == 0 &&
            value.trimmed() == "true") {
            co_return Error{ErrorKind::Rejected,
                            QStringLiteral("Relay Error invoking the Edge Function")};
        }
    }
    // A status outside 2xx gives a fixed text; the function's own body is not read.
    if (reply.status < 200 || reply.status >= 300) {
        co_return Error{ErrorKind::Rejected,
                        QStringLiteral("Edge Function returned a non-2xx status code")};
    }
    // The media type without its parameters, lower-cased: "Application/JSON; charset=utf-8" gives
    // "application/json".
    const QByteArray mediaType = reply.contentType.split(';').first().trimmed().toLower();
    if (mediaType == "application/json") {
        // Wrapped in an array so that a bare string or number decodes too.
        QJsonParseError error{};
        // A body "42" becomes "[42]" and decodes to the number. An empty body gives an empty array
        // and fails the size check.
        const QJsonDocument document = QJsonDocument::fromJson('[' + reply.body + ']', &error);
        if (error.error != QJsonParseError::NoError || document.array().size() != 1) {
            co_return Error{ErrorKind::Network,
                            QStringLiteral("The function's answer is not valid JSON.")};
        }
        co_return document.array().first();
    }
    // Any other content type, text or binary, comes back as a UTF-8 string.
    co_return QJsonValue(QString::fromUtf8(reply.body));
}
