#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>

class QTcpSocket;

// One request as the loopback server received it.
struct LoopbackRequest {
    QByteArray method;
    QString path; // decoded
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QString queryValue(const QString& key) const
    {
        return query.queryItemValue(key, QUrl::FullyDecoded);
    }
};

// What the server answers, and how.
struct LoopbackResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds delay{0}; // wait before answering
    bool truncate = false;              // announce the whole body, send half of it, then close
    bool hang = false;                  // never answer
    // Send the body one byte at a time, this long apart (each byte restarts a transfer time-out).
    std::chrono::milliseconds dribble{0};
    // Repeat the body up to this many bytes, written only as fast as the client takes them.
    qint64 streamedSize = 0;
    bool announceLength = true; // false: no Content-Length, the body ends when the server closes

    static LoopbackResponse json(int status, const QJsonValue& value);
    void addHeader(const QByteArray& name, const QByteArray& value)
    {
        headers.append({name, value});
    }
    static LoopbackResponse text(int status, QByteArray body,
                                 QByteArray contentType = "text/plain");
};

// A minimal HTTP/1.1 server on 127.0.0.1: one request per connection, answered by a handler.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<LoopbackResponse(const LoopbackRequest&)>;

    explicit LoopbackHttpServer(Handler handler, QObject* parent = nullptr);

    bool listen();
    // http://127.0.0.1:<port>
    QUrl baseUrl() const;
    const QList<LoopbackRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Answers written so far (a delayed answer counts once it has gone out).
    int answeredCount() const { return m_answered; }
    // Body bytes of streamed answers handed to the connection so far.
    qint64 streamedBodyBytes() const { return m_streamedBodyBytes; }

private:
    void accept();
    void answer(QTcpSocket* socket, const LoopbackResponse& response);
    void dribble(QTcpSocket* socket, const LoopbackResponse& response);
    void stream(QTcpSocket* socket, const LoopbackResponse& response);

    Handler m_handler;
    QTcpServer m_server;
    QList<LoopbackRequest> m_requests;
    int m_answered = 0;
    qint64 m_streamedBodyBytes = 0;
};

// A stand-in for the cloud backend speaking its auth, rest, storage and functions endpoints.
// Every request must carry the right `apikey`; a bearer, when sent, must be the key or a live
// access token this server issued.
class LoopbackBackendServer : public QObject {
    Q_OBJECT
public:
    static inline const QString defaultKey =
        QStringLiteral("sb_publishable_loopback_test_key_0000000000");

    explicit LoopbackBackendServer(QString apiKey = defaultKey, QObject* parent = nullptr);

    bool listen() { return m_http.listen(); }
    QUrl url() const { return m_http.baseUrl(); }
    const QString& apiKey() const { return m_apiKey; }

    // Accounts. Gives the new user's id.
    QString addUser(const QString& email, const QString& password, const QString& fullName = {},
                    bool confirmed = true);
    bool autoConfirm = true;
    // Seconds until an issued access token expires.
    int accessTokenLifetime = 3600;
    // Who signs in through /authorize; empty: the provider refuses (error link).
    QString oauthEmail;
    // The link a confirmation e-mail would carry after a sign-up that awaits confirmation.
    QString confirmationLink(const QString& email) const
    {
        return m_confirmationLinks.value(email);
    }
    QString userId(const QString& email) const;
    // Ends every session: access and refresh tokens stop working.
    void revokeAllTokens();

    // Tables and storage.
    QHash<QString, QJsonObject> profiles; // by user id
    QList<QJsonObject> screenshots;
    struct StoredObject {
        QByteArray body;
        QByteArray contentType;
        QByteArray cacheControl;
    };
    QHash<QString, StoredObject> objects;       // "<bucket>/<path>"
    QHash<QString, LoopbackResponse> functions; // answers by function name

    // One-off answers for a path (e.g. "/auth/v1/token"), used in order before the normal routes.
    void script(const QString& path, LoopbackResponse response);

    const QList<LoopbackRequest>& requests() const { return m_http.requests(); }
    int countRequests(const QByteArray& method, const QString& path) const;
    // Requests refused for a missing or wrong apikey or bearer.
    int refusedRequests() const { return m_refused; }
    int answeredRequests() const { return m_http.answeredCount(); }
    qint64 streamedBodyBytes() const { return m_http.streamedBodyBytes(); }

private:
    struct User {
        QString id;
        QString email;
        QString password;
        QJsonObject metadata;
        bool confirmed = true;
        QString createdAt;
    };
    struct Flow {
        QString userId;
        QString challenge;
    };

    LoopbackResponse handle(const LoopbackRequest& request);
    LoopbackResponse handleAuth(const LoopbackRequest& request, const QString& route);
    LoopbackResponse handleRest(const LoopbackRequest& request, const QString& table);
    LoopbackResponse handleStorage(const LoopbackRequest& request, const QString& objectPath);
    LoopbackResponse authError(const LoopbackRequest& request, int status, const QString& code,
                               const QString& message) const;
    QJsonObject userJson(const User& user) const;
    QJsonObject issueSession(const QString& userId);
    // The user of the request's live access token, or empty.
    QString bearerUser(const LoopbackRequest& request) const;

    QString m_apiKey;
    LoopbackHttpServer m_http;
    QHash<QString, User> m_users;                          // by id
    QHash<QString, QPair<QString, qint64>> m_accessTokens; // token → (user id, expiry s)
    QHash<QString, QPair<QString, bool>> m_refreshTokens;  // token → (user id, used)
    QHash<QString, Flow> m_flows;                          // auth code → flow
    QHash<QString, QString> m_confirmationLinks;
    QHash<QString, QList<LoopbackResponse>> m_scripted;
    int m_refused = 0;
};
