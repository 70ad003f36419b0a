// Pausing the indexing: the pipeline holds its queue while paused and loses nothing, and the
// service graph applies the stored `indexingPaused` at start and on every settings change.
#include "providers/service_graph.h"
#include "support/must.h"

#include "data/db/app_database.h"
#include "data/models/app_settings.h"
#include "data/repositories/screenshot_repository.h"
#include "data/repositories/settings_repository.h"
#include "platform/credential_store.h"
#include "providers/settings_controller.h"
#include "services/indexing/indexing_pipeline.h"

#include <QCoroTask>
#include <QDir>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Awaits the task and stores its Status through `out`, so that a plain function can hand back a
// coroutine's result. The pointer has to stay valid until the task ends.
QCoro::Task<void> runStatus(QCoro::Task<Status> task, std::optional<Status>* out)
{
    *out = co_await std::move(task);
}

Status wait(QCoro::Task<Status> task)
{
    std::optional<Status> out;
    // waitFor runs an event loop until runStatus has finished, so `out` is always set by the time
    // it is dereferenced below.
    QCoro::waitFor(runStatus(std::move(task), &out));
    return *out;
}

// Creates the parent folders and saves a 40 by 30 PNG. It then builds the DiscoveredFile from the
// size and modification time read back after saving, so the entry matches the file on disk.
DiscoveredFile writePng(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path, "PNG");
    const QFileInfo info(path);
    return DiscoveredFile(path, info.size(), info.lastModified());
}

// A graph over a fresh library whose stored settings the test chooses.
struct Harness {
    QTemporaryDir dir;
    // Members are initialised in declaration order, so `dir` exists before the database opens
    // inside it. Members are destroyed in reverse order, so `graph` goes first, before the roots
    // it was built on.
    std::unique_ptr<AppDatabase> db = AppDatabase::open(dir.filePath("db"));
    QSettings preferences{dir.filePath("preferences.ini"), QSettings::IniFormat};
    InMemoryCredentialStore credentials;
    std::unique_ptr<ServiceGraph> graph;

    Harness()
    {
        ServiceGraph::Roots roots;
        roots.database = db.get();
        roots.preferences = &preferences;
        roots.supportDirectory = dir.path();
        roots.credentials = &credentials;
        roots.ocrMode = ServiceGraph::OcrMode::None;
        graph = std::make_unique<ServiceGraph>(std::move(roots));
    }

    ~Harness()
    {
        // Gives work still pending on the event loop 100 ms to run while the graph exists. The
        // graph is then destroyed explicitly, before the preferences, credentials and database it
        // points to.
        QTest::qWait(100);
        graph.reset();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Counts finished rows straight from the database rather than through the repository.
    // Discovered but unfinished rows therefore do not count.
    qint64 doneCount() const
    {
        SqlStatement row =
            db->prepare("SELECT count(*) AS n FROM screenshots WHERE status = 'done'");
        row.next();
        return row.int64("n");
    }

    // Goes through the settings provider rather than the pipeline, so the flag is stored and
    // reaches the pipeline the way any settings change does. std::nullopt sits where copyWith
    // takes the folder list.
    Status setPaused(bool paused)
    {
        std::function<AppSettings(const AppSettings&)> change = [paused](const AppSettings& s) {
            return s.copyWith(std::nullopt, paused);
        };
        return wait(graph->settingsProvider().update(std::move(change)));
    }
};

} // namespace

class TestIndexingPause : public QObject {
    Q_OBJECT

private slots:
    void pausedQueueWaitsAndResumes();
    void pauseDuringARunFinishesTheCurrentFile();
    void graphAppliesTheStoredPause();
};

