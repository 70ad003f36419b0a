// The indexing pipeline's own cost per file: generated 1280x720 screenshots queued into a library
// that already holds many indexed rows, text recognition replaced by NullOcrService (and, second,
// by a service that hands back the drawn text at once, so enrichment, memory and embedding see
// realistic text). Then a second pass over the same files (unchanged: fingerprint and skip), and
// the time of real text recognition alone (TesseractOcrService) on a sample of the same images.
// Last, the whole pipeline with real recognition on fresh copies of the sample: with one helper
// (one image at a time, as before recognition read ahead) and with one helper per core.
//
// Usage: bench_pipeline [FILES] [EXISTING_ROWS] [OCR_SAMPLE] [RECOGNISED]
//        (defaults 1000 10000 12 24)
#include "data/db/app_database.h"
#include "data/repositories/screenshot_repository.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/indexing/indexing_pipeline.h"
#include "services/ocr/null_ocr_service.h"
#include "services/ocr/tesseract_ocr_service.h"
#include "services/search/local_hashing_embedding_service.h"
#include "services/search/vector_index.h"
#include "services/watcher/screenshot_watcher.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

// The words are lower case; lines() upper-cases only the first letter of each line.
const QStringList kWords{
    "invoice",  "payment",  "meeting",  "project", "release",  "budget",   "quarterly", "review",
    "customer", "shipping", "order",    "account", "password", "settings", "network",   "update",
    "monday",   "friday",   "october",  "london",  "berlin",   "harbour",  "logistics", "report",
    "draft",    "deadline", "approved", "pending", "total",    "amount",   "balance",   "transfer",
    "server",   "warning",  "timeout",  "deploy",  "branch",   "commit",   "merge",     "agenda"};

// Returns count lines of exactly six words each, joined by single spaces, with the first letter of
// each line upper-cased.
QStringList lines(QRandomGenerator& random, int count)
{
    QStringList out;
    for (int l = 0; l < count; ++l) {
        QStringList words;
        for (int w = 0; w < 6; ++w) {
            words << kWords.at(random.bounded(int(kWords.size())));
        }
        words[0][0] = words[0][0].toUpper();
        out << words.join(' ');
    }
    return out;
}

// Draws a 36 px title strip and the given lines in 18 px DejaVu Sans at x 60. Baselines start at
// 90 and step 34, so eight lines end at 330.
QImage screenshot(bool dark, const QStringList& text)
{
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(dark ? QColor(30, 31, 34) : QColor(250, 250, 252));
    QPainter painter(&image);
    painter.fillRect(0, 0, 1280, 36, dark ? QColor(43, 45, 49) : QColor(236, 238, 242));
    QFont font("DejaVu Sans");
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(dark ? QColor(219, 222, 225) : QColor(32, 33, 36));
    int y = 90;
    for (const QString& line : text) {
        painter.drawText(60, y, line);
        y += 34;
    }
    return image;
}

// Hands back the text that was drawn into the image, without any recognition work.
class CannedOcr final : public OcrService {
public:
    // Keyed by exact file path. A path that is missing gives an empty string from QHash::value.
    QHash<QString, QString> texts;
    // Nothing here is awaited, so no recognition cost enters the pipeline timings.
    QCoro::Task<Result<QString>> recognize(QString imagePath) override
    {
        co_return texts.value(imagePath);
    }
};

