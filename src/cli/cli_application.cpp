#include "cli/cli_application.h"

#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "data/models/app_settings.h"
#include "providers/app_core.h"
#include "providers/service_graph.h"
#include "providers/settings_controller.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {
const char* const kUsage = R"(Usage: lorimek-cli [GLOBAL OPTIONS] COMMAND [ARGUMENTS]

Lorimek's headless front end: the same library as the desktop application.

Global options:
  --data-dir DIR     use the library in DIR instead of the user's own (also LORIMEK_DATA_DIR)
  --ocr auto|none    text recognition: the platform's engine (auto) or none
  --now ISO-8601     the current time for time phrases and recency
  --help             show this help
  --version          show the version

Commands:
  init               open, create or migrate the library and show where it lives

Exit codes: 0 success, 1 runtime error, 2 usage error.
)";
} // namespace

CliApplication::CliApplication(QStringList arguments)
    : m_arguments(std::move(arguments))
    , m_out(stdout)
    , m_err(stderr)
{
}

CliApplication::~CliApplication() = default;

int CliApplication::exec()
{
    int exitCode = kExitOk;
    QTimer::singleShot(0, [this, &exitCode]() -> QCoro::Task<void> {
        exitCode = co_await run();
        QCoreApplication::exit(exitCode);
    });
    QCoreApplication::exec();
    m_out.flush();
    m_err.flush();
    return exitCode;
}

QCoro::Task<int> CliApplication::run()
{
    QString error;
    m_options = CliOptions::parse(m_arguments, &error);
    if (!error.isEmpty()) {
        co_return usageError(error);
    }
    if (m_options.help) {
        co_return printUsage(m_out);
    }
    if (m_options.version) {
        m_out << "lorimek-cli " << LORIMEK_VERSION << Qt::endl;
        co_return kExitOk;
    }
    if (m_options.command.isEmpty()) {
        printUsage(m_err);
        co_return kExitUsage;
    }
    try {
        AppCore::Options options;
        options.dataDirectory = m_options.dataDirectory;
        auto started = co_await AppCore::start(std::move(options));
        if (!started.ok()) {
            co_return runtimeError(
                QStringLiteral("the library could not be opened: %1").arg(started.error()));
        }
        m_core = std::move(started).value();
        co_return co_await dispatch();
    } catch (const std::exception& e) {
        co_return runtimeError(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<int> CliApplication::dispatch()
{
    const QString& command = m_options.command;
    if (command == QLatin1String("init")) {
        co_return init();
    }
    co_return usageError(QStringLiteral("unknown command %1").arg(command));
}

int CliApplication::printUsage(QTextStream& out) const
{
    out << kUsage;
    out.flush();
    return kExitOk;
}

int CliApplication::usageError(const QString& message)
{
    m_err << "lorimek-cli: " << message << Qt::endl << "Try 'lorimek-cli --help'." << Qt::endl;
    return kExitUsage;
}

int CliApplication::runtimeError(const QString& message)
{
    m_err << "lorimek-cli: " << message << Qt::endl;
    return kExitRuntimeError;
}

int CliApplication::init()
{
    if (!m_options.arguments.isEmpty()) {
        return usageError(QStringLiteral("init takes no arguments"));
    }
    const AppSettings& settings = m_core->graph().settingsProvider().settings();
    m_out << "Library: " << m_core->paths().supportDirectory() << Qt::endl
          << "Database: " << m_core->database().filePath() << Qt::endl
          << "Watched folders: "
          << (settings.watchedFolders().isEmpty()
                  ? QStringLiteral("(none)")
                  : settings.watchedFolders().join(QLatin1String(", ")))
          << Qt::endl;
    return kExitOk;
}
