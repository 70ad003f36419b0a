/*
 * Loads the settings document from QSettings, keeps its two API keys in the credential store
 * rather than in the document, and works out default screenshot folders when none are watched.
 * load is synchronous and never writes. withStoredKeys and save are coroutines that copy the
 * repository's references into locals before their first wait. save writes both secrets before the
 * document, so a refused secret leaves the document unwritten. The folder helpers build candidate
 * paths from the environment and keep those that exist as directories. Only when none exists do
 * they try to create one under the home or profile folder.
 */
#include "data/repositories/settings_repository.h"

#include "platform/credential_store.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>

namespace {

// A separator is added only when the base lacks one: "/" with {"home"} gives "/home", and
// "C:\Users\a" with {"Pictures","Screenshots"} and '\' gives "C:\Users\a\Pictures\Screenshots".
QString joinPath(QString base, const QStringList& parts, QChar separator)
{
    for (const QString& part : parts) {
        if (!base.endsWith(separator)) {
            base += separator;
        }
        base += part;
    }
    return base;
}

bool isDirectory(const QString& path)
{
    return QFileInfo(path).isDir();
}

// Keeps candidates in their given order and skips paths that are not directories and exact
// repeats, so two variables that name one folder list it once.
QStringList existingUnique(const QStringList& candidates)
{
    QStringList result;
    for (const QString& candidate : candidates) {
        if (isDirectory(candidate) && !result.contains(candidate)) {
            result << candidate;
        }
    }
    return result;
}

// Creates base/Pictures/Screenshots; falls back to base/Pictures when that cannot be made.
QStringList createFallback(const QString& base, QChar separator)
{
    const QString pictures = joinPath(base, {QStringLiteral("Pictures")}, separator);
    const QString screenshots = joinPath(pictures, {QStringLiteral("Screenshots")}, separator);
    // mkpath also succeeds when the folder already exists; the isDirectory check confirms the path
    // is a folder before it is offered.
    if (QDir().mkpath(screenshots) && isDirectory(screenshots)) {
        return {screenshots};
    }
    return isDirectory(pictures) ? QStringList{pictures} : QStringList{};
}

} // namespace

SettingsRepository::SettingsRepository(QSettings& preferences, CredentialStore& credentials)
    : m_preferences(preferences)
    , m_credentials(credentials)
{
}

AppSettings SettingsRepository::load() const
{
    const QVariant stored = m_preferences.value(settingsKey);
    // A missing value gives the default settings; a stored string is parsed by
    // AppSettings::decode.
    AppSettings settings =
        stored.isValid() ? AppSettings::decode(stored.toString()) : AppSettings();
    // An empty watched list, whether from the defaults or from the stored document, is filled with
    // the detected folders, and that lookup may itself create a folder.
    if (settings.watchedFolders().isEmpty()) {
        settings = settings.copyWith(defaultScreenshotFolders());
    }
    // A pause is kept across starts: the user resumes it in the settings (or the command line).
    return settings;
}

namespace {

// The store's value wins; a key still found in an older document is used when it has none.
QCoro::Task<QString> storedOr(CredentialStore& credentials, QString entry, QString fromDocument)
{
    const std::optional<QString> stored = co_await credentials.read(entry);
    // An empty stored value counts as no value: an empty entry with "k1" in the document yields
    // "k1".
    co_return stored && !stored->isEmpty() ? *stored : fromDocument;
}

// Writes the secret, or removes the entry for an empty one; false when the store refused.
QCoro::Task<bool> keep(CredentialStore& credentials, QString entry, QString secret)
{
    // Removal has no result to check, so an empty secret always counts as kept.
    if (secret.isEmpty()) {
        co_await credentials.remove(entry);
        co_return true;
    }
    co_return co_await credentials.write(entry, secret);
}

Error refused(const QString& entry)
{
    return Error{ErrorKind::CredentialStore,
                 QStringLiteral("The credential store did not accept %1.").arg(entry)};
}

} // namespace

QCoro::Task<AppSettings> SettingsRepository::withStoredKeys(AppSettings settings) const
{
    // Nothing of this repository is read after the first wait: it may be gone by then.
    CredentialStore& credentials = m_credentials;
    // The entries are read one after the other; for each, the document's value, possibly empty, is
    // the fallback.
    const QString anthropic =
        co_await storedOr(credentials, anthropicKeyEntry, settings.anthropicApiKey());
    const QString supabase =
        co_await storedOr(credentials, supabaseKeyEntry, settings.supabaseAnonKey());
    co_return settings.withKeys(anthropic, supabase);
}

