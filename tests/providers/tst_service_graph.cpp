#include "providers/service_graph.h"

#include "data/db/app_database.h"
#include "data/models/app_settings.h"
#include "data/repositories/collection_repository.h"
#include "data/repositories/screenshot_repository.h"
#include "platform/credential_store.h"
#include "providers/library_state.h"
#include "providers/settings_controller.h"
#include "services/ai/edge_function_enrichment_service.h"
#include "services/ai/heuristic_enrichment_service.h"
#include "services/indexing/indexing_pipeline.h"
#include "services/ocr/tesseract_ocr_service.h"
#include "services/search/embedding_service.h"
#include "services/search/vector_index.h"
#include "services/watcher/screenshot_watcher.h"
#include "support/fake_backend_client.h"
#include "support/must.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

#include <signal.h>

namespace {

QCoro::Task<void> runStatus(QCoro::Task<Status> task, std::optional<Status>* out)
{
    *out = co_await std::move(task);
}

Status wait(QCoro::Task<Status> task)
{
    std::optional<Status> out;
    QCoro::waitFor(runStatus(std::move(task), &out));
    return *out;
}

void writePng(const QString& path, int width, int height)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "PNG"));
}

// A graph over a fresh library in a temporary folder; nothing reaches the user's own files.
struct Harness {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db = AppDatabase::open(dir.filePath("db"));
    QSettings preferences{dir.filePath("preferences.ini"), QSettings::IniFormat};
    InMemoryCredentialStore credentials;
    FakeBackendClient backend;
    std::unique_ptr<ServiceGraph> graph;

    explicit Harness(bool withBackend = false,
                     ServiceGraph::OcrMode ocrMode = ServiceGraph::OcrMode::None)
    {
        ServiceGraph::Roots roots;
        roots.database = db.get();
        roots.preferences = &preferences;
        roots.supportDirectory = dir.path();
        roots.credentials = &credentials;
        roots.ocrMode = ocrMode;
        if (withBackend) {
            roots.backendClient = &backend;
            roots.secrets = AppSecrets("https://abcdref.supabase.co", "sb_publishable_x");
        }
        graph = std::make_unique<ServiceGraph>(std::move(roots));
    }

    ~Harness()
    {
        // Let rescans started by the graph reach their end before the graph goes away.
        QTest::qWait(100);
        graph.reset();
    }

    QString folder(const QString& name) const { return dir.filePath(name); }

    Status setFolders(const QStringList& folders, const QStringList& excludes)
    {
        std::function<AppSettings(const AppSettings&)> change =
            [folders, excludes](const AppSettings& current) {
                return current.copyWith(folders, false, excludes);
            };
        return wait(graph->settingsProvider().update(std::move(change)));
    }

    // A stored, indexed row; returns its id.
    qint64 addIndexedRow(const QString& path, const QString& category = "Receipts",
                         qint64 width = 0, qint64 height = 0)
    {
        ScreenshotRepository& repository = graph->screenshotRepositoryProvider();
        const QFileInfo info(path);
        const qint64 id = must(repository.upsertDiscovered(info.fileName(), 10, info.absolutePath(),
                                                           path, QDateTime::currentDateTime()));
        IndexResult result;
        result.id = id;
        result.contentHash = "hash-10";
        result.title = info.fileName();
        result.category = category;
        result.width = width;
        result.height = height;
        must(repository.saveIndexResult(result));
        return id;
    }

    QString statusOf(const QString& path) const
    {
        SqlStatement row = db->prepare("SELECT status FROM screenshots WHERE path = ?");
        row.bind(1, path);
        return row.next() ? row.text("status") : QString();
    }
};

// A library of `count` rows with distinct stored embeddings (every seventh row has none); the
// ids of the rows with one, in rowid order.
QList<qint64> addRowsWithEmbeddings(Harness& h, int count)
{
    QList<qint64> withVector;
    h.db->execute("BEGIN");
    SqlStatement insert = h.db->prepare(
        "INSERT INTO screenshots (path, file_name, folder, file_size, content_hash, taken_at, "
        "indexed_at, status, embedding, width, height) "
        "VALUES (?, ?, '/library', 10, '', 0, 0, 'done', ?, 8, 6)");
    for (int i = 0; i < count; ++i) {
        const QString name = QString("row-%1.png").arg(i);
        insert.bind(1, "/library/" + name);
        insert.bind(2, name);
        if (i % 7 == 3) {
            insert.bind(3, nullptr);
        } else {
            Embedding vector(256, 0.0f);
            vector[i % 256] = 1.0f;
            vector[(i * 31 + 7) % 256] -= 0.5f;
            vector[255 - i % 200] += float(i) / float(count);
            insert.bindBlob(3, EmbeddingService::encode(vector));
        }
        insert.execute();
        insert.reset();
        if (i % 7 != 3) {
            withVector.append(h.db->queryInt("SELECT last_insert_rowid()"));
        }
    }
    h.db->execute("COMMIT");
    return withVector;
}

