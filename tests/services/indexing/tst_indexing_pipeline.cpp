/*
 * Runs IndexingPipeline against a real database, vector index and cloud sync service, using either
 * a scripted recognizer or a helper-process recognizer. It checks the statuses the pipeline
 * publishes, the rows and vectors it leaves, and how it handles rescans, failures and being
 * destroyed mid-work. Library bundles one temporary store with a pipeline over it and records
 * every status and file end the pipeline emits. Most tests enqueue DiscoveredFile values or run a
 * rescan, spin the event loop until isIdle() and then compare. FakeOcr can hold recognitions until
 * released() is emitted, so tests can observe ordering and read-ahead. sequentialStatuses derives
 * the exact status list expected when several files are queued together.
 */
#include "services/indexing/indexing_pipeline.h"

#include "data/db/app_database.h"
#include "data/repositories/screenshot_repository.h"
#include "platform/credential_store.h"
#include "providers/service_graph.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr/tesseract_ocr_service.h"
#include "services/search/embedding_service.h"
#include "services/search/local_hashing_embedding_service.h"
#include "services/search/vector_index.h"
#include "services/watcher/folder_scan.h"
#include "support/must.h"
#include "support/unprivileged_scope.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Recognition whose output the test decides; requests can be held until the test releases them,
// and chosen paths fail.
class FakeOcr : public QObject, public OcrService {
    Q_OBJECT
public:
    // Text answered for any path that has no entry in textFor.
    QString text = QStringLiteral("invoice total 42");
    // Per-path answers; a path found here overrides `text`.
    QHash<QString, QString> textFor;
    // Every path handed to recognize, in call order. It is appended before any wait, so its size
    // counts recognitions started, not finished.
    QStringList seen;
    // When true, every request waits for released(); heldPaths below holds back only the listed
    // paths.
    bool hold = false;
    QSet<QString> heldPaths;
    // Paths answered with an External failure, checked after any hold has ended.
    QSet<QString> failing;
    // Returned from parallelism(); readAheadAppliesResultsInQueueOrder shows the pipeline starting
    // up to this many recognitions at once.
    int lanes = 1;

    // Records the path, suspends on released() if held, then fails or answers. One emission of
    // released() wakes every request suspended at that moment, so a single emit frees all held
    // work.
    QCoro::Task<Result<QString>> recognize(QString imagePath) override
    {
        seen << imagePath;
        if (hold || heldPaths.contains(imagePath)) {
            // Awaiting a signal catches only emissions after the await begins, so tests first wait
            // for `seen` to grow before emitting released().
            co_await qCoro(this, &FakeOcr::released);
        }
        if (failing.contains(imagePath)) {
            co_return Result<QString>::failure(ErrorKind::External,
                                               QStringLiteral("the engine crashed"));
        }
        co_return textFor.value(imagePath, text);
    }
    int parallelism() const override { return lanes; }

signals:
    void released();
};

// Wraps rescan() so its outcome lands in *out. A test can then start it, wait for it, or destroy
// the pipeline while it is suspended and still read the result. *out must outlive the task.
QCoro::Task<void> runRescan(IndexingPipeline* pipeline, QStringList folders, QStringList patterns,
                            std::optional<Status>* out)
{
    *out = co_await pipeline->rescan(folders, patterns);
}

// Takes the size and modification time from disk, so it must be called after the file is written.
// The path is made absolute to match the paths the repository is queried with.
DiscoveredFile discovered(const QString& path)
{
    const QFileInfo info(path);
    return DiscoveredFile(info.absoluteFilePath(), info.size(), info.lastModified());
}

// Creates missing parent folders and truncates any earlier content. A failed check here records
// the failure and returns from this helper only.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// One solid colour, so the written header carries exactly the given width and height.
void writePng(const QString& path, int width, int height)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QVERIFY(image.save(path, "PNG"));
}

// Deterministic bytes that vary along the file, so flipping any single byte changes the content.
// For example, byte 0 is 7 and byte 1 is 31 + 7 = 38.
QByteArray patternBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        // The mask keeps values in one byte: for i = 9, 9 * 31 + 7 = 286, and 286 & 0xff = 30.
        bytes[i] = char((i * 31 + 7) & 0xff);
    }
    return bytes;
}

// Stored rows, status done, each with a vector, for files of one byte under `root`; more rows
// than one read of the store's manifest takes.
QList<qint64> addIndexedRows(AppDatabase& db, ScreenshotRepository& repository,
                             VectorIndex& vectors, const QStringList& paths)
{
    // One shared vector is enough; the tests only ask whether an id has a vector.
    const Embedding vector = LocalHashingEmbeddingService().embed("indexed");
    QList<qint64> ids;
    // All inserts and the status update go into one transaction, so the rows appear together.
    db.execute("BEGIN");
    for (const QString& path : paths) {
        // One byte on disk, matching the size of 1 recorded in the row, so a later scan sees these
        // files as unchanged.
        writeBytes(path, "x");
        const QFileInfo info(path);
        ids << must(repository.upsertDiscovered(info.fileName(), 1, info.absolutePath(), path,
                                                QDateTime::currentDateTime()));
        vectors.put(ids.last(), vector);
    }
    // Marks every row in the table, not only these. Callers use a fresh database, so the two sets
    // are the same.
    db.execute("UPDATE screenshots SET status = 'done'");
    db.execute("COMMIT");
    return ids;
}

// One library with a pipeline over it; every status the pipeline publishes is recorded, and the
// end of every file.
struct Library {
    // Declared first because db is initialised from it; members are built in declaration order.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db = AppDatabase::open(dir.filePath("db"));
    ScreenshotRepository repository{*db};
    FakeOcr ocr;
    // Owned here so an injected recognizer lives exactly as long as the pipeline that refers to
    // it.
    std::unique_ptr<OcrService> engine; // the pipeline's recognition when set, else `ocr`
    LocalHashingEmbeddingService embeddings;
    VectorIndex vectors;
    CloudSyncService cloud{nullptr};
    // Declared after every service it refers to, so those services are built before it and
    // destroyed after it.
    IndexingPipeline pipeline;
    // Every status in emission order; tests clear it to look at one run only.
    QList<IndexingStatus> statuses;
    QStringList finished; // file names, in the order their processing ended
    QStringList failures; // file name and reason

    // With no argument the pipeline uses FakeOcr; a real recognizer can be passed in instead.
    explicit Library(std::unique_ptr<OcrService> recognition = nullptr)
        : engine(std::move(recognition))
        , pipeline(repository, engine ? *engine : ocr, embeddings, vectors, cloud)
    {
        // The pipeline is the context object, so both lambdas are disconnected when the pipeline
        // is destroyed.
        QObject::connect(&pipeline, &IndexingPipeline::status, &pipeline,
                         [this](const IndexingStatus& s) { statuses << s; });
        QObject::connect(&pipeline, &IndexingPipeline::fileFinished, &pipeline,
                         [this](const QString& path, bool failed, const QString& reason) {
                             // Only the file name is kept, so expectations need not spell out the
                             // temporary folder.
                             finished << QFileInfo(path).fileName();
                             if (failed) {
                                 failures << QFileInfo(path).fileName() + ": " + reason;
                             }
                         });
    }

