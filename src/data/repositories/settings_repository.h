#pragma once

#include "core/utils/result.h"
#include "data/models/app_settings.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoroTask>

class CredentialStore;
class QSettings;

// Loads and saves the settings document; secrets go to the credential store.
class SettingsRepository {
public:
    static inline const QString settingsKey = QStringLiteral("lorimek.settings.v1");
    static inline const QString anthropicKeyEntry = QStringLiteral("lorimek.anthropicApiKey");
    static inline const QString supabaseKeyEntry = QStringLiteral("lorimek.supabaseAnonKey");

    SettingsRepository(QSettings& preferences, CredentialStore& credentials);

    // The document, at once; the keys in the credential store are read by withStoredKeys().
    // Never writes: defaults filled in here are stored by the first save.
    AppSettings load() const;
    // The settings with the keys that the credential store holds.
    QCoro::Task<AppSettings> withStoredKeys(AppSettings settings) const;
    // Stores the keys, then the document.
    QCoro::Task<Status> save(AppSettings settings);

    static QStringList defaultScreenshotFolders();

    // The Windows folder table as a pure function of the environment (USERPROFILE, OneDrive,
    // OneDriveCommercial, LOCALAPPDATA), joined with `separator`.
    static QStringList windowsDefaultScreenshotFolders(const QHash<QString, QString>& environment,
                                                       QChar separator);
    // Linux: the XDG pictures folder + "Screenshots", then ~/Pictures/Screenshots, with the same
    // create-and-fall-back rule under HOME.
    static QStringList linuxDefaultScreenshotFolders(const QString& xdgPictures,
                                                     const QString& home);

private:
    QSettings& m_preferences;
    CredentialStore& m_credentials;
};
