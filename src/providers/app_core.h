#pragma once

#include "core/config/app_paths.h"
#include "core/config/app_secrets.h"
#include "core/utils/result.h"
#include "platform/credential_store.h"
#include "providers/lifecycle_flusher.h"

#include <QDateTime>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class AppDatabase;
class BackendClient;
class ServiceGraph;

// The process's start-up core shared by the application and the command line: the support folder,
// the database, the preference store, the cloud client with its session and links, the service
// graph, the periodic checkpoint and the close on detach or interrupt.
class AppCore : public QObject {
    Q_OBJECT
public:
    using ClientFactory = std::function<std::unique_ptr<BackendClient>(
        const AppSecrets&, QSettings& preferences, CredentialStore& credentials)>;

    struct Options {
        QString dataDirectory; // --data-dir; empty: LORIMEK_DATA_DIR or the platform's folder
        QStringList arguments; // launch arguments without the program; the first may be a link
        std::unique_ptr<CredentialStore> credentials; // default: the system's store
        ClientFactory clientFactory;                  // default: no cloud client
        std::function<QDateTime()> clock;             // default: the current time
        bool recognizeText = true;                    // false: images have no text (--ocr none)
        std::function<QDateTime()> libraryClock;      // "now" of searches; default: the clock
        std::chrono::milliseconds sessionWait{5000};
        std::chrono::milliseconds checkpointInterval{30000};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    };

    static inline const QString linkScheme = QStringLiteral("io.supabase.lorimek://");

    // Runs start-up from the support-folder lookup to the graph, the checkpoint timer and the
    // lifecycle flusher. Fails (after logging it) when the database cannot open.
    static QCoro::Task<Result<std::unique_ptr<AppCore>>> start(Options options);

    ~AppCore() override;

    const AppPaths& paths() const { return m_paths; }
    const AppSecrets& secrets() const { return m_secrets; }
    AppDatabase& database() const { return *m_database; }
    QSettings& preferences() const { return *m_preferences; }
    CredentialStore& credentials() const { return *m_credentials; }
    BackendClient* backendClient() const { return m_client.get(); }
    ServiceGraph& graph() const { return *m_graph; }

    void didChangeAppLifecycleState(AppLifecycleState state);
    // SIGINT: close the database, then end the process with exit code 0.
    void installInterruptHandler();

public slots:
    // The deep-link stream: asks the client for a session; errors are ignored.
    void handleLink(const QUrl& link);

private:
    explicit AppCore(Options options);
    QCoro::Task<void> connectBackend();
    QCoro::Task<void> waitForStoredSession();

    Options m_options;
    AppPaths m_paths;
    AppSecrets m_secrets;
    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<CredentialStore> m_credentials;
    std::unique_ptr<BackendClient> m_client;
    std::unique_ptr<ServiceGraph> m_graph;
    QTimer m_checkpointTimer;
    LifecycleFlusher m_flusher;
};
