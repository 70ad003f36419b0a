#pragma once

#include "core/utils/result.h"

#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#include <QCoroTask>

#include <optional>

class AppCore;
class AppDatabase;
class ScreenshotRepository;

// The library commands of lorimek-cli. Each takes the words after its name and gives the exit
// code (0 success, 1 runtime error, 2 usage error).
class LibraryCommands {
public:
    LibraryCommands(AppCore& core, QTextStream& out, QTextStream& err);

    QCoro::Task<int> index(QStringList arguments);
    QCoro::Task<int> watch(QStringList arguments);
    int show(const QStringList& arguments);
    int stats(const QStringList& arguments);
    QCoro::Task<int> ocr(QStringList arguments);
    QCoro::Task<int> folders(QStringList arguments);
    QCoro::Task<int> settings(QStringList arguments);
    int search(const QStringList& arguments);
    int explain(const QStringList& arguments);

    // Every column of one stored row as the JSON object "show --json" prints; none when missing.
    static std::optional<QJsonObject> screenshotJson(const AppDatabase& database, qint64 id);
    // A screenshot named by its id or by its path (as given, or made absolute); none when the
    // library has no such screenshot.
    static Result<std::optional<qint64>> resolveScreenshot(const ScreenshotRepository& repository,
                                                           const QString& idOrPath);

private:
    int usage(const QString& message);
    int failure(const QString& message);
    int failure(const Error& error);

    AppCore& m_core;
    QTextStream& m_out;
    QTextStream& m_err;
};
