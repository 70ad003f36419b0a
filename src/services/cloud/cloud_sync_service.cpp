/*
 * Wraps a backend client that may be absent with the account operations the interface calls and
 * with the push of screenshot metadata. Each coroutine copies the client into a QPointer and
 * checks it first, so an absent client gives the not-configured answer or a silent return. Errors
 * from the client pass through failure(), which prefixes every kind except the backend's own
 * refusal. Pushes read the two flags set by applySettings and keep a count of pushes in flight,
 * which emits pushesSettled when it falls back to zero. Profile loading builds an AppProfile from
 * the session's user and, when it can be read, the user's "profiles" row.
 */
#include "services/cloud/cloud_sync_service.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>

CloudSyncService::CloudSyncService(BackendClient* client, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_urlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
}

Error CloudSyncService::failure(const QString& prefix, const Error& error)
{
    // The backend's own refusal ("Invalid login credentials") is shown as it is; anything that
    // went wrong on the way is named as a failure of the operation.
    if (error.kind == ErrorKind::Rejected) {
        return error;
    }
    // The kind is kept and only the message gets the prefix: a Timeout "The request timed out."
    // becomes "Sign-in failed: The request timed out.".
    return Error{error.kind, prefix + error.message};
}

QCoro::Task<Status> CloudSyncService::signIn(QString email, QString password)
{
    // The client is copied before any wait; its absence here is the not-configured case.
    QPointer<BackendClient> client = m_client;
    if (!client) {
        co_return Error{ErrorKind::NotConfigured, notConfiguredMessage};
    }
    // The returned session is dropped; only success or failure is reported to the caller.
    const Result<AuthSession> result = co_await client->signInWithPassword(email, password);
    if (!result.ok()) {
        co_return failure(QStringLiteral("Sign-in failed: "), result.error());
    }
    co_return Done{};
}

QCoro::Task<Status> CloudSyncService::signUp(QString email, QString password, QString name)
{
    QPointer<BackendClient> client = m_client;
    if (!client) {
        co_return Error{ErrorKind::NotConfigured, notConfiguredMessage};
    }
    QJsonObject metadata;
    const QString trimmedName = name.trimmed();
    // A blank or whitespace-only name sends empty metadata rather than an empty "full_name".
    if (!trimmedName.isEmpty()) {
        metadata.insert(QStringLiteral("full_name"), trimmedName);
    }
    const Result<std::optional<AuthSession>> result =
        co_await client->signUp(email, password, metadata);
    if (!result.ok()) {
        co_return failure(QStringLiteral("Sign-up failed: "), result.error());
    }
    // Success also covers a sign-up that gave no session because the address awaits confirmation.
    co_return Done{};
}

QCoro::Task<Status> CloudSyncService::signInWithGoogle()
{
    QPointer<BackendClient> client = m_client;
    if (!client) {
        co_return Error{ErrorKind::NotConfigured, notConfiguredMessage};
    }
    // The opener is taken before the wait: this service may be gone when the address comes back.
    const std::function<bool(const QUrl&)> opener = m_urlOpener;
    const QString provider = QStringLiteral("google");
    const QUrl redirect(googleRedirectAddress);
    const Result<QUrl> address = co_await client->oauthSignInUrl(provider, redirect);
    if (!address.ok()) {
        co_return failure(QStringLiteral("Google sign-in failed: "), address.error());
    }
    // A missing opener and an opener that reports failure give the same Io error.
    if (!opener || !opener(address.value())) {
        co_return Error{ErrorKind::Io,
                        QStringLiteral("Google sign-in failed: the browser could not be opened.")};
    }
    co_return Done{};
}

QCoro::Task<> CloudSyncService::signOut()
{
    QPointer<BackendClient> client = m_client;
    if (!client) {
        co_return;
    }
    // The returned Status is dropped; the caller learns nothing from it.
    co_await client->signOut();
}

bool CloudSyncService::isSignedIn() const
{
    // Signed in means the client holds a session right now, whatever its expiry.
    return m_client && m_client->currentSession().has_value();
}

std::optional<AuthUser> CloudSyncService::currentUser() const
{
    if (!m_client) {
        return std::nullopt;
    }
    return m_client->currentUser();
}

void CloudSyncService::applySettings(const AppSettings& settings)
{
    // The sync flag is read when a push starts and the upload flag only after its upsert, so a
    // change reaches each push at those points.
    m_syncEnabled = settings.cloudSyncEnabled();
    m_imageUploadEnabled = settings.syncImagesToCloud();
}