    // All test files live under "shots", which root() returns for rescans.
    QString file(const QString& relative) const { return dir.filePath("shots/" + relative); }
    QString root() const { return dir.filePath("shots"); }

    // Store writes of rows whose file name starts with "bad" fail from now on.
    void refuseSavingBadFiles() const
    {
        db->execute("CREATE TRIGGER refuse_bad BEFORE UPDATE OF status ON screenshots "
                    "WHEN NEW.status = 'done' AND NEW.file_name LIKE 'bad%' "
                    "BEGIN SELECT RAISE(ABORT, 'disk refused the write'); END");
    }

    // Blocks in a nested event loop until the rescan coroutine ends. Work it queued may still be
    // running, so callers follow it with a wait for isIdle().
    std::optional<Status> rescan(const QStringList& folders, const QStringList& patterns)
    {
        std::optional<Status> out;
        QCoro::waitFor(runRescan(&pipeline, folders, patterns, &out));
        return out;
    }

    // A missing row reads as pending, so "no row" and "pending row" look the same here.
    IndexStatus rowStatus(const QString& relative) const
    {
        const auto row = must(repository.byPath(file(relative)));
        return row ? row->status() : IndexStatus::pending;
    }
};

// Builds a status from its counters and current file; every other field keeps its default.
IndexingStatus status(int queued, int processed, int failed, std::optional<QString> current)
{
    IndexingStatus s;
    s.queued = queued;
    s.processedInSession = processed;
    s.failedInSession = failed;
    s.currentFile = std::move(current);
    return s;
}

// The statuses of files queued at once and processed one after the other.
QList<IndexingStatus> sequentialStatuses(const QStringList& names, const QSet<QString>& failing)
{
    // The first enqueue publishes one waiting file before the pipeline takes it.
    QList<IndexingStatus> expected{status(1, 0, 0, std::nullopt)};
    int processed = 0;
    int failed = 0;
    for (int i = 0; i < names.size(); ++i) {
        // Files still queued behind this one while it is current.
        const int waiting = int(names.size()) - i - 1;
        // The first file is taken at once, so the queue is empty when it becomes current.
        expected << status(i == 0 ? 0 : waiting, processed, failed, names[i]);
        if (i == 0) {
            // The remaining files are enqueued while the first is current, each raising the queued
            // count by one.
            for (int queued = 1; queued < names.size(); ++queued) {
                expected << status(queued, 0, 0, names[0]);
            }
        }
        (failing.contains(names[i]) ? failed : processed) += 1;
        // The end of each file is published before the next file is taken, so the queued count is
        // still unchanged.
        expected << status(waiting, processed, failed, names[i]);
    }
    // The final idle status has no current file.
    expected << status(0, processed, failed, std::nullopt);
    return expected;
}

// The helper executable sits in the directory named by the environment variable; tests that use it
// fail if the variable is unset.
QString helperBinary()
{
    return qEnvironmentVariable("LORIMEK_BIN_DIR") + "/ocr_fake_helper";
}

} // namespace

