/*
 * Gives QML tests one disposable app session. start builds a temporary directory, database,
 * preferences and credential store, and, depending on mode, a loopback backend and client. It then
 * builds the service graph, view models and their binding, and exposes the models to the engine.
 * Later calls script and inspect the loopback server, drive sign-in and the screenshot library,
 * write test images and files, and send synthetic drag-and-drop and clipboard operations. Every
 * later call reads m_session, so start must succeed first.
 */
#include "account_harness.h"

#include "app/drop_importer.h"
#include "app/graph_binding.h"
#include "app/ui_models.h"
#include "data/db/app_database.h"
#include "data/repositories/screenshot_repository.h"
#include "platform/credential_store.h"
#include "providers/library_state.h"
#include "providers/service_graph.h"
#include "providers/settings_controller.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/cloud/supabase_client.h"
#include "services/indexing/indexing_pipeline.h"
#include "support/fake_backend_client.h"
#include "support/loopback_backend_server.h"
#include "support/must.h"
#include "support/unavailable_credential_store.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <stdexcept>

namespace {

// A signed-in backend whose profile read fails outright.
class FailingProfileBackend : public FakeBackendClient {
public:
    using FakeBackendClient::FakeBackendClient;

    // Every call throws instead of returning a result, so callers see the read fail rather than
    // come back empty. The co_return only makes the function a coroutine.
    QCoro::Task<Result<std::optional<QJsonObject>>> selectSingle(QString, QString, QString,
                                                                 QString) override
    {
        throw std::runtime_error("the profiles table is unreachable");
        co_return std::optional<QJsonObject>();
    }
};

// Requests the sign-in address without following redirects, takes the reply's Location header as
// the return link and hands it to the client. The client is held by a QPointer, so that last step
// is skipped if the session was replaced while the request was in flight.
QCoro::Task<void> followGoogleSignIn(QUrl address, QPointer<BackendClient> client)
{
    QNetworkAccessManager network;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("apikey", LoopbackBackendServer::defaultKey.toUtf8());
    // The reply and the network manager both live in the coroutine's frame until it ends.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    auto awaitable = qCoro(reply.get());
    co_await awaitable.waitForFinished();
    const QUrl link(QString::fromUtf8(reply->rawHeader("Location")));
    if (client) {
        co_await client->getSessionFromUrl(link);
    }
}

} // namespace

struct AccountHarness::Session {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<QSettings> preferences;
    InMemoryCredentialStore credentials;
    UnavailableCredentialStore unavailableCredentials;
    std::unique_ptr<LoopbackBackendServer> server;
    std::unique_ptr<BackendClient> client;
    std::unique_ptr<ServiceGraph> graph;
    std::unique_ptr<UiModels> models;
    std::unique_ptr<GraphBinding> binding;

    ~Session()
    {
        // The view models and their binding go before the services they follow.
        binding.reset();
        models.reset();
        graph.reset();
        // The client and server are destroyed after the graph, which holds a pointer to the
        // client.
        client.reset();
        server.reset();
    }
};

AccountHarness::AccountHarness(QQmlEngine& engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
}

AccountHarness::~AccountHarness() = default;

QString AccountHarness::dataDirectory() const
{
    // Empty before the first start.
    return m_session ? m_session->dir.path() : QString();
}