QJsonObject CloudSyncService::screenshotRow(const QString& userId, const Screenshot& screenshot,
                                            const Embedding& embedding)
{
    QJsonArray numbers;
    // Each float is widened to double, the only number type a QJsonArray holds.
    for (const float value : embedding) {
        numbers.append(double(value));
    }
    // taken_at is converted to UTC and written with milliseconds and a trailing "Z"; tags become a
    // JSON array of strings.
    return QJsonObject{
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("device_path"), screenshot.path()},
        {QStringLiteral("file_name"), screenshot.fileName()},
        {QStringLiteral("taken_at"), screenshot.takenAt().toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("title"), screenshot.title()},
        {QStringLiteral("summary"), screenshot.summary()},
        {QStringLiteral("tags"), QJsonArray::fromStringList(screenshot.tags())},
        {QStringLiteral("category"), screenshot.category()},
        {QStringLiteral("ocr_text"), screenshot.ocrText()},
        {QStringLiteral("is_favorite"), screenshot.isFavorite()},
        {QStringLiteral("embedding"), numbers},
    };
}

QString CloudSyncService::storageObjectPath(const QString& userId, const Screenshot& screenshot)
{
    const QString suffix = QFileInfo(screenshot.path()).suffix();
    // For example, user "u1", id 42 and the path "/a/b.png" give "u1/42.png"; a file without a
    // suffix gives "u1/42".
    return userId + u'/' + QString::number(screenshot.id()) +
           (suffix.isEmpty() ? QString() : u'.' + suffix);
}

QCoro::Task<> CloudSyncService::pushScreenshot(Screenshot screenshot, Embedding embedding)
{
    QPointer<BackendClient> client = m_client;
    // With no client or with sync off, the push returns before it is counted, so pushesInFlight
    // does not change.
    if (!client || !m_syncEnabled) {
        co_return;
    }
    const std::optional<AuthUser> user = client->currentUser();
    if (!user) {
        co_return;
    }
    // Counted so that a headless run can wait for its pushes before it exits. The service may
    // be gone by the time a push ends: nothing of it is touched then.
    const QPointer<CloudSyncService> self(this);
    ++m_pushesInFlight;
    const auto settle = qScopeGuard([self] {
        // The guard runs on every exit of the coroutine after this point, the early returns
        // included, so each counted push is taken off the count once.
        if (self && --self->m_pushesInFlight == 0) {
            emit self->pushesSettled();
        }
    });
    // Named values, not temporaries, in co_await calls: GCC 12 destroys those twice.
    const QJsonObject row = screenshotRow(user->id, screenshot, embedding);
    const Status upserted = co_await client->upsert(screenshotsTable, row, conflictColumns);
    // After the wait, the client and this service are both checked again. The image goes only
    // after a successful upsert, with upload enabled at that moment and the file still present.
    if (!upserted.ok() || !client || !self || !self->m_imageUploadEnabled ||
        !QFileInfo(screenshot.path()).isFile()) {
        co_return;
    }
    const QString objectPath = storageObjectPath(user->id, screenshot);
    const QString cacheControl = QStringLiteral("3600");
    // Replacing is on, so a second push of the same screenshot overwrites the earlier object.
    // "3600" is handed on as the cache lifetime, and the upload's Status is dropped.
    co_await client->uploadFile(screenshotsBucket, objectPath, screenshot.path(), true,
                                cacheControl);
}

QCoro::Task<std::optional<AppProfile>> CloudSyncService::loadProfile()
{
    // The problem is dropped; only the profile is kept.
    const ProfileReading reading = co_await readProfile();
    co_return reading.profile;
}

QCoro::Task<CloudSyncService::ProfileReading> CloudSyncService::readProfile()
{
    QPointer<BackendClient> client = m_client;
    if (!client) {
        // An empty reading, with neither profile nor problem, stands for not configured or signed
        // out.
        co_return ProfileReading{};
    }
    const std::optional<AuthUser> user = client->currentUser();
    if (!user) {
        co_return ProfileReading{};
    }
    const QString columns = QStringLiteral("email,full_name,created_at");
    const QString filterColumn = QStringLiteral("id");
    const Result<std::optional<QJsonObject>> row =
        co_await client->selectSingle(profilesTable, columns, filterColumn, user->id);
    if (!row.ok()) {
        // A failed read still yields a profile from the session's user alone, with the error as
        // the problem.
        co_return ProfileReading{AppProfile::build(*user, std::nullopt), row.error()};
    }
    // A missing row (nullopt) also builds from the user alone, but no problem is reported.
    co_return ProfileReading{AppProfile::build(*user, row.value()), std::nullopt};
}