// Fills the library with rows already indexed, from a fixed seed so every run gets the same text.
// Names run old-000000.png upward, sizes are 200000 + i and times are one minute apart.
void seed(AppDatabase& db, ScreenshotRepository& repository, int rows)
{
    QRandomGenerator random(7);
    LocalHashingEmbeddingService embeddings;
    // All inserts share one transaction instead of committing each statement.
    db.execute("BEGIN");
    for (int i = 0; i < rows; ++i) {
        const QString name = QString("old-%1.png").arg(i, 6, 10, QChar('0'));
        const QString path = "/library/old/" + name;
        const qint64 id = repository
                              .upsertDiscovered(name, 200'000 + i, "/library/old", path,
                                                QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL +
                                                                               qint64(i) * 60'000))
                              .value();
        const QString text = lines(random, 5).join('\n');
        IndexResult result;
        result.id = id;
        // Built from the row index, so each seeded row gets its own content hash.
        result.contentHash = QString("%1-%2").arg(i).arg(200'000 + i);
        result.ocrText = text;
        result.title = text.section('\n', 0, 0);
        result.summary = text.left(160);
        result.tags = {"receipt", "work"};
        result.category = "receipt";
        result.searchMemory = text;
        result.embedding = EmbeddingService::encode(embeddings.embed(text));
        result.width = 1280;
        result.height = 720;
        repository.saveIndexResult(result).value();
    }
    db.execute("COMMIT");
}

// CPU time of this process (user + system): on a shared, busy machine the wall time also counts
// the waits for a core.
double cpuMs()
{
    // RUSAGE_SELF counts this process's threads only, so helper processes started for Tesseract
    // are not part of the CPU figure.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds × 1000 plus microseconds / 1000 gives milliseconds; for example, 1 s and 500000 µs
    // give 1500 ms.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Pass {
    double msPerFile = 0;
    double cpuMsPerFile = 0;
    int processed = 0;
    int failed = 0;
};

// Enqueues every file, then waits for the pipeline's idle signal. Checking isIdle first skips the
// wait when the queue has already drained. files is taken by value so the coroutine keeps its own
// list across the suspension.
QCoro::Task<void> drain(IndexingPipeline* pipeline, QList<DiscoveredFile> files, Pass* pass)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuMs();
    for (const DiscoveredFile& file : files) {
        pipeline->enqueue(file);
    }
    if (!pipeline->isIdle()) {
        co_await qCoro(pipeline, &IndexingPipeline::idle);
    }
    pass->msPerFile = double(timer.nsecsElapsed()) / 1e6 / double(files.size());
    pass->cpuMsPerFile = (cpuMs() - cpuStart) / double(files.size());
}

// Each pass builds a fresh pipeline but shares the repository and vector index, so rows and
// vectors from earlier passes remain. processed and failed are the growth of the session counters
// during this pass.
Pass runPass(ScreenshotRepository& repository, OcrService& ocr, VectorIndex& vectors,
             const QList<DiscoveredFile>& files)
{
    LocalHashingEmbeddingService embeddings;
    CloudSyncService cloud(nullptr);
    IndexingPipeline pipeline(repository, ocr, embeddings, vectors, cloud);
    const IndexingStatus before = pipeline.currentStatus();
    Pass pass;
    // waitFor runs the event loop until drain completes.
    QCoro::waitFor(drain(&pipeline, files, &pass));
    pass.processed = pipeline.currentStatus().processedInSession - before.processedInSession;
    pass.failed = pipeline.currentStatus().failedInSession - before.failedInSession;
    return pass;
}

// Awaits each image in turn, so at most one recognition runs at a time. nonEmpty counts results
// that hold more than whitespace.
QCoro::Task<void> recognizeAll(OcrService* ocr, QStringList paths, double* msPerImage,
                               int* nonEmpty)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : paths) {
        const Result<QString> text = co_await ocr->recognize(path);
        if (text.ok() && !text.value().trimmed().isEmpty()) {
            ++*nonEmpty;
        }
    }
    *msPerImage = double(timer.nsecsElapsed()) / 1e6 / double(paths.size());
}

} // namespace

