/*
 * Indexes discovered screenshot files one at a time through a queue. Each file is registered in
 * the repository, fingerprinted, run through text recognition, enriched, turned into a search
 * memory and an embedding, and then saved to the repository, the vector index and cloud sync.
 * Recognition for the next few queued files starts early (read-ahead), and its results are matched
 * to a file by path and fingerprint when that file's turn comes. Rescans and pruning compare a
 * folder scan with the repository manifest to queue new or changed files and to forget rows whose
 * files are gone. Long loops yield to the event loop in time slices, and coroutines check a
 * QPointer after each suspension in case the pipeline was destroyed.
 */
#include "services/indexing/indexing_pipeline.h"

#include "core/utils/event_loop_monitor.h"
#include "core/utils/event_loop_slice.h"
#include "core/utils/image_dimensions.h"
#include "core/utils/log.h"
#include "data/repositories/screenshot_repository.h"
#include "services/ai/enrichment_service.h"
#include "services/ai/heuristic_enrichment_service.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/memory/content_memory_builder.h"
#include "services/ocr/ocr_service.h"
#include "services/search/embedding_service.h"
#include "services/search/vector_index.h"
#include "services/watcher/folder_scan.h"
#include "services/watcher/screenshot_watcher.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <filesystem>
#include <system_error>

namespace {
// Only this many leading bytes are hashed for the fingerprint; the file size is appended to the
// hash so that files of different lengths still differ.
constexpr qint64 kFingerprintBytes = 65'536;
// Rows per read of the manifest: a few milliseconds of work even on a busy machine.
constexpr int kManifestChunk = 512;

QString lastComponent(const QString& path)
{
    // Both separators are checked so that Windows-style paths split too; with no separator, slash
    // is -1 and the whole path is returned.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

QString withoutLastComponent(const QString& path)
{
    // With no separator there is no parent, and an empty string is returned rather than the path
    // itself.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : path.left(slash);
}

// Frees a large container a slice at a time: 100,000 paths freed at once hold the event loop for
// about 0.1 s.
template <typename Hash> QCoro::Task<void> releaseInSlices(Hash& rows, EventLoopSlice& slice)
{
    // Erases from the front and, after each pause, starts again from begin(), so no iterator is
    // carried across a suspension.
    auto row = rows.begin();
    while (row != rows.end()) {
        row = rows.erase(row);
        if (slice.due()) {
            co_await slice.next();
            EventLoopMonitor::note("rescan: freeing");
            row = rows.begin();
        }
    }
}

QCoro::Task<void> releaseInSlices(QList<DiscoveredFile>& files, EventLoopSlice& slice)
{
    // Removing from the back avoids shifting the remaining elements on each removal.
    while (!files.isEmpty()) {
        files.removeLast();
        if (slice.due()) {
            co_await slice.next();
            EventLoopMonitor::note("rescan: freeing");
        }
    }
}

// Whether nothing at all exists at the path any more (a file that cannot be looked at is kept).
bool isGone(const QString& path)
{
    // The error_code overload does not throw; an unreadable path reports a type other than
    // not_found, so it counts as still present.
    std::error_code error;
    // symlink_status does not follow links, so a dangling symlink still counts as existing.
    const auto status =
        std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), error);
    return status.type() == std::filesystem::file_type::not_found;
}
} // namespace

// How the processing of one file ended. Built by the helpers below: a coroutine body must not
// hold braced initializers (GCC 12).
struct IndexingPipeline::Outcome {
    // A failure with storeFull set stops the whole pipeline through _halt; a failure without it
    // only counts against the file.
    bool failed = false;
    bool storeFull = false;
    QString reason;

    // A default Outcome is a success with no reason; it is also returned for files that vanished
    // or were already up to date.
    static Outcome done() { return {}; }
    static Outcome failure(QString reason) { return {true, false, std::move(reason)}; }
    static Outcome full(QString reason) { return {true, true, std::move(reason)}; }
};

