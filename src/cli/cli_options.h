#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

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
