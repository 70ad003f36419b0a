#include "app/drop_importer.h"

#include "data/models/discovered_file.h"
#include "services/indexing/indexing_pipeline.h"
#include "services/watcher/screenshot_watcher.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

enum class ItemKind { ImageFile, Folder, Other };

// What the dropped path is, by the file system (symbolic links followed: the user chose them).
ItemKind kindOf(const QString& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status =
        fs::status(fs::path(QFile::encodeName(path).toStdString()), error);
    if (error) {
        // Gone since the drag began, or out of reach: skipped like a non-image.
        return ItemKind::Other;
    }
    if (fs::is_directory(status)) {
        return ItemKind::Folder;
    }
    // Only regular files: a pipe or a device named like an image would block the reader.
    if (fs::is_regular_file(status) && DiscoveredFile::isImagePath(path)) {
        return ItemKind::ImageFile;
    }
    return ItemKind::Other;
}

} // namespace

DropImporter::DropImporter(QObject* parent)
    : QObject(parent)
{
}

void DropImporter::attach(IndexingPipeline& pipeline, std::function<QStringList()> excludePatterns)
{
    m_pipeline = &pipeline;
    m_excludePatterns = std::move(excludePatterns);
}

QString DropImporter::message(const Outcome& outcome)
{
    if (!outcome.stoppedReason.isEmpty()) {
        return QStringLiteral("Indexing stopped: ") + outcome.stoppedReason;
    }
    QString text;
    if (outcome.queued == 1) {
        text = QStringLiteral("Indexing 1 screenshot…");
    } else if (outcome.queued > 1) {
        text = QStringLiteral("Indexing %1 screenshots…").arg(outcome.queued);
    } else if (outcome.alreadyIndexed == 1) {
        text = QStringLiteral("Nothing new to index: that screenshot is already in your library.");
    } else if (outcome.alreadyIndexed > 1) {
        text = QStringLiteral("Nothing new to index: all %1 screenshots are already in your "
                              "library.")
                   .arg(outcome.alreadyIndexed);
    } else if (!outcome.unreadable.isEmpty() && outcome.skipped == 0 && outcome.emptyFolders == 0) {
        return outcome.unreadable.first();
    } else if (outcome.emptyFolders > 0 && outcome.skipped == 0) {
        text = outcome.emptyFolders == 1
                   ? QStringLiteral("No images found in the dropped folder.")
                   : QStringLiteral("No images found in the dropped folders.");
    } else if (outcome.skipped > 0 || outcome.emptyFolders > 0) {
        text = QStringLiteral("Only image files can be indexed (.png, .jpg, …).");
    }
    if (!text.isEmpty() && !outcome.unreadable.isEmpty()) {
        text +=
            outcome.unreadable.size() == 1
                ? QStringLiteral(" 1 folder could not be read.")
                : QStringLiteral(" %1 folders could not be read.").arg(outcome.unreadable.size());
    }
    return text;
}

void DropImporter::handleDrop(const QList<QUrl>& urls, QObject* requester)
{
    _handleDrop(urls, requester);
}

QCoro::Task<void> DropImporter::_handleDrop(QList<QUrl> urls, QPointer<QObject> requester)
{
    QPointer<DropImporter> self(this);
    Outcome outcome;
    for (const QUrl& url : urls) {
        if (!self || !m_pipeline) {
            co_return;
        }
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        const ItemKind kind = path.isEmpty() ? ItemKind::Other : kindOf(path);
        if (kind == ItemKind::Other) {
            ++outcome.skipped;
            continue;
        }
        if (kind == ItemKind::ImageFile) {
            const QFileInfo info(path);
            m_pipeline->enqueue(DiscoveredFile(path, info.size(), info.lastModified()));
            ++outcome.queued;
            continue;
        }
        // A folder: listed the way `lorimek-cli index DIR` lists it.
        // Named values, no braced lists: GCC 12 mishandles both in a coroutine body.
        QStringList roots;
        roots.append(QFileInfo(path).absoluteFilePath());
        const QStringList patterns = m_excludePatterns ? m_excludePatterns() : QStringList();
        ++m_scansInFlight;
        emit scansInFlightChanged();
        // The listing runs on a pool thread; this resumes on the interface thread.
        const FolderScan scanned = co_await ScreenshotWatcher::scan(roots, patterns);
        if (!self) {
            co_return;
        }
        --m_scansInFlight;
        emit scansInFlightChanged();
        if (!m_pipeline) {
            co_return;
        }
        for (const SkippedFolder& skipped : scanned.skipped) {
            outcome.unreadable.append(skipped.message());
        }
        const QList<DiscoveredFile>& files = scanned.files;
        if (files.isEmpty()) {
            // A folder that could not be read is not empty: its message says so.
            if (scanned.skipped.isEmpty()) {
                ++outcome.emptyFolders;
            }
            continue;
        }
        // Images still waiting from an earlier drop count as on their way, not as indexed.
        const Result<IndexingPipeline::ChangedCounts> counts =
            m_pipeline->enqueueChangedCounts(files);
        if (!counts.ok()) {
            // The library could not say what it holds: nothing of this folder was queued.
            outcome.unreadable.append(counts.errorMessage());
            continue;
        }
        outcome.queued += counts->queued + counts->waiting;
        outcome.alreadyIndexed += counts->upToDate;
    }
    if (!self) {
        co_return;
    }
    // The pipeline takes nothing while halted: the drop says so rather than count images.
    if (m_pipeline && outcome.queued > 0) {
        outcome.stoppedReason = m_pipeline->haltReason().value_or(QString());
    }
    // Announced from the event loop, never from inside the drop's own delivery, and only to a
    // target that is still there by then.
    const QString text = message(outcome);
    QMetaObject::invokeMethod(
        this,
        [this, requester, text]() {
            if (requester) {
                emit finished(requester, text);
            }
        },
        Qt::QueuedConnection);
}
