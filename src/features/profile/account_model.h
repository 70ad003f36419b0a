#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

class AccountState;
class CloudSyncService;
class LibraryCountsState;
class Router;

// The cloud account as the account screens show it: whether a backend is configured, who is
// signed in, that user's profile (loading, failed, missing or loaded), the library's two counts,
// and signing out. QML reaches it as `accountModel`; its sources are attached once the services
// exist (until then it reads as local-only and signed out).
class AccountModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool backendConfigured READ backendConfigured NOTIFY backendConfiguredChanged)
    Q_PROPERTY(QString localOnlyMessage READ localOnlyMessage NOTIFY backendConfiguredChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountChanged)
    Q_PROPERTY(ProfileStatus profileStatus READ profileStatus NOTIFY accountChanged)
    Q_PROPERTY(QString profileError READ profileError NOTIFY accountChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY accountChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY accountChanged)
    Q_PROPERTY(QString email READ email NOTIFY accountChanged)
    Q_PROPERTY(QString memberSince READ memberSince NOTIFY accountChanged)
    Q_PROPERTY(int totalScreenshots READ totalScreenshots NOTIFY countsChanged)
    Q_PROPERTY(int favoriteScreenshots READ favoriteScreenshots NOTIFY countsChanged)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY signingOutChanged)

public:
    // What the profile page shows under its title while someone is signed in.
    enum class ProfileStatus { Loading, Failed, Missing, Loaded };
    Q_ENUM(ProfileStatus)

    static inline const QString memberSincePrefix = QStringLiteral("Member since ");

    explicit AccountModel(Router* router, QObject* parent = nullptr);

    // `supportDirectory` is where backend.json is looked for; `backendSettingsPresent` says the
    // backend was configured even if its client could not be started.
    void attach(CloudSyncService& cloud, AccountState& account, LibraryCountsState& counts,
                const QString& supportDirectory, bool backendSettingsPresent);

    CloudSyncService* cloud() const;
    Router* router() const { return m_router; }

    bool backendConfigured() const;
    // One sentence: cloud sync is off and the two settings that turn it on.
    QString localOnlyMessage() const;
    bool signedIn() const;
    ProfileStatus profileStatus() const;
    QString profileError() const;
    QString displayName() const;
    QString initials() const;
    QString email() const;
    // "Member since " and the month and year; empty without a creation date.
    QString memberSince() const;
    int totalScreenshots() const { return m_total; }
    int favoriteScreenshots() const { return m_favorites; }
    bool signingOut() const { return m_signingOut; }

    // Full month name and four-digit year in the default locale (the skeleton "yMMMM").
    static QString monthAndYear(const QDateTime& when);
    static ProfileStatus statusFor(bool loading, bool hasProfile, const QString& error);

public slots:
    // Asks for a fresh copy of the profile.
    void refreshProfile();
    // Ends the session; signedOut() follows once it has ended. The local library is untouched.
    void signOut();

signals:
    void backendConfiguredChanged();
    void accountChanged();
    void countsChanged();
    void signingOutChanged();
    void signedOut();

private:
    void applyCounts();
    QCoro::Task<void> runSignOut();

    Router* m_router;
    QPointer<CloudSyncService> m_cloud;
    QPointer<AccountState> m_account;
    QPointer<LibraryCountsState> m_counts;
    QString m_supportDirectory;
    bool m_backendSettingsPresent = false;
    int m_total = 0;
    int m_favorites = 0;
    bool m_signingOut = false;
};
