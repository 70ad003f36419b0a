/*
 * Chooses the folder a library lives in: an explicit override, then LORIMEK_DATA_DIR, then the
 * platform's generic data folder plus Lorimek. An overridden folder also keeps its preferences in
 * preferences.ini inside it; otherwise the user-scope INI store is used.
 */
#include "core/config/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString AppPaths::canonicalFolder(const QString& directory)
{
    const QFileInfo info(directory);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, hence the fallback to the cleaned
    // absolute path.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString AppPaths::defaultSupportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Lorimek");
}

bool AppPaths::isDefaultLibrary(const QString& directory)
{
    return canonicalFolder(directory) == canonicalFolder(defaultSupportDirectory());
}

AppPaths AppPaths::resolve(const QString& overrideDirectory, const QProcessEnvironment& environment)
{
    AppPaths paths;
    QString chosen = overrideDirectory;
    if (chosen.isEmpty()) {
        chosen = environment.value(QStringLiteral("LORIMEK_DATA_DIR"));
    }
    // An empty environment value counts as unset. A relative path is made absolute against the
    // working directory.
    if (!chosen.isEmpty()) {
        paths.m_supportDirectory = QDir(chosen).absolutePath();
        paths.m_overridden = true;
    } else {
        paths.m_supportDirectory = defaultSupportDirectory();
    }
    return paths;
}

QString AppPaths::databaseFolder() const
{
    return QDir(m_supportDirectory).filePath(QStringLiteral("db"));
}

std::unique_ptr<QSettings> AppPaths::openPreferences() const
{
    if (m_overridden) {
        return std::make_unique<QSettings>(
            QDir(m_supportDirectory).filePath(QStringLiteral("preferences.ini")),
            QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Lorimek"), QStringLiteral("Lorimek"));
}
