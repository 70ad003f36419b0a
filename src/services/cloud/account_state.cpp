/*
 * Mirrors the backend client's auth stream into Qt properties for the interface. Each event stores
 * the state, compares the service's current user with the stored one and, when it differs, drops
 * another person's profile, updates the user, emits the signals and starts a profile load. Every
 * load is tagged with a generation number, and only the newest one may apply its outcome.
 */
#include "services/cloud/account_state.h"

#include "services/cloud/cloud_sync_service.h"

#include <QPointer>

namespace {
bool sameUser(const std::optional<AuthUser>& a, const std::optional<AuthUser>& b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    // All four fields are compared, so a change in metadata alone also counts as a new user value
    // and starts a reload.
    return !a || (a->id == b->id && a->email == b->email && a->createdAt == b->createdAt &&
                  a->userMetadata == b->userMetadata);
}
} // namespace

AccountState::AccountState(CloudSyncService& cloud, QObject* parent)
    : QObject(parent)
    , m_cloud(cloud)
{
    // No client means no subscription, so the auth state stays none.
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
    // Emitted on every event, even when the user stays the same.
    emit authStateChanged();
    const std::optional<AuthUser> user = m_cloud.currentUser();
    if (sameUser(user, m_user)) {
        return;
    }
    const bool wasSignedIn = isSignedIn();
    // The same id with changed fields keeps the profile on show while it is reloaded.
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
    // Incremented on sign-out as well, so a load still pending for the previous user is discarded.
    const quint64 generation = ++m_profileGeneration;
    if (!m_user) {
        const bool changed = m_profile.has_value() || m_profileLoading || !m_profileError.isEmpty();
        m_profile.reset();
        m_profileLoading = false;
        m_profileError.clear();
        // Emits only when something visible was actually cleared.
        if (changed) {
            emit profileChanged();
        }
        return;
    }
    // When a load is already running no second signal is sent; the earlier load goes on, but its
    // outcome is ignored.
    if (!m_profileLoading) {
        m_profileLoading = true;
        emit profileChanged();
    }
    runProfileLoad(generation);
}

QCoro::Task<void> AccountState::runProfileLoad(quint64 generation)
{
    QPointer<AccountState> self(this);
    std::optional<AppProfile> profile;
    QString error;
    try {
        profile = co_await m_cloud.loadProfile();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    // A newer request (another user, a refresh) owns the outcome.
    if (!self || generation != m_profileGeneration) {
        co_return;
    }
    // A failed refresh keeps the profile already shown.
    if (error.isEmpty() || !m_profile) {
        m_profile = profile;
    }
    m_profileError = m_profile ? QString() : error;
    m_profileLoading = false;
    emit profileChanged();
}
