#include "services/indexing/indexing_pipeline.h"

#include "data/db/app_database.h"
#include "data/repositories/screenshot_repository.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/ocr/ocr_service.h"
#include "services/search/local_hashing_embedding_service.h"
#include "services/search/vector_index.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Recognition whose output the test decides; it can be held until the test releases it.
class FakeOcr : public QObject, public OcrService {
    Q_OBJECT
public:
    QString text = QStringLiteral("invoice total 42");
    QStringList seen;
    bool hold = false;

    QCoro::Task<QString> recognize(QString imagePath) override
    {
        seen << imagePath;
        if (hold) {
            co_await qCoro(this, &FakeOcr::released);
        }
        co_return text;
    }

signals:
    void released();
};

QCoro::Task<void> runRescan(IndexingPipeline* pipeline, QStringList folders, QStringList patterns,
                            std::optional<Status>* out)
{
    *out = co_await pipeline->rescan(folders, patterns);
}

DiscoveredFile discovered(const QString& path)
{
    const QFileInfo info(path);
    return DiscoveredFile(info.absoluteFilePath(), info.size(), info.lastModified());
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

void writePng(const QString& path, int width, int height)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QVERIFY(image.save(path, "PNG"));
}

QByteArray patternBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 31 + 7) & 0xff);
    }
    return bytes;
}

// One library with a pipeline over it; every status the pipeline publishes is recorded.
struct Library {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db = AppDatabase::open(dir.filePath("db"));
    ScreenshotRepository repository{*db};
    FakeOcr ocr;
    LocalHashingEmbeddingService embeddings;
    VectorIndex vectors;
    CloudSyncService cloud{nullptr};
    IndexingPipeline pipeline{repository, ocr, embeddings, vectors, cloud};
    QList<IndexingStatus> statuses;

    Library()
    {
        QObject::connect(&pipeline, &IndexingPipeline::status, &pipeline,
                         [this](const IndexingStatus& s) { statuses << s; });
    }

    QString file(const QString& relative) const { return dir.filePath("shots/" + relative); }

    // Store writes of rows whose file name starts with "bad" fail from now on.
    void refuseSavingBadFiles() const
    {
        db->execute("CREATE TRIGGER refuse_bad BEFORE UPDATE OF status ON screenshots "
                    "WHEN NEW.status = 'done' AND NEW.file_name LIKE 'bad%' "
                    "BEGIN SELECT RAISE(ABORT, 'disk refused the write'); END");
    }

    std::optional<Status> rescan(const QStringList& folders, const QStringList& patterns)
    {
        std::optional<Status> out;
        QCoro::waitFor(runRescan(&pipeline, folders, patterns, &out));
        return out;
    }
};

IndexingStatus status(int queued, int processed, int failed, std::optional<QString> current)
{
    IndexingStatus s;
    s.queued = queued;
    s.processedInSession = processed;
    s.failedInSession = failed;
    s.currentFile = std::move(current);
    return s;
}

} // namespace

namespace QTest {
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
};

void TestIndexingPipeline::statusSequenceForOneFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<IndexingStatus>("finished");
    QTest::addColumn<IndexStatus>("rowStatus");
    QTest::newRow("indexed") << "shot.png" << status(0, 1, 0, "shot.png") << IndexStatus::done;
    QTest::newRow("store failure")
        << "bad.png" << status(0, 0, 1, "bad.png") << IndexStatus::failed;
}

void TestIndexingPipeline::statusSequenceForOneFile()
{
    QFETCH(QString, name);
    QFETCH(IndexingStatus, finished);
    QFETCH(IndexStatus, rowStatus);
    Library library;
    library.refuseSavingBadFiles();
    writePng(library.file(name), 32, 24);

    library.pipeline.enqueue(discovered(library.file(name)));
    QTRY_VERIFY(library.pipeline.isIdle());

    const QList<IndexingStatus> expected{status(1, 0, 0, std::nullopt), status(0, 0, 0, name),
                                         finished, finished.copyWith({}, {}, {}, {}, {}, true)};
    QCOMPARE(library.statuses, expected);
    QCOMPARE(library.pipeline.currentStatus(), expected.last());
    const auto row = library.repository.byPath(library.file(name));
    QVERIFY(row);
    QCOMPARE(row->status(), rowStatus);
}

