#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>

// How a desktop action ended. Only what the user must hear about is told apart; a program that
// ran but failed is not noticed (the desktop reports its own errors).
struct FileActionResult {
    enum class Kind {
        Done,
        FileMissing, // nothing exists at the path any more
        NotAllowed,  // an address other than http(s)
        StartFailed, // the helper program could not be started
        Unreadable,  // the file exists but its image cannot be read
    };
    Kind kind = Kind::Done;
    QString detail; // for the log

    bool ok() const { return kind == Kind::Done; }
    static FileActionResult done() { return {}; }
    static FileActionResult failure(Kind kind, QString detail = QString())
    {
        return FileActionResult{kind, std::move(detail)};
    }
};

// The four desktop actions of the viewer and the update banner: open a file with its default
// application, show it selected in the file manager, put its image on the clipboard, open a web
// address. Each returns once the program it started has taken the request.
class PlatformFiles {
public:
    virtual ~PlatformFiles() = default;

    virtual QCoro::Task<FileActionResult> open(QString path) = 0;
    virtual QCoro::Task<FileActionResult> revealInExplorer(QString path) = 0;
    virtual QCoro::Task<FileActionResult> copyImage(QString path) = 0;
    // Only http and https addresses are opened.
    virtual QCoro::Task<FileActionResult> openUrl(QString url) = 0;

    // The actions of the platform this runs on.
    static std::unique_ptr<PlatformFiles> create();
    static bool isWebAddress(const QString& url);
};