struct IndexingPipeline::Prepared {
    // When set, the file finished during preparation and id and fingerprint are not meaningful.
    std::optional<Outcome> ended;
    qint64 id = 0;
    // The fingerprint is the one recognition results are matched against in _takeRecognition.
    QString fingerprint;
};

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
    , m_sliceMilliseconds(EventLoopSlice::defaultMilliseconds)
{
    // Registration lets IndexingStatus travel through queued signal connections.
    qRegisterMetaType<IndexingStatus>();
}

IndexingPipeline::~IndexingPipeline() = default;

void IndexingPipeline::setEnrichmentService(std::shared_ptr<EnrichmentService> service)
{
    // A null service is ignored, so m_enrichment is never null.
    if (service) {
        m_enrichment = std::move(service);
    }
}

void IndexingPipeline::_publish(const IndexingStatus& next)
{
    // The status is stored even after dispose, so later copyWith calls build on the latest values;
    // only the signal is suppressed.
    m_status = next;
    if (!m_disposed) {
        emit status(m_status);
    }
}

void IndexingPipeline::enqueue(const DiscoveredFile& file)
{
    if (_append(file)) {
        _queueGrew();
    }
}

bool IndexingPipeline::_append(const DiscoveredFile& file)
{
    // A halted pipeline accepts nothing until rescan clears m_haltReason, and a path already
    // waiting is not queued twice.
    if (m_haltReason || m_queuedPaths.contains(file.path())) {
        return false;
    }
    // m_queuedPaths mirrors the paths in m_queue, so the duplicate check does not have to scan the
    // queue.
    m_queuedPaths.insert(file.path());
    m_queue.enqueue(file);
    return true;
}

void IndexingPipeline::_queueGrew()
{
    _publish(m_status.copyWith(int(m_queue.size())));
    // Only files that land within the read-ahead window need a look now.
    if (m_running && m_queue.size() < m_ocr.parallelism()) {
        _readAhead();
    }
    _pump();
}

void IndexingPipeline::setPaused(bool paused)
{
    // Pausing does not cancel read-ahead already started; resuming calls _pump, which restarts the
    // loop if it had stopped.
    m_paused = paused;
    _publish(
        m_status.copyWith(int(m_queue.size()), std::nullopt, std::nullopt, std::nullopt, paused));
    _pump();
}

void IndexingPipeline::dispose()
{
    m_disposed = true;
}

QCoro::Task<void> IndexingPipeline::_pump()
{
    // m_running makes sure only one loop drains the queue; later calls return at once while it
    // runs.
    if (m_running || m_paused) {
        co_return;
    }
    m_running = true;
    // Nobody owns this loop: it must not touch the pipeline once that is gone.
    const QPointer<IndexingPipeline> self(this);
    // Files whose recognition completes at once (none configured, unchanged content) would
    // otherwise be processed back to back without the window getting a turn.
    EventLoopSlice slice(m_sliceMilliseconds);
    // A pause lets the file in progress finish; the rest waits in the queue.
    while (!m_paused && !m_queue.isEmpty()) {
        EventLoopMonitor::note("indexing a file");
        // The path leaves m_queuedPaths as soon as the file is taken, so the same path can be
        // queued again while it is being processed.
        const DiscoveredFile file = m_queue.dequeue();
        m_queuedPaths.remove(file.path());
        m_processingPath = file.path();
        _publish(m_status.copyWith(int(m_queue.size()), std::nullopt, std::nullopt,
                                   lastComponent(file.path())));
        // Taking the head moves the read-ahead window one file further down the queue.
        _readAhead();
        const Outcome outcome = co_await _process(file);
        if (!self) {
            co_return;
        }
        m_processingPath.clear();
        // Each file adds to exactly one of the processed and failed session counters.
        if (outcome.failed) {
            qCWarning(lcLorimek).noquote()
                << "Indexing failed for" << file.path() << ":" << outcome.reason;
            _publish(
                m_status.copyWith(int(m_queue.size()), std::nullopt, m_status.failedInSession + 1));
        } else {
            _publish(m_status.copyWith(int(m_queue.size()), m_status.processedInSession + 1));
        }
        // The signal's receivers may destroy the pipeline, which is why self is checked again
        // right after it.
        emit fileFinished(file.path(), outcome.failed, outcome.reason);
        if (!self) {
            co_return;
        }
        // _halt empties the queue, so after a store-full outcome the loop ends at its next
        // condition check.
        if (outcome.storeFull) {
            _halt(outcome.reason);
        }
        if (slice.due()) {
            co_await slice.next();
            if (!self) {
                co_return;
            }
        }
    }
    // This is reached only when the loop finished normally; the early co_returns above leave the
    // pipeline object alone because it is already gone.
    m_running = false;
    _publish(m_status.copyWith(int(m_queue.size()), std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, true));
    // idle is not emitted when a pause ended the loop with files still waiting.
    if (m_queue.isEmpty()) {
        emit idle();
    }
}

