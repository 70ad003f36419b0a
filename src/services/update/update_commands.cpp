/*
 * Runs the command line's update check: it validates the words after "update", awaits
 * checkForUpdate with the given options and writes the result on `out`, either as one compact JSON
 * line or as readable lines. Usage errors go to `err` with exit code 2; every other path returns
 * 0.
 */
#include "services/update/update_commands.h"

#include <QJsonDocument>
#include <QJsonObject>

QCoro::Task<int> runUpdateCommand(QStringList arguments, QTextStream& out, QTextStream& err)
{
    // Not a coroutine: the options are handed over outside any co_await expression.
    return runUpdateCommand(std::move(arguments), out, err, UpdateCheckOptions());
}

QCoro::Task<int> runUpdateCommand(QStringList arguments, QTextStream& out, QTextStream& err,
                                  UpdateCheckOptions options)
{
    // Only the exact form "check --json" counts; "check -v" or any third word falls to the usage
    // error below.
    const bool json = arguments.size() == 2 && arguments[1] == QLatin1String("--json");
    if (arguments.isEmpty() || arguments[0] != QLatin1String("check") ||
        (arguments.size() > 1 && !json)) {
        err << "Usage: update check [--json]" << Qt::endl;
        co_return 2;
    }
    const std::optional<UpdateInfo> info = co_await checkForUpdate(options);
    if (json) {
        // A failed check and an up-to-date run both give updateAvailable false, since
        // checkForUpdate returns none for either.
        QJsonObject report{{QStringLiteral("currentVersion"), options.runningVersion},
                           {QStringLiteral("updateAvailable"), info.has_value()}};
        if (info) {
            report.insert(QStringLiteral("version"), info->version);
            report.insert(QStringLiteral("notes"), info->notes);
            report.insert(QStringLiteral("windows"), info->windows);
        }
        out << QJsonDocument(report).toJson(QJsonDocument::Compact) << Qt::endl;
        co_return 0;
    }
    if (!info) {
        out << "Lorimek " << options.runningVersion << " is up to date" << Qt::endl;
        co_return 0;
    }
    out << "Update available: v" << info->version << Qt::endl
        << "Download: " << info->windows << Qt::endl;
    if (!info->notes.isEmpty()) {
        out << "Notes: " << info->notes << Qt::endl;
    }
    co_return 0;
}
