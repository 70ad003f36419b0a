/*
 * Runs an in-process HTTP/1.1 server on the loopback interface and, on top of it, an in-memory
 * imitation of the backend's auth, REST, storage and function endpoints. LoopbackHttpServer
 * collects bytes per socket until a full request has arrived, records it, and asks its handler for
 * a LoopbackResponse. It then writes that response at once, after a delay, byte by byte, as a long
 * generated stream, or not at all. LoopbackBackendServer is that handler: handle checks the API
 * key and bearer token, serves queued scripted responses first, and otherwise routes by path
 * prefix. Those handlers read and change shared maps of users, tokens, PKCE flows, profiles,
 * screenshot rows and stored objects. Tests call listen, point the client at baseUrl, and
 * afterwards inspect the recorded requests and counters.
 */
#include "support/loopback_backend_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace {

QString newId()
{
    // Random UUIDs without braces serve as user ids, token suffixes, flow codes and storage ids.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QByteArray reason(int status)
{
    // Supplies only the reason phrase of the status line; any code not listed gets the placeholder
    // "Status".
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 406:
        return "Not Acceptable";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    default:
        return "Status";
    }
}

QString s256(const QString& verifier)
{
    // Computes the PKCE S256 challenge: SHA-256 of the verifier's UTF-8 bytes, base64url-encoded
    // without padding. The pkce grant compares it with the challenge stored in the flow.
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QJsonObject bodyObject(const LoopbackRequest& request)
{
    // A body that is not a JSON object parses to an empty object, so handlers see missing fields
    // rather than an error.
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

LoopbackResponse LoopbackResponse::json(int status, const QJsonValue& value)
{
    LoopbackResponse response;
    response.status = status;
    // Any non-array value goes through toObject, so a scalar would serialize as an empty object.
    response.body = value.isArray()
                        ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                        : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    // No Content-Length is set here; answer adds it from the body size or the streamed size.
    response.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return response;
}

LoopbackResponse LoopbackResponse::text(int status, QByteArray body, QByteArray contentType)
{
    LoopbackResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers.append(qMakePair(QByteArray("Content-Type"), std::move(contentType)));
    return response;
}

// ---------------------------------------------------------------------------------------------

LoopbackHttpServer::LoopbackHttpServer(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    // Every new connection signal is handled by accept.
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

bool LoopbackHttpServer::listen()
{
    // Port 0 lets the system choose a free port. baseUrl reports that port, so it only means
    // something after listen has returned true.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl LoopbackHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void LoopbackHttpServer::accept()
{
    // Drains all queued connections. Each socket is parented to this server and deleted once the
    // peer disconnects.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // The server handles one request per connection. After answering, further bytes are
            // read and dropped so they do not pile up unread.
            if (socket->property("answered").toBool()) {
                socket->readAll();
                return;
            }
            // Partial reads accumulate in a dynamic property on the socket, because one request
            // may arrive over several readyRead signals.
            QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
            socket->setProperty("buffer", buffer);
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            // Nothing is parsed until the blank line ending the headers has arrived.
            if (headerEnd < 0) {
                return;
            }
            LoopbackRequest request;
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            // A request line without a target is malformed; the connection is closed without
            // recording anything.
            if (requestLine.size() < 2) {
                socket->disconnectFromHost();
                return;
            }
            request.method = requestLine[0];
            const QUrl target(QString::fromLatin1(requestLine[1]));
            request.path = target.path(QUrl::FullyDecoded);
            // The query keeps its percent-encoding so that QUrlQuery decodes the values itself.
            request.query = QUrlQuery(target.query(QUrl::FullyEncoded));
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // Header names are lower-cased so lookups through header() ignore case. Lines
                // without a colon, or starting with one, are skipped.
                if (colon > 0) {
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
                }
            }
            // A missing Content-Length reads as 0, meaning no body. Example: headers end at offset
            // 100, 110 bytes are buffered and the length is 20. That leaves 6 body bytes, fewer
            // than 20, so the server waits for more.
            const qsizetype length = request.header("content-length").toLongLong();
            if (buffer.size() - headerEnd - 4 < length) {
                return;
            }
            request.body = buffer.mid(headerEnd + 4, length);
            // The request is marked answered and recorded before the handler runs, so hanging and
            // delayed responses still show up among the requests.
            socket->setProperty("answered", true);
            m_requests.append(request);
            const LoopbackResponse response = m_handler(request);
            // A hang leaves the socket open without a reply, which lets tests exercise client-side
            // timeouts.
            if (response.hang) {
                return;
            }
            if (response.delay.count() > 0) {
                // The socket may disconnect and be deleted during the delay; the QPointer then
                // turns the answer into a no-op instead of a use of a deleted object.
                QPointer<QTcpSocket> guarded(socket);
                QTimer::singleShot(response.delay, this, [this, guarded, response] {
                    if (guarded) {
                        answer(guarded, response);
                    }
                });
                return;
            }
            answer(socket, response);
        });
    }
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const LoopbackResponse& response)
{
    // The status line with its reason phrase comes first, then the response's own headers in
    // order.
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
    }
    // For streamed responses the announced length is the generated size, not the size of the
    // pattern body.
    const qint64 length = response.streamedSize > 0 ? response.streamedSize : response.body.size();
    // When announceLength is false no Content-Length is sent, and the client can only detect the
    // end when the connection closes.
    if (response.announceLength) {
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    // Each answer closes the connection, matching the one-request-per-socket handling in accept.
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // m_answered counts responses whose head was written, including dribbled, streamed and
    // truncated ones.
    ++m_answered;
    if (response.dribble.count() > 0) {
        dribble(socket, response);
        return;
    }
    if (response.streamedSize > 0) {
        stream(socket, response);
        return;
    }
    // Truncation sends only the first half of the body while the header still announces the full
    // length. For example, a 10-byte body announces 10 and sends 5 before closing.
    socket->write(response.truncate ? response.body.left(response.body.size() / 2) : response.body);
    socket->flush();
    socket->disconnectFromHost();
}