// Three files are queued while paused. The 300 ms wait gives the pipeline time to start if the
// pause did not hold. Then a duplicate path is queued, and only after that does resuming drain the
// queue.
void TestIndexingPause::pausedQueueWaitsAndResumes()
{
    Harness h;
    IndexingPipeline& pipeline = h.graph->indexingPipelineProvider();
    QSignalSpy statuses(&pipeline, &IndexingPipeline::status);
    QSignalSpy idle(&pipeline, &IndexingPipeline::idle);

    pipeline.setPaused(true);
    QVERIFY(pipeline.currentStatus().isPaused);
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        pipeline.enqueue(writePng(h.path(QString("shots/") + name)));
    }
    QTest::qWait(300);
    QCOMPARE(pipeline.currentStatus().queued, 3);
    QVERIFY(!pipeline.currentStatus().currentFile.has_value());
    QVERIFY(pipeline.currentStatus().isPaused);
    QVERIFY(!pipeline.isIdle());
    QCOMPARE(idle.count(), 0);
    // Nothing reaches the store while paused, not even a discovered row.
    QCOMPARE(must(h.graph->screenshotRepositoryProvider().count()), 0);
    // The same path queued again while waiting is still queued once.
    pipeline.enqueue(writePng(h.path("shots/a.png")));
    QCOMPARE(pipeline.currentStatus().queued, 3);

    pipeline.setPaused(false);
    QVERIFY(!pipeline.currentStatus().isPaused);
    QTRY_VERIFY(pipeline.isIdle());
    QCOMPARE(h.doneCount(), 3);
    QCOMPARE(pipeline.currentStatus().processedInSession, 3);
    // idle fires once, when the queue drains after resuming. It does not fire while paused, even
    // though no file is running then.
    QCOMPARE(idle.count(), 1);
    QVERIFY(!statuses.isEmpty());
}

void TestIndexingPause::pauseDuringARunFinishesTheCurrentFile()
{
    Harness h;
    IndexingPipeline& pipeline = h.graph->indexingPipelineProvider();
    QStringList finished;
    // Pauses as soon as the first of the four files finishes, so the pause lands while the other
    // three are still waiting in the queue.
    connect(&pipeline, &IndexingPipeline::fileFinished, this, [&](const QString& path, bool) {
        finished << path;
        if (finished.size() == 1) {
            pipeline.setPaused(true);
        }
    });
    for (int i = 0; i < 4; ++i) {
        pipeline.enqueue(writePng(h.path(QString("run/%1.png").arg(i))));
    }
    QTRY_VERIFY(!pipeline.currentStatus().currentFile.has_value() &&
                pipeline.currentStatus().isPaused);
    // The extra 200 ms shows that no second file starts after the pipeline has settled into its
    // paused state.
    QTest::qWait(200);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(pipeline.currentStatus().queued, 3);

    pipeline.setPaused(false);
    QTRY_COMPARE(finished.size(), 4);
    QTRY_VERIFY(pipeline.isIdle());
    QCOMPARE(h.doneCount(), 4);
}

void TestIndexingPause::graphAppliesTheStoredPause()
{
    Harness h;
    const QString folder = h.path("watched");
    writePng(folder + "/one.png");
    writePng(folder + "/two.png");
    // As a previous run left it; the settings are read on first use.
    h.preferences.setValue(
        SettingsRepository::settingsKey,
        QString(R"({"watchedFolders":["%1"],"indexingPaused":true})").arg(folder));
    QVERIFY(h.graph->settingsProvider().settings().indexingPaused());

    IndexingPipeline& pipeline = h.graph->indexingPipelineProvider();
    // The bootstrap ends with the stored pause already applied, so the files its rescan finds are
    // held.
    QVERIFY(wait(h.graph->appBootstrapProvider()).ok());
    QVERIFY(pipeline.currentStatus().isPaused);
    // The rescan finds both files; they wait.
    QTRY_COMPARE(pipeline.currentStatus().queued, 2);
    QTest::qWait(300);
    QCOMPARE(h.doneCount(), 0);

    // Resuming through the settings processes them; pausing again holds new work.
    QVERIFY(h.setPaused(false).ok());
    QTRY_COMPARE(h.doneCount(), 2);
    QTRY_VERIFY(pipeline.isIdle());
    QVERIFY(!pipeline.currentStatus().isPaused);

    QVERIFY(h.setPaused(true).ok());
    QVERIFY(pipeline.currentStatus().isPaused);
    // Enqueued straight into the pipeline rather than found by the watcher; the pause holds it all
    // the same.
    pipeline.enqueue(writePng(folder + "/three.png"));
    QTest::qWait(300);
    QCOMPARE(h.doneCount(), 2);
    QCOMPARE(pipeline.currentStatus().queued, 1);

    // The stored document says so too.
    QSettings stored(h.dir.filePath("preferences.ini"), QSettings::IniFormat);
    // Looks for the exact compact JSON text, with no spaces around the colon.
    QVERIFY(stored.value(SettingsRepository::settingsKey)
                .toString()
                .contains(R"("indexingPaused":true)"));
}

QTEST_MAIN(TestIndexingPause)
#include "tst_indexing_pause.moc"