// Runs the bootstrap without waiting for it; `outcome` is set when it ends.
QCoro::Task<void> startBootstrap(ServiceGraph& graph,
                                 std::shared_ptr<std::optional<Status>> outcome)
{
    *outcome = co_await graph.appBootstrapProvider();
}

} // namespace

class TestServiceGraph : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void burstOfScreenshotWritesMovesRevisionOnce();
    void collectionWriteMovesBothCountersAtOnce();
    void computedEntriesFollowTheRevision();
    void settingsChangeRestartsOnlyWhenListsChange();
    void enrichmentFollowsBackendConfiguration_data();
    void enrichmentFollowsBackendConfiguration();
    void bootstrapRunsOnce();
    void backfillFillsDimensions();
    void slicedBootstrapEndsInTheSameState();
    void graphTornDownBetweenSlices();
    void graphTornDownMidRescan();
    void graphTornDownMidRecognition();
    void missingRootEntryFails_data();
    void missingRootEntryFails();

private:
    QTemporaryDir m_home;
};

void TestServiceGraph::initTestCase()
{
    // Default watched folders are derived from the home folder: keep them inside the test.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
}

void TestServiceGraph::burstOfScreenshotWritesMovesRevisionOnce()
{
    Harness h;
    h.graph->changeFeedProvider();
    RevisionCounter& library = h.graph->libraryRevisionProvider();
    QSignalSpy moves(&library, &RevisionCounter::valueChanged);
    ScreenshotRepository& repository = h.graph->screenshotRepositoryProvider();
    for (int i = 0; i < 10; ++i) {
        const QString path = h.folder(QString("shots/%1.png").arg(i));
        must(repository.upsertDiscovered(QString("%1.png").arg(i), 10, h.folder("shots"), path,
                                         QDateTime::currentDateTime()));
    }
    QCOMPARE(library.value(), 0); // debounced, not synchronous
    QTRY_COMPARE(library.value(), 1);
    QTest::qWait(3 * ChangeFeed::debounceMs); // a second move would have arrived by now
    QCOMPARE(moves.count(), 1);
    QCOMPARE(h.graph->collectionsRevisionProvider().value(), 0);
}

void TestServiceGraph::collectionWriteMovesBothCountersAtOnce()
{
    Harness h;
    h.graph->changeFeedProvider();
    CollectionsState& collections = h.graph->collectionsProvider();
    QCOMPARE(collections.value().size(), 0);

    must(h.graph->collectionRepositoryProvider().create("Trips"));
    QTRY_COMPARE(h.graph->collectionsRevisionProvider().value(), 1);
    // Moved in the same step, not after the screenshot debounce.
    QCOMPARE(h.graph->libraryRevisionProvider().value(), 1);
    QCOMPARE(collections.value().size(), 1);
    QCOMPARE(collections.value().first().name(), QString("Trips"));
}

void TestServiceGraph::computedEntriesFollowTheRevision()
{
    Harness h;
    h.graph->changeFeedProvider();
    LibraryCountsState& counts = h.graph->libraryCountsProvider();
    CategoriesState& categories = h.graph->categoriesProvider();
    QCOMPARE(counts.value(), (LibraryCounts{0, 0}));
    QVERIFY(categories.value().isEmpty());

    const qint64 first = h.addIndexedRow(h.folder("a.png"), "Receipts");
    h.addIndexedRow(h.folder("b.png"), "Receipts");
    h.addIndexedRow(h.folder("c.png"), "Code");
    must(h.graph->screenshotRepositoryProvider().setFavorite(first, true));
    QCOMPARE(counts.value().total, 0); // only a moved revision recomputes

    QTRY_COMPARE(counts.value(), (LibraryCounts{1, 3}));
    QCOMPARE(categories.value().size(), 2);
    QCOMPARE(categories.value().at(0).category, QString("Receipts"));
    QCOMPARE(categories.value().at(0).count, 2);
    QCOMPARE(categories.value().at(1).category, QString("Code"));
}