QCoro::Task<IndexingPipeline::Outcome> IndexingPipeline::_process(DiscoveredFile file)
{
    const QPointer<IndexingPipeline> self(this);
    const QString path = file.path();
    const QFileInfo info(path);
    // A file that disappeared between discovery and its turn counts as done, and any read-ahead
    // entry for it is dropped.
    if (!info.exists()) {
        m_ahead.erase(path);
        co_return Outcome::done(); // vanished
    }
    // Only regular files are read: opening a pipe would wait forever for a writer.
    if (!info.isFile()) {
        m_ahead.erase(path);
        co_return Outcome::failure(QStringLiteral("not a regular file"));
    }
    const QString fileName = lastComponent(path);
    // _prepare runs synchronously: it registers the row, fingerprints the file and may decide that
    // the file needs no work.
    const Prepared prepared = _prepare(file, fileName);
    if (prepared.ended) {
        m_ahead.erase(path);
        co_return *prepared.ended;
    }
    const qint64 id = prepared.id;
    const QString fingerprint = prepared.fingerprint;

    // The task is either the read-ahead recognition for this path or a fresh one.
    QCoro::Task<Result<QString>> recognition = _takeRecognition(path, fingerprint);
    const Result<QString> text = co_await recognition;
    if (!self) {
        co_return Outcome::done();
    }
    // No text because recognition failed is not the same as an image without text.
    if (!text.ok()) {
        // The row is marked failed so that a later rescan finds it not done and queues it again.
        _markFailed(id, path);
        co_return Outcome::failure(
            QStringLiteral("text recognition failed: %1").arg(text.errorMessage()));
    }
    const QString recognised = text.value();
    // Hold the service for the whole call: the graph may replace it meanwhile.
    const std::shared_ptr<EnrichmentService> enrichment = m_enrichment;
    // Enrichment receives the file name, the recognised text and the path; its category, summary,
    // tags and title feed the memory builder below.
    const EnrichmentResult enriched = co_await enrichment->enrich(fileName, recognised, path);
    if (!self) {
        co_return Outcome::done();
    }
    const ScreenshotMemory memory =
        ContentMemoryBuilder::build(enriched.category, fileName, recognised, enriched.summary,
                                    enriched.tags, file.modified(), enriched.title);
    // The embedding is computed from the combined search memory rather than from the raw text.
    const Embedding embedding = m_embeddings.embed(memory.searchMemory);
    // When the dimensions cannot be read, width and height are stored as 0 and the file is not
    // failed.
    const std::optional<QSize> size = co_await ImageDimensions::read(path);
    if (!self) {
        co_return Outcome::done();
    }

    IndexResult result;
    result.id = id;
    result.contentHash = fingerprint;
    result.ocrText = recognised;
    result.title = enriched.title;
    result.summary = enriched.summary;
    result.tags = enriched.tags;
    result.category = enriched.category;
    result.sourceApp = memory.sourceApp;
    result.visualHints = memory.visualHints;
    result.searchMemory = memory.searchMemory;
    result.description = memory.description;
    // The embedding goes to the repository in encoded form, and in raw form to the vector index
    // and cloud sync in _save.
    result.embedding = EmbeddingService::encode(embedding);
    result.width = size ? size->width() : 0;
    result.height = size ? size->height() : 0;
    co_return _save(result, embedding, path);
}

