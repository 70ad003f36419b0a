#pragma once

#include "services/cloud/backend_client.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class AppSecrets;
class CredentialStore;

// The backend client over HTTP: auth (password, sign-up, PKCE links, refresh, sign-out), one-row
// table reads, upserts, storage uploads and function calls. The session (with its refresh token)
// lives in the credential store; the preference store only carries a marker under
// storageKey() so that start-up can tell that a session is being restored.
class SupabaseClient : public BackendClient {
    Q_OBJECT
public:
    // The scheme of sign-in links and the OAuth redirect address.
    static constexpr auto kLinkScheme = "io.supabase.lorimek";
    static constexpr auto kRedirectAddress = "io.supabase.lorimek://login-callback/";
    // What the preference key holds in place of the session.
    static constexpr auto kStoredMarker = R"({"stored":"credential-store"})";

    // An ordinary request's overall deadline; see deadlineFor().
    static constexpr std::chrono::milliseconds kRequestDeadline{30000};
    // The largest answer read (a thousand times the largest the backend gives: a session or a
    // profile is a few KiB); a bigger one is cut off as an error.
    static constexpr qint64 kReplyLimit = 4 * 1024 * 1024;

    // What sets one library's client apart; the defaults are the platform's own library.
    struct Options {
        // The library's data folder when it is not the default library: the stored session
        // and the sign-in verifier are kept apart per library. Empty for the default library,
        // whose credential entries keep their names.
        QString sessionScope;
        std::chrono::milliseconds requestDeadline = kRequestDeadline;
    };

    SupabaseClient(QUrl url, QString publishableKey, QSettings& preferences,
                   CredentialStore& credentials, QObject* parent = nullptr);
    SupabaseClient(QUrl url, QString publishableKey, QSettings& preferences,
                   CredentialStore& credentials, Options options, QObject* parent = nullptr);
    ~SupabaseClient() override;

    // The client of the library the secrets were loaded for: its session scope and deadline.
    static std::unique_ptr<SupabaseClient> create(const AppSecrets& secrets, QSettings& preferences,
                                                  CredentialStore& credentials);

    // The first label of the URL's host ("abcd" for https://abcd.supabase.co).
    static QString projectReference(const QUrl& url);
    // "sb-<ref>-auth-token": the preference key of the marker (the preference store belongs to
    // one library already).
    QString storageKey() const;
    // The credential entry of the session: storageKey() for the default library, else
    // "sb-<ref>-auth-token@<data folder>". The PKCE verifier's entry adds "-code-verifier" to
    // storageKey() in the same way.
    QString sessionEntry() const;
    // Whether the preference store says a session was persisted.
    bool hasPersistedSession() const;

    // Restores a persisted session and starts the periodic refresh; the constructor does this,
    // later calls change nothing. A stored session whose access token is still good is back at
    // once (no network call); an expired one is refreshed in the background first. The auth
    // stream announces the outcome (InitialSession with the session or none, or SignedOut when a
    // stored session was refused by the backend).
    void initialize();
    bool isRestoring() const { return m_restoring; }
    // Waits until a current session exists or `limit` has passed.
    QCoro::Task<bool> waitForRestoredSession(std::chrono::milliseconds limit);

    // How long a request may go without receiving anything (30 s unless set).
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }
    // The overall deadline of an ordinary request, from its start to the end of its answer,
    // however the answer trickles in (kRequestDeadline unless set).
    void setRequestDeadline(std::chrono::milliseconds deadline) { m_requestDeadline = deadline; }

    // The access token counts as expired this long before its expiry time (30 s unless set).
    void setExpiryMargin(std::chrono::seconds margin) { m_expiryMargin = margin; }
    // How often the session's expiry is checked (10 s unless set).
    void setRefreshInterval(std::chrono::milliseconds interval)
    {
        m_refreshTimer.setInterval(interval);
    }
    // How long the periodic check waits before it tries a failed refresh again: 0 while
    // refreshes work, else 20 s doubling with each failure up to 5 minutes.
    std::chrono::seconds refreshRetryDelay() const { return m_retryDelay; }

    std::optional<AuthSession> currentSession() const override { return m_state.session; }
    std::optional<AuthUser> currentUser() const override;
    AuthState latestAuthState() const override { return m_state; }

    QCoro::Task<Result<AuthSession>> getSessionFromUrl(QUrl link) override;
    QCoro::Task<Result<AuthSession>> signInWithPassword(QString email, QString password) override;
    QCoro::Task<Result<std::optional<AuthSession>>> signUp(QString email, QString password,
                                                           QJsonObject userMetadata) override;
    QCoro::Task<Result<QUrl>> oauthSignInUrl(QString provider, QUrl redirectTo) override;
    QCoro::Task<Status> signOut() override;
    QCoro::Task<Result<std::optional<QJsonObject>>> selectSingle(QString table, QString columns,
                                                                 QString filterColumn,
                                                                 QString filterValue) override;
    QCoro::Task<Status> upsert(QString table, QJsonObject row, QString onConflict) override;
    QCoro::Task<Status> uploadFile(QString bucket, QString objectPath, QString filePath,
                                   bool replaceExisting, QString cacheControl) override;
    QCoro::Task<Result<QJsonValue>> invokeFunction(QString name, QJsonObject body) override;

    // Refreshes the session now (one refresh at a time; concurrent callers share its outcome).
    QCoro::Task<Status> refreshSession();