void TestIndexingPipeline::samePathQueuedOnceWhileWaiting()
{
    Library library;
    writePng(library.file("a.png"), 10, 10);
    writePng(library.file("b.png"), 12, 12);
    library.ocr.hold = true;

    library.pipeline.enqueue(discovered(library.file("a.png"))); // taken at once, held in OCR
    QTRY_COMPARE(library.ocr.seen.size(), 1);
    library.pipeline.enqueue(discovered(library.file("b.png")));
    library.pipeline.enqueue(discovered(library.file("b.png"))); // still waiting: ignored
    QCOMPARE(library.pipeline.currentStatus().queued, 1);
    library.pipeline.enqueue(discovered(library.file("a.png"))); // in progress: queued again
    QCOMPARE(library.pipeline.currentStatus().queued, 2);
    QCOMPARE(library.pipeline.currentStatus().currentFile, std::optional<QString>("a.png"));

    library.ocr.hold = false;
    emit library.ocr.released();
    QTRY_VERIFY(library.pipeline.isIdle());

    // a, b, then a again (unchanged content: skipped before recognition).
    QCOMPARE(library.ocr.seen, QStringList({library.file("a.png"), library.file("b.png")}));
    QCOMPARE(library.pipeline.currentStatus(), status(0, 3, 0, std::nullopt));
}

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
    QByteArray bytes = patternBytes(100'000);
    writeBytes(path, bytes);
    qint64 tick = 0; // every save stamps a later indexed time
    library.repository.setClock([&tick] { return QDateTime::fromMSecsSinceEpoch(++tick * 1000); });
    library.ocr.text = "first words";
    library.pipeline.enqueue(discovered(path));
    QTRY_VERIFY(library.pipeline.isIdle());
    const auto before = library.repository.byPath(path);
    QVERIFY(before);
    QCOMPARE(before->status(), IndexStatus::done);

    bytes[changedOffset] = char(~bytes[changedOffset]);
    writeBytes(path, bytes);
    library.ocr.text = "second words";
    const qint64 ticksBefore = tick;
    library.pipeline.enqueue(discovered(path));
    QTRY_VERIFY(library.pipeline.isIdle());

    const auto after = library.repository.byPath(path);
    QVERIFY(after);
    QCOMPARE(after->id(), before->id());
    QCOMPARE(after->status(), IndexStatus::done);
    QCOMPARE(library.pipeline.currentStatus().processedInSession, 2);
    if (reindexed) {
        QCOMPARE(library.ocr.seen.size(), 2);
        QCOMPARE(after->ocrText(), QString("second words"));
        QVERIFY(after->contentHash() != before->contentHash());
        QCOMPARE(tick, ticksBefore + 1);
    } else {
        QCOMPARE(library.ocr.seen.size(), 1);
        QCOMPARE(after->ocrText(), QString("first words"));
        QCOMPARE(after->contentHash(), before->contentHash());
        QCOMPARE(tick, ticksBefore); // nothing saved
    }
}