IndexingPipeline::Prepared IndexingPipeline::_prepare(const DiscoveredFile& file,
                                                      const QString& fileName)
{
    const QString& path = file.path();
    Prepared prepared;
    // The upsert runs before anything is read, so even a file that then fails to hash has a row
    // that can be marked failed.
    const Result<qint64> upserted = m_repository.upsertDiscovered(
        fileName, file.size(), withoutLastComponent(path), path, file.modified());
    if (!upserted.ok()) {
        // Id 0 tells _markFailed that there is no row to mark.
        prepared.ended = _storeFailed(0, path, upserted.error());
        return prepared;
    }
    const qint64 id = upserted.value();
    const Result<QString> hash = _quickHash(path, file.size());
    if (!hash.ok()) {
        // Kept failed, not done under a made-up fingerprint: tried again once readable.
        _markFailed(id, path);
        prepared.ended =
            Outcome::failure(QStringLiteral("cannot read the file: %1").arg(hash.errorMessage()));
        return prepared;
    }
    const Result<std::optional<Screenshot>> stored = m_repository.byId(id);
    if (!stored.ok()) {
        prepared.ended = _storeFailed(id, path, stored.error());
        return prepared;
    }
    // Skipped only when the stored fingerprint matches and the row is done; the same content with
    // a failed or processing status is indexed again.
    if (*stored && (*stored)->contentHash() == hash.value() &&
        (*stored)->status() == IndexStatus::done) {
        prepared.ended = Outcome::done();
        return prepared;
    }
    // The row is marked processing only after the skip check, so an unchanged done row keeps its
    // status.
    if (const Status marked = m_repository.markProcessing(id); !marked.ok()) {
        prepared.ended = _storeFailed(id, path, marked.error());
        return prepared;
    }
    prepared.id = id;
    prepared.fingerprint = hash.value();
    return prepared;
}

IndexingPipeline::Outcome IndexingPipeline::_save(const IndexResult& result,
                                                  const Embedding& embedding, const QString& path)
{
    // Order matters: the row is saved first, then the vector index is updated, and only then is
    // the row read back for the cloud push, so the push sees the saved fields.
    if (const Status saved = m_repository.saveIndexResult(result); !saved.ok()) {
        return _storeFailed(result.id, path, saved.error());
    }
    m_vectorIndex.put(result.id, embedding);
    const Result<std::optional<Screenshot>> stored = m_repository.byId(result.id);
    if (!stored.ok()) {
        return _storeFailed(result.id, path, stored.error());
    }
    // A row missing after a successful save is not pushed, and the file still counts as done.
    if (*stored) {
        m_cloud.pushScreenshot(**stored, embedding);
    }
    return Outcome::done();
}

IndexingPipeline::Outcome IndexingPipeline::_storeFailed(qint64 id, const QString& path,
                                                         const Error& error)
{
    _markFailed(id, path);
    // A full disk carries the store's own reason ("database or disk is full").
    if (error.kind == ErrorKind::DiskFull) {
        return Outcome::full(error.message);
    }
    return Outcome::failure(error.message);
}

