#pragma once

#include "services/cloud/app_profile.h"
#include "services/cloud/auth_types.h"

#include <QDateTime>
#include <QObject>

#include <QCoroTask>

#include <optional>

class CloudSyncService;

// The account as the interface follows it: the latest auth state, the current user, whether
// someone is signed in, and that user's profile. Follows the client's auth stream from its
// creation (nothing when the backend is not configured); the profile is read again whenever the
// user changes and when refreshProfile() asks for it.
class AccountState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(QString userId READ userId NOTIFY currentUserChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY currentUserChanged)
    Q_PROPERTY(bool profileLoading READ profileLoading NOTIFY profileChanged)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY profileChanged)
    Q_PROPERTY(QString profileError READ profileError NOTIFY profileChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY profileChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY profileChanged)
    Q_PROPERTY(QString email READ email NOTIFY profileChanged)
    Q_PROPERTY(QString fullName READ fullName NOTIFY profileChanged)
    // Invalid when the profile has no creation time.
    Q_PROPERTY(QDateTime memberSince READ memberSince NOTIFY profileChanged)
public:
    explicit AccountState(CloudSyncService& cloud, QObject* parent = nullptr);

    // authStateProvider: none until the first event (and always none when not configured).
    const std::optional<AuthState>& authState() const { return m_authState; }
    // currentUserProvider
    const std::optional<AuthUser>& currentUser() const { return m_user; }
    // isSignedInProvider
    bool isSignedIn() const { return m_user.has_value(); }
    // profileProvider: the loaded profile; none while signed out or before the first load.
    const std::optional<AppProfile>& profile() const { return m_profile; }
    bool profileLoading() const { return m_profileLoading; }
    // Why the latest load gave no profile at all; empty unless it failed.
    const QString& profileError() const { return m_profileError; }

    QString userId() const { return m_user ? m_user->id : QString(); }
    QString userEmail() const { return m_user ? m_user->email : QString(); }
    bool hasProfile() const { return m_profile.has_value(); }
    QString displayName() const { return m_profile ? m_profile->displayName() : QString(); }
    QString initials() const { return m_profile ? m_profile->initials() : QString(); }
    QString email() const { return m_profile ? m_profile->email() : QString(); }
    QString fullName() const { return m_profile ? m_profile->fullName() : QString(); }
    QDateTime memberSince() const;

    // Reads the profile again (the profile page asks for a fresh copy).
    Q_INVOKABLE void refreshProfile();

signals:
    void authStateChanged();
    void currentUserChanged();
    void isSignedInChanged();
    void profileChanged();

private:
    void onAuthState(const AuthState& state);
    void loadProfile();
    QCoro::Task<void> runProfileLoad(quint64 generation);

    CloudSyncService& m_cloud;
    std::optional<AuthState> m_authState;
    std::optional<AuthUser> m_user;
    std::optional<AppProfile> m_profile;
    bool m_profileLoading = false;
    QString m_profileError;
    quint64 m_profileGeneration = 0;
};
