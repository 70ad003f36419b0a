/*
 * Builds the shared start-up core in a fixed order inside start(): it resolves the folders, opens
 * the database, opens the preferences, picks the credential store and loads the secrets. It may
 * then create the cloud client and wait for its session, and finally builds the service graph and
 * starts the checkpoint timer. The graph receives non-owning pointers to the core's database,
 * preferences, credentials and client, so every one of them has to exist before the graph is made.
 * The lifecycle flusher and the interrupt handler both end by disposing the database.
 */
#include "providers/app_core.h"

#include "core/utils/log.h"
#include "core/utils/stack_trace.h"
#include "data/db/app_database.h"
#include "data/db/database_call.h"
#include "platform/credential_store.h"
#include "platform/interrupt_signal.h"
#include "providers/service_graph.h"
#include "services/cloud/backend_client.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDeadlineTimer>

AppCore::AppCore(Options options)
    : m_options(std::move(options))
    , m_flusher([this] { m_database->dispose(); })
{
    // start() relies on a clock always being set here, because it falls back to this clock when no
    // libraryClock was given.
    if (!m_options.clock) {
        m_options.clock = [] { return QDateTime::currentDateTime(); };
    }
}

AppCore::~AppCore() = default;

QCoro::Task<Result<std::unique_ptr<AppCore>>> AppCore::start(Options options)
{
    // The constructor is private, so std::make_unique cannot reach it and the object is made with
    // new inside this member.
    std::unique_ptr<AppCore> core(new AppCore(std::move(options)));
    // Paths come first because the database folder, the preferences and the secrets' support
    // directory are all derived from them.
    core->m_paths = AppPaths::resolve(core->m_options.dataDirectory, core->m_options.environment);
    try {
        core->m_database = AppDatabase::open(core->m_paths.databaseFolder());
    } catch (const DatabaseError& error) {
        qCWarning(lcLorimek).noquote() << "Lorimek database failed to open: " + error.message() +
                                              QLatin1Char('\n') + currentStackTrace();
        // The half-built core is destroyed when this returns, so no preferences, credentials,
        // client or graph are ever created on this path.
        co_return toError(error);
    }
    core->m_preferences = core->m_paths.openPreferences();
    // An injected store is moved out, which leaves m_options.credentials empty; without one, the
    // system store named "Lorimek" is created.
    core->m_credentials = core->m_options.credentials
                              ? std::move(core->m_options.credentials)
                              : CredentialStore::createSystemStore(QStringLiteral("Lorimek"));
    core->m_secrets =
        AppSecrets::load(core->m_paths.supportDirectory(), core->m_options.environment);
    // The cloud client is only created when the secrets carry Supabase settings and a factory was
    // given; otherwise m_client stays null and the graph receives a null client.
    if (core->m_secrets.hasSupabase() && core->m_options.clientFactory) {
        co_await core->connectBackend();
    }
    // When recognizeText is false the graph runs with OCR mode None, and the library clock falls
    // back to the core's clock.
    core->m_graph = std::make_unique<ServiceGraph>(ServiceGraph::Roots{
        core->m_database.get(), core->m_preferences.get(), core->m_paths.supportDirectory(),
        core->m_credentials.get(), core->m_client.get(), core->m_secrets,
        core->m_options.recognizeText ? ServiceGraph::OcrMode::Platform
                                      : ServiceGraph::OcrMode::None,
        core->m_options.libraryClock ? core->m_options.libraryClock : core->m_options.clock});

    // The lambda captures the database pointer rather than the core, and its context object is the
    // core, so Qt drops the connection when the core is destroyed. Each tick compacts the
    // full-text index first and then checkpoints.
    AppDatabase* database = core->m_database.get();
    core->m_checkpointTimer.setInterval(core->m_options.checkpointInterval);
    connect(&core->m_checkpointTimer, &QTimer::timeout, core.get(), [database] {
        database->compactFullTextIndex();
        database->checkpoint();
    });
    core->m_checkpointTimer.start();
    // The timer only starts once every earlier step has succeeded.
    co_return std::move(core);
}

// Every exception, including a null client from the factory, is logged and swallowed, so start()
// carries on with whatever m_client holds at that point.
QCoro::Task<void> AppCore::connectBackend()
{
    try {
        m_client = m_options.clientFactory(m_secrets, *m_preferences, *m_credentials);
        if (!m_client) {
            throw std::runtime_error("the cloud client could not be created");
        }
        // The wait only happens when a session key is already stored in the preferences; without a
        // stored key there is nothing to wait for.
        if (m_preferences->contains(m_secrets.sessionKey())) {
            co_await waitForStoredSession();
        }
        const QStringList& arguments = m_options.arguments;
        // Only the first launch argument is considered, and only when it starts with linkScheme; a
        // link that fails to parse into a valid URL is skipped.
        if (!arguments.isEmpty() && arguments.first().startsWith(linkScheme)) {
            const QUrl link(arguments.first());
            if (link.isValid()) {
                // A launch link that cannot be used leaves the user signed out, silently.
                co_await m_client->getSessionFromUrl(link);
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcLorimek).noquote() << QStringLiteral("Supabase init failed: ") +
                                              QString::fromUtf8(error.what()) + QLatin1Char('\n') +
                                              currentStackTrace();
    }
}

QCoro::Task<void> AppCore::waitForStoredSession()
{
    // Woken by the client's announcements rather than by polling. The client lives as long as
    // this core, which start() holds until the wait is over.
    const QDeadlineTimer deadline(m_options.sessionWait);
    BackendClient* const client = m_client.get();
    // The loop ends as soon as the client reports a session or the deadline passes. For example,
    // with sessionWait at 5000 ms and no session after 3200 ms, the next wait lasts at most 1800
    // ms.
    while (!client->currentSession() && !deadline.hasExpired()) {
        // The remaining time is clamped to at least 1 ms, so a deadline that lapses between the
        // loop check and this line still gives a positive timeout.
        const std::chrono::milliseconds left(std::max<qint64>(1, deadline.remainingTime()));
        co_await qCoro(client, &BackendClient::authStateChanged, left);
    }
}

void AppCore::handleLink(const QUrl& link)
{
    // Without a cloud client, links are dropped.
    if (!m_client) {
        return;
    }
    // Fire and forget: the auth stream announces a session; failures are ignored.
    [](BackendClient* client, QUrl url) -> QCoro::Task<void> {
        // The lambda captures nothing, and its parameters are copied into the coroutine frame, so
        // the task does not depend on this call's stack.
        co_await client->getSessionFromUrl(url);
    }(m_client.get(), link);
}

void AppCore::didChangeAppLifecycleState(AppLifecycleState state)
{
    m_flusher.didChangeAppLifecycleState(state);
}

void AppCore::installInterruptHandler()
{
    // The signal object is parented to the core and is deleted with it.
    auto* interrupt = new InterruptSignal(this);
    connect(interrupt, &InterruptSignal::interrupted, this, [this] {
        // The database is disposed before the event loop is told to return 0.
        m_database->dispose();
        QCoreApplication::exit(0);
    });
}