void IndexingPipeline::_markFailed(qint64 id, const QString& path)
{
    // Ids of zero or less mean no row was created, so there is nothing to mark.
    if (id <= 0) {
        return;
    }
    // A failure to mark is only logged; the caller's outcome already carries the original error.
    if (const Status marked = m_repository.markFailed(id); !marked.ok()) {
        qCWarning(lcLorimek).noquote() << "Could not mark" << path << "failed:" << marked.error();
    }
}

void IndexingPipeline::_halt(const QString& reason)
{
    // Every further file would fail the same way: stop, and say why once.
    qCWarning(lcLorimek).noquote() << "Indexing stopped:" << reason;
    // m_haltReason makes _append refuse new files until the next rescan resets it.
    m_haltReason = reason;
    m_queue.clear();
    m_queuedPaths.clear();
    // Dropping read-ahead entries discards their pending recognition tasks along with them.
    m_ahead.clear();
    emit halted(reason);
}

QCoro::Task<Result<QString>> IndexingPipeline::_recognize(QString path)
{
    const QPointer<IndexingPipeline> self(this);
    const Result<QString> first = co_await m_ocr.recognize(path);
    // Success returns at once; so does a destroyed pipeline, because m_ocr cannot be reached
    // safely once the pipeline is gone.
    if (first.ok() || !self) {
        co_return first;
    }
    // A crashed or stuck helper is replaced by a fresh one for the second try.
    qCWarning(lcLorimek).noquote()
        << "Text recognition failed for" << path << ":" << first.error() << "- trying once more";
    // Only one retry is made; the second result is returned whether or not it succeeds.
    const Result<QString> second = co_await self->m_ocr.recognize(path);
    co_return second;
}

void IndexingPipeline::_readAhead()
{
    // Paused, the queue waits: no recognition starts ahead of its turn.
    if (m_paused) {
        return;
    }
    // One recognition slot goes to the file being processed, so at most parallelism-1 queued files
    // are examined. Example: parallelism 3 looks at the first two queue entries; parallelism 1
    // looks at none.
    const int depth = m_ocr.parallelism() - 1;
    int considered = 0;
    for (const DiscoveredFile& file : std::as_const(m_queue)) {
        // Files skipped by the continue below still use up a place in the window.
        if (considered++ >= depth) {
            break;
        }
        const QString& path = file.path();
        // A path already prepared, or the file in progress, is not looked at again.
        if (m_ahead.count(path) > 0 || path == m_processingPath) {
            continue;
        }
        // Only files that will be recognised at their turn: not unreadable, not unchanged.
        Recognition ahead;
        const Result<QString> fingerprint = _quickHash(path, file.size());
        // An entry is stored even when the file cannot be hashed or needs no recognition, so it is
        // not re-examined; with no text, _takeRecognition starts a fresh recognition at the file's
        // turn.
        if (fingerprint.ok()) {
            ahead.fingerprint = fingerprint.value();
            // A store error is left to the file's turn, which meets it again.
            const Result<std::optional<Screenshot>> stored = m_repository.byPath(path);
            // Uses the same rule as _prepare: recognise unless the stored row has this fingerprint
            // and is done.
            if (stored.ok() && (!*stored || (*stored)->contentHash() != ahead.fingerprint ||
                                (*stored)->status() != IndexStatus::done)) {
                ahead.text = _recognize(path);
            }
        }
        m_ahead.emplace(path, std::move(ahead));
    }
}

QCoro::Task<Result<QString>> IndexingPipeline::_takeRecognition(const QString& path,
                                                                const QString& fingerprint)
{
    // This method does not suspend; it only chooses which task the caller awaits.
    const auto found = m_ahead.find(path);
    if (found == m_ahead.end()) {
        return _recognize(path);
    }
    // The entry is removed whether or not it is used, so each read-ahead result is consumed at
    // most once.
    Recognition ahead = std::move(found->second);
    m_ahead.erase(found);
    // Changed since its recognition started: read it as it is now.
    if (!ahead.text || ahead.fingerprint != fingerprint) {
        return _recognize(path);
    }
    // The task is moved out because a coroutine task can be awaited only once.
    return std::move(*ahead.text);
}

