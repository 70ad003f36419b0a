#pragma once

#include "core/utils/result.h"
#include "data/models/discovered_file.h"
#include "data/models/indexing_status.h"
#include "data/models/screenshot_records.h"
#include "services/search/embedding_service.h"

#include <QObject>
#include <QQueue>
#include <QSet>

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>

class CloudSyncService;
class EmbeddingService;
class EventLoopSlice;
class EnrichmentService;
class OcrService;
class ScreenshotRepository;
class VectorIndex;
struct FolderScan;

// Turns discovered image files into indexed screenshots, one file at a time in queue order. When
// the text recognition can read several images side by side, the recognition of the next files
// runs ahead while the current one is processed; results are still applied strictly in queue
// order. The recognition service must outlive the pipeline.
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

    // Queues the file unless its path is already queued, then runs the pump. Ignored while the
    // pipeline is halted (see haltReason()).
    void enqueue(const DiscoveredFile& file);
    // Reconciles the store with the folders; new or changed files are queued, and rows whose
    // files are gone from the folders are removed. Lifts a halt. Works in slices of the event
    // loop, so the window stays responsive over a large library.
    QCoro::Task<Status> rescan(QStringList folders, QStringList excludePatterns);
    // Queues each file unless the store already holds it (by path, as the file system compares
    // paths) with the same size and status done, then publishes one status. Gives how many
    // were queued.
    Result<int> enqueueChanged(const QList<DiscoveredFile>& files);
    // What enqueueChanged did with each file: queued now, already waiting in the queue, or left
    // alone as indexed at the same size. Files refused while the run is halted are in none.
    struct ChangedCounts {
        int queued = 0;
        int waiting = 0;
        int upToDate = 0;
    };
    Result<ChangedCounts> enqueueChangedCounts(const QList<DiscoveredFile>& files);
    // Removes the rows (and vectors) of files that the scan would have listed but did not find:
    // deleted while nothing watched. Only where the scan looked (FolderScan::covers), and only
    // when the file is really not there. Gives how many rows went.
    Result<int> pruneGone(const FolderScan& scan);
    // Forgets the screenshot stored under exactly this path.
    void handleRemoved(const QString& path);
    // While paused, queued files wait (the file in progress finishes); resuming processes them.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    // How long rescans and the pump hold the event loop before giving it a turn (0: after every
    // step).
    void setSliceMilliseconds(int milliseconds) { m_sliceMilliseconds = milliseconds; }

    const IndexingStatus& currentStatus() const { return m_status; }
    bool isIdle() const { return !m_running && m_queue.isEmpty(); }
    // Why the pipeline stopped taking work ("database or disk is full"), until the next rescan;
    // none while it works normally.
    const std::optional<QString>& haltReason() const { return m_haltReason; }
    // Closes the status stream; the last status is still kept.
    void dispose();

    // SHA-1 of the first 64 KiB as hex, "-", size; the reason when the file cannot be read.
    static Result<QString> _quickHash(const QString& path, qint64 size);

signals:
    void status(const IndexingStatus& status);
    // One file's processing ended: its path, whether it failed, and why.
    void fileFinished(const QString& path, bool failed, const QString& reason);
    // The store ran out of space: the queue was dropped and new work is refused until a rescan.
    void halted(const QString& reason);
    // The queue ran empty and the pump stopped (a pause with files waiting is not idle).
    void idle();

private:
    struct Outcome;
    // A stored row as a rescan sees it.
    struct KnownRow {
        qint64 id = 0;
        QString path;
        qint64 size = 0;
        bool done = false;
    };
    // Every stored row, keyed by pathIdentity().
    using KnownRows = QHash<QString, KnownRow>;
    // Recognition of a queued file, started ahead of its turn for the content it had then; none
    // when the file looked unchanged or unreadable (it is not looked at again before its turn).
    struct Recognition {
        QString fingerprint;
        std::optional<QCoro::Task<Result<QString>>> text;
    };

    // Whether the file joined the queue (nothing is published or started yet).
    bool _append(const DiscoveredFile& file);
    // Publishes the queue's length and runs the pump.
    void _queueGrew();
    QCoro::Task<void> _pump();
    QCoro::Task<Outcome> _process(DiscoveredFile file);
    // Recognition of one file, tried once more when it fails.
    QCoro::Task<Result<QString>> _recognize(QString path);
    // Starts the recognition of the next queued files that will need it, as far ahead as the
    // recognition service reads side by side.
    void _readAhead();
    // The recognition started ahead for this content of `path`, or a new one.
    QCoro::Task<Result<QString>> _takeRecognition(const QString& path, const QString& fingerprint);
    // What the store knows before recognition: how processing ended already, or the row and the
    // content fingerprint to go on with.
    struct Prepared;
    // Records the file and checks whether its content changed. Kept out of the coroutine, whose
    // body must stay free of braced initializers (GCC 12).
    Prepared _prepare(const DiscoveredFile& file, const QString& fileName);
    // Stores the result, puts the vector and starts the cloud push.
    Outcome _save(const IndexResult& result, const Embedding& embedding, const QString& path);
    Outcome _storeFailed(qint64 id, const QString& path, const Error& error);
    void _markFailed(qint64 id, const QString& path);
    void _halt(const QString& reason);
    Result<KnownRows> _knownRows() const;
    // The same, read in bounded chunks that return to the event loop when the slice is due.
    // Cancelled when the pipeline went away meanwhile.
    QCoro::Task<Status> _readKnownRows(KnownRows& rows, EventLoopSlice& slice);
    // Adds the next chunk of the manifest after row `after`; gives the last id read (`after`
    // when none was left).
    Result<qint64> _readManifestChunk(KnownRows& rows, qint64 after) const;
    // Whether the store lacks the file as it is now (new, resized, or not done).
    static bool _needsIndexing(const DiscoveredFile& file, const KnownRows& known);
    // Whether the row's file vanished from where the scan looked.
    static bool _isGone(const KnownRow& row, const FolderScan& scan, const QSet<QString>& listed);
    // Removes these rows and their vectors.
    Status _forget(const QList<KnownRow>& rows);
    void _publish(const IndexingStatus& next);

    ScreenshotRepository& m_repository;
    OcrService& m_ocr;
    const EmbeddingService& m_embeddings;
    VectorIndex& m_vectorIndex;
    CloudSyncService& m_cloud;
    std::shared_ptr<EnrichmentService> m_enrichment;

    QQueue<DiscoveredFile> m_queue;
    QSet<QString> m_queuedPaths;
    // Recognitions under way for queued files, by path.
    std::map<QString, Recognition> m_ahead;
    QString m_processingPath;
    bool m_running = false;
    bool m_paused = false;
    bool m_disposed = false;
    int m_sliceMilliseconds;
    std::optional<QString> m_haltReason;
    IndexingStatus m_status;
};
