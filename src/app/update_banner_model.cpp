/*
 * Holds the optional update info and the dismissed flag behind the banner's QML properties,
 * emitting changed whenever either changes. The download address is opened through a replaceable
 * opener function.
 */
#include "app/update_banner_model.h"

#include <QDesktopServices>

// The default opener hands the address to QDesktopServices::openUrl and ignores whether that
// succeeded.
UpdateBannerModel::UpdateBannerModel(QObject* parent)
    : QObject(parent)
    , m_opener([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
}

QString UpdateBannerModel::title() const
{
    // For example, version "2.1" gives "Update available — v2.1"; with no info the title is empty.
    return m_info ? QStringLiteral("Update available \u2014 v") + m_info->version : QString();
}

void UpdateBannerModel::setInfo(std::optional<Info> info)
{
    // Emits on every call, even when the new info equals the old.
    m_info = std::move(info);
    emit changed();
}

void UpdateBannerModel::setDismissed(bool dismissed)
{
    // An unchanged value returns early, so repeated dismissals emit nothing.
    if (dismissed == m_dismissed) {
        return;
    }
    m_dismissed = dismissed;
    emit changed();
    emit dismissedChanged(m_dismissed);
}

void UpdateBannerModel::setUrlOpener(std::function<void(const QUrl&)> opener)
{
    m_opener = std::move(opener);
}

void UpdateBannerModel::setUpdate(const QString& version, const QString& notes,
                                  const QString& windows)
{
    setInfo(Info{version, notes, windows});
}

void UpdateBannerModel::download()
{
    // Without info, or after an empty opener was set, download does nothing.
    if (!m_info || !m_opener) {
        return;
    }
    const QUrl url(m_info->windows);
    const QString scheme = url.scheme().toLower();
    // The scheme is lowercased, so "HTTPS" is accepted. Relative addresses, which have an empty
    // scheme, and any other scheme are dropped without a message.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return;
    }
    m_opener(url);
}

void UpdateBannerModel::dismiss()
{
    setDismissed(true);
}