Result<QString> IndexingPipeline::_quickHash(const QString& path, qint64 size)
{
    // Checked before opening, because opening a pipe or device could block.
    if (!QFileInfo(path).isFile()) {
        return Result<QString>::failure(ErrorKind::Io, QStringLiteral("not a regular file"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Result<QString>::failure(ErrorKind::Io, file.errorString());
    }
    // A short or empty file yields fewer bytes, including none, which still hash; only a null read
    // with a device error fails.
    const QByteArray head = file.read(kFingerprintBytes);
    if (head.isNull() && file.error() != QFileDevice::NoError) {
        return Result<QString>::failure(ErrorKind::Io, file.errorString());
    }
    const QByteArray digest = QCryptographicHash::hash(head, QCryptographicHash::Sha1).toHex();
    // The fingerprint is lowercase hex SHA-1 of the head, a hyphen, then the decimal size, for
    // example a 40-character digest followed by "-1048576".
    return QString::fromLatin1(digest) + QLatin1Char('-') + QString::number(size);
}

QCoro::Task<Status> IndexingPipeline::rescan(QStringList folders, QStringList excludePatterns)
{
    const QPointer<IndexingPipeline> self(this);
    // Every early exit after the pipeline is destroyed returns this Cancelled status.
    const auto closed = [] {
        return Status::failure(ErrorKind::Cancelled,
                               QStringLiteral("The indexing pipeline was closed."));
    };
    // A rescan clears an earlier halt, so files can be queued again.
    m_haltReason.reset();
    const QStringList patterns = ScreenshotWatcher::prepareExcludePatterns(excludePatterns);
    EventLoopSlice slice(m_sliceMilliseconds);
    // Usually started at the end of a turn that did other work (the bootstrap, a change of
    // settings): the first read waits for the next turn.
    co_await slice.next();
    if (!self) {
        co_return closed();
    }
    // Read before the scan, so that what is queued is decided against the store as it was.
    KnownRows known;
    // A failure to read the manifest aborts the rescan before anything is scanned or removed.
    const Status read = co_await _readKnownRows(known, slice);
    if (!read.ok()) {
        co_return read;
    }
    // The scan is given the raw patterns, while the prepared patterns are used for the manifest
    // check below.
    FolderScan scanned = co_await ScreenshotWatcher::scan(folders, excludePatterns);
    if (!self) {
        co_return closed();
    }
    for (const SkippedFolder& skipped : scanned.skipped) {
        qCWarning(lcLorimek).noquote() << skipped.message();
    }

    EventLoopMonitor::note("rescan: excluded rows");
    QList<KnownRow> excluded;
    // Rows now under an exclude pattern are collected and forgotten, so excluded folders leave the
    // index.
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        if (slice.due()) {
            co_await slice.next();
            if (!self) {
                co_return closed();
            }
            EventLoopMonitor::note("rescan: excluded rows");
        }
        if (ScreenshotWatcher::isExcluded(it->path, patterns)) {
            excluded.append(*it);
        }
    }
    // A failure to remove excluded rows aborts the rescan, unlike the deleted-file pruning below,
    // which is only logged.
    if (const Status forgotten = _forget(excluded); !forgotten.ok()) {
        co_return forgotten;
    }

    QSet<QString> listed;
    listed.reserve(scanned.files.size());
    EventLoopMonitor::note("rescan: listed files");
    for (const DiscoveredFile& file : scanned.files) {
        if (slice.due()) {
            co_await slice.next();
            if (!self) {
                co_return closed();
            }
            EventLoopMonitor::note("rescan: listed files");
        }
        // Listed paths are keyed by pathIdentity, the same key the manifest rows use, so the
        // lookups in _isGone match.
        listed.insert(pathIdentity(file.path()));
    }
    EventLoopMonitor::note("rescan: deleted files");
    QList<KnownRow> gone;
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        if (slice.due()) {
            co_await slice.next();
            if (!self) {
                co_return closed();
            }
            EventLoopMonitor::note("rescan: deleted files");
        }
        // Rows excluded above are still in known and may be checked here as well.
        if (_isGone(*it, scanned, listed)) {
            gone.append(*it);
        }
    }
    if (const Status forgotten = _forget(gone); !forgotten.ok()) {
        qCWarning(lcLorimek) << "Could not remove the rows of deleted files:" << forgotten.error();
    }

    EventLoopMonitor::note("rescan: queueing");
    int queued = 0;
    for (const DiscoveredFile& file : scanned.files) {
        if (slice.due()) {
            co_await slice.next();
            if (!self) {
                co_return closed();
            }
            EventLoopMonitor::note("rescan: queueing");
        }
        // Decided against the manifest as read at the start; _append still drops duplicates and
        // refuses files while the pipeline is halted.
        if (_needsIndexing(file, known) && _append(file)) {
            ++queued;
        }
    }
    // One _queueGrew for the whole batch publishes a single status and starts the pump.
    if (queued > 0) {
        _queueGrew();
    }
    // Only local data from here on: it is freed even when the pipeline goes away meanwhile.
    EventLoopMonitor::note("rescan: freeing");
    // Freed in slices so that large sets do not block the event loop when they go out of scope.
    co_await releaseInSlices(known, slice);
    co_await releaseInSlices(listed, slice);
    co_await releaseInSlices(scanned.files, slice);
    co_return Done{};
}