bool AccountHarness::start(const QString& mode)
{
    auto session = std::make_unique<Session>();
    // All storage lives in the session's temporary directory, so each start begins with an empty
    // database and empty preferences.
    session->db = AppDatabase::open(session->dir.filePath(QStringLiteral("db")));
    session->preferences = std::make_unique<QSettings>(
        session->dir.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);

    ServiceGraph::Roots roots;
    roots.database = session->db.get();
    roots.preferences = session->preferences.get();
    roots.supportDirectory = session->dir.path();
    roots.credentials = &session->credentials;
    roots.ocrMode = ServiceGraph::OcrMode::None;
    if (mode == QLatin1String("backend") || mode == QLatin1String("noSecretService")) {
        session->server = std::make_unique<LoopbackBackendServer>();
        // On failure, start returns false; the half-built session is discarded and the current one
        // stays.
        if (!session->server->listen()) {
            return false;
        }
        CredentialStore& sessionStore = mode == QLatin1String("backend")
                                            ? static_cast<CredentialStore&>(session->credentials)
                                            : session->unavailableCredentials;
        session->client = std::make_unique<SupabaseClient>(
            session->server->url(), session->server->apiKey(), *session->preferences, sessionStore);
        roots.secrets = AppSecrets(session->server->url().toString(), session->server->apiKey());
    } else if (mode == QLatin1String("failingProfile")) {
        // Needs no server: the fake client starts already signed in, so any selectSingle call
        // reaches the throwing override.
        auto backend = std::make_unique<FailingProfileBackend>();
        AuthSession signedIn;
        signedIn.accessToken = QStringLiteral("token");
        signedIn.user.id = QStringLiteral("u1");
        signedIn.user.email = QStringLiteral("ada@example.com");
        backend->setSession(signedIn, AuthEvent::InitialSession);
        session->client = std::move(backend);
        roots.secrets = AppSecrets(QStringLiteral("https://abcdref.supabase.co"),
                                   QStringLiteral("sb_publishable_x"));
    }
    roots.backendClient = session->client.get();
    session->graph = std::make_unique<ServiceGraph>(std::move(roots));
    // URLs the sync service asks to open are recorded in m_openedUrl, which completeGoogleSignIn
    // follows, and are reported as opened.
    session->graph->cloudSyncServiceProvider().setUrlOpener([this](const QUrl& url) {
        m_openedUrl = url.toString();
        emit openedUrlChanged();
        return true;
    });
    session->models = std::make_unique<UiModels>();
    session->binding = std::make_unique<GraphBinding>(*session->models, *session->graph);

    // Each finished drop stores its message and increments the count, so tests can wait on
    // dropFinished and check how many drops finished.
    connect(&session->models->dropImporter(), &DropImporter::finished, this,
            [this](QObject*, const QString& message) {
                m_dropMessage = message;
                ++m_dropCount;
                emit dropFinished();
            });
    // Clears the previous session's URL and drop state and signals the change.
    m_openedUrl.clear();
    emit openedUrlChanged();
    m_dropMessage.clear();
    m_dropCount = 0;
    emit dropFinished();
    // The new models are in place before the old ones go.
    std::swap(m_session, session);
    exposeModels();
    session.reset();
    emit started();
    return true;
}

void AccountHarness::exposeModels()
{
    m_session->models->expose(*m_engine.rootContext());
}

QString AccountHarness::addUser(const QString& email, const QString& password,
                                const QString& fullName, bool confirmed)
{
    return m_session->server->addUser(email, password, fullName, confirmed);
}

void AccountHarness::setAutoConfirm(bool autoConfirm)
{
    m_session->server->autoConfirm = autoConfirm;
}

void AccountHarness::setProfileRow(const QString& email, const QString& fullName,
                                   const QString& createdAt)
{
    LoopbackBackendServer& server = *m_session->server;
    // Keyed by the server's id for `email`, so the row belongs to that user.
    server.profiles.insert(server.userId(email),
                           QJsonObject{{QStringLiteral("email"), email},
                                       {QStringLiteral("full_name"), fullName},
                                       {QStringLiteral("created_at"), createdAt}});
}

void AccountHarness::refuseNext(const QString& path, int status, const QString& message,
                                int delayMs)
{
    // The error body carries `message`; delayMs holds the answer back so tests can observe
    // in-flight states.
    LoopbackResponse response = LoopbackResponse::json(
        status, QJsonObject{{QStringLiteral("code"), QStringLiteral("refused")},
                            {QStringLiteral("message"), message}});
    response.addHeader("X-Supabase-Api-Version", "2024-01-01");
    response.delay = std::chrono::milliseconds(delayMs);
    m_session->server->script(path, response);
}

void AccountHarness::answerNext(const QString& path, int status, const QString& json, int delayMs)
{
    // Unlike refuseNext, the body is sent exactly as given.
    LoopbackResponse response = LoopbackResponse::text(status, json.toUtf8(), "application/json");
    response.delay = std::chrono::milliseconds(delayMs);
    m_session->server->script(path, response);
}

QString AccountHarness::lastRequestBody(const QString& path) const
{
    const QList<LoopbackRequest>& requests = m_session->server->requests();
    // Searched from newest to oldest, so the latest matching request wins. Returns an empty string
    // if no request reached `path`.
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        if (it->path == path) {
            return QString::fromUtf8(it->body);
        }
    }
    return QString();
}

int AccountHarness::requestCount(const QString& method, const QString& path) const
{
    return m_session->server->countRequests(method.toUtf8(), path);
}

int AccountHarness::answeredCount() const
{
    return m_session->server->answeredRequests();
}

void AccountHarness::signIn(const QString& email, const QString& password)
{
    m_session->graph->cloudSyncServiceProvider().signIn(email, password);
}

void AccountHarness::completeGoogleSignIn(const QString& email)
{
    m_session->server->oauthEmail = email;
    // Follows the address recorded by the URL opener, so a Google sign-in must already have been
    // started. The coroutine is not awaited, and the session arrives later.
    followGoogleSignIn(QUrl(m_openedUrl), m_session->client.get());
}

