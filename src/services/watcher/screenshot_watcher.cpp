#include "services/watcher/screenshot_watcher.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <QCoroTimer>

#include <filesystem>
#include <system_error>

namespace {

// Let the event loop breathe while a large tree is listed.
constexpr int kEntriesBetweenYields = 512;

QString fromNativePath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path toNativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString listingError(const QString& folder, const std::error_code& error)
{
    return QStringLiteral("Cannot list the folder %1: %2")
        .arg(folder, QString::fromLocal8Bit(error.message()));
}

} // namespace

ScreenshotWatcher::ScreenshotWatcher(QObject* parent)
    : ScreenshotWatcher(&createPlatformWatchBackend, parent)
{
}

ScreenshotWatcher::ScreenshotWatcher(BackendFactory backendFactory, QObject* parent)
    : QObject(parent)
    , m_backendFactory(std::move(backendFactory))
{
    qRegisterMetaType<DiscoveredFile>();
}

ScreenshotWatcher::~ScreenshotWatcher() = default;

QStringList ScreenshotWatcher::prepareExcludePatterns(const QStringList& patterns)
{
    QStringList prepared;
    for (const QString& pattern : patterns) {
        QString cleaned = pattern.toLower().trimmed();
        if (!cleaned.isEmpty())
            prepared.append(std::move(cleaned));
    }
    return prepared;
}

bool ScreenshotWatcher::isExcluded(const QString& path, const QStringList& preparedPatterns)
{
    if (preparedPatterns.isEmpty())
        return false;
    const QString lowered = path.toLower();
    for (const QString& pattern : preparedPatterns) {
        if (lowered.contains(pattern))
            return true;
    }
    return false;
}

QCoro::Task<Result<QList<DiscoveredFile>>> ScreenshotWatcher::scan(QStringList folders,
                                                                   QStringList excludePatterns)
{
    namespace fs = std::filesystem;
    using ScanResult = Result<QList<DiscoveredFile>>;

    const QStringList exclusions = prepareExcludePatterns(excludePatterns);
    QList<DiscoveredFile> found;
    QSet<QString> seen;
    int sinceYield = 0;

    for (const QString& folder : folders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        std::error_code error;
        fs::recursive_directory_iterator it(toNativePath(folder), fs::directory_options::none,
                                            error);
        if (error)
            co_return ScanResult::failure(listingError(folder, error));
        for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
            if (error)
                co_return ScanResult::failure(listingError(folder, error));
            if (++sinceYield >= kEntriesBetweenYields) {
                sinceYield = 0;
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            }
            std::error_code statusError;
            const fs::file_status status = it->symlink_status(statusError);
            if (statusError || !fs::is_regular_file(status))
                continue;
            const QString path = fromNativePath(it->path());
            if (!DiscoveredFile::isImagePath(path))
                continue;
            const QString lowered = path.toLower();
            if (isExcluded(lowered, exclusions) || seen.contains(lowered))
                continue;
            seen.insert(lowered);
            const QFileInfo info(path);
            if (!info.exists())
                continue;
            found.append(DiscoveredFile(path, info.size(), info.lastModified()));
        }
        if (error)
            co_return ScanResult::failure(listingError(folder, error));
    }
    co_return found;
}

void ScreenshotWatcher::start(const QStringList& folders, const QStringList& excludePatterns)
{
    stop();
    if (m_disposed)
        return;
    m_exclusions = prepareExcludePatterns(excludePatterns);
    for (const QString& folder : folders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir() || !m_backendFactory)
            continue;
        std::unique_ptr<WatchBackend> backend = m_backendFactory(folder);
        if (!backend)
            continue;
        connect(backend.get(), &WatchBackend::changed, this, &ScreenshotWatcher::_handleEvent);
        m_subscriptions.push_back(std::move(backend));
    }
}

void ScreenshotWatcher::stop()
{
    m_subscriptions.clear();
}

void ScreenshotWatcher::dispose()
{
    stop();
    m_disposed = true;
}

void ScreenshotWatcher::_handleEvent(const WatchEvent& event)
{
    switch (event.kind) {
    case WatchEvent::Kind::Created:
    case WatchEvent::Kind::Modified:
        _maybeEmit(event.path);
        break;
    case WatchEvent::Kind::Moved:
        if (!m_disposed)
            emit removed(event.path);
        _maybeEmit(event.newPath);
        break;
    case WatchEvent::Kind::Deleted:
        if (!m_disposed && DiscoveredFile::isImagePath(event.path))
            emit removed(event.path);
        break;
    }
}

void ScreenshotWatcher::_maybeEmit(const QString& path)
{
    if (!DiscoveredFile::isImagePath(path) || isExcluded(path, m_exclusions))
        return;
    if (m_pending.contains(path))
        return;
    m_pending.insert(path);
    _runStabilityWait(path);
}

QCoro::Task<> ScreenshotWatcher::_runStabilityWait(QString path)
{
    QPointer<ScreenshotWatcher> self(this);
    const std::optional<DiscoveredFile> file = co_await _waitForStableFile(path, m_interval);
    if (!self)
        co_return;
    self->m_pending.remove(path);
    if (file && !self->m_disposed)
        emit self->discovered(*file);
}

QCoro::Task<std::optional<DiscoveredFile>>
ScreenshotWatcher::_waitForStableFile(QString path, std::chrono::milliseconds interval)
{
    qint64 previousSize = -1;
    for (int attempt = 0; attempt < kStabilityAttempts; ++attempt) {
        co_await QCoro::sleepFor(interval);
        std::error_code error;
        const auto status = std::filesystem::status(toNativePath(path), error);
        if (status.type() == std::filesystem::file_type::not_found)
            co_return std::nullopt;
        // Any other failure to read the file leaves the previous size as it was.
        const QFileInfo info(path);
        if (error || !info.exists())
            continue;
        const qint64 size = info.size();
        const QDateTime modified = info.lastModified();
        if (size > 0 && size == previousSize)
            co_return DiscoveredFile(path, size, modified);
        previousSize = size;
    }
    co_return std::nullopt;
}
