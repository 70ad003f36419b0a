#pragma once

#include "services/watcher/watch_backend.h"

#include <QHash>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

// Recursive folder watching with Linux inotify: one watch per folder of the tree, new folders
// added as they appear, renames paired by their cookie.
class InotifyWatchBackend final : public WatchBackend {
    Q_OBJECT
public:
    // nullptr when inotify is unavailable or the root cannot be watched.
    static std::unique_ptr<InotifyWatchBackend> create(const QString& root);
    ~InotifyWatchBackend() override;

    QString root() const override { return m_root; }
    // Number of folders under watch (the root included).
    int watchCount() const { return int(m_pathOfWatch.size()); }

private:
    InotifyWatchBackend(int fd, QString root);

    struct PendingMove {
        quint32 cookie = 0;
        QString path;
        bool isDirectory = false;
    };

    void _readEvents();
    void _handle(int wd, quint32 mask, quint32 cookie, const QString& name);
    // Watches `directory` and every folder below it; with `reportFiles`, each file found is
    // reported as created (it may have appeared before its folder was watched).
    void _addTree(const QString& directory, bool reportFiles);
    bool _addWatch(const QString& directory);
    void _renameTree(const QString& from, const QString& to);
    void _forgetTree(const QString& directory);
    void _reportMovedTree(const QString& from, const QString& to);
    void _flushUnpairedMoves();
    void _rescan();
    void _closeAll();

    int m_fd = -1;
    QString m_root;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<int, QString> m_pathOfWatch;
    std::vector<PendingMove> m_pendingMoves;
    QTimer m_moveTimer;
};
