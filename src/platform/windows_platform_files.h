#pragma once

#include "platform/platform_files.h"

#include <QUrl>

#include <chrono>
#include <functional>

// The Windows desktop actions: the shell's default open action for files and web addresses,
// "explorer.exe /select,<path>", and PowerShell with the clipboard classes for images. Programs
// start directly with an argument list; the program paths and the shell call can be replaced
// (tests run stand-ins that record what they receive).
class WindowsPlatformFiles : public PlatformFiles {
public:
    struct Programs {
        QString explorer = QStringLiteral("explorer.exe");
        QString powershell = QStringLiteral("powershell");
        // The shell's default open action for a file or address; false when it refused.
        std::function<bool(const QUrl&)> shellOpen;
        std::chrono::milliseconds timeout{60'000};
    };

    WindowsPlatformFiles();
    explicit WindowsPlatformFiles(Programs programs);

    QCoro::Task<FileActionResult> open(QString path) override;
    QCoro::Task<FileActionResult> revealInExplorer(QString path) override;
    QCoro::Task<FileActionResult> copyImage(QString path) override;
    QCoro::Task<FileActionResult> openUrl(QString url) override;

private:
    QCoro::Task<FileActionResult> run(QString program, QStringList arguments);

    Programs m_programs;
};
