#include "services/cloud/account_state.h"

#include "services/cloud/cloud_sync_service.h"

#include <QPointer>

namespace {
bool sameUser(const std::optional<AuthUser>& a, const std::optional<AuthUser>& b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || (a->id == b->id && a->email == b->email && a->createdAt == b->createdAt &&
                  a->userMetadata == b->userMetadata);
}
} // namespace

AccountState::AccountState(CloudSyncService& cloud, QObject* parent)
    : QObject(parent)
    , m_cloud(cloud)
{
    if (BackendClient* client = m_cloud.authStateChanges()) {
        client->subscribeAuthState(this, [this](const AuthState& state) { onAuthState(state); });
    }
}

QDateTime AccountState::memberSince() const
{
    return m_profile && m_profile->createdAt() ? *m_profile->createdAt() : QDateTime();
}

void AccountState::onAuthState(const AuthState& state)
{
    m_authState = state;
    emit authStateChanged();
    const std::optional<AuthUser> user = m_cloud.currentUser();
    if (sameUser(user, m_user)) {
        return;
    }
    const bool wasSignedIn = isSignedIn();
    if (m_profile && (!user || user->id != m_user->id)) {
        // Another person's profile is never shown, not even while the new one loads.
        m_profile.reset();
    }
    m_user = user;
    emit currentUserChanged();
    if (wasSignedIn != isSignedIn()) {
        emit isSignedInChanged();
    }
    loadProfile();
}

void AccountState::refreshProfile()
{
    loadProfile();
}

void AccountState::loadProfile()
{
    const quint64 generation = ++m_profileGeneration;
    if (!m_user) {
        const bool changed = m_profile.has_value() || m_profileLoading;
        m_profile.reset();
        m_profileLoading = false;
        if (changed) {
            emit profileChanged();
        }
        return;
    }
    if (!m_profileLoading) {
        m_profileLoading = true;
        emit profileChanged();
    }
    QPointer<AccountState> self(this);
    QCoro::connect(m_cloud.loadProfile(), this,
                   [self, generation](const std::optional<AppProfile>& profile) {
                       // A newer request (another user, a refresh) owns the outcome.
                       if (!self || generation != self->m_profileGeneration) {
                           return;
                       }
                       self->m_profile = profile;
                       self->m_profileLoading = false;
                       emit self->profileChanged();
                   });
}
