#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

struct AuthUser {
    QString id;
    QString email;
    QDateTime createdAt;
    QJsonObject userMetadata; // "full_name" among others
};

struct AuthSession {
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;
    AuthUser user;
};

enum class AuthEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed, UserUpdated };

// One event of the auth state stream with the session after it (none when signed out).
struct AuthState {
    AuthEvent event = AuthEvent::InitialSession;
    std::optional<AuthSession> session;
};
