#pragma once

#include "services/cloud/backend_client.h"

#include <QList>

// Test double of the backend client: answers are set by the test, calls are recorded.
class FakeBackendClient : public BackendClient {
    Q_OBJECT
public:
    struct Call {
        QString operation;
        QJsonObject arguments;
    };

    using BackendClient::BackendClient;

    // Replaces the session and announces it on the auth stream.
    void setSession(std::optional<AuthSession> session, AuthEvent event);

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

    // Scripted answers; an empty `error` means success.
    QString error;
    // The kind of the scripted error: the backend's own refusal unless set otherwise.
    ErrorKind errorKind = ErrorKind::Rejected;
    std::optional<AuthSession> sessionToGrant;
    std::optional<QJsonObject> rowToReturn;
    QJsonValue functionAnswer;
    QList<Call> calls;

private:
    AuthState m_state;
};