void LoopbackHttpServer::dribble(QTcpSocket* socket, const LoopbackResponse& response)
{
    // The timer is a child of the socket and is destroyed with it. The shared counter persists
    // across ticks because the lambda holds a copy of the shared pointer.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = response.body] {
        // Each tick sends one byte. Once every byte is out, the next tick stops the timer and
        // closes the connection.
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
        socket->flush();
    });
    timer->start(response.dribble);
}

void LoopbackHttpServer::stream(QTcpSocket* socket, const LoopbackResponse& response)
{
    // Topped up only while little is waiting in the socket, so what went out is what the
    // client read (or the kernel holds for it).
    constexpr qint64 chunkSize = 64 * 1024;
    auto left = std::make_shared<qint64>(response.streamedSize);
    QByteArray chunk;
    // The pattern body is repeated until the chunk holds at least 64 KiB; a 10-byte body gives
    // 6554 copies, or 65540 bytes.
    while (!response.body.isEmpty() && chunk.size() < chunkSize) {
        chunk += response.body;
    }
    const auto topUp = [this, socket, left, chunk] {
        // Writes only while the socket is connected and less than one chunk is queued, so buffered
        // data stays bounded however large streamedSize is.
        while (*left > 0 && socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < chunkSize) {
            // The final piece is a prefix of the chunk cut to the bytes still owed, so exactly
            // streamedSize bytes are written in total.
            const QByteArray piece = chunk.left(qsizetype(std::min<qint64>(*left, chunk.size())));
            socket->write(piece);
            *left -= piece.size();
            // m_streamedBodyBytes counts bytes handed to the socket, which lets a test see how far
            // a client read before stopping.
            m_streamedBodyBytes += piece.size();
        }
        // The connection closes only once the last byte has been queued and the write buffer has
        // emptied.
        if (*left == 0 && socket->bytesToWrite() == 0) {
            socket->disconnectFromHost();
        }
    };
    // Each bytesWritten signal tops the queue up again; the direct call starts the stream without
    // waiting for the first signal.
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}

// ---------------------------------------------------------------------------------------------

LoopbackBackendServer::LoopbackBackendServer(QString apiKey, QObject* parent)
    : QObject(parent)
    , m_apiKey(std::move(apiKey))
    , m_http([this](const LoopbackRequest& request) { return handle(request); })
{
}

