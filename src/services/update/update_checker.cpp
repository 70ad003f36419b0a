#include "services/update/update_checker.h"

#include "core/utils/bounded_reply.h"
#include "core/utils/text_utils.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <QCoroNetworkReply>

#include <memory>

namespace {

// Replies resume the coroutine from inside their own signal, so they are deleted later.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QList<qint64> versionNumbers(const QString& version)
{
    QList<qint64> numbers;
    const QString core = version.section(u'+', 0, 0);
    for (const QString& piece : core.split(u'.')) {
        bool ok = false;
        const qint64 number = piece.trimmed().toLongLong(&ok, 10);
        numbers.append(ok ? number : 0);
    }
    return numbers;
}

} // namespace

QString UpdateCheckOptions::defaultSiteBase()
{
    QString base = qEnvironmentVariable("LORIMEK_SITE_BASE");
    if (base.trimmed().isEmpty()) {
        base = QStringLiteral(LORIMEK_SITE_BASE);
    }
    base = base.trimmed();
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    return base;
}

bool isNewerVersion(const QString& remote, const QString& running)
{
    const QList<qint64> theirs = versionNumbers(remote);
    const QList<qint64> ours = versionNumbers(running);
    const qsizetype length = std::max(theirs.size(), ours.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 a = i < theirs.size() ? theirs[i] : 0;
        const qint64 b = i < ours.size() ? ours[i] : 0;
        if (a != b) {
            return a > b;
        }
    }
    return false;
}

bool isNewerVersion(const QString& remote)
{
    return isNewerVersion(remote, QStringLiteral(LORIMEK_VERSION));
}

std::optional<UpdateInfo> readUpdateManifest(const QByteArray& body,
                                             const UpdateCheckOptions& options)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject manifest = document.object();
    // A present key of another type spoils the manifest; an absent one takes its default.
    const auto field = [&manifest](const char* key, const QString& fallback, bool& ok) -> QString {
        const QJsonValue value = manifest.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            return fallback;
        }
        if (!value.isString()) {
            ok = false;
            return {};
        }
        return value.toString();
    };
    bool ok = true;
    // Printed on terminals and shown in the window as they are: without control characters.
    const QString version = TextUtils::printable(field("version", QString(), ok));
    const QString address = field("windows", QStringLiteral("/"), ok);
    const QString notes = field("notes", QString(), ok);
    if (!ok || version.isEmpty() || !isNewerVersion(version, options.runningVersion)) {
        return std::nullopt;
    }
    return UpdateInfo{version, TextUtils::printable(notes, TextUtils::LineBreaks::Keep),
                      downloadAddress(address, options.manifestUrl())};
}

QString downloadAddress(const QString& address, const QUrl& manifestUrl)
{
    // Resolved as a reference, never joined as text: "@host/x" after the site's host would
    // turn the site into a user name of another host.
    const QUrl resolved = manifestUrl.resolved(QUrl(address.trimmed()));
    const bool web =
        resolved.scheme() == QLatin1String("http") || resolved.scheme() == QLatin1String("https");
    // The desktop is never handed another scheme to open: anything else leads to the site.
    if (!resolved.isValid() || !web || resolved.host().isEmpty()) {
        return manifestUrl.resolved(QUrl(QStringLiteral("/"))).toString(QUrl::FullyEncoded);
    }
    return resolved.toString(QUrl::FullyEncoded);
}

QCoro::Task<std::optional<UpdateInfo>> checkForUpdate()
{
    // Not a coroutine: the options are handed over outside any co_await expression.
    return checkForUpdate(UpdateCheckOptions());
}

QCoro::Task<std::optional<UpdateInfo>> checkForUpdate(UpdateCheckOptions options,
                                                      QNetworkAccessManager* network)
{
    std::unique_ptr<QNetworkAccessManager, DeleteLater> ownNetwork;
    if (!network) {
        ownNetwork.reset(new QNetworkAccessManager);
        network = ownNetwork.get();
    }
    QNetworkRequest request(options.manifestUrl());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network->get(request));
    // A manifest is a few hundred bytes: anything far longer is cut off, not read whole.
    const std::shared_ptr<BoundedReply> bounded =
        BoundedReply::watch(reply.get(), {options.timeLimit, options.sizeLimit, 16 * 1024});
    co_await reply.get();
    const QByteArray body = bounded->finish();

    if (reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        co_return std::nullopt;
    }
    co_return readUpdateManifest(body, options);
}
