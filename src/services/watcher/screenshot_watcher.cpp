/*
 * Finds image files in two ways. listImages walks folders depth first with std::filesystem,
 * recording folders it cannot open instead of stopping, and scan runs that walk on a pool thread
 * behind a QPromise. start() makes one backend per existing folder and routes its changes through
 * _handleEvent; created, modified or moved-in images go to _maybeEmit, which keeps one stability
 * wait per path in m_pending and publishes discovered once two successive reads give the same
 * nonzero size. dispose() stops the watch and silences every later emission, including waits
 * already running.
 */
#include "services/watcher/screenshot_watcher.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <QCoroFuture>
#include <QCoroTimer>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

QString fromNativePath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path toNativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString reasonText(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message());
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
    // A plain case-insensitive substring test: the pattern "tmp" excludes /home/tmpfiles/a.png as
    // well as /x/tmp/b.png.
    const QString lowered = path.toLower();
    for (const QString& pattern : preparedPatterns) {
        if (lowered.contains(pattern))
            return true;
    }
    return false;
}

QCoro::Task<FolderScan> ScreenshotWatcher::scan(QStringList folders, QStringList excludePatterns,
                                                PathCase rule)
{
    // The listing touches nothing but the file system; everything else stays on this thread.
    const auto promise = std::make_shared<QPromise<FolderScan>>();
    QFuture<FolderScan> listing = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, folders, excludePatterns, rule] {
        promise->addResult(listImages(folders, excludePatterns, rule));
        promise->finish();
    });
    co_await listing;
    co_return listing.result();
}

FolderScan ScreenshotWatcher::listImages(const QStringList& folders,
                                         const QStringList& excludePatterns, PathCase rule)
{
    namespace fs = std::filesystem;
    const QStringList exclusions = prepareExcludePatterns(excludePatterns);
    FolderScan scan;
    // Identity keys of files already taken, so a file reached through two roots is listed once.
    QSet<QString> seen;
    // Depth first, each folder's entries in the order the listing yields them, as a recursive
    // listing would; but a folder that cannot be opened is set aside instead of ending it all.
    std::vector<fs::directory_iterator> open;
    const auto descend = [&](const fs::path& folder) {
        std::error_code error;
        fs::directory_iterator entries(folder, fs::directory_options::none, error);
        if (error) {
            scan.skipped.append({fromNativePath(folder), reasonText(error)});
            return false;
        }
        open.push_back(std::move(entries));
        return true;
    };

    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        std::error_code error;
        const fs::path root = toNativePath(folder);
        const fs::file_status status = fs::status(root, error);
        // A missing root is checked by type first, so it is skipped silently whether or not
        // status() also set `error`; an existing non-directory is skipped silently too.
        if (status.type() == fs::file_type::not_found || (!error && !fs::is_directory(status)))
            continue; // not there (yet): skipped silently
        if (error) {
            scan.skipped.append({folder, reasonText(error)});
            continue;
        }
        if (!descend(root))
            continue;
        // Recorded only after the root opened, so covers() never relies on a root whose listing
        // never began.
        scan.listedRoots.append(folder);
        while (!open.empty()) {
            fs::directory_iterator& entries = open.back();
            if (entries == fs::directory_iterator()) {
                open.pop_back();
                continue;
            }
            // Copied before increment(), which moves the iterator past this entry.
            const fs::directory_entry entry = *entries;
            entries.increment(error);
            // A failed advance ends that folder's listing: the folder is recorded as skipped and
            // its iterator dropped, but the entry already read is still handled below.
            if (error) {
                scan.skipped.append(
                    {fromNativePath(entry.path().parent_path()), reasonText(error)});
                open.pop_back();
            }
            std::error_code statusError;
            // symlink_status describes a link itself, so a link to a folder is not descended and a
            // link to a file fails is_regular_file; an unreadable status leaves the entry out.
            const fs::file_status type = entry.symlink_status(statusError);
            if (statusError)
                continue;
            const QString path = fromNativePath(entry.path());
            // The folder is tested with a trailing slash so a pattern such as "/private/" matches
            // the folder itself.
            if (fs::is_directory(type)) {
                // Everything below an excluded folder is excluded too: no need to look inside.
                if (!isExcluded(path + u'/', exclusions))
                    descend(entry.path());
                continue;
            }
            // Only regular files: links are not followed, and a pipe or device is never read.
            if (!fs::is_regular_file(type) || !DiscoveredFile::isImagePath(path) ||
                isExcluded(path, exclusions))
                continue;
            // Same key as covers(): under PathCase::Insensitive, A.png and a.png count as one file
            // and the first reached wins.
            const QString key = pathIdentity(path, rule);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            const QFileInfo info(path);
            if (!info.exists())
                continue;
            scan.files.append(DiscoveredFile(path, info.size(), info.lastModified()));
        }
    }
    return scan;
}

// stop() first drops the previous backends, so a repeat call replaces rather than adds.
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
    // The old path is announced as removed whatever its type; the new path is then treated like a
    // created file.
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
    // Repeated events for a file still being written collapse into the one wait already running,
    // which sees later writes through its size reads.
    if (m_pending.contains(path))
        return;
    m_pending.insert(path);
    _runStabilityWait(path);
}

QCoro::Task<> ScreenshotWatcher::_runStabilityWait(QString path)
{
    // The coroutine can outlive the watcher; members are touched only after this guard is checked
    // past the await.
    QPointer<ScreenshotWatcher> self(this);
    const std::optional<DiscoveredFile> file = co_await _waitForStableFile(path, m_interval);
    if (!self)
        co_return;
    // Cleared even when nothing is published, so a later event for the path starts a fresh wait.
    self->m_pending.remove(path);
    if (file && !self->m_disposed)
        emit self->discovered(*file);
}

QCoro::Task<std::optional<DiscoveredFile>>
ScreenshotWatcher::_waitForStableFile(QString path, std::chrono::milliseconds interval)
{
    // -1 never equals a real size, so at least two reads are needed: with 350 ms that is about 700
    // ms at the earliest, and after 20 attempts (about 7 s) the file is given up.
    qint64 previousSize = -1;
    for (int attempt = 0; attempt < kStabilityAttempts; ++attempt) {
        co_await QCoro::sleepFor(interval);
        std::error_code error;
        const auto status = std::filesystem::status(toNativePath(path), error);
        if (status.type() == std::filesystem::file_type::not_found)
            co_return std::nullopt;
        // Any other failure to read the file leaves the previous size as it was.
        const QFileInfo info(path);
        if (error || !info.exists() || !info.isFile())
            continue;
        const qint64 size = info.size();
        const QDateTime modified = info.lastModified();
        // A zero size never counts as stable, so a just-created empty file is read again until it
        // has content or the attempts run out.
        if (size > 0 && size == previousSize)
            co_return DiscoveredFile(path, size, modified);
        previousSize = size;
    }
    co_return std::nullopt;
}