QString LoopbackBackendServer::addUser(const QString& email, const QString& password,
                                       const QString& fullName, bool confirmed)
{
    User user;
    // Each user is keyed by a fresh UUID. The email is not checked for duplicates here; handleAuth
    // does that for signup.
    user.id = newId();
    user.email = email;
    user.password = password;
    // A non-empty full name becomes user_metadata.full_name; otherwise the metadata stays empty.
    if (!fullName.isEmpty()) {
        user.metadata.insert(QStringLiteral("full_name"), fullName);
    }
    user.confirmed = confirmed;
    user.createdAt = QStringLiteral("2024-03-05T10:20:30.123456Z");
    m_users.insert(user.id, user);
    return user.id;
}

QString LoopbackBackendServer::userId(const QString& email) const
{
    // Searches by exact email. An empty result means no such user, which callers test with
    // isEmpty.
    for (const User& user : m_users) {
        if (user.email == email) {
            return user.id;
        }
    }
    return {};
}

void LoopbackBackendServer::revokeAllTokens()
{
    // Forgets every issued token, so presented access tokens are refused from then on and refresh
    // tokens are reported as not found.
    m_accessTokens.clear();
    m_refreshTokens.clear();
}

void LoopbackBackendServer::script(const QString& path, LoopbackResponse response)
{
    // Scripted responses queue per path. handle serves them first-in first-out, one per request,
    // ahead of any built-in route.
    m_scripted[path].append(std::move(response));
}

int LoopbackBackendServer::countRequests(const QByteArray& method, const QString& path) const
{
    int count = 0;
    for (const LoopbackRequest& request : requests()) {
        // Counts recorded requests whose method and decoded path match exactly; query strings play
        // no part.
        count += request.method == method && request.path == path ? 1 : 0;
    }
    return count;
}

QJsonObject LoopbackBackendServer::userJson(const User& user) const
{
    // This is the user shape returned by the auth endpoints; created_at is reused as updated_at.
    return QJsonObject{
        {QStringLiteral("id"), user.id},
        {QStringLiteral("aud"), QStringLiteral("authenticated")},
        {QStringLiteral("role"), QStringLiteral("authenticated")},
        {QStringLiteral("email"), user.email},
        {QStringLiteral("phone"), QString()},
        {QStringLiteral("app_metadata"),
         QJsonObject{{QStringLiteral("provider"), QStringLiteral("email")}}},
        {QStringLiteral("user_metadata"), user.metadata},
        {QStringLiteral("identities"), QJsonArray()},
        {QStringLiteral("created_at"), user.createdAt},
        {QStringLiteral("updated_at"), user.createdAt},
        {QStringLiteral("is_anonymous"), false},
    };
}

QJsonObject LoopbackBackendServer::issueSession(const QString& userId)
{
    const QString access = QStringLiteral("at-") + newId();
    const QString refresh = QStringLiteral("rt-") + newId();
    // The expiry is in whole seconds since the epoch. bearerUser rejects the token once the
    // current time reaches it.
    const qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + accessTokenLifetime;
    m_accessTokens.insert(access, {userId, expiresAt});
    // The refresh token starts unused; its flag becomes true when it is redeemed or when its user
    // logs out.
    m_refreshTokens.insert(refresh, {userId, false});
    return QJsonObject{
        {QStringLiteral("access_token"), access},
        {QStringLiteral("token_type"), QStringLiteral("bearer")},
        {QStringLiteral("expires_in"), accessTokenLifetime},
        {QStringLiteral("expires_at"), double(expiresAt)},
        {QStringLiteral("refresh_token"), refresh},
        {QStringLiteral("user"), userJson(m_users.value(userId))},
    };
}

QString LoopbackBackendServer::bearerUser(const LoopbackRequest& request) const
{
    const QByteArray authorization = request.header("authorization");
    // Only the Bearer scheme is read; the token is everything after the seven-character prefix.
    if (!authorization.startsWith("Bearer ")) {
        return {};
    }
    const QString token = QString::fromUtf8(authorization.mid(7));
    const auto it = m_accessTokens.constFind(token);
    // Unknown and expired tokens both give an empty id, which every caller treats as
    // unauthenticated.
    if (it == m_accessTokens.cend() || it->second <= QDateTime::currentSecsSinceEpoch()) {
        return {};
    }
    return it->first;
}

