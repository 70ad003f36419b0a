#pragma once

#include "data/models/app_settings.h"
#include "data/models/screenshot.h"
#include "services/cloud/app_profile.h"
#include "services/cloud/backend_client.h"
#include "services/search/embedding_service.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

// The account operations and the metadata push over the backend client. Without a client (the
// backend is not configured) every account operation answers "Cloud is not configured yet." and
// everything else does nothing.
class CloudSyncService : public QObject {
    Q_OBJECT
public:
    static inline const QString notConfiguredMessage =
        QStringLiteral("Cloud is not configured yet.");
    static inline const QString googleRedirectAddress =
        QStringLiteral("io.supabase.lorimek://login-callback/");
    static inline const QString screenshotsTable = QStringLiteral("screenshots");
    static inline const QString profilesTable = QStringLiteral("profiles");
    static inline const QString screenshotsBucket = QStringLiteral("screenshots");
    static inline const QString conflictColumns = QStringLiteral("user_id,device_path");

    // `client` may be null: the backend is not configured.
    explicit CloudSyncService(BackendClient* client, QObject* parent = nullptr);

    bool isConfigured() const { return !m_client.isNull(); }
    BackendClient* client() const { return m_client.data(); }
    // How the Google sign-in page is opened (the desktop's browser unless replaced).
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_urlOpener = std::move(opener); }

    // Each gives Done, or an error whose message is the text the user reads: "Cloud is not
    // configured yet." (NotConfigured), the backend's own message (Rejected), or "Sign-in failed:
    // " and the like followed by what went wrong (the kind of that failure: Network, Timeout,
    // CredentialStore, ...).
    QCoro::Task<Status> signIn(QString email, QString password);
    QCoro::Task<Status> signUp(QString email, QString password, QString name);
    QCoro::Task<Status> signInWithGoogle();
    QCoro::Task<> signOut();

    bool isSignedIn() const;
    std::optional<AuthUser> currentUser() const;
    // The client whose authStateChanged / subscribeAuthState is the auth stream; null when not
    // configured.
    BackendClient* authStateChanges() const { return m_client.data(); }

    void applySettings(const AppSettings& settings);
    bool syncEnabled() const { return m_syncEnabled; }
    bool imageUploadEnabled() const { return m_imageUploadEnabled; }

    // Upserts the screenshot's row (and uploads the image when enabled); errors are dropped.
    QCoro::Task<> pushScreenshot(Screenshot screenshot, Embedding embedding);
    // Pushes started and not yet finished; pushesSettled() when the last one ends.
    int pushesInFlight() const { return m_pushesInFlight; }

    // The signed-in user's profile (the "profiles" row when it can be read); none when signed out.
    QCoro::Task<std::optional<AppProfile>> loadProfile();
    // The same, and why the row could not be read when it could not (the profile then comes
    // from the session's user alone).
    struct ProfileReading {
        std::optional<AppProfile> profile;
        std::optional<Error> problem;
    };
    QCoro::Task<ProfileReading> readProfile();

    // The "screenshots" row of one screenshot.
    static QJsonObject screenshotRow(const QString& userId, const Screenshot& screenshot,
                                     const Embedding& embedding);
    // "<user id>/<local id><.extension>".
    static QString storageObjectPath(const QString& userId, const Screenshot& screenshot);

signals:
    void pushesSettled();

private:
    static Error failure(const QString& prefix, const Error& error);

    QPointer<BackendClient> m_client;
    std::function<bool(const QUrl&)> m_urlOpener;
    bool m_syncEnabled = false;
    bool m_imageUploadEnabled = false;
    int m_pushesInFlight = 0;
};
