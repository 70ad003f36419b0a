#include "services/indexing/indexing_pipeline.h"

#include "core/utils/image_dimensions.h"
#include "core/utils/log.h"
#include "data/db/database_error.h"
#include "data/repositories/screenshot_repository.h"
#include "services/ai/enrichment_service.h"
#include "services/ai/heuristic_enrichment_service.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/memory/content_memory_builder.h"
#include "services/ocr/ocr_service.h"
#include "services/search/embedding_service.h"
#include "services/search/vector_index.h"
#include "services/watcher/screenshot_watcher.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 kFingerprintBytes = 65'536;

QString lastComponent(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

QString withoutLastComponent(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : path.left(slash);
}
} // namespace

IndexingPipeline::IndexingPipeline(ScreenshotRepository& repository, OcrService& ocr,
                                   const EmbeddingService& embeddings, VectorIndex& vectorIndex,
                                   CloudSyncService& cloud, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_ocr(ocr)
    , m_embeddings(embeddings)
    , m_vectorIndex(vectorIndex)
    , m_cloud(cloud)
    , m_enrichment(std::make_shared<HeuristicEnrichmentService>())
{
    qRegisterMetaType<IndexingStatus>();
}

IndexingPipeline::~IndexingPipeline() = default;

void IndexingPipeline::setEnrichmentService(std::shared_ptr<EnrichmentService> service)
{
    if (service) {
        m_enrichment = std::move(service);
    }
}

void IndexingPipeline::_publish(const IndexingStatus& next)
{
    m_status = next;
    if (!m_disposed) {
        emit status(m_status);
    }
}

void IndexingPipeline::enqueue(const DiscoveredFile& file)
{
    if (m_queuedPaths.contains(file.path())) {
        return;
    }
    m_queuedPaths.insert(file.path());
    m_queue.enqueue(file);
    _publish(m_status.copyWith(int(m_queue.size())));
    _pump();
}

void IndexingPipeline::setPaused(bool paused)
{
    m_paused = paused;
    // Nothing in the application holds the queue back, so the flag is never published as set.
    _publish(m_status.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, false));
    _pump();
}

void IndexingPipeline::dispose()
{
    m_disposed = true;
}

QCoro::Task<void> IndexingPipeline::_pump()
{
    if (m_running) {
        co_return;
    }
    m_running = true;
    try {
        while (!m_queue.isEmpty()) {
            const DiscoveredFile file = m_queue.dequeue();
            m_queuedPaths.remove(file.path());
            _publish(m_status.copyWith(int(m_queue.size()), std::nullopt, std::nullopt,
                                       lastComponent(file.path())));
            bool failed = false;
            try {
                co_await _process(file);
            } catch (const std::exception& error) {
                failed = true;
                qCWarning(lcLorimek).noquote()
                    << "Indexing failed for" << file.path() << ":" << error.what();
            }
            if (failed) {
                _publish(m_status.copyWith(int(m_queue.size()), std::nullopt,
                                           m_status.failedInSession + 1));
            } else {
                _publish(m_status.copyWith(int(m_queue.size()), m_status.processedInSession + 1));
            }
            emit fileFinished(file.path(), failed);
        }
    } catch (const std::exception& error) {
        qCWarning(lcLorimek).noquote() << "Indexing stopped:" << error.what();
    }
    m_running = false;
    _publish(m_status.copyWith(int(m_queue.size()), std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, true));
    emit idle();
}