int main(int argc, char** argv)
{
    // Keeps a platform that is already set, otherwise uses offscreen.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // toInt returns 0 for non-numeric text. A 0 for OCR_SAMPLE or RECOGNISED skips that section.
    const int fileCount = args.size() > 1 ? args.at(1).toInt() : 1000;
    const int existing = args.size() > 2 ? args.at(2).toInt() : 10'000;
    const int ocrSample = args.size() > 3 ? args.at(3).toInt() : 12;
    const int recognised = args.size() > 4 ? args.at(4).toInt() : 24;

    QTemporaryDir dir;
    QElapsedTimer setup;
    setup.start();
    auto db = AppDatabase::open(dir.filePath("db"));
    ScreenshotRepository repository(*db);
    seed(*db, repository, existing);
    std::printf("seeded %d indexed rows in %.1f s\n", existing, setup.elapsed() / 1000.0);

    setup.restart();
    QRandomGenerator random(11);
    const QString shots = dir.filePath("shots");
    QDir().mkpath(shots);
    CannedOcr canned;
    QList<DiscoveredFile> nullBatch;
    QList<DiscoveredFile> cannedBatch;
    for (int i = 0; i < fileCount; ++i) {
        const QStringList text = lines(random, 8);
        // Five-digit zero padding, so i = 7 gives shot-00007.png.
        const QString path = QString("%1/shot-%2.png").arg(shots).arg(i, 5, 10, QChar('0'));
        // Odd indexes are dark. A file that cannot be written ends the run with status 1.
        if (!screenshot(i % 2 == 1, text).save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        canned.texts.insert(path, text.join('\n'));
        const QFileInfo info(path);
        nullBatch << DiscoveredFile(path, info.size(), info.lastModified());
        // The same image under a second name, for the pass with recognised text.
        const QString twin = QString(path).replace(".png", "-t.png");
        // The twin is a separate path, so the text-returning pass indexes new rows instead of
        // finding the first pass's files.
        QFile::copy(path, twin);
        canned.texts.insert(twin, text.join('\n'));
        cannedBatch << DiscoveredFile(twin, info.size(), info.lastModified());
    }
    std::printf("generated %d screenshots (1280x720 PNG, ~%lld KiB) in %.1f s\n", fileCount,
                QFileInfo(nullBatch.first().path()).size() / 1024, setup.elapsed() / 1000.0);

    VectorIndex vectors;
    // Loaded after seeding, so the index starts with every seeded row's embedding.
    vectors.load(repository).value();

    NullOcrService none;
    const Pass nullPass = runPass(repository, none, vectors, nullBatch);
    std::printf(
        "pipeline, NullOcrService:        %7.3f ms/file wall, %7.3f ms/file CPU  (%d processed, "
        "%d failed)\n",
        nullPass.msPerFile, nullPass.cpuMsPerFile, nullPass.processed, nullPass.failed);
    const Pass cannedPass = runPass(repository, canned, vectors, cannedBatch);
    std::printf(
        "pipeline, text handed back:      %7.3f ms/file wall, %7.3f ms/file CPU  (%d processed, "
        "%d failed)\n",
        cannedPass.msPerFile, cannedPass.cpuMsPerFile, cannedPass.processed, cannedPass.failed);
    // Reuses the first pass's DiscoveredFile entries unchanged, with the same path, size and
    // modification time.
    const Pass skipPass = runPass(repository, none, vectors, nullBatch);
    std::printf(
        "pipeline, unchanged (skipped):   %7.3f ms/file wall, %7.3f ms/file CPU  (%d processed, "
        "%d failed)\n",
        skipPass.msPerFile, skipPass.cpuMsPerFile, skipPass.processed, skipPass.failed);
    std::printf("library now holds %lld rows, vector index %lld vectors\n",
                repository.count().value(), qint64(vectors.size()));
    {
        // What a rescan or a dropped folder holds the event loop for: the listing runs on a
        // worker thread; deciding what to queue (one read of the manifest) runs here.
        QElapsedTimer timer;
        timer.start();
        const QStringList folders{shots};
        // Inside this block, `none` is this empty list and no longer the NullOcrService above.
        const QStringList none;
        const FolderScan scan = QCoro::waitFor(ScreenshotWatcher::scan(folders, none));
        const double scanMs = timer.nsecsElapsed() / 1e6;
        LocalHashingEmbeddingService embeddings;
        CloudSyncService cloud(nullptr);
        NullOcrService idle;
        IndexingPipeline pipeline(repository, idle, embeddings, vectors, cloud);
        timer.restart();
        // The returned count is how many of the scanned files were queued.
        const int queued = pipeline.enqueueChanged(scan.files).value();
        std::printf("scan of %lld files (worker thread) %.1f ms; deciding what to queue on the "
                    "event loop %.1f ms (%d queued)\n",
                    qint64(scan.files.size()), scanMs, timer.nsecsElapsed() / 1e6, queued);
    }

    if (ocrSample > 0) {
        TesseractOcrService tesseract;
        QStringList sample;
        for (int i = 0; i < ocrSample && i < nullBatch.size(); ++i) {
            sample << nullBatch.at(i).path();
        }
        double warmup = 0;
        int ignored = 0;
        // A warm-up on the first image only. Its time is reported as the first call and its count
        // is dropped; the timed run then includes that image again.
        QCoro::waitFor(recognizeAll(&tesseract, sample.mid(0, 1), &warmup, &ignored));
        double msPerImage = 0;
        int nonEmpty = 0;
        QCoro::waitFor(recognizeAll(&tesseract, sample, &msPerImage, &nonEmpty));
        std::printf("text recognition alone (Tesseract helper, %lld images): %7.1f ms/image "
                    "(%d with text; first call incl. start %.0f ms)\n",
                    qint64(sample.size()), msPerImage, nonEmpty, warmup);
    }
    if (recognised > 0) {
        // Fresh copies per pass, so that nothing is skipped as unchanged.
        const auto copies = [&](const QString& suffix) {
            QList<DiscoveredFile> batch;
            for (int i = 0; i < recognised && i < nullBatch.size(); ++i) {
                const QString copy = QString(nullBatch.at(i).path()).replace(".png", suffix);
                QFile::copy(nullBatch.at(i).path(), copy);
                const QFileInfo info(copy);
                batch << DiscoveredFile(copy, info.size(), info.lastModified());
            }
            return batch;
        };
        double perSecondOne = 0;
        for (const int helpers : {1, TesseractOcrService::defaultHelperCount()}) {
            // The third argument sets how many helpers this service runs.
            TesseractOcrService tesseract({}, TesseractOcrService::kDefaultTimeout, helpers);
            const QList<DiscoveredFile> batch = copies(QString("-h%1.png").arg(helpers));
            const Pass pass = runPass(repository, tesseract, vectors, batch);
            // Images per second from milliseconds per file: 250 ms per file gives 4 images/s.
            const double perSecond = 1000.0 / pass.msPerFile;
            if (helpers == 1) {
                perSecondOne = perSecond;
            }
            // The first iteration always has helpers == 1, so it sets perSecondOne and prints
            // 1.00x.
            std::printf("pipeline, Tesseract, %d helper(s): %7.1f ms/image, %5.2f images/s "
                        "(%d processed, %d failed; %.2fx one helper)\n",
                        helpers, pass.msPerFile, perSecond, pass.processed, pass.failed,
                        perSecond / perSecondOne);
        }
    }
    return 0;
}