void TestServiceGraph::settingsChangeRestartsOnlyWhenListsChange()
{
    Harness h;
    const QString first = h.folder("first");
    const QString second = h.folder("second");
    writePng(first + "/one.png", 20, 10);
    writePng(second + "/two.png", 30, 10);
    QVERIFY(h.setFolders({first}, {"thumbnails"}).ok());

    QVERIFY(wait(h.graph->appBootstrapProvider()).ok());
    IndexingPipeline& pipeline = h.graph->indexingPipelineProvider();
    ScreenshotWatcher& watcher = h.graph->screenshotWatcherProvider();
    QTRY_COMPARE(h.statusOf(first + "/one.png"), QString("done"));
    QTRY_VERIFY(pipeline.isIdle());
    QCOMPARE(watcher.subscriptionCount(), 1);

    // A rescan would pick a failed row up again; the live watch never does (no file event).
    h.db->execute("UPDATE screenshots SET status = 'failed'");
    const auto enrichmentBefore = pipeline.enrichmentService();
    QVERIFY(h.setFolders({first}, {"thumbnails"}).ok());
    QCOMPARE(pipeline.enrichmentService(), enrichmentBefore); // chosen once for every front end
    QTest::qWait(300);
    QCOMPARE(h.statusOf(first + "/one.png"), QString("failed"));
    QVERIFY(pipeline.isIdle());
    QCOMPARE(watcher.subscriptionCount(), 1);

    QVERIFY(h.setFolders({first, second}, {"thumbnails"}).ok());
    QCOMPARE(watcher.subscriptionCount(), 2);
    QTRY_COMPARE(h.statusOf(second + "/two.png"), QString("done"));
    QTRY_COMPARE(h.statusOf(first + "/one.png"), QString("done"));

    // A new exclude pattern is a change too: the rescan prunes what it now excludes.
    QVERIFY(h.setFolders({first, second}, {"thumbnails", "SECOND"}).ok());
    QTRY_COMPARE(h.statusOf(second + "/two.png"), QString());
    QCOMPARE(h.statusOf(first + "/one.png"), QString("done"));
}

void TestServiceGraph::enrichmentFollowsBackendConfiguration_data()
{
    QTest::addColumn<bool>("withBackend");
    QTest::newRow("no backend") << false;
    QTest::newRow("backend") << true;
}

void TestServiceGraph::enrichmentFollowsBackendConfiguration()
{
    QFETCH(bool, withBackend);
    Harness h(withBackend);
    // The command line indexes without the bootstrap: the pipeline enriches the same way.
    const auto service = h.graph->indexingPipelineProvider().enrichmentService();
    QCOMPARE(dynamic_cast<EdgeFunctionEnrichmentService*>(service.get()) != nullptr, withBackend);
    QCOMPARE(dynamic_cast<HeuristicEnrichmentService*>(service.get()) != nullptr, !withBackend);
    QVERIFY(h.setFolders({h.folder("empty")}, {}).ok());
    QVERIFY(wait(h.graph->appBootstrapProvider()).ok());
    QCOMPARE(h.graph->indexingPipelineProvider().enrichmentService(), service);
    QCOMPARE(h.graph->indexingPipelineProvider().currentStatus().isPaused, false);
}

void TestServiceGraph::bootstrapRunsOnce()
{
    Harness h;
    const qint64 stored = h.addIndexedRow(h.folder("old.png"));
    {
        // A stored embedding: the bootstrap loads it into the vector index.
        SqlStatement update = h.db->prepare("UPDATE screenshots SET embedding = ? WHERE id = ?");
        update.bindBlob(1, EmbeddingService::encode(Embedding(256, 1.0f / 16.0f)));
        update.bind(2, stored);
        update.execute();
    }
    QVERIFY(h.setFolders({h.folder("shots")}, {}).ok());
    QVERIFY(wait(h.graph->appBootstrapProvider()).ok());
    QVERIFY(h.graph->vectorIndexProvider().contains(stored));

    // The watcher feeds the pipeline: a discovered file gets indexed.
    writePng(h.folder("shots/new.png"), 16, 9);
    const QFileInfo info(h.folder("shots/new.png"));
    emit h.graph->screenshotWatcherProvider().discovered(
        DiscoveredFile(info.absoluteFilePath(), info.size(), info.lastModified()));
    QTRY_COMPARE(h.statusOf(info.absoluteFilePath()), QString("done"));

    const int subscriptions = h.graph->screenshotWatcherProvider().subscriptionCount();
    QVERIFY(wait(h.graph->appBootstrapProvider()).ok()); // the outcome of the one run
    QCOMPARE(h.graph->screenshotWatcherProvider().subscriptionCount(), subscriptions);
    QTRY_VERIFY(h.graph->indexingPipelineProvider().isIdle());
}

