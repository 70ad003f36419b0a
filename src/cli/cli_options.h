#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

// The command line's global options and the command with its own arguments.
struct CliOptions {
    QString dataDirectory;
    QString ocr = QStringLiteral("auto"); // auto | none
    std::optional<QDateTime> now;
    bool help = false;
    bool version = false;
    QString command;
    QStringList arguments;

    // Empty error: parsed. Otherwise a usage error to print.
    static CliOptions parse(const QStringList& arguments, QString* error);
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitRuntimeError = 1;
inline constexpr int kExitUsage = 2;
// The command ran to its end but found (or left) something wrong: `check` with problems, `index`
// with files that could not be indexed.
inline constexpr int kExitProblems = 3;

// Reports a mistake in the command line on `err`, with the hint to --help; returns kExitUsage.
int reportUsageError(QTextStream& err, const QString& message);
// Reports a failure of the command on `err`; returns kExitRuntimeError.
int reportRuntimeError(QTextStream& err, const QString& message);
