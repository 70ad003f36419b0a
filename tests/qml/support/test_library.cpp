/*
 * Implements the `testLibrary` object QML tests use. `open` builds a temporary folder holding a
 * database, an INI preferences file, an in-memory credential store and a fake backend, passes them
 * to a ServiceGraph as its roots, and binds the graph to the shared view models through
 * GraphBinding. The other helpers reach into the graph's repository and pipeline providers, or
 * straight into the database and preferences, so they need an open library. Repository results go
 * through `need`, which stops the run on failure. `close` tears the graph and binding down before
 * the roots they point into.
 */
#include "support/test_library.h"

#include "app/graph_binding.h"
#include "app/ui_models.h"
#include "data/db/app_database.h"
#include "data/models/app_settings.h"
#include "data/repositories/collection_repository.h"
#include "data/repositories/screenshot_repository.h"
#include "data/repositories/settings_repository.h"
#include "platform/credential_store.h"
#include "providers/collections_state.h"
#include "providers/service_graph.h"
#include "providers/settings_controller.h"
#include "services/indexing/indexing_pipeline.h"
#include "support/fake_backend_client.h"

#include <QColor>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSettings>

namespace {

// A fixture step QML asked for; a failure ends the run with the store's text, so no test goes on
// with a missing row (an exception must not cross the QML engine).
template <typename T> T need(Result<T> result)
{
    if (!result.ok()) {
        qFatal("test library: %s", qPrintable(result.errorMessage()));
    }
    return std::move(result).value();
}

// Awaits the graph's bootstrap. Unlike `need`, a failing status is only logged as a warning and
// does not stop the run.
QCoro::Task<void> bootstrap(ServiceGraph& graph)
{
    const Status outcome = co_await graph.appBootstrapProvider();
    if (!outcome.ok()) {
        qWarning("test library: bootstrap failed: %s", qPrintable(outcome.errorMessage()));
    }
}

// Rewrites the settings through `copyWith` so their folder list is just `folder`. The folder is
// taken by value because the coroutine outlives the caller's temporary across its suspension.
QCoro::Task<void> watchOnly(SettingsController& settings, QString folder)
{
    std::function<AppSettings(const AppSettings&)> change = [folder](const AppSettings& s) {
        return s.copyWith(QStringList{folder});
    };
    co_await settings.update(std::move(change));
}

} // namespace

TestLibrary::TestLibrary(UiModels& models, QObject* parent)
    : QObject(parent)
    , m_models(models)
{
}

TestLibrary::~TestLibrary()
{
    close();
}

void TestLibrary::open(bool withBackend)
{
    // Closing first means a second `open` starts from nothing instead of binding a second graph to
    // the same models.
    close();
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = AppDatabase::open(m_dir->filePath("db"));
    QDir().mkpath(m_dir->filePath("preferences"));
    m_preferences = std::make_unique<QSettings>(m_dir->filePath("preferences/preferences.ini"),
                                                QSettings::IniFormat);
    m_credentials = std::make_unique<InMemoryCredentialStore>();
    m_backend = std::make_unique<FakeBackendClient>();
    ServiceGraph::Roots roots;
    roots.database = m_db.get();
    roots.preferences = m_preferences.get();
    roots.supportDirectory = m_dir->path();
    roots.credentials = m_credentials.get();
    // Only with `withBackend` does the graph get the fake client and secrets. Otherwise they keep
    // their defaults and the library is local-only.
    if (withBackend) {
        roots.backendClient = m_backend.get();
        roots.secrets = AppSecrets("https://testref.supabase.co", "sb_publishable_test");
    }
    roots.ocrMode = ServiceGraph::OcrMode::None;
    m_graph = std::make_unique<ServiceGraph>(std::move(roots));

    // Watch one folder of the library's own, never the user's default folders.
    watchOnly(m_graph->settingsProvider(), makeFolder(QStringLiteral("watched")));
    // The settings change, binding, change feed and bootstrap are started in this order. `open`
    // keeps neither coroutine task and does not wait for them.
    m_binding = std::make_unique<GraphBinding>(m_models, *m_graph);
    m_graph->changeFeedProvider();
    bootstrap(*m_graph);
    // Lets `isOpen` bindings in QML update.
    emit openChanged();
}

void TestLibrary::close()
{
    // On a library that is already closed this does nothing and emits nothing, so the destructor
    // may call it after an explicit close.
    if (!m_graph) {
        return;
    }
    m_binding.reset();
    m_graph.reset();
    m_backend.reset();
    m_credentials.reset();
    m_preferences.reset();
    m_db.reset();
    // The temporary folder goes last, after the database and preferences that keep files inside
    // it.
    m_dir.reset();
    emit openChanged();
}

