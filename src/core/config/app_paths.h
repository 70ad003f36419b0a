#pragma once

#include <QProcessEnvironment>
#include <QSettings>
#include <QString>

#include <memory>

// Where a library lives: the platform's app-data folder for Lorimek, or a folder given with
// --data-dir / LORIMEK_DATA_DIR, which then also holds the preference store.
class AppPaths {
public:
    // `overrideDirectory` empty: LORIMEK_DATA_DIR, else the platform's folder.
    static AppPaths
    resolve(const QString& overrideDirectory,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    const QString& supportDirectory() const { return m_supportDirectory; }
    // The platform's folder of the default library (what resolve() gives without an override).
    static QString defaultSupportDirectory();
    // Whether `directory` is the default library's folder (symbolic links resolved).
    static bool isDefaultLibrary(const QString& directory);
    // The folder's path with symbolic links resolved; its cleaned absolute path while it does not
    // exist.
    static QString canonicalFolder(const QString& directory);
    QString databaseFolder() const;
    bool isOverridden() const { return m_overridden; }

    std::unique_ptr<QSettings> openPreferences() const;

private:
    QString m_supportDirectory;
    bool m_overridden = false;
};