Result<int> IndexingPipeline::enqueueChanged(const QList<DiscoveredFile>& files)
{
    // Only the queued count is passed on; up-to-date and waiting files are not reported.
    const Result<ChangedCounts> counts = enqueueChangedCounts(files);
    if (!counts.ok()) {
        return counts.error();
    }
    return counts->queued;
}

Result<IndexingPipeline::ChangedCounts>
IndexingPipeline::enqueueChangedCounts(const QList<DiscoveredFile>& files)
{
    const Result<KnownRows> known = _knownRows();
    if (!known.ok()) {
        return known.error();
    }
    ChangedCounts counts;
    for (const DiscoveredFile& file : files) {
        // Categories are checked in order: up to date first, then already waiting; a file that is
        // refused because the pipeline is halted adds to no count.
        if (!_needsIndexing(file, *known)) {
            ++counts.upToDate;
        } else if (m_queuedPaths.contains(file.path())) {
            ++counts.waiting;
        } else if (_append(file)) {
            ++counts.queued;
        }
    }
    // One status for the whole batch: a folder of thousands must not redraw the footer for each.
    if (counts.queued > 0) {
        _queueGrew();
    }
    return counts;
}

Result<int> IndexingPipeline::pruneGone(const FolderScan& scan)
{
    // The synchronous counterpart of rescan's deleted-file pass: it does not yield and ignores
    // exclude patterns.
    QSet<QString> listed;
    listed.reserve(scan.files.size());
    for (const DiscoveredFile& file : scan.files) {
        listed.insert(pathIdentity(file.path()));
    }
    const Result<KnownRows> known = _knownRows();
    if (!known.ok()) {
        return known.error();
    }
    QList<KnownRow> gone;
    for (const KnownRow& row : *known) {
        if (_isGone(row, scan, listed)) {
            gone.append(row);
        }
    }
    // Rows leave the vector index inside _forget even when the repository prune then fails.
    if (const Status forgotten = _forget(gone); !forgotten.ok()) {
        return forgotten.error();
    }
    // The count is of rows handed to the prune, which is returned once the prune succeeds.
    return int(gone.size());
}