qint64 TestLibrary::addScreenshot(const QString& title, const QString& ocrText, int width,
                                  int height, const QString& color)
{
    const QString folder = makeFolder(QStringLiteral("shots"));
    const QString path = QDir(folder).filePath(
        QStringLiteral("%1-%2.png").arg(title).arg(QDateTime::currentMSecsSinceEpoch()));
    // The file is a quarter of the reported size in each dimension, while the row records `width`
    // and `height` as given. For example, the default 1600×1000 gives a 400×250 file.
    QImage image(width / 4, height / 4, QImage::Format_RGB32);
    image.fill(QColor(color));
    QPainter painter(&image);
    // For a 400×250 image this draws a 400×31 top bar and a 200×20 bar at (40, 83), both
    // translucent white.
    painter.fillRect(0, 0, image.width(), image.height() / 8, QColor(255, 255, 255, 180));
    painter.fillRect(image.width() / 10, image.height() / 3, image.width() / 2, image.height() / 12,
                     QColor(255, 255, 255, 140));
    painter.end();
    image.save(path);

    ScreenshotRepository& repository = m_graph->screenshotRepositoryProvider();
    const QFileInfo info(path);
    // Registers the file as discovered and returns its row id. A failure ends the run.
    const qint64 id = need(repository.upsertDiscovered(info.fileName(), info.size(), folder, path,
                                                       QDateTime::currentDateTime()));
    // The index result is written directly, so the row counts as indexed without the pipeline
    // running. The content hash is derived from the id, for example "test-7", so each row's hash
    // differs.
    IndexResult result;
    result.id = id;
    result.contentHash = QStringLiteral("test-%1").arg(id);
    result.ocrText = ocrText;
    result.title = title;
    result.category = QStringLiteral("Other");
    result.width = width;
    result.height = height;
    need(repository.saveIndexResult(result));
    return id;
}

qint64 TestLibrary::createCollection(const QString& name)
{
    CollectionRepository& repository = m_graph->collectionRepositoryProvider();
    // The colour is picked by how many collections exist before this one, so the first gets
    // `colorFor(0)`.
    return need(
        repository.create(name, CollectionPalette::colorFor(need(repository.all()).size())));
}

void TestLibrary::addToCollection(qint64 collectionId, qint64 screenshotId)
{
    need(m_graph->collectionRepositoryProvider().addToCollection(collectionId, screenshotId));
}

void TestLibrary::deleteCollection(qint64 collectionId)
{
    need(m_graph->collectionRepositoryProvider().deleteCollection(collectionId));
}

QVariantList TestLibrary::collectionsOf(qint64 screenshotId) const
{
    QVariantList ids;
    // Copies the ids into a QVariantList so QML receives an array.
    for (const qint64 id :
         need(m_graph->collectionRepositoryProvider().collectionsOf(screenshotId))) {
        ids.append(id);
    }
    return ids;
}

QVariantMap TestLibrary::collection(qint64 collectionId) const
{
    const auto found = need(m_graph->collectionRepositoryProvider().byId(collectionId));
    // A missing collection gives an empty map, but a store error is still fatal.
    if (!found) {
        return {};
    }
    // `QColor::name` yields "#rrggbb" and drops the alpha.
    return {{QStringLiteral("name"), found->name()},
            {QStringLiteral("color"), QColor::fromRgba(found->color()).name()},
            {QStringLiteral("itemCount"), found->itemCount()}};
}

int TestLibrary::collectionCount() const
{
    return int(need(m_graph->collectionRepositoryProvider().all()).size());
}

QString TestLibrary::makeFolder(const QString& name)
{
    // Needs an open library. `mkpath` also creates parent folders and succeeds if the folder
    // already exists.
    const QString path = m_dir->filePath(name);
    QDir().mkpath(path);
    return path;
}

void TestLibrary::removeFolder(const QString& path)
{
    QDir(path).removeRecursively();
}

QString TestLibrary::writeImage(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    // The content is fixed (64×40, dark cyan). `QImage::save` picks the format from the name's
    // suffix.
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path);
    return path;
}

void TestLibrary::discover(const QString& name)
{
    // The file goes to "incoming", not the watched folder, and is enqueued directly, so the
    // pipeline gets it without any folder watching.
    const QString path = writeImage(makeFolder(QStringLiteral("incoming")), name);
    const QFileInfo info(path);
    m_graph->indexingPipelineProvider().enqueue(
        DiscoveredFile(path, info.size(), info.lastModified()));
}

int TestLibrary::queued() const
{
    return m_graph->indexingPipelineProvider().currentStatus().queued;
}

bool TestLibrary::pipelinePaused() const
{
    return m_graph->indexingPipelineProvider().isPaused();
}

int TestLibrary::indexedCount() const
{
    // Counts rows with status 'done' straight from the database. `next()` steps onto the single
    // row that `count(*)` returns.
    SqlStatement row = m_db->prepare(
        QStringLiteral("SELECT count(*) AS n FROM screenshots WHERE status = 'done'"));
    row.next();
    return int(row.int64("n"));
}

void TestLibrary::signIn(const QString& email)
{
    // The session has fixed tokens and user id and expires one hour from now. Only the email comes
    // from the caller.
    AuthSession session;
    session.accessToken = QStringLiteral("access");
    session.refreshToken = QStringLiteral("refresh");
    session.expiresAt = QDateTime::currentDateTime().addSecs(3600);
    session.user.id = QStringLiteral("user-1");
    session.user.email = email;
    // The fake backend reaches the graph only when the library was opened with `withBackend`.
    m_backend->setSession(session, AuthEvent::SignedIn);
}

void TestLibrary::signOut()
{
    m_backend->setSession(std::nullopt, AuthEvent::SignedOut);
}

QString TestLibrary::storedSettings() const
{
    // `sync` writes pending changes and rereads the file this same QSettings object holds for the
    // graph.
    m_preferences->sync();
    return m_preferences->value(SettingsRepository::settingsKey).toString();
}

void TestLibrary::breakSettingsStore()
{
    // The preferences folder becomes a file: the next write of the document cannot land.
    const QString folder = m_dir->filePath(QStringLiteral("preferences"));
    // Closing `blocker` when it leaves scope leaves an empty file where the preferences folder
    // was.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    blocker.open(QIODevice::WriteOnly);
}
