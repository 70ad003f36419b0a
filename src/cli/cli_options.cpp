/*
 * Parses the global options that come before the command, accepting both "--name value" and
 * "--name=value". Scanning stops at the first word that does not start with "--", or at a lone
 * "--", which is skipped; the next word is the command and the rest are its arguments. The first
 * bad option ends parsing with the partly filled options and an error message. The two report
 * helpers write the shared "lorimek-cli: " error format and return the matching exit code.
 */
#include "cli/cli_options.h"

#include <QTextStream>

CliOptions CliOptions::parse(const QStringList& arguments, QString* error)
{
    CliOptions options;
    int i = 0;
    // Moves i onto the value it consumes, so the loop's own ++i continues at the word after it; at
    // the end of the list it sets the error and gives nothing.
    const auto valueOf = [&](const QString& name) -> std::optional<QString> {
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("%1 needs a value").arg(name);
            return std::nullopt;
        }
        return arguments.at(++i);
    };
    for (; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Example: for "--ocr none index a.png", --ocr consumes "none" and the scan stops at
        // "index", which becomes the command with arguments ["a.png"].
        if (!argument.startsWith(QLatin1String("--")) || argument == QLatin1String("--")) {
            break;
        }
        QString name = argument;
        std::optional<QString> inlineValue;
        // eq > 0 splits "--data-dir=/tmp/lib" into the name "--data-dir" and the value "/tmp/lib";
        // "--data-dir=" gives an empty value.
        if (const int eq = argument.indexOf(QLatin1Char('=')); eq > 0) {
            name = argument.left(eq);
            inlineValue = argument.mid(eq + 1);
        }
        const auto value = [&]() { return inlineValue ? inlineValue : valueOf(name); };
        if (name == QLatin1String("--help")) {
            options.help = true;
        } else if (name == QLatin1String("--version")) {
            options.version = true;
        } else if (name == QLatin1String("--data-dir")) {
            const auto v = value();
            if (!v || v->isEmpty()) {
                // Keeps valueOf's "needs a value" message when the value was missing; only an
                // empty value gets this one.
                if (error->isEmpty()) {
                    *error = QStringLiteral("--data-dir needs a folder");
                }
                return options;
            }
            options.dataDirectory = *v;
        } else if (name == QLatin1String("--ocr")) {
            const auto v = value();
            if (!v || (*v != QLatin1String("auto") && *v != QLatin1String("none"))) {
                *error = QStringLiteral("--ocr takes auto or none");
                return options;
            }
            options.ocr = *v;
        } else if (name == QLatin1String("--now")) {
            const auto v = value();
            // A missing value becomes an invalid date too, so both cases get the same message.
            const QDateTime now = v ? QDateTime::fromString(*v, Qt::ISODateWithMs) : QDateTime();
            if (!now.isValid()) {
                *error = QStringLiteral("--now takes an ISO-8601 date-time, such as "
                                        "2025-03-12T15:30:00");
                return options;
            }
            options.now = now;
        } else {
            *error = QStringLiteral("unknown option %1").arg(argument);
            return options;
        }
    }
    // Only a lone "--" that stopped the scan is skipped, so a command word starting with "--" can
    // follow it.
    if (i < arguments.size() && arguments.at(i) == QLatin1String("--")) {
        ++i;
    }
    if (i < arguments.size()) {
        options.command = arguments.at(i);
        options.arguments = arguments.mid(i + 1);
    }
    return options;
}

int reportUsageError(QTextStream& err, const QString& message)
{
    err << "lorimek-cli: " << message << Qt::endl << "Try 'lorimek-cli --help'." << Qt::endl;
    return kExitUsage;
}

int reportRuntimeError(QTextStream& err, const QString& message)
{
    err << "lorimek-cli: " << message << Qt::endl;
    return kExitRuntimeError;
}