void TestIndexingPipeline::sizeChangeReindexesUnderSameId()
{
    Library library;
    const QString path = library.file("grow.png");
    writeBytes(path, patternBytes(2'000));
    library.ocr.text = "draft";
    library.pipeline.enqueue(discovered(path));
    QTRY_VERIFY(library.pipeline.isIdle());
    const auto before = library.repository.byPath(path);
    QVERIFY(before);

    writeBytes(path, patternBytes(3'000));
    library.ocr.text = "final version";
    library.pipeline.enqueue(discovered(path));
    QTRY_VERIFY(library.pipeline.isIdle());

    const auto after = library.repository.byPath(path);
    QVERIFY(after);
    QCOMPARE(after->id(), before->id());
    QCOMPARE(library.ocr.seen.size(), 2);
    QCOMPARE(after->ocrText(), QString("final version"));
    QVERIFY(after->contentHash().endsWith("-3000"));
    QCOMPARE(after->status(), IndexStatus::done);
    QCOMPARE(library.repository.count(), 1);
}

void TestIndexingPipeline::rescanPrunesNewlyExcludedRows()
{
    Library library;
    const QString root = library.dir.filePath("shots");
    writePng(library.file("keep/a.png"), 10, 10);
    writePng(library.file("Private/b.png"), 10, 10);
    QCOMPARE(library.rescan({root}, {})->ok(), true);
    QTRY_VERIFY(library.pipeline.isIdle());
    const auto kept = library.repository.byPath(library.file("keep/a.png"));
    const auto secret = library.repository.byPath(library.file("Private/b.png"));
    QVERIFY(kept && secret);
    QVERIFY(library.vectors.contains(kept->id()) && library.vectors.contains(secret->id()));

    library.statuses.clear();
    QCOMPARE(library.rescan({root}, {"  PRIVATE "})->ok(), true);
    QTRY_VERIFY(library.pipeline.isIdle());

    QVERIFY(!library.repository.byPath(library.file("Private/b.png")));
    QVERIFY(!library.vectors.contains(secret->id()));
    QVERIFY(library.repository.byPath(library.file("keep/a.png")));
    QVERIFY(library.vectors.contains(kept->id()));
    QCOMPARE(library.statuses.size(), 0); // nothing queued
    QCOMPARE(library.ocr.seen.size(), 2);
}

void TestIndexingPipeline::rescanRequeuesFailedRows()
{
    Library library;
    const QString root = library.dir.filePath("shots");
    writePng(library.file("bad.png"), 10, 10);
    writePng(library.file("good.png"), 10, 10);
    library.refuseSavingBadFiles();
    QVERIFY(library.rescan({root}, {})->ok());
    QTRY_VERIFY(library.pipeline.isIdle());
    QCOMPARE(library.repository.byPath(library.file("bad.png"))->status(), IndexStatus::failed);
    QCOMPARE(library.pipeline.currentStatus().failedInSession, 1);

    library.db->execute("DROP TRIGGER refuse_bad");
    library.ocr.seen.clear();
    QVERIFY(library.rescan({root}, {})->ok());
    QTRY_VERIFY(library.pipeline.isIdle());

    QCOMPARE(library.ocr.seen, QStringList{library.file("bad.png")}); // good.png is done
    QCOMPARE(library.repository.byPath(library.file("bad.png"))->status(), IndexStatus::done);
    QCOMPARE(library.pipeline.currentStatus(), status(0, 2, 1, std::nullopt));
}

void TestIndexingPipeline::vanishedFileCountsAsProcessed()
{
    Library library;
    const QString path = library.file("gone.png");
    library.pipeline.enqueue(DiscoveredFile(path, 1234, QDateTime::currentDateTime()));
    QTRY_VERIFY(library.pipeline.isIdle());
    QCOMPARE(library.pipeline.currentStatus(), status(0, 1, 0, std::nullopt));
    QCOMPARE(library.repository.count(), 0);
    QVERIFY(library.ocr.seen.isEmpty());
}

void TestIndexingPipeline::storeFailureMarksRowFailedAndPumpGoesOn()
{
    Library library;
    library.refuseSavingBadFiles();
    for (const char* name : {"bad-1.png", "good-1.png", "bad-2.png", "good-2.png"}) {
        writePng(library.file(name), 8, 8);
        library.pipeline.enqueue(discovered(library.file(name)));
    }
    QTRY_VERIFY(library.pipeline.isIdle());

    QCOMPARE(library.pipeline.currentStatus(), status(0, 2, 2, std::nullopt));
    QCOMPARE(library.repository.byPath(library.file("bad-1.png"))->status(), IndexStatus::failed);
    QCOMPARE(library.repository.byPath(library.file("bad-2.png"))->status(), IndexStatus::failed);
    const auto good = library.repository.byPath(library.file("good-2.png"));
    QCOMPARE(good->status(), IndexStatus::done);
    QVERIFY(library.vectors.contains(good->id()));
    QVERIFY(!library.vectors.contains(library.repository.byPath(library.file("bad-1.png"))->id()));
}

void TestIndexingPipeline::dimensionsFromHeader_data()
{
    QTest::addColumn<bool>("realImage");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::newRow("png") << true << qint64(40) << qint64(30);
    QTest::newRow("unreadable header") << false << qint64(0) << qint64(0);
}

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
    const auto row = library.repository.byPath(path);
    QVERIFY(row);
    QCOMPARE(row->status(), IndexStatus::done);
    QCOMPARE(row->width(), width);
    QCOMPARE(row->height(), height);
}

void TestIndexingPipeline::removedPathForgetsRowAndVector()
{
    Library library;
    writePng(library.file("x.png"), 8, 8);
    library.pipeline.enqueue(discovered(library.file("x.png")));
    QTRY_VERIFY(library.pipeline.isIdle());
    const qint64 id = library.repository.byPath(library.file("x.png"))->id();

    library.pipeline.handleRemoved(library.file("X.PNG")); // exact path only
    QVERIFY(library.repository.byId(id));
    library.pipeline.handleRemoved(library.file("x.png"));
    QVERIFY(!library.repository.byId(id));
    QVERIFY(!library.vectors.contains(id));
}

void TestIndexingPipeline::quickHashOfUnreadableFile()
{
    QCOMPARE(IndexingPipeline::_quickHash("/no/such/file.png", 77), QString("unreadable-77"));
    QTemporaryDir dir;
    const QString path = dir.filePath("abc.png");
    writeBytes(path, "abc");
    // SHA-1("abc") is a well-known digest.
    QCOMPARE(IndexingPipeline::_quickHash(path, 3),
             QString("a9993e364706816aba3e25717850c26c9cd0d89d-3"));
}

QTEST_GUILESS_MAIN(TestIndexingPipeline)
#include "tst_indexing_pipeline.moc"