void TestServiceGraph::backfillFillsDimensions()
{
    Harness h;
    writePng(h.folder("real.png"), 64, 48);
    QFile garbage(h.folder("garbage.png"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("no image header here");
    garbage.close();
    const qint64 real = h.addIndexedRow(h.folder("real.png"));
    const qint64 broken = h.addIndexedRow(h.folder("garbage.png"));
    const qint64 missing = h.addIndexedRow(h.folder("missing.png"));
    const qint64 known = h.addIndexedRow(h.folder("known.png"), "Code", 7, 5);
    // More than one batch of 60.
    for (int i = 0; i < 70; ++i) {
        h.addIndexedRow(h.folder(QString("many/%1.png").arg(i)));
    }

    ScreenshotRepository& repository = h.graph->screenshotRepositoryProvider();
    QCoro::waitFor(ServiceGraph::_backfillDimensions(repository));

    QCOMPARE(must(repository.byId(real))->width(), 64);
    QCOMPARE(must(repository.byId(real))->height(), 48);
    QCOMPARE(must(repository.byId(broken))->width(), 4);
    QCOMPARE(must(repository.byId(broken))->height(), 3);
    QCOMPARE(must(repository.byId(missing))->width(), 4);
    QCOMPARE(must(repository.byId(missing))->height(), 3);
    QCOMPARE(must(repository.byId(known))->width(), 7);
    QCOMPARE(must(repository.rowsMissingDimensions()).size(), 0);
    QCOMPARE(h.db->queryInt("SELECT count(*) FROM screenshots WHERE width = 4 AND height = 3"), 72);
}

void TestServiceGraph::slicedBootstrapEndsInTheSameState()
{
    Harness h;
    const QList<qint64> stored = addRowsWithEmbeddings(h, 2000);
    // Rows the backfill completes, and a watched folder whose files the rescan queues.
    writePng(h.folder("backfill/real.png"), 64, 48);
    const qint64 real = h.addIndexedRow(h.folder("backfill/real.png"));
    const qint64 missing = h.addIndexedRow(h.folder("backfill/missing.png"));
    writePng(h.folder("shots/a.png"), 16, 9);
    writePng(h.folder("shots/b.png"), 20, 10);
    QVERIFY(h.setFolders({h.folder("shots")}, {}).ok());

    // The same library loaded in one pass, as a reference.
    VectorIndex expected;
    QVERIFY(expected.load(h.graph->screenshotRepositoryProvider()).ok());
    QCOMPARE(expected.size(), qsizetype(stored.size()));

    // Every read of the load becomes its own slice.
    h.graph->setSliceMilliseconds(0);
    QSignalSpy revisions(&h.graph->libraryRevisionProvider(), &RevisionCounter::valueChanged);
    VectorIndex& vectors = h.graph->vectorIndexProvider();
    auto outcome = std::make_shared<std::optional<Status>>();
    startBootstrap(*h.graph, outcome);
    // The first slice is in and the event loop runs: a search now sees part of the vectors...
    QVERIFY(vectors.size() > 0);
    QVERIFY(vectors.size() < expected.size());
    QVERIFY(!outcome->has_value());
    QTRY_VERIFY(outcome->has_value());
    QVERIFY(outcome->value().ok());
    // ... and runs again once all of them are in.
    QVERIFY(revisions.count() >= 1);

    // The backfill and the rescan ran as before.
    ScreenshotRepository& repository = h.graph->screenshotRepositoryProvider();
    QTRY_COMPARE(must(repository.byId(real))->width(), 64);
    QCOMPARE(must(repository.byId(real))->height(), 48);
    QTRY_COMPARE(must(repository.byId(missing))->width(), 4);
    QCOMPARE(must(repository.rowsMissingDimensions()).size(), 0);
    QTRY_COMPARE(h.statusOf(QFileInfo(h.folder("shots/a.png")).absoluteFilePath()),
                 QString("done"));
    QTRY_COMPARE(h.statusOf(QFileInfo(h.folder("shots/b.png")).absoluteFilePath()),
                 QString("done"));
    QTRY_VERIFY(h.graph->indexingPipelineProvider().isIdle());

    // Apart from the two files the rescan indexed, the same index as the single-pass load:
    // the same vectors in the same order.
    VectorIndex loaded = vectors;
    for (const QString name : {"shots/a.png", "shots/b.png"}) {
        const auto row = must(repository.byPath(QFileInfo(h.folder(name)).absoluteFilePath()));
        QVERIFY(row && loaded.contains(row->id()));
        loaded.remove(row->id());
    }
    QCOMPARE(loaded.size(), expected.size());
    for (const qint64 id : stored) {
        QCOMPARE(loaded.vector(id), expected.vector(id));
    }
    for (const int probe : {0, 17, 200}) {
        Embedding query(256, 0.0f);
        query[probe] = 1.0f;
        query[(probe + 5) % 256] = 0.5f;
        QCOMPARE(loaded.topK(query), expected.topK(query));
    }
}

void TestServiceGraph::graphTornDownBetweenSlices()
{
    Harness h;
    const QList<qint64> stored = addRowsWithEmbeddings(h, 3000);
    h.graph->setSliceMilliseconds(0);
    VectorIndex& vectors = h.graph->vectorIndexProvider();
    auto outcome = std::make_shared<std::optional<Status>>();
    startBootstrap(*h.graph, outcome);
    QVERIFY(vectors.size() > 0);
    QVERIFY(vectors.size() < stored.size());

    // Torn down while the load waits for its next slice: the bootstrap ends without touching
    // the graph again, and reports that it did not finish.
    h.graph.reset();
    QTRY_VERIFY(outcome->has_value());
    QVERIFY(!outcome->value().ok());
    // The event loop goes on without the graph.
    QTest::qWait(50);
}

void TestServiceGraph::graphTornDownMidRescan()
{
    Harness h;
    const QString shots = h.folder("shots");
    for (int i = 0; i < 300; ++i) {
        writePng(shots + QString("/shot-%1.png").arg(i), 4, 3);
    }
    QVERIFY(h.setFolders({shots}, {}).ok());
    h.graph->indexingPipelineProvider().setSliceMilliseconds(0);
    // The bootstrap returns with the rescan under way, waiting for its next slice.
    QVERIFY(wait(h.graph->appBootstrapProvider()).ok());
    const qint64 rows = h.db->queryInt("SELECT count(*) FROM screenshots");
    QVERIFY(rows < 300);

    h.graph.reset();
    // The rescan resumes, finds the pipeline gone and ends: nothing more is written.
    QTest::qWait(300);
    QCOMPARE(h.db->queryInt("SELECT count(*) FROM screenshots"), rows);
}

void TestServiceGraph::graphTornDownMidRecognition()
{
    qputenv("LORIMEK_OCR_HELPER",
            QDir(qEnvironmentVariable("LORIMEK_BIN_DIR")).filePath("ocr_fake_helper").toUtf8());
    Harness h(false, ServiceGraph::OcrMode::Platform);
    const QString shots = h.folder("shots");
    writePng(shots + "/stuck.png", 8, 6);
    QFile command(shots + "/stuck.png.cmd");
    QVERIFY(command.open(QIODevice::WriteOnly));
    command.write("hang");
    command.close();
    QVERIFY(h.setFolders({shots}, {}).ok());
    QVERIFY(wait(h.graph->appBootstrapProvider()).ok());
    auto& recognition = dynamic_cast<TesseractOcrService&>(h.graph->ocrServiceProvider());
    QTRY_VERIFY(recognition.helperProcessId() != 0);
    QTRY_COMPARE(h.statusOf(shots + "/stuck.png"), QString("processing"));
    const qint64 helper = recognition.helperProcessId();

    // Torn down while the image is being read: the helper is ended with the graph, and the
    // file's processing ends without a graph to report to.
    h.graph.reset();
    QTest::qWait(200);
    QCOMPARE(::kill(pid_t(helper), 0), -1);
    QCOMPARE(h.statusOf(shots + "/stuck.png"), QString("processing"));
    qunsetenv("LORIMEK_OCR_HELPER");
}

void TestServiceGraph::missingRootEntryFails_data()
{
    QTest::addColumn<int>("root");
    QTest::newRow("database") << 0;
    QTest::newRow("preferences") << 1;
    QTest::newRow("support folder") << 2;
}

void TestServiceGraph::missingRootEntryFails()
{
    QFETCH(int, root);
    ServiceGraph graph(ServiceGraph::Roots{});
    QString message;
    try {
        switch (root) {
        case 0:
            graph.databaseProvider();
            break;
        case 1:
            graph.sharedPreferencesProvider();
            break;
        default:
            graph.supportDirectoryProvider();
            break;
        }
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    }
    QCOMPARE(message, QString("overridden in main"));
    // Entries built on the root fail the same way.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, graph.screenshotRepositoryProvider());
}

QTEST_GUILESS_MAIN(TestServiceGraph)
#include "tst_service_graph.moc"
