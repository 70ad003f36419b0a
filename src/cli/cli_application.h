#pragma once

#include "cli/cli_options.h"

#include <QStringList>
#include <QTextStream>

#include <QCoroTask>

#include <memory>
#include <optional>

class AppCore;

// lorimek-cli: a headless front end over the same service graph as the application.
class CliApplication {
public:
    explicit CliApplication(QStringList arguments);
    ~CliApplication();

    // Runs the command on the event loop and returns the exit code.
    int exec();

private:
    QCoro::Task<void> runAndExit();
    QCoro::Task<int> run();
    QCoro::Task<int> dispatch();
    int printUsage(QTextStream& out) const;
    int usageError(const QString& message);
    int runtimeError(const QString& message);

    int init();

    QStringList m_arguments;
    CliOptions m_options;
    std::unique_ptr<AppCore> m_core;
    std::optional<int> m_exitCode;
    QTextStream m_out;
    QTextStream m_err;
};
