/*
 * Picks the platform's implementation at compile time and decides which addresses openUrl may pass
 * on.
 */
#include "platform/platform_files.h"

#include <QUrl>

#ifdef Q_OS_WIN
#include "platform/windows_platform_files.h"
#else
#include "platform/linux_platform_files.h"
#endif

std::unique_ptr<PlatformFiles> PlatformFiles::create()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsPlatformFiles>();
#else
    return std::make_unique<LinuxPlatformFiles>();
#endif
}

bool PlatformFiles::isWebAddress(const QString& url)
{
    // Strict parsing rejects malformed input. The scheme is compared without case, and a host is
    // required, so http:foo is refused.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