void AccountHarness::addScreenshots(int total, int favorites)
{
    ScreenshotRepository& repository = m_session->graph->screenshotRepositoryProvider();
    const QString folder = m_session->dir.filePath(QStringLiteral("shots"));
    for (int i = 0; i < total; ++i) {
        const QString name = QStringLiteral("shot-%1.png").arg(i);
        // Each shot is recorded as discovered in the shots folder but never written to disk. The
        // first `favorites` are marked as favourites.
        const qint64 id = must(repository.upsertDiscovered(
            name, 1000 + i, folder, folder + u'/' + name, QDateTime::currentDateTime()));
        if (i < favorites) {
            must(repository.setFavorite(id, true));
        }
    }
    // Bumped once per call, after all rows are stored.
    m_session->graph->libraryRevisionProvider().increment();
}

QStringList AccountHarness::storedPaths() const
{
    // Sorted so tests can compare lists. A failed manifest read gives an empty list.
    QStringList paths =
        m_session->graph->screenshotRepositoryProvider().pathManifest().valueOr({}).keys();
    paths.sort();
    return paths;
}

int AccountHarness::processedCount() const
{
    return m_session->graph->indexingPipelineProvider().currentStatus().processedInSession;
}

bool AccountHarness::pipelineIdle() const
{
    return m_session->graph->indexingPipelineProvider().isIdle();
}

void AccountHarness::setExcludePatterns(const QStringList& patterns)
{
    // The new settings hold at once; saving them is not awaited.
    m_session->graph->settingsProvider().update([patterns](const AppSettings& current) {
        return current.copyWith(std::nullopt, std::nullopt, patterns);
    });
}

void AccountHarness::watchOnly(const QString& relative)
{
    // Creates the folder, then makes it the only watched folder.
    const QString folder = path(relative);
    QDir().mkpath(folder);
    QStringList folders;
    folders.append(folder);
    m_session->graph->settingsProvider().update(
        [folders](const AppSettings& current) { return current.copyWith(folders); });
}

QString AccountHarness::path(const QString& relative) const
{
    // Relative paths resolve inside the session directory; absolute ones are used as given.
    return QDir::isAbsolutePath(relative) ? relative : m_session->dir.filePath(relative);
}

QString AccountHarness::makeImage(const QString& relative) const
{
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A small light image with a blue stripe, saved as PNG for a .png suffix and as JPEG for any
    // other suffix.
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xF4, 0xF8));
    QPainter painter(&image);
    painter.fillRect(QRect(8, 8, 48, 8), QColor(0x3B, 0x82, 0xF6));
    painter.end();
    const QByteArray format = QFileInfo(file).suffix().toLower() == QLatin1String("png")
                                  ? QByteArray("PNG")
                                  : QByteArray("JPEG");
    image.save(file, format.constData());
    return file;
}

QString AccountHarness::makeFile(const QString& relative, const QByteArray& content) const
{
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    // If the file can't be opened nothing is written, but its path is still returned.
    if (out.open(QIODevice::WriteOnly)) {
        out.write(content);
    }
    return file;
}

namespace {

std::unique_ptr<QMimeData> filesMime(const QStringList& paths)
{
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    mime->setUrls(urls);
    return mime;
}

QPoint centreOf(QQuickItem* item)
{
    // In scene coordinates, because the drag events below go to the window.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

bool AccountHarness::dragEnter(QQuickItem* item, const QStringList& paths)
{
    if (!item || !item->window()) {
        return false;
    }
    const std::unique_ptr<QMimeData> mime = filesMime(paths);
    // The window delivers drag events to the item under the point, here the item's centre. An
    // enter followed by a move mirrors a real drag.
    QDragEnterEvent enter(centreOf(item), Qt::CopyAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(item->window(), &enter);
    QDragMoveEvent move(centreOf(item), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item->window(), &move);
    // Whether a drop target accepted the move.
    return move.isAccepted();
}

void AccountHarness::dragLeave(QQuickItem* item)
{
    if (!item || !item->window()) {
        return;
    }
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(item->window(), &leave);
}

bool AccountHarness::drop(QQuickItem* item, const QStringList& paths)
{
    if (!dragEnter(item, paths)) {
        return false;
    }
    // The drop carries its own mime data with the same URLs.
    const std::unique_ptr<QMimeData> mime = filesMime(paths);
    QDropEvent dropped(centreOf(item), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item->window(), &dropped);
    return dropped.isAccepted();
}

bool AccountHarness::dropAndDelete(QQuickItem* item, const QStringList& paths)
{
    const bool accepted = drop(item, paths);
    // The item is deleted right after the drop is delivered.
    delete item;
    return accepted;
}

QString AccountHarness::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

void AccountHarness::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}
