/*
 * Carries out the four desktop actions on Windows. Opening a file or a web address goes through a
 * replaceable shellOpen function, while revealing a file and copying its image start explorer and
 * powershell with arguments from WindowsFileActions. Both program cases share run, which waits for
 * the start and then for the end, each bounded by the configured timeout, and reports only
 * failures to start.
 */
#include "platform/windows_platform_files.h"

#include "core/utils/windows_file_actions.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

#include <QCoroProcess>
#include <QCoroSignal>

WindowsPlatformFiles::WindowsPlatformFiles()
    : WindowsPlatformFiles(Programs())
{
}

WindowsPlatformFiles::WindowsPlatformFiles(Programs programs)
    : m_programs(std::move(programs))
{
    // An empty function is replaced by the default, so a caller may supply its own.
    if (!m_programs.shellOpen) {
        // ShellExecute's "open" verb with the path as the file argument: nothing parses it.
        m_programs.shellOpen = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
}

QCoro::Task<FileActionResult> WindowsPlatformFiles::open(QString path)
{
    if (!QFileInfo::exists(path)) {
        co_return FileActionResult::failure(FileActionResult::Kind::FileMissing, path);
    }
    // fromLocalFile keeps characters such as # as part of the file name rather than reading them
    // as URL syntax.
    const QUrl url = QUrl::fromLocalFile(path);
    if (!m_programs.shellOpen(url)) {
        co_return FileActionResult::failure(FileActionResult::Kind::StartFailed, path);
    }
    co_return FileActionResult::done();
}

QCoro::Task<FileActionResult> WindowsPlatformFiles::revealInExplorer(QString path)
{
    if (!QFileInfo::exists(path)) {
        co_return FileActionResult::failure(FileActionResult::Kind::FileMissing, path);
    }
    const QStringList arguments = WindowsFileActions::revealArguments(path);
    co_return co_await run(m_programs.explorer, arguments);
}

QCoro::Task<FileActionResult> WindowsPlatformFiles::copyImage(QString path)
{
    if (!QFileInfo::exists(path)) {
        co_return FileActionResult::failure(FileActionResult::Kind::FileMissing, path);
    }
    const QStringList arguments = WindowsFileActions::copyImageArguments(path);
    co_return co_await run(m_programs.powershell, arguments);
}

QCoro::Task<FileActionResult> WindowsPlatformFiles::openUrl(QString url)
{
    if (!isWebAddress(url)) {
        co_return FileActionResult::failure(FileActionResult::Kind::NotAllowed, url);
    }
    // Parsed again in the same strict mode in which isWebAddress accepted it.
    const QUrl address(url, QUrl::StrictMode);
    if (!m_programs.shellOpen(address)) {
        co_return FileActionResult::failure(FileActionResult::Kind::StartFailed, url);
    }
    co_return FileActionResult::done();
}

QCoro::Task<FileActionResult> WindowsPlatformFiles::run(QString program, QStringList arguments)
{
    QProcess process;
    // The child gets no input, and its error output is forwarded to this process's own.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments, QIODevice::ReadOnly);
    // A missing program ends the start with an error rather than `started`.
    while (process.state() == QProcess::Starting) {
        // Each state change is awaited with the timeout; a timeout gives an empty result and ends
        // the loop while the process is still Starting.
        auto changed = qCoro(&process, &QProcess::stateChanged, m_programs.timeout);
        const auto state = co_await changed;
        if (!state) {
            break;
        }
    }
    // The start failed if the process never left Starting within the timeout, or if it stopped
    // because it could not start.
    const bool failed =
        process.state() == QProcess::Starting ||
        (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart);
    if (failed) {
        process.kill();
        co_return FileActionResult::failure(FileActionResult::Kind::StartFailed,
                                            program + QStringLiteral(": ") + process.errorString());
    }
    // Its exit code and output say nothing the user could act on.
    if (process.state() == QProcess::NotRunning) {
        // A program that has already ended is done, with no further wait.
        co_return FileActionResult::done();
    }
    auto waiter = qCoro(process);
    const bool finished = co_await waiter.waitForFinished(m_programs.timeout);
    // A program still running after the timeout is killed, then given up to a second to end before
    // process goes out of scope.
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    // Done even after a timeout, since the program did start.
    co_return FileActionResult::done();
}
