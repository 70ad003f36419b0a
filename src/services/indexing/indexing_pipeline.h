#pragma once

#include "core/utils/result.h"
#include "data/models/discovered_file.h"
#include "data/models/indexing_status.h"
#include "data/models/screenshot_records.h"

#include <QObject>
#include <QQueue>
#include <QSet>

#include <QCoroTask>

#include <memory>

class CloudSyncService;
class EmbeddingService;
class EnrichmentService;
class OcrService;
class ScreenshotRepository;
class VectorIndex;

// Turns discovered image files into indexed screenshots, one file at a time in queue order.
class IndexingPipeline : public QObject {
    Q_OBJECT
public:
    IndexingPipeline(ScreenshotRepository& repository, OcrService& ocr,
                     const EmbeddingService& embeddings, VectorIndex& vectorIndex,
                     CloudSyncService& cloud, QObject* parent = nullptr);
    ~IndexingPipeline() override;

    // Replaceable at any time; the next file uses the new one.
    void setEnrichmentService(std::shared_ptr<EnrichmentService> service);
    std::shared_ptr<EnrichmentService> enrichmentService() const { return m_enrichment; }

    // Queues the file unless its path is already queued, then runs the pump.
    void enqueue(const DiscoveredFile& file);
    // Reconciles the store with the folders; new or changed files are queued.
    QCoro::Task<Status> rescan(QStringList folders, QStringList excludePatterns);
    // Queues each file unless the store already holds it (by lower-cased path) with the same size
    // and status done. Returns how many were queued.
    int enqueueChanged(const QList<DiscoveredFile>& files);
    // Forgets the screenshot stored under exactly this path.
    void handleRemoved(const QString& path);
    void setPaused(bool paused);

    const IndexingStatus& currentStatus() const { return m_status; }
    bool isIdle() const { return !m_running && m_queue.isEmpty(); }
    // Closes the status stream; the last status is still kept.
    void dispose();

    // SHA-1 of the first 64 KiB as hex, "-", size; "unreadable-<size>" when the file can't be read.
    static QString _quickHash(const QString& path, qint64 size);

signals:
    void status(const IndexingStatus& status);
    // One file's processing ended (for progress output): its path and whether it failed.
    void fileFinished(const QString& path, bool failed);
    // The queue ran empty and the pump stopped.
    void idle();

private:
    QCoro::Task<void> _pump();
    QCoro::Task<void> _process(DiscoveredFile file);
    // The manifest as read before a rescan's scan (its prune must not change what is skipped).
    int enqueueChanged(const QList<DiscoveredFile>& files,
                       const QHash<QString, ManifestEntry>& manifest);
    void _publish(const IndexingStatus& next);

    ScreenshotRepository& m_repository;
    OcrService& m_ocr;
    const EmbeddingService& m_embeddings;
    VectorIndex& m_vectorIndex;
    CloudSyncService& m_cloud;
    std::shared_ptr<EnrichmentService> m_enrichment;

    QQueue<DiscoveredFile> m_queue;
    QSet<QString> m_queuedPaths;
    bool m_running = false;
    bool m_paused = false;
    bool m_disposed = false;
    IndexingStatus m_status;
};