private:
    struct RefreshWaiter;

    struct Reply {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool transportFailed = false;
        Error transportError;
    };
    enum class Service { Auth, Rest, Storage, Functions };

    QUrl endpoint(Service service, const QString& path) const;
    QNetworkRequest makeRequest(Service service, const QUrl& url, bool withUserToken) const;
    // The deadline of a request to `service` that sends `uploadBytes`: the ordinary one (twice
    // that for a backend function, which may run a model) plus the time the body takes at the
    // slowest uplink still served.
    std::chrono::milliseconds deadlineFor(Service service, qint64 uploadBytes) const;
    // Sends the request and reads its answer within deadlineFor() and the reply limit.
    QCoro::Task<Reply> send(QByteArray method, QNetworkRequest request, QByteArray body,
                            QIODevice* device = nullptr);
    // What a request gets once this client is being destroyed.
    static Reply closedReply();
    // Refreshes first when the access token is about to expire; false when that failed.
    QCoro::Task<bool> ensureFreshSession();

    QCoro::Task<Result<AuthSession>> requestSession(QString grantType, QJsonObject body);
    // Uses the session and keeps it in the credential store (in memory alone when that fails).
    void adoptSession(const QJsonObject& sessionJson, AuthSession session, AuthEvent event);
    // A new sign-in: used only once the credential store kept it.
    QCoro::Task<bool> adoptKeptSession(QJsonObject sessionJson, AuthSession session);
    void useSession(const QJsonObject& sessionJson, AuthSession session, AuthEvent event);
    void dropSession(AuthEvent event);
    void announce(AuthState state);
    QCoro::Task<bool> persist(QJsonObject sessionJson);
    void forgetPersisted();
    QCoro::Task<> restore();
    void onTick();
    // Doubles the wait before the next periodic refresh; true on the first failure in a row.
    bool backOff();
    bool isExpiring(const AuthSession& session, std::chrono::seconds margin) const;

    QString verifierKey() const;
    // The verifier of the sign-in under way, removed from the store as it is read.
    QCoro::Task<std::optional<QString>> takeVerifier();
    void discardVerifier();
    // What an operation gives when this client went away while it waited for the store.
    template <typename T> static Result<T> closedFailure();

    // The failure a reply stands for: the backend's own message (Rejected) or what went wrong on
    // the way there.
    static Error rejected(const Reply& reply);

    QUrl m_url;
    QString m_publishableKey;
    QSettings& m_preferences;
    CredentialStore& m_credentials;
    QNetworkAccessManager m_network;
    QTimer m_refreshTimer;
    AuthState m_state;
    QJsonObject m_sessionJson;
    QString m_sessionScope;
    std::chrono::milliseconds m_requestTimeout{30000};
    std::chrono::milliseconds m_requestDeadline{kRequestDeadline};
    std::chrono::seconds m_expiryMargin{30};
    bool m_initialized = false;
    bool m_restoring = false;
    bool m_refreshing = false;
    bool m_closing = false;
    // Callers waiting for the refresh under way; each gets its outcome.
    std::vector<RefreshWaiter*> m_refreshWaiters;
    std::chrono::seconds m_retryDelay{0};
    QDeadlineTimer m_retryAfter;
};