QCoro::Task<Status> SettingsRepository::save(AppSettings settings)
{
    // Nothing of this repository is read after the first wait: it may be gone by then.
    CredentialStore& credentials = m_credentials;
    QSettings& preferences = m_preferences;
    const QString anthropic = settings.anthropicApiKey();
    const QString supabase = settings.supabaseAnonKey();
    // Never fall back to the clear-text document for a secret.
    if (!co_await keep(credentials, anthropicKeyEntry, anthropic)) {
        co_return refused(anthropicKeyEntry);
    }
    if (!co_await keep(credentials, supabaseKeyEntry, supabase)) {
        co_return refused(supabaseKeyEntry);
    }
    // Reached only after both secrets were accepted. sync flushes the document so that status()
    // reports a write failure now.
    preferences.setValue(settingsKey, settings.encode());
    preferences.sync();
    if (preferences.status() != QSettings::NoError) {
        co_return Error{
            ErrorKind::Io,
            QStringLiteral("The settings could not be written to %1.").arg(preferences.fileName())};
    }
    co_return Done{};
}

QStringList SettingsRepository::defaultScreenshotFolders()
{
#ifdef Q_OS_WIN
    QHash<QString, QString> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    // Only variables that are set go into the map, so rows of the table below whose base is
    // missing are skipped rather than joined onto an empty path.
    for (const QString& name :
         {QStringLiteral("USERPROFILE"), QStringLiteral("OneDrive"),
          QStringLiteral("OneDriveCommercial"), QStringLiteral("LOCALAPPDATA")}) {
        if (system.contains(name)) {
            environment.insert(name, system.value(name));
        }
    }
    return windowsDefaultScreenshotFolders(environment, QLatin1Char('\\'));
#else
    return linuxDefaultScreenshotFolders(
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("HOME")));
#endif
}

QStringList
SettingsRepository::windowsDefaultScreenshotFolders(const QHash<QString, QString>& environment,
                                                    QChar separator)
{
    struct Row {
        const char* base;
        QStringList parts;
    };
    // Rows are tried in this order, and the returned folders keep it.
    const Row rows[] = {
        {"USERPROFILE", {QStringLiteral("Pictures"), QStringLiteral("Screenshots")}},
        {"USERPROFILE", {QStringLiteral("Videos"), QStringLiteral("Captures")}},
        {"OneDrive", {QStringLiteral("Pictures"), QStringLiteral("Screenshots")}},
        {"OneDrive", {QStringLiteral("画像"), QStringLiteral("スクリーンショット")}},
        {"OneDriveCommercial", {QStringLiteral("Pictures"), QStringLiteral("Screenshots")}},
        {"LOCALAPPDATA",
         {QStringLiteral("Packages"), QStringLiteral("Microsoft.ScreenSketch_8wekyb3d8bbwe"),
          QStringLiteral("LocalState")}},
    };
    QStringList candidates;
    for (const Row& row : rows) {
        const auto it = environment.constFind(QString::fromLatin1(row.base));
        if (it != environment.cend()) {
            candidates << joinPath(it.value(), row.parts, separator);
        }
    }
    const QStringList found = existingUnique(candidates);
    if (!found.isEmpty()) {
        return found;
    }
    // With no existing candidate, the fallback is made only under USERPROFILE; without that
    // variable the list is empty. USERPROFILE "C:\Users\a" gives "C:\Users\a\Pictures\Screenshots"
    // once that can be created.
    const auto profile = environment.constFind(QStringLiteral("USERPROFILE"));
    if (profile == environment.cend()) {
        return {};
    }
    return createFallback(profile.value(), separator);
}

QStringList SettingsRepository::linuxDefaultScreenshotFolders(const QString& xdgPictures,
                                                              const QString& home)
{
    QStringList candidates;
    if (!xdgPictures.isEmpty()) {
        // Both candidates can be one path, for XDG "/home/a/Pictures" and HOME "/home/a";
        // existingUnique keeps it once.
        candidates << joinPath(xdgPictures, {QStringLiteral("Screenshots")}, QLatin1Char('/'));
    }
    if (!home.isEmpty()) {
        candidates << joinPath(home, {QStringLiteral("Pictures"), QStringLiteral("Screenshots")},
                               QLatin1Char('/'));
    }
    const QStringList found = existingUnique(candidates);
    // Without HOME nothing is created, even when no candidate exists.
    if (!found.isEmpty() || home.isEmpty()) {
        return found;
    }
    return createFallback(home, QLatin1Char('/'));
}
