#pragma once

#include "core/config/app_secrets.h"

#include <QObject>
#include <QString>

#include <memory>

class AppDatabase;
class BackendClient;
class CredentialStore;
class QSettings;
class SettingsController;
class SettingsRepository;

// The composition root: every long-lived service of the application, created on first use from
// the root values that start-up supplies, and kept for the life of the process.
class ServiceGraph : public QObject {
    Q_OBJECT
public:
    struct Roots {
        AppDatabase* database = nullptr;
        QSettings* preferences = nullptr;
        QString supportDirectory;
        CredentialStore* credentials = nullptr;
        BackendClient* backendClient = nullptr; // none without a configured backend
        AppSecrets secrets;
    };

    explicit ServiceGraph(Roots roots, QObject* parent = nullptr);
    ~ServiceGraph() override;

    // Root entries; reading one that start-up did not supply is a programming error.
    AppDatabase& databaseProvider() const;
    QSettings& sharedPreferencesProvider() const;
    const QString& supportDirectoryProvider() const;
    CredentialStore& credentialStore() const;
    BackendClient* backendClient() const { return m_roots.backendClient; }
    const AppSecrets& secrets() const { return m_roots.secrets; }

    SettingsRepository& settingsRepositoryProvider();
    SettingsController& settingsProvider();

private:
    Roots m_roots;
    std::unique_ptr<SettingsRepository> m_settingsRepository;
    std::unique_ptr<SettingsController> m_settingsController;
};