Result<IndexingPipeline::KnownRows> IndexingPipeline::_knownRows() const
{
    KnownRows rows;
    qint64 after = 0;
    // Keyset paging: each chunk starts after the last id read, and a chunk that leaves the cursor
    // where it was ends the read.
    while (true) {
        const Result<qint64> last = _readManifestChunk(rows, after);
        if (!last.ok()) {
            return last.error();
        }
        if (*last == after) {
            return rows;
        }
        after = *last;
    }
}

QCoro::Task<Status> IndexingPipeline::_readKnownRows(KnownRows& rows, EventLoopSlice& slice)
{
    const QPointer<IndexingPipeline> self(this);
    // Room for every row at once: a table that doubles as it fills rehashes all the paths read
    // so far in one piece, 65,536 of them on the way to 100,000.
    rows.reserve(qsizetype(m_repository.count().valueOr(0)));
    qint64 after = 0;
    while (true) {
        EventLoopMonitor::note("rescan: reading the manifest");
        const Result<qint64> last = _readManifestChunk(rows, after);
        if (!last.ok()) {
            co_return last.error();
        }
        if (*last == after) {
            co_return Done{};
        }
        after = *last;
        // The time slice is checked between chunks only, so one chunk of up to 512 rows always
        // runs without a break.
        if (slice.due()) {
            co_await slice.next();
            if (!self) {
                co_return Error{ErrorKind::Cancelled,
                                QStringLiteral("The indexing pipeline was closed.")};
            }
        }
    }
}

Result<qint64> IndexingPipeline::_readManifestChunk(KnownRows& rows, qint64 after) const
{
    return m_repository.visitManifest(
        after, kManifestChunk, [&rows](qint64 id, const QString& path, const ManifestEntry& entry) {
            // Rows whose paths share an identity replace one another in the hash, so the row read
            // last wins.
            rows.insert(pathIdentity(path),
                        KnownRow{id, path, entry.size, entry.status == QLatin1String("done")});
        });
}

bool IndexingPipeline::_needsIndexing(const DiscoveredFile& file, const KnownRows& known)
{
    // Keyed as the file system compares paths: on Linux A.png and a.png are two files.
    const auto row = known.constFind(pathIdentity(file.path()));
    // Needs indexing when the file is unknown, its size changed, or its row is not done. Example:
    // a stored size of 2048 against 4096 on disk gives true, and an equal size with status failed
    // gives true as well.
    return row == known.cend() || row->size != file.size() || !row->done;
}

bool IndexingPipeline::_isGone(const KnownRow& row, const FolderScan& scan,
                               const QSet<QString>& listed)
{
    // All three must hold: not in this scan, inside what the scan covered (so rows under a skipped
    // folder are kept), and nothing on disk at the path.
    return !listed.contains(pathIdentity(row.path)) && scan.covers(row.path) && isGone(row.path);
}

Status IndexingPipeline::_forget(const QList<KnownRow>& rows)
{
    QStringList paths;
    paths.reserve(rows.size());
    for (const KnownRow& row : rows) {
        // Vector entries are removed before the repository prune and are not restored if the prune
        // fails.
        m_vectorIndex.remove(row.id);
        paths.append(row.path);
    }
    return m_repository.prune(paths);
}

void IndexingPipeline::handleRemoved(const QString& path)
{
    // A path with no row is ignored; a failed lookup is logged and leaves the vector index alone.
    const Result<std::optional<Screenshot>> screenshot = m_repository.byPath(path);
    if (!screenshot.ok()) {
        qCWarning(lcLorimek) << "Could not forget" << path << ":" << screenshot.error();
        return;
    }
    if (!*screenshot) {
        return;
    }
    // The vector entry is removed by the row's id before the row itself is deleted by path.
    m_vectorIndex.remove((*screenshot)->id());
    if (const Status deleted = m_repository.deleteByPath(path); !deleted.ok()) {
        qCWarning(lcLorimek) << "Could not forget" << path << ":" << deleted.error();
    }
}
