/*
 * Runs one command-line invocation inside the Qt event loop: exec schedules runAndExit, which
 * awaits run and then ends the loop with the code it got. run parses the global options and
 * answers parse errors, help, version and a missing command without opening anything. The update
 * command runs before any library is started; every other command first starts AppCore with the
 * data directory, the text-recognition choice and an optional fixed clock. dispatch then hands the
 * command's own arguments to LibraryCommands, CheckCommand, CollectionCommands or the account
 * runner. m_core is set only by run, so dispatch and init rely on run having started the core.
 */
#include "cli/cli_application.h"

#include "cli/check_command.h"
#include "cli/collection_commands.h"
#include "cli/library_commands.h"
#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "data/models/app_settings.h"
#include "providers/app_core.h"
#include "providers/service_graph.h"
#include "providers/settings_controller.h"
#include "services/cloud/account_commands.h"
#include "services/cloud/supabase_client.h"
#include "services/update/update_commands.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {
// Printed on standard output for --help and on standard error when no command is given; the exit
// codes listed at its end are the constants declared in cli_options.h.
const char* const kUsage = R"(Usage: lorimek-cli [GLOBAL OPTIONS] COMMAND [ARGUMENTS]

Lorimek's headless front end: the same library as the desktop application.

Global options:
  --data-dir DIR     use the library in DIR instead of the user's own (also LORIMEK_DATA_DIR)
  --ocr auto|none    text recognition: the platform's engine (auto) or none
  --now ISO-8601     the current time for time phrases and recency
  --help             show this help
  --version          show the version

Commands:
  init                          open, create or migrate the library and show where it lives
  index [--json] PATH...        index image files and folders; waits until all are done
  watch                         index the watched folders as files arrive, until Ctrl+C
  show [--json] ID|PATH         everything stored about one screenshot
  stats [--json]                totals by status, favourites, categories, collections, size
  check [--repair] [--json]     verify the database and full-text index; list screenshots
                                stuck, failed or gone from disk (--repair rebuilds damaged
                                indexes and requeues stuck and failed screenshots)
  ocr PATH                      the recognised text of one image
  search [--json] [--limit N] [--open ID] TEXT...
                                ranked results (--open records an opening with the text)
  explain --json TEXT...        how a search text is understood
  folders list | folders add DIR | folders remove DIR
  settings set cloudSyncEnabled|syncImagesToCloud|indexingPaused true|false
  collections [--json]          the collections, newest first, with their counts
  collections create NAME | collections rename ID NAME | collections delete ID
  collections add ID SHOT... | collections remove ID SHOT...
                                (SHOT is a screenshot's id or path, as for show)
  favorite SHOT on|off          mark or unmark a favourite
  account signin EMAIL | account signup EMAIL [--name NAME] | account signout
  account status [--json]       (passwords are read from standard input)
  update check [--json]         compare this version with the newest release

Exit codes: 0 success, 1 runtime error, 2 usage error, 3 check found problems, or index
could not index some files (the others were; each is named on standard error).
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
    // The zero-delay timer starts the command only once QCoreApplication::exec is running, so the
    // awaited steps have a live loop to resume on and the exit call at the end reaches a running
    // loop.
    QTimer::singleShot(0, [this] { runAndExit(); });
    // Returns when runAndExit calls exit, or when something else stops the loop, such as an
    // interrupt.
    const int loopCode = QCoreApplication::exec();
    // Flushed here so everything the command wrote reaches stdout and stderr before the exit code
    // is handed back.
    m_out.flush();
    m_err.flush();
    // An interrupt ends the loop (code 0) without the command finishing.
    return m_exitCode.value_or(loopCode);
}

QCoro::Task<void> CliApplication::runAndExit()
{
    // The code is stored before the loop is stopped, so exec can tell a finished command from a
    // loop that ended on its own.
    m_exitCode = co_await run();
    QCoreApplication::exit(*m_exitCode);
}

