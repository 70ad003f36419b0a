#include "app/graph_binding.h"
#include "app/lorimek_app.h"
#include "app/router.h"
#include "app/scene_graph_choice.h"
#include "app/type_ahead.h"
#include "app/ui_models.h"
#include "core/utils/event_loop_monitor.h"
#include "platform/single_instance.h"
#include "providers/app_core.h"
#include "providers/service_graph.h"
#include "services/cloud/supabase_client.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

#include <memory>

Q_LOGGING_CATEGORY(lcMain, "lorimek.main")

namespace {

struct Session {
    std::unique_ptr<AppCore> core;
    std::unique_ptr<GraphBinding> binding;
    EventLoopMonitor* monitor = nullptr;
};

// The first frame is swapped on the render thread; only its time is taken there.
void reportFirstFrame(QQuickWindow& window, EventLoopMonitor& monitor)
{
    auto reported = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &monitor,
        [reported, &monitor]() {
            if (reported->exchange(true)) {
                return;
            }
            const qint64 at = monitor.elapsedMs();
            QMetaObject::invokeMethod(&monitor, [&monitor, at]() {
                monitor.reportMilestone(QStringLiteral("first frame"), at);
            });
        },
        Qt::DirectConnection);
}

QString dataDirectoryArgument(const QStringList& arguments)
{
    const int at = arguments.indexOf(QStringLiteral("--data-dir"));
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

// Database, preferences, cloud client and graph; then the screens.
QCoro::Task<void> startServices(LorimekApp& ui, SingleInstance& instance, Session& session,
                                QStringList arguments)
{
    AppCore::Options options;
    options.dataDirectory = dataDirectoryArgument(arguments);
    options.arguments = arguments;
    options.clientFactory = [](const AppSecrets& secrets, QSettings& preferences,
                               CredentialStore& credentials) -> std::unique_ptr<BackendClient> {
        return SupabaseClient::create(secrets, preferences, credentials);
    };
    try {
        auto started = co_await AppCore::start(std::move(options));
        if (!started.ok()) {
            // Start-up has logged the failure; the window says why instead of showing the
            // screens, and quitting from there ends the process with code 1.
            ui.showStartupError(started.errorMessage());
            co_return;
        }
        session.core = std::move(started).value();
    } catch (const std::exception& e) {
        qCCritical(lcMain) << "Start-up failed:" << e.what();
        ui.showStartupError(QString::fromUtf8(e.what()));
        co_return;
    }
    AppCore* core = session.core.get();
    core->installInterruptHandler();
    QObject::connect(&instance, &SingleInstance::linkReceived, core,
                     [core](const QString& link) { core->handleLink(QUrl(link)); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, core,
                     [core]() { core->didChangeAppLifecycleState(AppLifecycleState::Detached); });
    session.binding = std::make_unique<GraphBinding>(ui.models(), core->graph());
    if (EventLoopMonitor* monitor = session.monitor) {
        QObject::connect(&core->graph(), &ServiceGraph::bootstrapFinished, monitor, [monitor]() {
            monitor->reportMilestone(QStringLiteral("bootstrap finished"), monitor->elapsedMs());
        });
    }
    ui.showInterface();
}

// The first image shown loads every image format plugin (about 20 ms of library loading); done
// beside the window's own start-up, the first page's images find them loaded.
void loadImageFormatsAside()
{
    QThreadPool::globalInstance()->start([] { QImageReader::supportedImageFormats(); });
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Lorimek"));
    QGuiApplication::setOrganizationName(QStringLiteral("Lorimek"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LORIMEK_VERSION));
    const QStringList arguments = app.arguments().mid(1);
    const std::unique_ptr<EventLoopMonitor> monitor = EventLoopMonitor::createIfEnabled(app);

    // A second launch hands its sign-in link to the running instance and ends.
    SingleInstance instance;
    if (!instance.claim(arguments.value(0))) {
        return 0;
    }

    applySceneGraph(
        chooseSceneGraph(readGraphicsSituation(QProcessEnvironment::systemEnvironment())));

    loadImageFormatsAside();

    // The window first: it shows the background while the services are prepared.
    LorimekApp ui;
    if (!ui.load()) {
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::activated, &ui, [&ui]() {
        if (QQuickWindow* window = ui.window()) {
            window->raise();
            window->requestActivate();
        }
    });

    Session session;
    session.monitor = monitor.get();
    if (monitor && ui.window()) {
        reportFirstFrame(*ui.window(), *monitor);
        EventLoopMonitor* m = monitor.get();
        QObject::connect(&ui.typeAhead(), &TypeAhead::keptFirstKey, m, [m]() {
            m->reportMilestone(QStringLiteral("typing kept"), m->elapsedMs());
        });
    }
    QTimer::singleShot(0, &ui, [&]() { startServices(ui, instance, session, arguments); });
    const int code = app.exec();
    session.binding.reset();
    return code;
}