LoopbackResponse LoopbackBackendServer::authError(const LoopbackRequest& request, int status,
                                                  const QString& code, const QString& message) const
{
    // Two error shapes exist. A client that sends the API-version header gets code and message,
    // plus the version echoed back and an error-code header. Other clients get the older body with
    // a numeric code, error_code and msg.
    if (!request.header("x-supabase-api-version").isEmpty()) {
        LoopbackResponse response =
            LoopbackResponse::json(status, QJsonObject{{QStringLiteral("code"), code},
                                                       {QStringLiteral("message"), message}});
        response.addHeader("X-Supabase-Api-Version", request.header("x-supabase-api-version"));
        response.addHeader("x-sb-error-code", code.toUtf8());
        return response;
    }
    return LoopbackResponse::json(status, QJsonObject{{QStringLiteral("code"), status},
                                                      {QStringLiteral("error_code"), code},
                                                      {QStringLiteral("msg"), message}});
}

LoopbackResponse LoopbackBackendServer::handle(const LoopbackRequest& request)
{
    const QByteArray key = request.header("apikey");
    // Requests without the apikey header, or with a different key, are refused before anything
    // else and counted in m_refused.
    if (key.isEmpty()) {
        ++m_refused;
        return LoopbackResponse::json(401,
                                      QJsonObject{{QStringLiteral("message"),
                                                   QStringLiteral("No API key found in request")}});
    }
    if (QString::fromUtf8(key) != m_apiKey) {
        ++m_refused;
        return LoopbackResponse::json(
            401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")}});
    }
    const QByteArray authorization = request.header("authorization");
    // The Authorization header is optional. When present it must be either the API key as a bearer
    // token, which acts as an anonymous caller, or a live access token.
    if (!authorization.isEmpty() && authorization != "Bearer " + m_apiKey.toUtf8() &&
        bearerUser(request).isEmpty()) {
        ++m_refused;
        return authError(request, 401, QStringLiteral("bad_jwt"),
                         QStringLiteral("invalid JWT: unable to parse or verify signature"));
    }

    // Scripted answers apply only after the key and token checks, so a refused request does not
    // use one up.
    auto scripted = m_scripted.find(request.path);
    if (scripted != m_scripted.end() && !scripted->isEmpty()) {
        const LoopbackResponse response = scripted->takeFirst();
        return response;
    }

    const QString path = request.path;
    if (path.startsWith(QLatin1String("/auth/v1/"))) {
        // mid(9) strips the nine-character prefix, so /auth/v1/token becomes token.
        return handleAuth(request, path.mid(9));
    }
    if (path.startsWith(QLatin1String("/rest/v1/"))) {
        return handleRest(request, path.mid(9));
    }
    if (path.startsWith(QLatin1String("/storage/v1/object/")) && request.method == "POST") {
        // The remaining bucket/owner/... path goes to handleStorage; only POST uploads are served.
        return handleStorage(request, path.mid(19));
    }
    if (path.startsWith(QLatin1String("/functions/v1/")) && request.method == "POST") {
        // Functions require a user access token. The API key sent as a bearer is not in the token
        // map, so it is refused here.
        if (bearerUser(request).isEmpty()) {
            return LoopbackResponse::json(
                401, QJsonObject{
                         {QStringLiteral("msg"), QStringLiteral("Missing authorization header")}});
        }
        const QString name = path.mid(14);
        // Each function's response is preset by name in functions and returned unchanged.
        if (!functions.contains(name)) {
            return LoopbackResponse::json(404, QJsonObject{{QStringLiteral("message"),
                                                            QStringLiteral("Function not found")}});
        }
        return functions.value(name);
    }
    return LoopbackResponse::json(
        404, QJsonObject{{QStringLiteral("message"), QStringLiteral("no route")}});
}

LoopbackResponse LoopbackBackendServer::handleAuth(const LoopbackRequest& request,
                                                   const QString& route)
{
    const QJsonObject body = bodyObject(request);
    // The grant type comes from the query string, while the credentials come from the JSON body.
    if (route == QLatin1String("token") && request.method == "POST") {
        const QString grant = request.queryValue(QStringLiteral("grant_type"));
        if (grant == QLatin1String("password")) {
            const QString id = userId(body.value(QStringLiteral("email")).toString());
            // An unknown email and a wrong password give the same invalid_credentials error.
            if (id.isEmpty() ||
                m_users.value(id).password != body.value(QStringLiteral("password")).toString()) {
                return authError(request, 400, QStringLiteral("invalid_credentials"),
                                 QStringLiteral("Invalid login credentials"));
            }
            // The password is checked before confirmation, so email_not_confirmed is returned only
            // for a correct password.
            if (!m_users.value(id).confirmed) {
                return authError(request, 400, QStringLiteral("email_not_confirmed"),
                                 QStringLiteral("Email not confirmed"));
            }
            return LoopbackResponse::json(200, issueSession(id));
        }
        if (grant == QLatin1String("refresh_token")) {
            const QString token = body.value(QStringLiteral("refresh_token")).toString();
            auto it = m_refreshTokens.find(token);
            if (it == m_refreshTokens.end()) {
                return authError(request, 400, QStringLiteral("refresh_token_not_found"),
                                 QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
            }
            // Refresh tokens rotate: each can be redeemed once, and a second attempt gets
            // refresh_token_already_used instead of a session.
            if (it->second) {
                return authError(request, 400, QStringLiteral("refresh_token_already_used"),
                                 QStringLiteral("Invalid Refresh Token: Already Used"));
            }
            it->second = true;
            return LoopbackResponse::json(200, issueSession(it->first));
        }
        if (grant == QLatin1String("pkce")) {
            const QString code = body.value(QStringLiteral("auth_code")).toString();
            const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
            // A missing code or verifier is a validation error raised before any flow is looked
            // up.
            if (code.isEmpty() || verifier.isEmpty()) {
                return authError(request, 400, QStringLiteral("validation_failed"),
                                 QStringLiteral("invalid request: both auth code and code verifier "
                                                "should be non-empty"));
            }
            if (!m_flows.contains(code)) {
                return authError(request, 404, QStringLiteral("flow_state_not_found"),
                                 QStringLiteral("invalid flow state, no valid flow state found"));
            }
            // The flow is removed before the verifier is checked, so a wrong verifier also spends
            // the code and a retry gets flow_state_not_found.
            const Flow flow = m_flows.take(code);
            if (s256(verifier) != flow.challenge) {
                return authError(request, 400, QStringLiteral("bad_code_verifier"),
                                 QStringLiteral("code challenge does not match previously saved "
                                                "code verifier"));
            }
            // Completing the PKCE exchange marks the user confirmed.
            m_users[flow.userId].confirmed = true;
            return LoopbackResponse::json(200, issueSession(flow.userId));
        }
        return authError(request, 400, QStringLiteral("unsupported_grant_type"),
                         QStringLiteral("unsupported_grant_type"));
    }
    if (route == QLatin1String("signup") && request.method == "POST") {
        const QString email = body.value(QStringLiteral("email")).toString();
        const QString password = body.value(QStringLiteral("password")).toString();
        // Passwords shorter than six characters are refused before the duplicate-email check.
        if (password.size() < 6) {
            return authError(request, 422, QStringLiteral("weak_password"),
                             QStringLiteral("Password should be at least 6 characters."));
        }
        if (!userId(email).isEmpty()) {
            return authError(request, 422, QStringLiteral("user_already_exists"),
                             QStringLiteral("User already registered"));
        }
        const QString id = addUser(email, password, {}, autoConfirm);
        // The signup body's data object replaces the user's metadata as a whole.
        m_users[id].metadata = body.value(QStringLiteral("data")).toObject();
        // With autoConfirm the new user is signed in at once. Otherwise a flow keyed by a new code
        // stores the client's challenge, and the link redirect_to?code=... is saved per email for
        // the test to follow.
        if (autoConfirm) {
            return LoopbackResponse::json(200, issueSession(id));
        }
        const QString code = newId();
        m_flows.insert(code, Flow{id, body.value(QStringLiteral("code_challenge")).toString()});
        m_confirmationLinks.insert(email, request.queryValue(QStringLiteral("redirect_to")) +
                                              QStringLiteral("?code=") + code);
        QJsonObject user = userJson(m_users.value(id));
        user.insert(QStringLiteral("confirmation_sent_at"),
                    QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        // Without confirmation the answer is the bare user object with confirmation_sent_at, and
        // no session.
        return LoopbackResponse::json(200, user);
    }
    if (route == QLatin1String("authorize") && request.method == "GET") {
        const QString redirect = request.queryValue(QStringLiteral("redirect_to"));
        LoopbackResponse response;
        response.status = 302;
        // An empty oauthEmail simulates a cancelled sign-in: the redirect carries access_denied
        // instead of a code.
        if (oauthEmail.isEmpty()) {
            response.addHeader("Location",
                               (redirect + QStringLiteral("?error=access_denied&error_code="
                                                          "access_denied&error_description=Sign+in+"
                                                          "was+cancelled"))
                                   .toUtf8());
            return response;
        }
        // The OAuth email either signs in an existing user or creates one with a random password.
        QString id = userId(oauthEmail);
        if (id.isEmpty()) {
            id = addUser(oauthEmail, newId(), QStringLiteral("Google Person"));
        }
        const QString code = newId();
        // The challenge from the authorize query is stored so that the later pkce grant can check
        // the verifier against it.
        m_flows.insert(code, Flow{id, request.queryValue(QStringLiteral("code_challenge"))});
        response.addHeader("Location", (redirect + QStringLiteral("?code=") + code).toUtf8());
        return response;
    }
    if (route == QLatin1String("logout") && request.method == "POST") {
        const QString id = bearerUser(request);
        if (id.isEmpty()) {
            return authError(request, 401, QStringLiteral("no_authorization"),
                             QStringLiteral("This endpoint requires a Bearer token"));
        }
        // Only the presented access token is removed; the user's other access tokens stay valid
        // until they expire. All of the user's refresh tokens are marked used.
        m_accessTokens.remove(QString::fromUtf8(request.header("authorization").mid(7)));
        for (auto it = m_refreshTokens.begin(); it != m_refreshTokens.end(); ++it) {
            if (it->first == id) {
                it->second = true;
            }
        }
        LoopbackResponse response;
        response.status = 204;
        return response;
    }
    if (route == QLatin1String("user") && request.method == "GET") {
        const QString id = bearerUser(request);
        if (id.isEmpty()) {
            return authError(request, 401, QStringLiteral("no_authorization"),
                             QStringLiteral("This endpoint requires a Bearer token"));
        }
        return LoopbackResponse::json(200, userJson(m_users.value(id)));
    }
    return authError(request, 404, QStringLiteral("not_found"), QStringLiteral("Not found"));
}

LoopbackResponse LoopbackBackendServer::handleRest(const LoopbackRequest& request,
                                                   const QString& table)
{
    // Every REST table requires a user access token; the API key alone is refused with 401.
    const QString id = bearerUser(request);
    if (id.isEmpty()) {
        return LoopbackResponse::json(
            401, QJsonObject{{QStringLiteral("code"), QStringLiteral("42501")},
                             {QStringLiteral("message"), QStringLiteral("permission denied")}});
    }
    if (table == QLatin1String("profiles") && request.method == "GET") {
        const QString filter = request.queryValue(QStringLiteral("id"));
        // select lists the columns to return, and only those present in the stored profile are
        // copied. Example: select=id,full_name on a profile holding id, full_name and avatar
        // yields an object with id and full_name.
        const QStringList columns = request.queryValue(QStringLiteral("select")).split(u',');
        QJsonArray rows;
        // Row-level security: a user sees only their own row.
        if (filter == QStringLiteral("eq.") + id && profiles.contains(id)) {
            const QJsonObject stored = profiles.value(id);
            QJsonObject row;
            for (const QString& column : columns) {
                if (stored.contains(column)) {
                    row.insert(column, stored.value(column));
                }
            }
            rows.append(row);
        }
        // A filter other than eq. followed by the caller's id, or a missing profile, yields an
        // empty array with status 200.
        return LoopbackResponse::json(200, rows);
    }
    if (table == QLatin1String("screenshots") && request.method == "POST") {
        // The conflict target must be exactly user_id,device_path; any other value is refused with
        // 400.
        if (request.queryValue(QStringLiteral("on_conflict")) !=
            QLatin1String("user_id,device_path")) {
            return LoopbackResponse::json(
                400, QJsonObject{{QStringLiteral("code"), QStringLiteral("42P10")},
                                 {QStringLiteral("message"),
                                  QStringLiteral("there is no unique or exclusion constraint "
                                                 "matching the ON CONFLICT target")}});
        }
        const QJsonObject row = bodyObject(request);
        // A row naming another user in user_id is refused with 403.
        if (row.value(QStringLiteral("user_id")).toString() != id) {
            return LoopbackResponse::json(
                403, QJsonObject{{QStringLiteral("code"), QStringLiteral("42501")},
                                 {QStringLiteral("message"),
                                  QStringLiteral("new row violates row-level security policy for "
                                                 "table \"screenshots\"")}});
        }
        // Without resolution=merge-duplicates in Prefer, an existing (user_id, device_path) pair
        // is a 409 conflict. With it, the incoming fields overwrite the stored ones and all other
        // stored fields are kept.
        const bool merge = request.header("prefer").contains("resolution=merge-duplicates");
        for (QJsonObject& existing : screenshots) {
            if (existing.value(QStringLiteral("user_id")) == row.value(QStringLiteral("user_id")) &&
                existing.value(QStringLiteral("device_path")) ==
                    row.value(QStringLiteral("device_path"))) {
                if (!merge) {
                    return LoopbackResponse::json(
                        409, QJsonObject{{QStringLiteral("code"), QStringLiteral("23505")},
                                         {QStringLiteral("message"),
                                          QStringLiteral("duplicate key value violates unique "
                                                         "constraint")}});
                }
                for (auto it = row.begin(); it != row.end(); ++it) {
                    existing.insert(it.key(), it.value());
                }
                // Updates answer 200 and inserts answer 201, both with an empty body.
                return LoopbackResponse::text(200, {}, "application/json");
            }
        }
        screenshots.append(row);
        return LoopbackResponse::text(201, {}, "application/json");
    }
    return LoopbackResponse::json(
        404, QJsonObject{{QStringLiteral("code"), QStringLiteral("PGRST205")},
                         {QStringLiteral("message"),
                          QStringLiteral("Could not find the table 'public.%1' in the schema cache")
                              .arg(table)}});
}

LoopbackResponse LoopbackBackendServer::handleStorage(const LoopbackRequest& request,
                                                      const QString& objectPath)
{
    const QString id = bearerUser(request);
    // The second path segment is the owner folder; for shots/u1/a.png it is u1, and it must equal
    // the caller's user id.
    const QString ownerFolder = objectPath.section(u'/', 1, 1);
    if (id.isEmpty() || ownerFolder != id) {
        // Storage errors use HTTP 400 and carry the intended status as a string in statusCode.
        return LoopbackResponse::json(
            400, QJsonObject{{QStringLiteral("statusCode"), QStringLiteral("403")},
                             {QStringLiteral("error"), QStringLiteral("Unauthorized")},
                             {QStringLiteral("message"),
                              QStringLiteral("new row violates row-level security policy")}});
    }
    // An existing object is replaced only when x-upsert is exactly true; otherwise the upload is
    // refused as Duplicate.
    if (objects.contains(objectPath) && request.header("x-upsert") != "true") {
        return LoopbackResponse::json(
            400, QJsonObject{
                     {QStringLiteral("statusCode"), QStringLiteral("409")},
                     {QStringLiteral("error"), QStringLiteral("Duplicate")},
                     {QStringLiteral("message"), QStringLiteral("The resource already exists")}});
    }
    // The body is kept together with its content type and cache-control header so tests can check
    // what was uploaded.
    objects.insert(objectPath, StoredObject{request.body, request.header("content-type"),
                                            request.header("cache-control")});
    return LoopbackResponse::json(
        200, QJsonObject{{QStringLiteral("Id"), newId()}, {QStringLiteral("Key"), objectPath}});
}
