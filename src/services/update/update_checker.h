#pragma once

#include "services/update/update_info.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

// Where and against what the update check looks.
struct UpdateCheckOptions {
    // The product's site: LORIMEK_SITE_BASE from the environment when set, else the build's.
    QString siteBase = defaultSiteBase();
    QString runningVersion = QStringLiteral(LORIMEK_VERSION);
    // The longest wait for the manifest's answer.
    std::chrono::milliseconds timeLimit{8000};
    // The largest manifest read; a longer answer is cut off and counts as a failure.
    qint64 sizeLimit = 64 * 1024;

    static QString defaultSiteBase();
    QUrl manifestUrl() const { return QUrl(siteBase + QStringLiteral("/app/latest.json")); }
};

// Fetches the manifest and gives the newer version it names, or none (also on any failure).
// No defaulted options: GCC 12 destroys a braced default argument of a call inside co_await twice.
QCoro::Task<std::optional<UpdateInfo>> checkForUpdate(UpdateCheckOptions options,
                                                      QNetworkAccessManager* network = nullptr);
// With the build's options.
QCoro::Task<std::optional<UpdateInfo>> checkForUpdate();

// Reads a manifest body (the answer of a 200): none unless it names a newer version. The version
// and the notes come without control characters (the notes keep their line breaks).
std::optional<UpdateInfo> readUpdateManifest(const QByteArray& body,
                                             const UpdateCheckOptions& options);

// The absolute address to open for a manifest's "windows" entry: an http(s) address as it is, a
// reference resolved against the manifest's address, anything else the site's home page.
QString downloadAddress(const QString& address, const QUrl& manifestUrl);

// Whether `remote` is newer than `running` (numeric, position by position, "+build" ignored).
bool isNewerVersion(const QString& remote, const QString& running);
// Against the running version of this build.
bool isNewerVersion(const QString& remote);
