/*
 * Carries out the four desktop actions on Linux, each as a coroutine that first checks its input
 * and then starts the configured opener detached, calls the file manager over D-Bus, or fills the
 * clipboard. Every outcome is a FileActionResult, with the path or address as its detail when it
 * fails.
 */
#include "platform/linux_platform_files.h"

#include "core/utils/image_encoding.h"

#include <QBuffer>
#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <QCoroSignal>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

} // namespace

LinuxPlatformFiles::LinuxPlatformFiles()
    : LinuxPlatformFiles(Options())
{
}

LinuxPlatformFiles::LinuxPlatformFiles(Options options)
    : m_options(std::move(options))
{
}

FileActionResult LinuxPlatformFiles::startOpener(const QString& argument) const
{
    // Detached: the opener may stay until the application it starts has ended.
    if (!QProcess::startDetached(m_options.opener, {argument})) {
        // Only a failure to start is noticed; the opener's exit status is never read.
        return FileActionResult::failure(FileActionResult::Kind::StartFailed, m_options.opener);
    }
    return FileActionResult::done();
}

QCoro::Task<FileActionResult> LinuxPlatformFiles::open(QString path)
{
    if (!QFileInfo::exists(path)) {
        co_return FileActionResult::failure(FileActionResult::Kind::FileMissing, path);
    }
    co_return startOpener(path);
}

QCoro::Task<FileActionResult> LinuxPlatformFiles::revealInExplorer(QString path)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        co_return FileActionResult::failure(FileActionResult::Kind::FileMissing, path);
    }
    // A bus given in Options is used first, so a caller can direct the call to a connection of its
    // own.
    const QDBusConnection bus = m_options.bus.value_or(QDBusConnection::sessionBus());
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(fileManagerService), QString::fromLatin1(fileManagerPath),
            QString::fromLatin1(fileManagerService), QStringLiteral("ShowItems"));
        QStringList uris;
        // The file manager takes URIs; percent-encoding keeps spaces and other characters of the
        // path intact.
        uris.append(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
        // An empty string fills the method's second argument.
        call << uris << QString();
        // When revealTimeout passes, the call ends in an error, and that leads to the folder
        // fallback below.
        QDBusPendingCallWatcher watcher(bus.asyncCall(call, int(m_options.revealTimeout.count())));
        // A reply that has already arrived needs no wait.
        if (!watcher.isFinished()) {
            auto answered = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
            co_await answered;
        }
        if (!watcher.isError()) {
            co_return FileActionResult::done();
        }
    }
    // No file manager on the bus: the folder at least.
    co_return startOpener(file.absolutePath());
}

QCoro::Task<FileActionResult> LinuxPlatformFiles::copyImage(QString path)
{
    QFile file(path);
    if (!file.exists()) {
        co_return FileActionResult::failure(FileActionResult::Kind::FileMissing, path);
    }
    if (!file.open(QIODevice::ReadOnly)) {
        co_return FileActionResult::failure(FileActionResult::Kind::Unreadable, path);
    }
    const QByteArray bytes = file.readAll();
    file.close();
    auto data = std::make_unique<QMimeData>();
    if (bytes.startsWith(pngSignature)) {
        // A PNG goes to the clipboard as it is: no decoding, nothing lost.
        data->setData(QStringLiteral("image/png"), bytes);
    } else {
        // Formats other than PNG are decoded. The size is read from the header first, so an image
        // that is too large is refused before its pixels are decoded.
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // The product is taken in 64 bits. Example: 100000 by 100000 gives 10^10, which would
        // overflow an int. An invalid size leaves the decision to read.
        if (size.isValid() &&
            qint64(size.width()) * size.height() > ImageEncoding::kMaxSourcePixels) {
            co_return FileActionResult::failure(FileActionResult::Kind::Unreadable, path);
        }
        const QImage image = reader.read();
        if (image.isNull()) {
            co_return FileActionResult::failure(FileActionResult::Kind::Unreadable, path);
        }
        data->setImageData(image);
    }
    QList<QUrl> urls;
    // The file's own URL goes beside the image, so a paste into a file manager gives the file
    // itself.
    urls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    data->setUrls(urls);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // There is no clipboard without a GUI application; that case is reported as StartFailed.
    if (!clipboard) {
        co_return FileActionResult::failure(FileActionResult::Kind::StartFailed, path);
    }
    // The clipboard takes ownership of the mime data.
    clipboard->setMimeData(data.release());
    co_return FileActionResult::done();
}

QCoro::Task<FileActionResult> LinuxPlatformFiles::openUrl(QString url)
{
    // Anything but an http or https address with a host is refused before the opener sees it.
    if (!isWebAddress(url)) {
        co_return FileActionResult::failure(FileActionResult::Kind::NotAllowed, url);
    }
    co_return startOpener(url);
}
