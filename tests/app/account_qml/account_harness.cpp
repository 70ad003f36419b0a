#include "account_harness.h"

#include "app/graph_binding.h"
#include "app/ui_models.h"
#include "data/db/app_database.h"
#include "data/repositories/screenshot_repository.h"
#include "platform/credential_store.h"
#include "providers/library_state.h"
#include "providers/service_graph.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/cloud/supabase_client.h"
#include "support/fake_backend_client.h"
#include "support/loopback_backend_server.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlContext>
#include <QQmlEngine>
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

    QCoro::Task<Result<std::optional<QJsonObject>>> selectSingle(QString, QString, QString,
                                                                 QString) override
    {
        throw std::runtime_error("the profiles table is unreachable");
        co_return std::optional<QJsonObject>();
    }
};

QCoro::Task<void> followGoogleSignIn(QUrl address, QPointer<BackendClient> client)
{
    QNetworkAccessManager network;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("apikey", LoopbackBackendServer::defaultKey.toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    co_await qCoro(reply.get()).waitForFinished();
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
    return m_session ? m_session->dir.path() : QString();
}

bool AccountHarness::start(const QString& mode)
{
    auto session = std::make_unique<Session>();
    session->db = AppDatabase::open(session->dir.filePath(QStringLiteral("db")));
    session->preferences = std::make_unique<QSettings>(
        session->dir.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);

    ServiceGraph::Roots roots;
    roots.database = session->db.get();
    roots.preferences = session->preferences.get();
    roots.supportDirectory = session->dir.path();
    roots.credentials = &session->credentials;
    roots.ocrMode = ServiceGraph::OcrMode::None;
    if (mode == QLatin1String("backend")) {
        session->server = std::make_unique<LoopbackBackendServer>();
        if (!session->server->listen()) {
            return false;
        }
        session->client =
            std::make_unique<SupabaseClient>(session->server->url(), session->server->apiKey(),
                                             *session->preferences, session->credentials);
        roots.secrets = AppSecrets(session->server->url().toString(), session->server->apiKey());
    } else if (mode == QLatin1String("failingProfile")) {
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
    session->graph->cloudSyncServiceProvider().setUrlOpener([this](const QUrl& url) {
        m_openedUrl = url.toString();
        emit openedUrlChanged();
        return true;
    });
    session->models = std::make_unique<UiModels>();
    session->binding = std::make_unique<GraphBinding>(*session->models, *session->graph);

    m_openedUrl.clear();
    emit openedUrlChanged();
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
    server.profiles.insert(server.userId(email),
                           QJsonObject{{QStringLiteral("email"), email},
                                       {QStringLiteral("full_name"), fullName},
                                       {QStringLiteral("created_at"), createdAt}});
}

void AccountHarness::refuseNext(const QString& path, int status, const QString& message,
                                int delayMs)
{
    LoopbackResponse response = LoopbackResponse::json(
        status, QJsonObject{{QStringLiteral("code"), QStringLiteral("refused")},
                            {QStringLiteral("message"), message}});
    response.addHeader("X-Supabase-Api-Version", "2024-01-01");
    response.delay = std::chrono::milliseconds(delayMs);
    m_session->server->script(path, response);
}

void AccountHarness::answerNext(const QString& path, int status, const QString& json, int delayMs)
{
    LoopbackResponse response = LoopbackResponse::text(status, json.toUtf8(), "application/json");
    response.delay = std::chrono::milliseconds(delayMs);
    m_session->server->script(path, response);
}

QString AccountHarness::lastRequestBody(const QString& path) const
{
    const QList<LoopbackRequest>& requests = m_session->server->requests();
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

void AccountHarness::signIn(const QString& email, const QString& password)
{
    m_session->graph->cloudSyncServiceProvider().signIn(email, password);
}

void AccountHarness::completeGoogleSignIn(const QString& email)
{
    m_session->server->oauthEmail = email;
    followGoogleSignIn(QUrl(m_openedUrl), m_session->client.get());
}

void AccountHarness::addScreenshots(int total, int favorites)
{
    ScreenshotRepository& repository = m_session->graph->screenshotRepositoryProvider();
    const QString folder = m_session->dir.filePath(QStringLiteral("shots"));
    for (int i = 0; i < total; ++i) {
        const QString name = QStringLiteral("shot-%1.png").arg(i);
        const qint64 id = repository.upsertDiscovered(name, 1000 + i, folder, folder + u'/' + name,
                                                      QDateTime::currentDateTime());
        if (i < favorites) {
            repository.setFavorite(id, true);
        }
    }
    m_session->graph->libraryRevisionProvider().increment();
}
