#pragma once

#include <QObject>
#include <QString>

#include <memory>

// One change below a watched folder, as the platform's notification backend reports it.
struct WatchEvent {
    enum class Kind { Created, Modified, Deleted, Moved };
    Kind kind = Kind::Modified;
    QString path;    // the path concerned; for a move, the old path
    QString newPath; // for a move only: where it went
};

// A recursive change subscription for one folder tree. It follows the tree as it changes (new
// sub-folders are watched as they appear) and pairs renames inside the tree into move events; a
// move in from outside arrives as Created, a move out as Deleted. After the system drops events it
// walks the tree again and reports every file it finds as Created. Events come on the thread that
// created the backend, through its event loop.
class WatchBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WatchBackend() override = default;

    // The folder this subscription covers.
    virtual QString root() const = 0;

signals:
    void changed(const WatchEvent& event);
};

// A subscription for the tree below `root` with the platform's notifications, or nullptr when the
// folder cannot be watched (missing, unreadable, no notification support).
std::unique_ptr<WatchBackend> createPlatformWatchBackend(const QString& root);

Q_DECLARE_METATYPE(WatchEvent)
