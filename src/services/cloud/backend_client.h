#pragma once

#include "core/utils/result.h"
#include "services/cloud/auth_types.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

// What the application asks of the cloud backend's client. Operations never throw: failures come
// back as Result errors. A refusal by the backend itself has the kind Rejected and carries the
// backend's message unchanged ("Invalid login credentials"); Network, Timeout and
// CredentialStore say what went wrong on the way.
class BackendClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BackendClient() override = default;

    virtual std::optional<AuthSession> currentSession() const = 0;
    virtual std::optional<AuthUser> currentUser() const = 0;
    // The latest state of the auth stream: what a new listener receives first.
    virtual AuthState latestAuthState() const = 0;

    // Calls `listener` at once with the latest state, then on every change, for as long as
    // `context` lives or until the returned connection is broken.
    QMetaObject::Connection subscribeAuthState(QObject* context,
                                               std::function<void(const AuthState&)> listener);

    virtual QCoro::Task<Result<AuthSession>> getSessionFromUrl(QUrl link) = 0;
    virtual QCoro::Task<Result<AuthSession>> signInWithPassword(QString email,
                                                                QString password) = 0;
    // No session (std::nullopt) while the address awaits confirmation.
    virtual QCoro::Task<Result<std::optional<AuthSession>>> signUp(QString email, QString password,
                                                                   QJsonObject userMetadata) = 0;
    // The address of the provider's sign-in page for the PKCE flow (challenge method "s256").
    virtual QCoro::Task<Result<QUrl>> oauthSignInUrl(QString provider, QUrl redirectTo) = 0;
    virtual QCoro::Task<Status> signOut() = 0;

    // At most one row of `table` whose `filterColumn` equals `filterValue`.
    virtual QCoro::Task<Result<std::optional<QJsonObject>>>
    selectSingle(QString table, QString columns, QString filterColumn, QString filterValue) = 0;
    virtual QCoro::Task<Status> upsert(QString table, QJsonObject row, QString onConflict) = 0;
    virtual QCoro::Task<Status> uploadFile(QString bucket, QString objectPath, QString filePath,
                                           bool replaceExisting, QString cacheControl) = 0;
    // The decoded answer of a backend function; an error for a non-2xx status.
    virtual QCoro::Task<Result<QJsonValue>> invokeFunction(QString name, QJsonObject body) = 0;

signals:
    void authStateChanged(const AuthState& state);
};
