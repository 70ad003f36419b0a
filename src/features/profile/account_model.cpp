/*
 * Shows the cloud account to QML as properties read live from AccountState, CloudSyncService and
 * LibraryCountsState. These are held through QPointer and stay null until attach() sets them, so
 * the getters fall back to signed-out, not-configured or empty values until then. attach()
 * forwards the account's user and profile signals as accountChanged, and keeps a copy of the two
 * library counts that only applyCounts() updates. Signing out runs as a coroutine that nobody
 * awaits, and m_signingOut stops a second request from starting while one is running.
 */
#include "features/profile/account_model.h"

#include "app/router.h"
#include "providers/library_state.h"
#include "services/cloud/account_state.h"
#include "services/cloud/cloud_sync_service.h"

#include <QDir>
#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

// Counts arrive as qint64 and are pinned to int's range for the int properties: a negative count
// reads 0, and one above INT_MAX reads INT_MAX.
int clampCount(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

AccountModel::AccountModel(Router* router, QObject* parent)
    : QObject(parent)
    , m_router(router)
{
}

void AccountModel::attach(CloudSyncService& cloud, AccountState& account,
                          LibraryCountsState& counts, const QString& supportDirectory,
                          bool backendSettingsPresent)
{
    m_cloud = &cloud;
    m_account = &account;
    m_counts = &counts;
    m_supportDirectory = supportDirectory;
    m_backendSettingsPresent = backendSettingsPresent;
    connect(&account, &AccountState::currentUserChanged, this, &AccountModel::accountChanged);
    connect(&account, &AccountState::profileChanged, this, &AccountModel::accountChanged);
    connect(&counts, &LibraryCountsState::changed, this, &AccountModel::applyCounts);
    // The counts are pulled at once instead of waiting for the next change; applyCounts emits
    // countsChanged itself only if the numbers moved.
    applyCounts();
    emit backendConfiguredChanged();
    emit accountChanged();
}

CloudSyncService* AccountModel::cloud() const
{
    return m_cloud.data();
}

bool AccountModel::backendConfigured() const
{
    return m_cloud && m_cloud->isConfigured();
}

QString AccountModel::localOnlyMessage() const
{
    if (backendConfigured()) {
        return QString();
    }
    // The settings were found but the client did not start, so the message points to the log
    // instead of naming the variables to set.
    if (m_backendSettingsPresent) {
        return QStringLiteral("Cloud sync could not start with the configured backend, so Lorimek "
                              "keeps your library on this computer only; the log says why.");
    }
    // With no known folder the sentence names the folder in general words; otherwise it shows the
    // path with the platform's separators.
    const QString folder = m_supportDirectory.isEmpty()
                               ? QStringLiteral("the application-support folder")
                               : QDir::toNativeSeparators(m_supportDirectory);
    return QStringLiteral("Cloud sync is not configured: set LORIMEK_SUPABASE_URL and "
                          "LORIMEK_SUPABASE_PUBLISHABLE_KEY, or write them to backend.json in "
                          "%1, then restart Lorimek.")
        .arg(folder);
}

bool AccountModel::signedIn() const
{
    return m_account && m_account->isSignedIn();
}

AccountModel::ProfileStatus AccountModel::statusFor(bool loading, bool hasProfile,
                                                    const QString& error)
{
    // The spinner only until a first profile is there; a refresh keeps showing the old one.
    if (hasProfile) {
        return ProfileStatus::Loaded;
    }
    if (loading) {
        return ProfileStatus::Loading;
    }
    // With no profile and no load running, the error decides: loading=false, hasProfile=false,
    // error "timeout" gives Failed, and an empty error gives Missing.
    return error.isEmpty() ? ProfileStatus::Missing : ProfileStatus::Failed;
}

AccountModel::ProfileStatus AccountModel::profileStatus() const
{
    // Before attach nothing is signed in, so no profile can be loading or failed.
    if (!m_account) {
        return ProfileStatus::Missing;
    }
    return statusFor(m_account->profileLoading(), m_account->hasProfile(),
                     m_account->profileError());
}

QString AccountModel::profileError() const
{
    return m_account ? m_account->profileError() : QString();
}

QString AccountModel::displayName() const
{
    return m_account ? m_account->displayName() : QString();
}

QString AccountModel::initials() const
{
    return m_account ? m_account->initials() : QString();
}

QString AccountModel::email() const
{
    return m_account ? m_account->email() : QString();
}

QString AccountModel::memberSince() const
{
    const QDateTime since = m_account ? m_account->memberSince() : QDateTime();
    // An invalid or absent creation date yields an empty string, not a bare prefix.
    return since.isValid() ? memberSincePrefix + monthAndYear(since) : QString();
}

QString AccountModel::monthAndYear(const QDateTime& when)
{
    // The month is taken after converting to local time, so an instant near the end of a month in
    // UTC can show the next or the previous month.
    const QDate date = when.toLocalTime().date();
    return QLocale().standaloneMonthName(date.month(), QLocale::LongFormat) + u' ' +
           QString::number(date.year());
}

void AccountModel::applyCounts()
{
    if (!m_counts) {
        return;
    }
    const int total = clampCount(m_counts->value().total);
    const int favorites = clampCount(m_counts->value().favorites);
    // countsChanged is emitted only on a real change, so repeated notices with the same numbers
    // cause no re-reads.
    if (total == m_total && favorites == m_favorites) {
        return;
    }
    m_total = total;
    m_favorites = favorites;
    emit countsChanged();
}

void AccountModel::refreshProfile()
{
    if (m_account) {
        m_account->refreshProfile();
    }
}

void AccountModel::signOut()
{
    // A second request while the first is still running is ignored; only runSignOut clears the
    // flag, once it finishes.
    if (m_signingOut) {
        return;
    }
    m_signingOut = true;
    emit signingOutChanged();
    // The returned task is not awaited; the coroutine runs up to its first co_await and resumes
    // later on its own.
    runSignOut();
}

QCoro::Task<void> AccountModel::runSignOut()
{
    // Both pointers are taken before suspending. The model or the service may be destroyed while
    // signOut is awaited, and a QPointer then reads null, so self is checked before any member is
    // touched.
    QPointer<AccountModel> self(this);
    QPointer<CloudSyncService> cloud = m_cloud;
    // Without a service there is nothing to end, and signedOut follows at once.
    if (cloud) {
        co_await cloud->signOut();
    }
    if (!self) {
        co_return;
    }
    m_signingOut = false;
    emit signingOutChanged();
    emit signedOut();
}