QCoro::Task<void> IndexingPipeline::_process(DiscoveredFile file)
{
    const QString& path = file.path();
    if (!QFileInfo::exists(path)) {
        co_return;
    }
    const qint64 id = m_repository.upsertDiscovered(
        lastComponent(path), file.size(), withoutLastComponent(path), path, file.modified());
    const QString fingerprint = _quickHash(path, file.size());
    if (const auto stored = m_repository.byId(id);
        stored && stored->contentHash() == fingerprint && stored->status() == IndexStatus::done) {
        co_return;
    }
    m_repository.markProcessing(id);
    try {
        // Arguments of co_await calls are named values: GCC 12 mishandles temporaries there.
        const QString fileName = lastComponent(path);
        const QString text = co_await m_ocr.recognize(path);
        // Hold the service for the whole call: the graph may replace it meanwhile.
        const std::shared_ptr<EnrichmentService> enrichment = m_enrichment;
        const EnrichmentResult enriched = co_await enrichment->enrich(fileName, text, path);
        const ScreenshotMemory memory =
            ContentMemoryBuilder::build(enriched.category, fileName, text, enriched.summary,
                                        enriched.tags, file.modified(), enriched.title);
        const Embedding embedding = m_embeddings.embed(memory.searchMemory);
        const std::optional<QSize> size = co_await ImageDimensions::read(path);

        IndexResult result;
        result.id = id;
        result.contentHash = fingerprint;
        result.ocrText = text;
        result.title = enriched.title;
        result.summary = enriched.summary;
        result.tags = enriched.tags;
        result.category = enriched.category;
        result.sourceApp = memory.sourceApp;
        result.visualHints = memory.visualHints;
        result.searchMemory = memory.searchMemory;
        result.description = memory.description;
        result.embedding = EmbeddingService::encode(embedding);
        result.width = size ? size->width() : 0;
        result.height = size ? size->height() : 0;
        m_repository.saveIndexResult(result);
        m_vectorIndex.put(id, embedding);

        if (const auto saved = m_repository.byId(id)) {
            m_cloud.pushScreenshot(*saved, embedding);
        }
    } catch (...) {
        try {
            m_repository.markFailed(id);
        } catch (const std::exception& error) {
            qCWarning(lcLorimek).noquote() << "Could not mark" << path << "failed:" << error.what();
        }
        throw;
    }
}

QString IndexingPipeline::_quickHash(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("unreadable-%1").arg(size);
    }
    const QByteArray head = file.read(kFingerprintBytes);
    if (head.isNull() && file.error() != QFileDevice::NoError) {
        return QStringLiteral("unreadable-%1").arg(size);
    }
    const QByteArray digest = QCryptographicHash::hash(head, QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(digest) + QLatin1Char('-') + QString::number(size);
}

QCoro::Task<Status> IndexingPipeline::rescan(QStringList folders, QStringList excludePatterns)
{
    const QStringList patterns = ScreenshotWatcher::prepareExcludePatterns(excludePatterns);
    const QHash<QString, ManifestEntry> manifest = m_repository.pathManifest();
    const Result<QList<DiscoveredFile>> scanned =
        co_await ScreenshotWatcher::scan(folders, excludePatterns);
    if (!scanned.ok()) {
        co_return Status::failure(scanned.error());
    }

    QStringList pruned;
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it) {
        if (ScreenshotWatcher::isExcluded(it.key(), patterns)) {
            pruned << it.key();
            if (const auto screenshot = m_repository.byPath(it.key())) {
                m_vectorIndex.remove(screenshot->id());
            }
        }
    }
    m_repository.prune(pruned);

    enqueueChanged(scanned.value(), manifest);
    co_return Done{};
}

int IndexingPipeline::enqueueChanged(const QList<DiscoveredFile>& files)
{
    return enqueueChanged(files, m_repository.pathManifest());
}

int IndexingPipeline::enqueueChanged(const QList<DiscoveredFile>& files,
                                     const QHash<QString, ManifestEntry>& manifest)
{
    QHash<QString, ManifestEntry> lowered;
    lowered.reserve(manifest.size());
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it) {
        lowered.insert(it.key().toLower(), it.value());
    }
    int queued = 0;
    for (const DiscoveredFile& file : files) {
        const auto known = lowered.constFind(file.path().toLower());
        if (known != lowered.cend() && known->size == file.size() &&
            known->status == QLatin1String("done")) {
            continue;
        }
        enqueue(file);
        ++queued;
    }
    return queued;
}

void IndexingPipeline::handleRemoved(const QString& path)
{
    const auto screenshot = m_repository.byPath(path);
    if (!screenshot) {
        return;
    }
    m_vectorIndex.remove(screenshot->id());
    m_repository.deleteByPath(path);
}
