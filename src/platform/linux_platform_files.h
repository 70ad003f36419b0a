#pragma once

#include "platform/platform_files.h"

#include <QDBusConnection>

#include <chrono>
#include <optional>

// The Linux desktop actions: files and web addresses open through the desktop's default handler
// (xdg-open, started directly with the path or address as its one argument); "show in folder"
// asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) and opens the folder
// when no file manager answers; "copy image" puts the image and the file itself (text/uri-list)
// on the clipboard. The opener and the bus can be replaced (tests use stand-ins).
class LinuxPlatformFiles : public PlatformFiles {
public:
    struct Options {
        QString opener = QStringLiteral("xdg-open");
        std::optional<QDBusConnection> bus; // none: the session bus
        std::chrono::milliseconds revealTimeout{5000};
    };

    LinuxPlatformFiles();
    explicit LinuxPlatformFiles(Options options);

    QCoro::Task<FileActionResult> open(QString path) override;
    QCoro::Task<FileActionResult> revealInExplorer(QString path) override;
    QCoro::Task<FileActionResult> copyImage(QString path) override;
    QCoro::Task<FileActionResult> openUrl(QString url) override;

    static constexpr const char* fileManagerService = "org.freedesktop.FileManager1";
    static constexpr const char* fileManagerPath = "/org/freedesktop/FileManager1";

private:
    FileActionResult startOpener(const QString& argument) const;

    Options m_options;
};