QCoro::Task<int> CliApplication::run()
{
    // Stays empty when parsing succeeded; any text is the usage message to print.
    QString error;
    m_options = CliOptions::parse(m_arguments, &error);
    // Parse errors win over --help: with "--help --bogus", parsing stops with an error, so the
    // result is a usage error (exit 2), not the help text.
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
    // Global options with no command print the usage on standard error and exit 2.
    if (m_options.command.isEmpty()) {
        printUsage(m_err);
        co_return kExitUsage;
    }
    try {
        if (m_options.command == QLatin1String("update")) {
            // The update check needs no library.
            co_return co_await runUpdateCommand(m_options.arguments, m_out, m_err);
        }
        AppCore::Options options;
        options.dataDirectory = m_options.dataDirectory;
        // Any value other than "none" turns recognition on; parse only lets "auto" or "none"
        // through.
        options.recognizeText = m_options.ocr != QLatin1String("none");
        // The parsed instant is captured by value, so the library's clock returns that same time
        // on every call, keeping time phrases and recency stable for one run.
        if (m_options.now) {
            const QDateTime now = *m_options.now;
            options.libraryClock = [now] { return now; };
        }
        // The factory builds the cloud backend client from the secrets, preferences and credential
        // store it is given.
        options.clientFactory = [](const AppSecrets& secrets, QSettings& preferences,
                                   CredentialStore& credentials) -> std::unique_ptr<BackendClient> {
            return SupabaseClient::create(secrets, preferences, credentials);
        };
        // A failed start is reported as a runtime error (exit 1) with the start's own message.
        auto started = co_await AppCore::start(std::move(options));
        if (!started.ok()) {
            co_return runtimeError(
                QStringLiteral("the library could not be opened: %1").arg(started.errorMessage()));
        }
        // From here the application owns the started core until it is destroyed.
        m_core = std::move(started).value();
        co_return co_await dispatch();
    } catch (const std::exception& e) {
        co_return runtimeError(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<int> CliApplication::dispatch()
{
    const QString& command = m_options.command;
    // init is answered before LibraryCommands is constructed; every other command goes through the
    // chain of comparisons below.
    if (command == QLatin1String("init")) {
        co_return init();
    }
    LibraryCommands library(*m_core, m_out, m_err);
    const QStringList& arguments = m_options.arguments;
    if (command == QLatin1String("index")) {
        co_return co_await library.index(arguments);
    }
    if (command == QLatin1String("watch")) {
        co_return co_await library.watch(arguments);
    }
    if (command == QLatin1String("show")) {
        co_return library.show(arguments);
    }
    if (command == QLatin1String("stats")) {
        co_return library.stats(arguments);
    }
    if (command == QLatin1String("check")) {
        CheckCommand check(*m_core, m_out, m_err);
        co_return check.run(arguments);
    }
    if (command == QLatin1String("ocr")) {
        co_return co_await library.ocr(arguments);
    }
    if (command == QLatin1String("folders")) {
        co_return co_await library.folders(arguments);
    }
    if (command == QLatin1String("settings")) {
        co_return co_await library.settings(arguments);
    }
    if (command == QLatin1String("search")) {
        co_return library.search(arguments);
    }
    if (command == QLatin1String("explain")) {
        co_return library.explain(arguments);
    }
    // Both commands share one CollectionCommands, which picks the method by the command word.
    if (command == QLatin1String("collections") || command == QLatin1String("favorite")) {
        CollectionCommands collections(*m_core, m_out, m_err);
        co_return command == QLatin1String("favorite") ? collections.favorite(arguments)
                                                       : collections.collections(arguments);
    }
    if (command == QLatin1String("account")) {
        // A stream over standard input is created only for this command, since account sign-in and
        // sign-up read passwords from it.
        QTextStream input(stdin);
        co_return co_await runAccountCommand(arguments, m_core->graph().cloudSyncServiceProvider(),
                                             input, m_out, m_err);
    }
    // An unknown command is noticed only after the library has been started, so a mistyped command
    // still opens, creates or migrates the library first.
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
    return reportUsageError(m_err, message);
}

int CliApplication::runtimeError(const QString& message)
{
    return reportRuntimeError(m_err, message);
}

int CliApplication::init()
{
    // Any extra word, even an option such as --json, is a usage error here.
    if (!m_options.arguments.isEmpty()) {
        return usageError(QStringLiteral("init takes no arguments"));
    }
    const AppSettings& settings = m_core->graph().settingsProvider().settings();
    // Watched folders are joined with ", "; an empty list prints "(none)".
    m_out << "Library: " << m_core->paths().supportDirectory() << Qt::endl
          << "Database: " << m_core->database().filePath() << Qt::endl
          << "Watched folders: "
          << (settings.watchedFolders().isEmpty()
                  ? QStringLiteral("(none)")
                  : settings.watchedFolders().join(QLatin1String(", ")))
          << Qt::endl;
    return kExitOk;
}
