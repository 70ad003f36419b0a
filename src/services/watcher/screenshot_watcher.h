#pragma once

#include "data/models/discovered_file.h"
#include "services/watcher/folder_scan.h"
#include "services/watcher/path_identity.h"
#include "services/watcher/watch_backend.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Finds the image files the indexing pipeline must look at: a one-off recursive scan of the
// watched folders, and a live watch that publishes new or changed images once they stop growing
// and the paths of images that went away.
class ScreenshotWatcher : public QObject {
    Q_OBJECT
public:
    using BackendFactory = std::function<std::unique_ptr<WatchBackend>(const QString& root)>;

    // Uses the platform's change notifications.
    explicit ScreenshotWatcher(QObject* parent = nullptr);
    ScreenshotWatcher(BackendFactory backendFactory, QObject* parent = nullptr);
    ~ScreenshotWatcher() override;

    // Replaces whatever was watched before; folders that do not exist are skipped silently.
    void start(const QStringList& folders, const QStringList& excludePatterns);
    // Ends all watching; stability waits already running still finish and may publish.
    void stop();
    // stop(), then nothing is published any more.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    // Every image file under the folders (recursive, symbolic links not followed, each file once
    // as `rule` compares paths). A folder or sub-folder that cannot be listed is skipped and named
    // in the result; the rest is still listed. The listing runs on a worker thread, so a large
    // tree never holds up the event loop; the coroutine resumes on the caller's thread.
    static QCoro::Task<FolderScan> scan(QStringList folders, QStringList excludePatterns,
                                        PathCase rule = platformPathCase());
    // The same listing, synchronously on the calling thread.
    static FolderScan listImages(const QStringList& folders, const QStringList& excludePatterns,
                                 PathCase rule = platformPathCase());

    // Lower-cased, trimmed, empty ones dropped.
    static QStringList prepareExcludePatterns(const QStringList& patterns);
    // Whether the lower-cased path contains any prepared pattern.
    static bool isExcluded(const QString& path, const QStringList& preparedPatterns);

    // Pause between two size reads of a new file (350 ms); tests shorten it.
    void setStabilityInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    std::chrono::milliseconds stabilityInterval() const { return m_interval; }
    static constexpr int kStabilityAttempts = 20;

    // Number of folders currently watched.
    int subscriptionCount() const { return int(m_subscriptions.size()); }

signals:
    void discovered(const DiscoveredFile& file);
    void removed(const QString& path);

private:
    void _handleEvent(const WatchEvent& event);
    void _maybeEmit(const QString& path);
    QCoro::Task<> _runStabilityWait(QString path);
    static QCoro::Task<std::optional<DiscoveredFile>>
    _waitForStableFile(QString path, std::chrono::milliseconds interval);

    BackendFactory m_backendFactory;
    std::vector<std::unique_ptr<WatchBackend>> m_subscriptions;
    QStringList m_exclusions;
    QSet<QString> m_pending;
    std::chrono::milliseconds m_interval{350};
    bool m_disposed = false;
};
