#pragma once

#include "services/cloud/auth_types.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The signed-in user's profile as the interface shows it. Immutable.
class AppProfile {
public:
    AppProfile() = default;
    AppProfile(QString email, QString fullName, std::optional<QDateTime> createdAt);

    // From the user and, when there is one, the user's "profiles" row.
    static AppProfile build(const AuthUser& user, const std::optional<QJsonObject>& row);

    const QString& email() const { return m_email; }
    const QString& fullName() const { return m_fullName; }
    const std::optional<QDateTime>& createdAt() const { return m_createdAt; }

    // The trimmed full name, else the part of the e-mail before "@", else "Lorimek user".
    QString displayName() const;
    // "U", one upper-cased letter, or the first letters of the first and last words.
    QString initials() const;

    bool operator==(const AppProfile&) const = default;

private:
    QString m_email;
    QString m_fullName;
    std::optional<QDateTime> m_createdAt;
};