namespace QTest {
// Lets QCOMPARE print both statuses on a mismatch. The copy is made with qstrdup because QTest
// releases it with delete[].
template <> char* toString(const IndexingStatus& s)
{
    return qstrdup(QStringLiteral("{queued %1, processed %2, failed %3, current %4, paused %5}")
                       .arg(s.queued)
                       .arg(s.processedInSession)
                       .arg(s.failedInSession)
                       .arg(s.currentFile.value_or(QStringLiteral("<none>")))
                       .arg(s.isPaused)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestIndexingPipeline : public QObject {
    Q_OBJECT

private slots:
    void statusSequenceForOneFile_data();
    void statusSequenceForOneFile();
    void samePathQueuedOnceWhileWaiting();
    void changedCountsTellWaitingFromIndexed();
    void unchangedHeadIsSkipped_data();
    void unchangedHeadIsSkipped();
    void sizeChangeReindexesUnderSameId();
    void rescanPrunesNewlyExcludedRows();
    void rescanRequeuesFailedRows();
    void vanishedFileCountsAsProcessed();
    void storeFailureMarksRowFailedAndPumpGoesOn();
    void dimensionsFromHeader_data();
    void dimensionsFromHeader();
    void removedPathForgetsRowAndVector();
    void quickHashOfUnreadableFile();
    void readAheadAppliesResultsInQueueOrder_data();
    void readAheadAppliesResultsInQueueOrder();
    void recognitionFailuresAreRetriedNotStoredAsNoText();
    void unreadableFileStaysRetryable();
    void onlyRegularFilesAreRead();
    void pathsDifferingInCaseAreTwoFiles();
    void rescanForgetsFilesDeletedMeanwhile();
    void fullDiskStopsTheRunOnce();
    void pipelineGoneMidRecognition();
    void pipelineGoneMidRescan();
    void pipelineGoneBetweenRescanSlices_data();
    void pipelineGoneBetweenRescanSlices();
    void rescanInSlicesKeepsItsOutcome_data();
    void rescanInSlicesKeepsItsOutcome();
    void pumpGivesTheEventLoopATurnBetweenFiles();
    void graphGoneMidRecognition();
};

// Each row gives a file name, the status expected when that file ends, and the row status left in
// the store; "bad.png" is refused by the trigger.
void TestIndexingPipeline::statusSequenceForOneFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<IndexingStatus>("finished");
    QTest::addColumn<IndexStatus>("rowStatus");
    QTest::newRow("indexed") << "shot.png" << status(0, 1, 0, "shot.png") << IndexStatus::done;
    QTest::newRow("store failure")
        << "bad.png" << status(0, 0, 1, "bad.png") << IndexStatus::failed;
}

// The trigger is installed in both rows and affects only bad.png. The test checks the full status
// list and that the last status equals currentStatus().
void TestIndexingPipeline::statusSequenceForOneFile()
{
    QFETCH(QString, name);
    QFETCH(IndexingStatus, finished);
    QFETCH(IndexStatus, rowStatus);
    Library library;
    library.refuseSavingBadFiles();
    writePng(library.file(name), 32, 24);

    library.pipeline.enqueue(discovered(library.file(name)));
    // QTRY_VERIFY keeps processing events until the condition holds or its default timeout passes.
    QTRY_VERIFY(library.pipeline.isIdle());

    // Queued alone, then taken, then ended. The last entry is the ended status passed through
    // copyWith, and currentStatus() must equal it.
    const QList<IndexingStatus> expected{status(1, 0, 0, std::nullopt), status(0, 0, 0, name),
                                         finished, finished.copyWith({}, {}, {}, {}, {}, true)};
    QCOMPARE(library.statuses, expected);
    QCOMPARE(library.pipeline.currentStatus(), expected.last());
    const auto row = must(library.repository.byPath(library.file(name)));
    QVERIFY(row);
    QCOMPARE(row->status(), rowStatus);
}

// A path waiting in the queue is not queued a second time. A path that is currently being
// processed is queued again.
void TestIndexingPipeline::samePathQueuedOnceWhileWaiting()
{
    Library library;
    writePng(library.file("a.png"), 10, 10);
    writePng(library.file("b.png"), 12, 12);
    library.ocr.hold = true;

    library.pipeline.enqueue(discovered(library.file("a.png"))); // taken at once, held in OCR
    // Waits until a is inside recognize, so it is current rather than queued.
    QTRY_COMPARE(library.ocr.seen.size(), 1);
    library.pipeline.enqueue(discovered(library.file("b.png")));
    library.pipeline.enqueue(discovered(library.file("b.png"))); // still waiting: ignored
    QCOMPARE(library.pipeline.currentStatus().queued, 1);
    library.pipeline.enqueue(discovered(library.file("a.png"))); // in progress: queued again
    QCOMPARE(library.pipeline.currentStatus().queued, 2);
    QCOMPARE(library.pipeline.currentStatus().currentFile, std::optional<QString>("a.png"));

    // Clears hold before emitting, so requests that arrive after the release do not wait again.
    library.ocr.hold = false;
    emit library.ocr.released();
    QTRY_VERIFY(library.pipeline.isIdle());

    // a, b, then a again (unchanged content: skipped before recognition).
    QCOMPARE(library.ocr.seen, QStringList({library.file("a.png"), library.file("b.png")}));
    // Three processed: a, b, and the second a, which counts as processed even though it was
    // skipped.
    QCOMPARE(library.pipeline.currentStatus(), status(0, 3, 0, std::nullopt));
}

// enqueueChangedCounts sorts files into queued, waiting (already in the queue) and upToDate
// (already stored unchanged).
void TestIndexingPipeline::changedCountsTellWaitingFromIndexed()
{
    Library library;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        writePng(library.file(name), 8, 8);
    }
    library.pipeline.enqueue(discovered(library.file("a.png")));
    // Indexing a first makes it up to date for the counts below.
    QTRY_VERIFY(library.pipeline.isIdle());
    library.ocr.hold = true;
    const QList<DiscoveredFile> files = {discovered(library.file("a.png")),
                                         discovered(library.file("b.png")),
                                         discovered(library.file("c.png"))};

    // a is up to date; b and c are queued, and b is taken into the held recognition at once.
    IndexingPipeline::ChangedCounts counts = must(library.pipeline.enqueueChangedCounts(files));
    QCOMPARE(counts.queued, 2);
    QCOMPARE(counts.waiting, 0);
    QCOMPARE(counts.upToDate, 1);
    // b is held in recognition, c waits: neither is queued twice, neither is indexed yet.
    QTRY_COMPARE(library.ocr.seen.size(), 2);
    // The earlier call already queued c, so c now counts as waiting.
    counts = must(library.pipeline.enqueueChangedCounts(files));
    QCOMPARE(counts.queued, 1); // b, in progress, goes in again, as enqueue() does
    QCOMPARE(counts.waiting, 1);
    QCOMPARE(counts.upToDate, 1);
    // enqueueChanged returns only the number newly queued. The previous call has put b back into
    // the queue, so b and c both wait and a is current.
    QCOMPARE(must(library.pipeline.enqueueChanged(files)), 0);

    library.ocr.hold = false;
    emit library.ocr.released();
    QTRY_VERIFY(library.pipeline.isIdle());
    // Once idle, all three are stored unchanged and nothing is queued.
    counts = must(library.pipeline.enqueueChangedCounts(files));
    QCOMPARE(counts.queued, 0);
    QCOMPARE(counts.upToDate, 3);
}

// The quick hash covers the first 65,536 bytes plus the size. A change at offset 80,000 therefore
// leaves the hash alone, while offsets 65,535 and 0 change it.
void TestIndexingPipeline::unchangedHeadIsSkipped_data()
{
    QTest::addColumn<int>("changedOffset");
    QTest::addColumn<bool>("reindexed");
    QTest::newRow("byte after 64 KiB") << 80'000 << false;
    QTest::newRow("last byte of the head") << 65'535 << true;
    QTest::newRow("first byte") << 0 << true;
}

void TestIndexingPipeline::unchangedHeadIsSkipped()
{
    QFETCH(int, changedOffset);
    QFETCH(bool, reindexed);
    Library library;
    const QString path = library.file("big.png");
    // 100,000 bytes, longer than the 64 KiB head.
    QByteArray bytes = patternBytes(100'000);
    writeBytes(path, bytes);
    qint64 tick = 0; // every save stamps a later indexed time
    // Each read of the clock advances it by one second, so `tick` counts clock reads and the test
    // can tell whether anything was saved.
    library.repository.setClock([&tick] { return QDateTime::fromMSecsSinceEpoch(++tick * 1000); });
    library.ocr.text = "first words";
    library.pipeline.enqueue(discovered(path));
    QTRY_VERIFY(library.pipeline.isIdle());
    const auto before = must(library.repository.byPath(path));
    QVERIFY(before);
    QCOMPARE(before->status(), IndexStatus::done);

    // Inverting one byte keeps the size the same, so only the hash can reveal the change.
    bytes[changedOffset] = char(~bytes[changedOffset]);
    writeBytes(path, bytes);
    library.ocr.text = "second words";
    const qint64 ticksBefore = tick;
    library.pipeline.enqueue(discovered(path));
    QTRY_VERIFY(library.pipeline.isIdle());

    const auto after = must(library.repository.byPath(path));
    QVERIFY(after);
    QCOMPARE(after->id(), before->id());
    QCOMPARE(after->status(), IndexStatus::done);
    // The skipped case still counts as processed, so the count is 2 in every row.
    QCOMPARE(library.pipeline.currentStatus().processedInSession, 2);
    if (reindexed) {
        QCOMPARE(library.ocr.seen.size(), 2);
        QCOMPARE(after->ocrText(), QString("second words"));
        QVERIFY(after->contentHash() != before->contentHash());
        // Exactly one clock read, for the single save of the new text.
        QCOMPARE(tick, ticksBefore + 1);
    } else {
        QCOMPARE(library.ocr.seen.size(), 1);
        QCOMPARE(after->ocrText(), QString("first words"));
        QCOMPARE(after->contentHash(), before->contentHash());
        QCOMPARE(tick, ticksBefore); // nothing saved
    }
}

// A different size makes the pipeline read the file again. The row is updated in place rather than
// a second row being added.
void TestIndexingPipeline::sizeChangeReindexesUnderSameId()
{
    Library library;
    const QString path = library.file("grow.png");
    writeBytes(path, patternBytes(2'000));
    library.ocr.text = "draft";
    library.pipeline.enqueue(discovered(path));
    QTRY_VERIFY(library.pipeline.isIdle());
    const auto before = must(library.repository.byPath(path));
    QVERIFY(before);

    // The first 2,000 bytes match the old file, so the head differs only in length; the "-3000"
    // suffix shows the size in the hash.
    writeBytes(path, patternBytes(3'000));
    library.ocr.text = "final version";
    library.pipeline.enqueue(discovered(path));
    QTRY_VERIFY(library.pipeline.isIdle());

    const auto after = must(library.repository.byPath(path));
    QVERIFY(after);
    QCOMPARE(after->id(), before->id());
    QCOMPARE(library.ocr.seen.size(), 2);
    QCOMPARE(after->ocrText(), QString("final version"));
    QVERIFY(after->contentHash().endsWith("-3000"));
    QCOMPARE(after->status(), IndexStatus::done);
    // Still one row: the existing row was updated.
    QCOMPARE(must(library.repository.count()), 1);
}

// A pattern added at rescan removes rows and vectors for paths it excludes. "  PRIVATE " matches
// the "Private" folder despite the padding and the different case.
void TestIndexingPipeline::rescanPrunesNewlyExcludedRows()
{
    Library library;
    const QString root = library.dir.filePath("shots");
    writePng(library.file("keep/a.png"), 10, 10);
    writePng(library.file("Private/b.png"), 10, 10);
    // rescan() returns an optional; dereferencing it assumes the rescan produced an outcome.
    QCOMPARE(library.rescan({root}, {})->ok(), true);
    QTRY_VERIFY(library.pipeline.isIdle());
    const auto kept = must(library.repository.byPath(library.file("keep/a.png")));
    const auto secret = must(library.repository.byPath(library.file("Private/b.png")));
    QVERIFY(kept && secret);
    QVERIFY(library.vectors.contains(kept->id()) && library.vectors.contains(secret->id()));

    // Cleared so only the second rescan's statuses are checked.
    library.statuses.clear();
    QCOMPARE(library.rescan({root}, {"  PRIVATE "})->ok(), true);
    QTRY_VERIFY(library.pipeline.isIdle());

    QVERIFY(!must(library.repository.byPath(library.file("Private/b.png"))));
    QVERIFY(!library.vectors.contains(secret->id()));
    QVERIFY(must(library.repository.byPath(library.file("keep/a.png"))));
    QVERIFY(library.vectors.contains(kept->id()));
    // Pruning queues nothing, and the unchanged keep/a.png is not queued either.
    QCOMPARE(library.statuses.size(), 0); // nothing queued
    // Both recognitions come from the first rescan.
    QCOMPARE(library.ocr.seen.size(), 2);
}

// A rescan queues rows left failed, but skips rows already done and unchanged.
void TestIndexingPipeline::rescanRequeuesFailedRows()
{
    Library library;
    const QString root = library.dir.filePath("shots");
    writePng(library.file("bad.png"), 10, 10);
    writePng(library.file("good.png"), 10, 10);
    library.refuseSavingBadFiles();
    QVERIFY(library.rescan({root}, {})->ok());
    QTRY_VERIFY(library.pipeline.isIdle());
    QCOMPARE(must(library.repository.byPath(library.file("bad.png")))->status(),
             IndexStatus::failed);
    QCOMPARE(library.pipeline.currentStatus().failedInSession, 1);

    // Dropping the trigger lets the retried save succeed.
    library.db->execute("DROP TRIGGER refuse_bad");
    library.ocr.seen.clear();
    QVERIFY(library.rescan({root}, {})->ok());
    QTRY_VERIFY(library.pipeline.isIdle());

    QCOMPARE(library.ocr.seen, QStringList{library.file("bad.png")}); // good.png is done
    QCOMPARE(must(library.repository.byPath(library.file("bad.png")))->status(), IndexStatus::done);
    // Session counters accumulate across rescans: processed is good.png plus the retried bad.png,
    // and failed keeps the first bad.png.
    QCOMPARE(library.pipeline.currentStatus(), status(0, 2, 1, std::nullopt));
}

// The file is never created. The pipeline counts it as processed without creating a row or asking
// for recognition.
void TestIndexingPipeline::vanishedFileCountsAsProcessed()
{
    Library library;
    const QString path = library.file("gone.png");
    library.pipeline.enqueue(DiscoveredFile(path, 1234, QDateTime::currentDateTime()));
    QTRY_VERIFY(library.pipeline.isIdle());
    QCOMPARE(library.pipeline.currentStatus(), status(0, 1, 0, std::nullopt));
    QCOMPARE(must(library.repository.count()), 0);
    QVERIFY(library.ocr.seen.isEmpty());
}

// Refused saves alternate with good ones; each refused file counts as failed and the queue keeps
// draining.
void TestIndexingPipeline::storeFailureMarksRowFailedAndPumpGoesOn()
{
    Library library;
    library.refuseSavingBadFiles();
    for (const char* name : {"bad-1.png", "good-1.png", "bad-2.png", "good-2.png"}) {
        writePng(library.file(name), 8, 8);
        library.pipeline.enqueue(discovered(library.file(name)));
    }
    QTRY_VERIFY(library.pipeline.isIdle());

    // Two processed and two failed; the failed rows remain but carry no vector.
    QCOMPARE(library.pipeline.currentStatus(), status(0, 2, 2, std::nullopt));
    QCOMPARE(must(library.repository.byPath(library.file("bad-1.png")))->status(),
             IndexStatus::failed);
    QCOMPARE(must(library.repository.byPath(library.file("bad-2.png")))->status(),
             IndexStatus::failed);
    const auto good = must(library.repository.byPath(library.file("good-2.png")));
    QCOMPARE(good->status(), IndexStatus::done);
    QVERIFY(library.vectors.contains(good->id()));
    QVERIFY(!library.vectors.contains(
        must(library.repository.byPath(library.file("bad-1.png")))->id()));
}

// A real PNG gives its header size; bytes that are not an image leave both dimensions at 0.
void TestIndexingPipeline::dimensionsFromHeader_data()
{
    QTest::addColumn<bool>("realImage");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::newRow("png") << true << qint64(40) << qint64(30);
    QTest::newRow("unreadable header") << false << qint64(0) << qint64(0);
}

// Even with no readable header the row ends done, because FakeOcr answers whatever the content.
void TestIndexingPipeline::dimensionsFromHeader()
{
    QFETCH(bool, realImage);
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    Library library;
    const QString path = library.file("shot.png");
    if (realImage) {
        writePng(path, 40, 30);
    } else {
        writeBytes(path, "this is not a picture at all");
    }
    library.pipeline.enqueue(discovered(path));
    QTRY_VERIFY(library.pipeline.isIdle());
    const auto row = must(library.repository.byPath(path));
    QVERIFY(row);
    QCOMPARE(row->status(), IndexStatus::done);
    QCOMPARE(row->width(), width);
    QCOMPARE(row->height(), height);
}

// handleRemoved deletes the row and its vector only for an exact path match.
void TestIndexingPipeline::removedPathForgetsRowAndVector()
{
    Library library;
    writePng(library.file("x.png"), 8, 8);
    library.pipeline.enqueue(discovered(library.file("x.png")));
    QTRY_VERIFY(library.pipeline.isIdle());
    const qint64 id = must(library.repository.byPath(library.file("x.png")))->id();

    // Differs from the stored path only in case, so the row must survive.
    library.pipeline.handleRemoved(library.file("X.PNG")); // exact path only
    QVERIFY(must(library.repository.byId(id)));
    library.pipeline.handleRemoved(library.file("x.png"));
    QVERIFY(!must(library.repository.byId(id)));
    QVERIFY(!library.vectors.contains(id));
}

// _quickHash fails for a file it cannot open. Otherwise its value is a hex digest followed by "-"
// and the size argument.
void TestIndexingPipeline::quickHashOfUnreadableFile()
{
    QVERIFY(!IndexingPipeline::_quickHash("/no/such/file.png", 77).ok());
    QTemporaryDir dir;
    const QString path = dir.filePath("abc.png");
    writeBytes(path, "abc");
    // SHA-1("abc") is a well-known digest.
    QCOMPARE(IndexingPipeline::_quickHash(path, 3).value(),
             QString("a9993e364706816aba3e25717850c26c9cd0d89d-3"));
}

// Each row sets how many recognitions FakeOcr reports it can run at once.
void TestIndexingPipeline::readAheadAppliesResultsInQueueOrder_data()
{
    QTest::addColumn<int>("lanes");
    QTest::newRow("one recognition at a time") << 1;
    QTest::newRow("two side by side") << 2;
    QTest::newRow("four side by side") << 4;
}

// With several lanes the pipeline recognizes later files while an earlier one is still held, yet
// it saves results strictly in queue order.
void TestIndexingPipeline::readAheadAppliesResultsInQueueOrder()
{
    QFETCH(int, lanes);
    Library library;
    library.ocr.lanes = lanes;
    qint64 tick = 0;
    // Each save reads the clock once, so indexed_at values order the saves.
    library.repository.setClock([&tick] { return QDateTime::fromMSecsSinceEpoch(++tick * 1000); });
    const QStringList names{"a.png", "b.png", "c.png"};
    for (int i = 0; i < names.size(); ++i) {
        writePng(library.file(names[i]), 10 + i, 10);
        // Each file gets its own answer, "a words" and so on, so a result applied to the wrong row
        // would show.
        library.ocr.textFor[library.file(names[i])] = names[i].left(1) + " words";
    }
    // The first file's recognition ends last.
    library.ocr.heldPaths = {library.file("a.png")};
    for (const QString& name : names) {
        library.pipeline.enqueue(discovered(library.file(name)));
    }
    // One lane starts only a; two lanes start a and b; four lanes start all three files.
    QTRY_COMPARE(library.ocr.seen.size(), std::min(lanes, 3));
    // Gives finished recognitions time to reach the store, if they were going to.
    QTest::qWait(50);
    // Later files are recognised already, but nothing of them reached the store.
    QVERIFY(!must(library.repository.byPath(library.file("b.png"))));
    QVERIFY(!must(library.repository.byPath(library.file("c.png"))));
    QCOMPARE(library.pipeline.currentStatus().currentFile, std::optional<QString>("a.png"));

    emit library.ocr.released();
    QTRY_VERIFY(library.pipeline.isIdle());
    // The published statuses are the same as for one-at-a-time processing, whatever the lane
    // count.
    QCOMPARE(library.statuses, sequentialStatuses(names, {}));
    QCOMPARE(library.finished, names);
    QCOMPARE(library.ocr.seen.size(), 3); // each file read once
    qint64 previous = 0;
    for (const QString& name : names) {
        const auto row = must(library.repository.byPath(library.file(name)));
        QVERIFY(row);
        QCOMPARE(row->status(), IndexStatus::done);
        QCOMPARE(row->ocrText(), name.left(1) + " words");
        // indexed_at holds the fake clock's value at save time; strictly increasing values mean
        // rows were saved in queue order.
        SqlStatement query = library.db->prepare("SELECT indexed_at FROM screenshots WHERE id = ?");
        query.bind(1, row->id());
        QVERIFY(query.next());
        const qint64 indexed = query.int64("indexed_at");
        QVERIFY2(indexed > previous, qPrintable(name)); // saved in queue order
        previous = indexed;
    }
}

// Uses the helper-process recognizer with a 0.6 s limit, the value the timeout message below
// repeats.
void TestIndexingPipeline::recognitionFailuresAreRetriedNotStoredAsNoText()
{
    // Two helpers reading ahead, and a stand-in helper that dies on chosen files.
    Library library(std::make_unique<TesseractOcrService>(helperBinary(), 600ms, 2));
    const QStringList names{"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"};
    writeBytes(library.file("a.png"), "slow 300 alpha");
    writeBytes(library.file("b.png"), "crashes 1 beta"); // dies once, read on the retry
    writeBytes(library.file("c.png"), "echo gamma");
    writeBytes(library.file("d.png"), "crashes 2 delta"); // dies on both tries
    writeBytes(library.file("e.png"), "echo");            // really no text
    writeBytes(library.file("f.png"), "hang");            // passes the time limit twice
    for (const QString& name : names) {
        library.pipeline.enqueue(discovered(library.file(name)));
    }
    // The long timeout covers f, which runs into the time limit twice.
    QTRY_VERIFY_WITH_TIMEOUT(library.pipeline.isIdle(), 20'000);

    QCOMPARE(library.finished, names);
    // Only d and f count as failed; b succeeds on its retry and counts as processed.
    QCOMPARE(library.statuses, sequentialStatuses(names, {"d.png", "f.png"}));
    QCOMPARE(library.failures,
             (QStringList{"d.png: text recognition failed: the text recognition helper stopped "
                          "unexpectedly",
                          "f.png: text recognition failed: text recognition took longer than "
                          "0.6 s"}));
    const auto text = [&](const QString& name) {
        return must(library.repository.byPath(library.file(name)))->ocrText();
    };
    QCOMPARE(text("a.png"), QString("alpha"));
    QCOMPARE(text("b.png"), QString("beta"));
    QCOMPARE(text("c.png"), QString("gamma"));
    QCOMPARE(library.rowStatus("e.png"), IndexStatus::done);
    // An empty answer is a success stored as empty text, unlike a failure.
    QCOMPARE(text("e.png"), QString());
    QCOMPARE(library.rowStatus("d.png"), IndexStatus::failed);
    QCOMPARE(library.rowStatus("f.png"), IndexStatus::failed);
    // A failed row gets no vector.
    QVERIFY(
        !library.vectors.contains(must(library.repository.byPath(library.file("d.png")))->id()));

    // The next rescan tries the failed files again (d reads now; f still hangs).
    library.finished.clear();
    // The rescan queues only the rows left failed, here d and f.
    QVERIFY(library.rescan({library.root()}, {})->ok());
    QTRY_VERIFY_WITH_TIMEOUT(library.pipeline.isIdle(), 20'000);
    QCOMPARE(library.finished, (QStringList{"d.png", "f.png"}));
    QCOMPARE(library.rowStatus("d.png"), IndexStatus::done);
    QCOMPARE(text("d.png"), QString("delta"));
    // Processed: a, b, c, e, then d on the rescan, giving 5. Failed: d and f, then f again, giving
    // 3.
    QCOMPARE(library.pipeline.currentStatus(), status(0, 5, 3, std::nullopt));
}

// A file that cannot be read ends failed without a recognition, and a later rescan retries it. The
// test needs permissionsApply() to hold so that file modes really block reading.
void TestIndexingPipeline::unreadableFileStaysRetryable()
{
    UnprivilegedScope unprivileged;
    QVERIFY(unprivileged.permissionsApply());
    Library library;
    writePng(library.file("locked.png"), 20, 10);
    // Write-only for the owner, so opening for reading fails with the system's permission error.
    QVERIFY(QFile::setPermissions(library.file("locked.png"), QFile::WriteOwner));
    QVERIFY(library.rescan({library.root()}, {})->ok());
    QTRY_VERIFY(library.pipeline.isIdle());
    QCOMPARE(library.rowStatus("locked.png"), IndexStatus::failed);
    QCOMPARE(library.failures, QStringList{"locked.png: cannot read the file: Permission denied"});
    QVERIFY(library.ocr.seen.isEmpty());

    QVERIFY(
        QFile::setPermissions(library.file("locked.png"), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(library.rescan({library.root()}, {})->ok());
    QTRY_VERIFY(library.pipeline.isIdle());
    const auto row = must(library.repository.byPath(library.file("locked.png")));
    QCOMPARE(row->status(), IndexStatus::done);
    const qint64 size = QFileInfo(row->path()).size();
    // The stored hash must equal a fresh quick hash of the now-readable file.
    QCOMPARE(row->contentHash(), IndexingPipeline::_quickHash(row->path(), size).value());
}

// A FIFO and a directory both named .png must fail without being opened; opening a FIFO for
// reading blocks until a writer appears.
void TestIndexingPipeline::onlyRegularFilesAreRead()
{
    Library library;
    const QString pipe = library.file("pipe.png");
    QDir().mkpath(library.root());
    // mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QDir().mkpath(library.file("folder.png"));
    library.pipeline.enqueue(DiscoveredFile(pipe, 0, QDateTime::currentDateTime()));
    library.pipeline.enqueue(
        DiscoveredFile(library.file("folder.png"), 0, QDateTime::currentDateTime()));
    QTRY_VERIFY(library.pipeline.isIdle());
    QCOMPARE(library.failures,
             (QStringList{"pipe.png: not a regular file", "folder.png: not a regular file"}));
    // Neither entry leaves a row behind.
    QCOMPARE(must(library.repository.count()), 0); // no row left pending
    QVERIFY(library.ocr.seen.isEmpty());
}

// Two files differ only in case. On the second rescan nothing is queued, so each file's row is
// matched by its exact path.
void TestIndexingPipeline::pathsDifferingInCaseAreTwoFiles()
{
    Library library;
    writeBytes(library.file("a-case.bmp"), patternBytes(100));
    writeBytes(library.file("A-case.bmp"), patternBytes(200));
    QVERIFY(library.rescan({library.root()}, {})->ok());
    QTRY_VERIFY(library.pipeline.isIdle());
    QCOMPARE(must(library.repository.count()), 2);
    library.statuses.clear();
    QVERIFY(library.rescan({library.root()}, {})->ok());
    QTRY_VERIFY(library.pipeline.isIdle());
    QCOMPARE(library.statuses.size(), 0); // both indexed, nothing queued again
}

// Rows for files deleted under a scanned folder are dropped. Rows under a folder the scan cannot
// list, or that is missing, are kept.
void TestIndexingPipeline::rescanForgetsFilesDeletedMeanwhile()
{
    UnprivilegedScope unprivileged;
    QVERIFY(unprivileged.permissionsApply());
    Library library;
    for (const char* name : {"keep.png", "gone.png", "sub/gone-too.png", "locked/hidden.png"}) {
        writePng(library.file(name), 8, 8);
    }
    const QString elsewhere = library.dir.filePath("elsewhere");
    writePng(elsewhere + "/other.png", 8, 8);
    QVERIFY(library.rescan({library.root(), elsewhere}, {})->ok());
    QTRY_VERIFY(library.pipeline.isIdle());
    // Five rows: four under shots and one under elsewhere.
    QCOMPARE(must(library.repository.count()), 5);
    const qint64 goneId = must(library.repository.byPath(library.file("gone.png")))->id();

    QVERIFY(QFile::remove(library.file("gone.png")));
    QVERIFY(QFile::remove(library.file("sub/gone-too.png")));
    // What the scan cannot see is not taken for deleted: an unreadable folder, a folder that is
    // not there (an unplugged drive).
    QVERIFY(QFile::setPermissions(library.file("locked"), QFile::Permissions()));
    QVERIFY(QDir(elsewhere).rename(elsewhere, elsewhere + "-unplugged"));
    QVERIFY(library.rescan({library.root(), elsewhere}, {})->ok());
    // The rescan has returned, so listing is over. Access is restored so later cleanup can reach
    // the folder.
    QFile::setPermissions(library.file("locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTRY_VERIFY(library.pipeline.isIdle());

    QVERIFY(!must(library.repository.byPath(library.file("gone.png"))));
    QVERIFY(!must(library.repository.byPath(library.file("sub/gone-too.png"))));
    QVERIFY(!library.vectors.contains(goneId));
    QVERIFY(must(library.repository.byPath(library.file("keep.png"))));
    QVERIFY(must(library.repository.byPath(library.file("locked/hidden.png"))));
    QVERIFY(must(library.repository.byPath(elsewhere + "/other.png")));
    // Three remain: keep.png, locked/hidden.png and other.png.
    QCOMPARE(must(library.repository.count()), 3);
}

// When the store reports a full disk, the pipeline emits halted once, drops the rest of the queue
// and refuses new work. A rescan clears the halt.
void TestIndexingPipeline::fullDiskStopsTheRunOnce()
{
    Library library;
    // Text this long needs fresh database pages on every save, so the page cap below refuses each
    // new row.
    library.ocr.text = QString(40'000, QLatin1Char('w')); // every save needs new pages
    writePng(library.file("first.png"), 8, 8);
    library.pipeline.enqueue(discovered(library.file("first.png")));
    QTRY_VERIFY(library.pipeline.isIdle());
    const QString firstHash =
        must(library.repository.byPath(library.file("first.png")))->contentHash();

    // From now on the store cannot grow: it reports a full disk.
    SqlStatement pages = library.db->prepare("PRAGMA page_count");
    QVERIFY(pages.next());
    // Capping max_page_count at the current page count stops the file from growing; SQLite then
    // reports "database or disk is full".
    library.db->execute(QString("PRAGMA max_page_count = %1").arg(pages.int64("page_count")));
    QSignalSpy halted(&library.pipeline, &IndexingPipeline::halted);
    const QStringList names{"a.png", "b.png", "c.png", "d.png"};
    for (int i = 0; i < names.size(); ++i) {
        writePng(library.file(names[i]), 9 + i, 8);
        library.pipeline.enqueue(discovered(library.file(names[i])));
    }
    QTRY_VERIFY(library.pipeline.isIdle());

    QCOMPARE(halted.count(), 1);
    QCOMPARE(halted.first().first().toString(), QString("database or disk is full"));
    QCOMPARE(library.pipeline.haltReason(), std::optional<QString>("database or disk is full"));
    // The rest was not tried one by one.
    QCOMPARE(library.finished, (QStringList{"first.png", "a.png"}));
    // first.png was processed and a.png failed; the queue was emptied without trying b, c or d.
    QCOMPARE(library.pipeline.currentStatus(), status(0, 1, 1, std::nullopt));
    // New work is refused until the next rescan; what was stored is intact.
    library.pipeline.enqueue(discovered(library.file("b.png")));
    QVERIFY(library.pipeline.isIdle());
    const auto first = must(library.repository.byPath(library.file("first.png")));
    QCOMPARE(first->status(), IndexStatus::done);
    QCOMPARE(first->contentHash(), firstHash);
    QVERIFY(library.vectors.contains(first->id()));

    library.db->execute("PRAGMA max_page_count = 1073741823");
    // Lifting the cap and rescanning clears the halt and indexes a, b, c and d.
    QVERIFY(library.rescan({library.root()}, {})->ok());
    QTRY_VERIFY(library.pipeline.isIdle());
    QVERIFY(!library.pipeline.haltReason());
    for (const QString& name : names) {
        QCOMPARE(library.rowStatus(name), IndexStatus::done);
    }
}

// Built by hand so the pipeline can be destroyed while FakeOcr still holds both requests. The
// other locals are declared first so they outlive it.
void TestIndexingPipeline::pipelineGoneMidRecognition()
{
    QTemporaryDir dir;
    auto db = AppDatabase::open(dir.filePath("db"));
    ScreenshotRepository repository(*db);
    FakeOcr ocr;
    ocr.hold = true;
    ocr.lanes = 2;
    LocalHashingEmbeddingService embeddings;
    VectorIndex vectors;
    CloudSyncService cloud(nullptr);
    auto pipeline = std::make_unique<IndexingPipeline>(repository, ocr, embeddings, vectors, cloud);
    for (const char* name : {"a.png", "b.png"}) {
        writePng(dir.filePath(name), 8, 8);
        pipeline->enqueue(discovered(dir.filePath(name)));
    }
    QTRY_COMPARE(ocr.seen.size(), 2); // the current file and the one read ahead

    // Destroyed while both recognize calls are suspended.
    pipeline.reset();
    emit ocr.released(); // both recognitions end after their pipeline
    QTest::qWait(50);
    // a was marked processing when taken, and nothing finishes it. b was only read ahead and has
    // no row.
    QCOMPARE(must(repository.byPath(dir.filePath("a.png")))->status(), IndexStatus::processing);
    QVERIFY(!must(repository.byPath(dir.filePath("b.png"))));
}

// 500 one-byte files in ten folders. The pipeline is destroyed right after the rescan starts, so
// the outcome is a failure and nothing is stored or recognized.
void TestIndexingPipeline::pipelineGoneMidRescan()
{
    QTemporaryDir dir;
    auto db = AppDatabase::open(dir.filePath("db"));
    ScreenshotRepository repository(*db);
    FakeOcr ocr;
    LocalHashingEmbeddingService embeddings;
    VectorIndex vectors;
    CloudSyncService cloud(nullptr);
    for (int i = 0; i < 500; ++i) {
        writeBytes(dir.filePath(QString("shots/%1/s%2.png").arg(i % 10).arg(i)), "x");
    }
    auto pipeline = std::make_unique<IndexingPipeline>(repository, ocr, embeddings, vectors, cloud);
    std::optional<Status> outcome;
    QCoro::Task<void> rescan =
        runRescan(pipeline.get(), {dir.filePath("shots")}, {}, &outcome); // lists on its thread
    pipeline.reset();
    // Runs the event loop until the suspended rescan ends.
    QCoro::waitFor(std::move(rescan));
    QVERIFY(outcome && !outcome->ok());
    QCOMPARE(must(repository.count()), 0);
    QVERIFY(ocr.seen.isEmpty());
}

// Number of event-loop turns given to the rescan before the pipeline is destroyed.
void TestIndexingPipeline::pipelineGoneBetweenRescanSlices_data()
{
    QTest::addColumn<int>("turns");
    QTest::newRow("while the manifest is read") << 0;
    QTest::newRow("a few turns in") << 5;
    QTest::newRow("among the rows") << 3'000;
    QTest::newRow("after its end") << 1'000'000;
}

// 1,200 stored rows, half their files deleted, and one new file. Destroying the pipeline between
// slices must leave the deletions fully applied or not applied at all.
void TestIndexingPipeline::pipelineGoneBetweenRescanSlices()
{
    QFETCH(int, turns);
    QTemporaryDir dir;
    auto db = AppDatabase::open(dir.filePath("db"));
    ScreenshotRepository repository(*db);
    FakeOcr ocr;
    LocalHashingEmbeddingService embeddings;
    VectorIndex vectors;
    CloudSyncService cloud(nullptr);
    QStringList paths;
    for (int i = 0; i < 1'200; ++i) {
        paths << dir.filePath(QString("shots/s%1.png").arg(i));
    }
    addIndexedRows(*db, repository, vectors, paths);
    // Even indices are deleted, leaving 600 files on disk.
    for (int i = 0; i < 1'200; i += 2) {
        QFile::remove(paths[i]);
    }
    writeBytes(dir.filePath("shots/new.png"), "new");
    auto pipeline = std::make_unique<IndexingPipeline>(repository, ocr, embeddings, vectors, cloud);
    // Zero-millisecond slices return to the event loop after every step, so destruction can fall
    // between any two steps.
    pipeline->setSliceMilliseconds(0);
    std::optional<Status> outcome;
    QCoro::Task<void> rescan = runRescan(pipeline.get(), {dir.filePath("shots")}, {}, &outcome);
    for (int turn = 0; turn < turns && !outcome; ++turn) {
        // Each turn processes events for at most 5 ms and stops early once the outcome is set.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The outcome is ok only if the rescan ended before the pipeline went away.
    const bool finishedFirst = outcome.has_value();
    pipeline.reset();
    QCoro::waitFor(std::move(rescan));
    QVERIFY(outcome);
    QCOMPARE(outcome->ok(), finishedFirst);
    // Deleted files go all at once or not at all, and their vectors with them.
    const qint64 rows = must(repository.count());
    // 1,200 means no deletions yet, 600 means deletions applied without the new file, and 601
    // means both.
    QVERIFY2(rows == 1'200 || rows == 600 || rows == 601, qPrintable(QString::number(rows)));
    QCOMPARE(vectors.size(), rows);
    // With enough turns the rescan finishes: 600 surviving rows plus new.png give 601.
    if (turns == 1'000'000) {
        QVERIFY(finishedFirst);
        QCOMPARE(rows, 601);
    }
}

void TestIndexingPipeline::rescanInSlicesKeepsItsOutcome_data()
{
    QTest::addColumn<int>("sliceMs");
    QTest::newRow("slices of 10 ms") << 10;
    QTest::newRow("a turn after every step") << 0;
}

// 1,100 rows with every third under "private", spread across several reads of the manifest. The
// rescan excludes private, drops deleted files, and requeues resized, failed and new files.
void TestIndexingPipeline::rescanInSlicesKeepsItsOutcome()
{
    QFETCH(int, sliceMs);
    Library library;
    library.pipeline.setSliceMilliseconds(sliceMs);
    const int count = 1'100;
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << library.file(QString("%1/s%2.png").arg(i % 3 == 0 ? "private" : "open").arg(i));
    }
    const QList<qint64> ids =
        addIndexedRows(*library.db, library.repository, library.vectors, paths);
    // Indices 0, 3, … 1,098 are private: (1,100 + 2) / 3 = 367 of them.
    const int excluded = (count + 2) / 3;
    // Rows across the manifest's reads: deleted, resized, failed, and one new file.
    QVERIFY(QFile::remove(library.file("open/s1.png")));
    QVERIFY(QFile::remove(library.file("open/s1000.png")));
    // Two bytes instead of one, so the size change queues these files again.
    writeBytes(library.file("open/s500.png"), "xy");
    writeBytes(library.file("open/s1001.png"), "xy");
    library.db->execute(
        QString("UPDATE screenshots SET status = 'failed' WHERE id = %1").arg(ids[700]));
    writeBytes(library.file("open/new.png"), "new");

    QVERIFY(library.rescan({library.root()}, {"PRIVATE/"})->ok());
    QTRY_VERIFY(library.pipeline.isIdle());

    const QStringList seen = library.ocr.seen;
    QCOMPARE(QSet<QString>(seen.cbegin(), seen.cend()),
             (QSet<QString>{library.file("open/s500.png"), library.file("open/s1001.png"),
                            library.file("open/s700.png"), library.file("open/new.png")}));
    // 1,100 − 367 excluded − 2 deleted + 1 new = 732 rows.
    QCOMPARE(must(library.repository.count()), count - excluded - 2 + 1);
    QCOMPARE(library.vectors.size(), count - excluded - 2 + 1);
    QVERIFY(!must(library.repository.byPath(library.file("private/s999.png"))));
    // s999 is private and s1000 was deleted, so neither keeps a vector.
    QVERIFY(!library.vectors.contains(ids[999]));
    QVERIFY(!library.vectors.contains(ids[1000]));
    QCOMPARE(library.rowStatus("open/s700.png"), IndexStatus::done);
    // Four processed: s500, s1001, s700 and new.png.
    QCOMPARE(library.pipeline.currentStatus(), status(0, 4, 0, std::nullopt));
}

// With zero-millisecond slices, the first file is processed within enqueueChanged, since
// recognition does not wait. The rest follow only after the event loop gets a turn.
void TestIndexingPipeline::pumpGivesTheEventLoopATurnBetweenFiles()
{
    Library library; // its recognition completes without waiting
    library.pipeline.setSliceMilliseconds(0);
    QList<DiscoveredFile> files;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        writePng(library.file(name), 8, 8);
        files << discovered(library.file(name));
    }
    QCOMPARE(must(library.pipeline.enqueueChanged(files)), 3);
    QCOMPARE(library.finished, QStringList{"a.png"});
    QVERIFY(!library.pipeline.isIdle());

    QTRY_VERIFY(library.pipeline.isIdle());
    QCOMPARE(library.finished, (QStringList{"a.png", "b.png", "c.png"}));
    QCOMPARE(library.pipeline.currentStatus(), status(0, 3, 0, std::nullopt));
}

// Destroying the whole service graph while helper recognitions run must stop the work:
// fileFinished is never emitted and a's row stays processing.
void TestIndexingPipeline::graphGoneMidRecognition()
{
    QTemporaryDir dir;
    // Set before the graph is built so its recognizer starts this helper; it is cleared again once
    // the graph is gone.
    qputenv("LORIMEK_OCR_HELPER", QFile::encodeName(helperBinary()));
    auto db = AppDatabase::open(dir.filePath("db"));
    QSettings preferences(dir.filePath("preferences.ini"), QSettings::IniFormat);
    InMemoryCredentialStore credentials;
    ServiceGraph::Roots roots;
    roots.database = db.get();
    roots.preferences = &preferences;
    roots.supportDirectory = dir.path();
    roots.credentials = &credentials;
    auto graph = std::make_unique<ServiceGraph>(roots);
    IndexingPipeline& pipeline = graph->indexingPipelineProvider();
    QSignalSpy finished(&pipeline, &IndexingPipeline::fileFinished);
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        writeBytes(dir.filePath(name), "slow 300 text");
        pipeline.enqueue(discovered(dir.filePath(name)));
    }
    QTest::qWait(100); // the helpers are reading

    graph.reset();
    qunsetenv("LORIMEK_OCR_HELPER");
    QTest::qWait(600); // the helpers' answers would have come by now
    QCOMPARE(finished.count(), 0);
    // The graph's own repository is gone, so a new one reads the same database.
    ScreenshotRepository repository(*db);
    QCOMPARE(must(repository.byPath(dir.filePath("a.png")))->status(), IndexStatus::processing);
}

// Runs the test class under a core application, with no GUI application.
QTEST_GUILESS_MAIN(TestIndexingPipeline)
#include "tst_indexing_pipeline.moc"
