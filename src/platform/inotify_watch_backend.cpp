/*
 * Watches a directory tree recursively through one inotify descriptor and turns raw kernel events
 * into WatchEvent values emitted through changed. create walks the tree and adds one watch per
 * folder. m_pathOfWatch maps each watch descriptor to its folder path, and every helper reads or
 * rewrites that map. A socket notifier runs _readEvents whenever the descriptor is readable, and
 * each event then goes through _handle. The first half of a rename waits in m_pendingMoves for its
 * partner with the same cookie, and the single-shot timer reports any half still unpaired as a
 * deletion.
 */
#include "platform/inotify_watch_backend.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// Events concern folders only: IN_ONLYDIR makes inotify_add_watch fail on anything but a
// directory, and IN_DONT_FOLLOW stops a symlink from being watched through to its target. The SELF
// bits let the root's own removal or move be noticed.
constexpr quint32 kWatchMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM |
                               IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                               IN_DONT_FOLLOW;

// The second half of a rename is queued right after the first; give it a moment to arrive
// before a lone first half counts as a move out of the tree.
constexpr int kMovePairingMs = 30;

// True when path equals directory or lies inside it. The slash check after the prefix keeps a
// sibling with a longer name out. Example: with directory /a/b, the path /a/b/c gives true and
// /a/bc gives false.
bool isBelowOrSame(const QString& path, const QString& directory)
{
    return path == directory || (path.startsWith(directory) && path.size() > directory.size() &&
                                 path.at(directory.size()) == u'/');
}

} // namespace

// The Linux platform factory; it gives nullptr in the same cases as create.
std::unique_ptr<WatchBackend> createPlatformWatchBackend(const QString& root)
{
    return InotifyWatchBackend::create(root);
}

std::unique_ptr<InotifyWatchBackend> InotifyWatchBackend::create(const QString& root)
{
    // Absolute and cleaned, with no trailing slash, so the string joins in _handle and the prefix
    // checks in isBelowOrSame line up with the paths stored for each watch.
    const QString cleaned = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    if (!QFileInfo(cleaned).isDir())
        return nullptr;
    // Non-blocking, so _readEvents can read until the queue is empty without stalling the event
    // loop.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<InotifyWatchBackend> backend(new InotifyWatchBackend(fd, cleaned));
    backend->_addTree(cleaned, false);
    // An empty map means not even the root could be watched; the backend's destructor then closes
    // the descriptor when it goes out of scope.
    if (backend->m_pathOfWatch.isEmpty())
        return nullptr;
    return backend;
}

InotifyWatchBackend::InotifyWatchBackend(int fd, QString root)
    : m_fd(fd)
    , m_root(std::move(root))
    , m_notifier(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read))
{
    // Registered so that WatchEvent can be carried by queued signal connections.
    qRegisterMetaType<WatchEvent>();
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &InotifyWatchBackend::_readEvents);
    m_moveTimer.setSingleShot(true);
    m_moveTimer.setInterval(kMovePairingMs);
    // Events still queued in the kernel are read first, so a second half that has just arrived is
    // paired before the leftovers count as moved out of the tree.
    connect(&m_moveTimer, &QTimer::timeout, this, [this] {
        _readEvents();
        _flushUnpairedMoves();
    });
}

InotifyWatchBackend::~InotifyWatchBackend()
{
    // The timer and the notifier go before the descriptor is closed, so neither can call
    // _readEvents on a closed descriptor.
    m_moveTimer.stop();
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void InotifyWatchBackend::_readEvents()
{
    // The kernel returns only whole events, so each read holds complete records; a buffer this
    // size takes many events per call.
    alignas(inotify_event) char buffer[64 * 1024];
    while (m_fd >= 0) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        // Interrupted reads are retried. Any other failure, including the one that signals an
        // empty queue, ends the loop.
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
            _handle(event->wd, event->mask, event->cookie, name);
            // Each record is the fixed header followed by len bytes of padded name, so the next
            // record starts right after the name.
            offset += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    // The timer is not restarted while it runs, so the wait counts from the oldest unpaired half.
    if (!m_pendingMoves.empty() && !m_moveTimer.isActive())
        m_moveTimer.start();
}

void InotifyWatchBackend::_handle(int wd, quint32 mask, quint32 cookie, const QString& name)
{
    // The overflowed queue lost events, so the map and the tree are brought back in line by a full
    // rescan.
    if (mask & IN_Q_OVERFLOW) {
        _rescan();
        return;
    }
    // The kernel has dropped this watch, either because the folder was deleted or because
    // inotify_rm_watch removed it, so its descriptor is forgotten.
    if (mask & IN_IGNORED) {
        m_pathOfWatch.remove(wd);
        return;
    }
    const auto found = m_pathOfWatch.constFind(wd);
    // Events for descriptors already erased by _forgetTree or _closeAll land here and are ignored.
    if (found == m_pathOfWatch.constEnd())
        return;
    const QString directory = found.value();

    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        // The root itself went away or moved: nothing is left to watch at its path. Folders
        // below it are reported through their parents.
        if (directory == m_root)
            _closeAll();
        return;
    }
    // An event without a name concerns the watched folder itself and is not reported.
    if (name.isEmpty())
        return;

    const QString path = directory + u'/' + name;
    const bool isDirectory = mask & IN_ISDIR;

    // A new folder may already hold files by the time its watch is added, so its whole subtree is
    // walked and each file found is reported as created.
    if (mask & IN_CREATE) {
        if (isDirectory)
            _addTree(path, true);
        else
            emit changed({WatchEvent::Kind::Created, path, {}});
    } else if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
        // A write and the close after it each report Modified, so one save can give several
        // events.
        if (!isDirectory)
            emit changed({WatchEvent::Kind::Modified, path, {}});
    } else if (mask & IN_DELETE) {
        // A deleted folder is reported by its own path only; its watch ends with IN_IGNORED, which
        // clears it from the map.
        emit changed({WatchEvent::Kind::Deleted, path, {}});
    } else if (mask & IN_MOVED_FROM) {
        // The first half of a rename is held until a second half with the same cookie arrives, or
        // until the timer gives up on it.
        m_pendingMoves.push_back({cookie, path, isDirectory});
    } else if (mask & IN_MOVED_TO) {
        const auto source =
            std::find_if(m_pendingMoves.begin(), m_pendingMoves.end(),
                         [cookie](const PendingMove& m) { return m.cookie == cookie; });
        if (source == m_pendingMoves.end()) {
            // Moved in from outside the tree.
            if (isDirectory)
                _addTree(path, true);
            else
                emit changed({WatchEvent::Kind::Created, path, {}});
            return;
        }
        // Copied before erase, because erase invalidates source.
        const PendingMove move = *source;
        m_pendingMoves.erase(source);
        // A renamed folder keeps its watch descriptors, so only the stored paths are rewritten;
        // the kernel sends nothing for the files inside, so they are reported here.
        if (isDirectory) {
            _renameTree(move.path, path);
            _reportMovedTree(move.path, path);
        } else {
            emit changed({WatchEvent::Kind::Moved, move.path, path});
        }
    }
}

bool InotifyWatchBackend::_addWatch(const QString& directory)
{
    const QByteArray native = QFile::encodeName(directory);
    const int wd = inotify_add_watch(m_fd, native.constData(), kWatchMask);
    if (wd < 0)
        return false; // out of watches, unreadable, replaced by a file: that folder goes unwatched
    // Watching an already watched folder gives back the same descriptor, so insert just overwrites
    // its path.
    m_pathOfWatch.insert(wd, directory);
    return true;
}

void InotifyWatchBackend::_addTree(const QString& directory, bool reportFiles)
{
    // Depth-first with an explicit stack, so a deep tree does not deepen the call stack.
    QStringList pending{directory};
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        // Watch before listing, so nothing created in between is missed.
        if (!_addWatch(current))
            continue;
        QDirIterator it(current,
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            // Symlinks are neither followed nor reported, so a link to a folder cannot pull an
            // outside tree or a loop into the watch.
            if (info.isSymLink())
                continue;
            if (info.isDir())
                pending.append(info.filePath());
            else if (reportFiles && info.isFile())
                emit changed({WatchEvent::Kind::Created, info.filePath(), {}});
        }
    }
}

void InotifyWatchBackend::_renameTree(const QString& from, const QString& to)
{
    // Rewrites the prefix of every stored path at or below from. Example: with from /r/a and to
    // /r/b, /r/a/x becomes /r/b/x while /r/ab stays as it is.
    for (auto it = m_pathOfWatch.begin(); it != m_pathOfWatch.end(); ++it) {
        if (isBelowOrSame(it.value(), from))
            it.value() = to + it.value().mid(from.size());
    }
}

void InotifyWatchBackend::_forgetTree(const QString& directory)
{
    // The entry is erased now, so the IN_IGNORED that the kernel sends later removes nothing
    // further.
    for (auto it = m_pathOfWatch.begin(); it != m_pathOfWatch.end();) {
        if (isBelowOrSame(it.value(), directory)) {
            inotify_rm_watch(m_fd, it.key());
            it = m_pathOfWatch.erase(it);
        } else {
            ++it;
        }
    }
}

void InotifyWatchBackend::_reportMovedTree(const QString& from, const QString& to)
{
    // The old path of each file is rebuilt by swapping the prefix. Example: with from /r/a and to
    // /r/b, the file /r/b/c/f is reported as moved from /r/a/c/f.
    QDirIterator it(to, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString newPath = it.next();
        if (it.fileInfo().isSymLink())
            continue;
        emit changed({WatchEvent::Kind::Moved, from + newPath.mid(to.size()), newPath});
    }
}

void InotifyWatchBackend::_flushUnpairedMoves()
{
    // The list is emptied before any event is emitted.
    const std::vector<PendingMove> moves = std::exchange(m_pendingMoves, {});
    for (const PendingMove& move : moves) {
        // Moved out of the tree: a folder's watches would otherwise follow it to its new place.
        if (move.isDirectory)
            _forgetTree(move.path);
        emit changed({WatchEvent::Kind::Deleted, move.path, {}});
    }
}

void InotifyWatchBackend::_rescan()
{
    // Events were dropped: folders may have appeared unseen, files may have changed unseen.
    _flushUnpairedMoves();
    // If the root itself is gone, nothing is re-added. Otherwise every file is reported as created
    // again, since it is no longer known which ones changed.
    if (QFileInfo(m_root).isDir())
        _addTree(m_root, true);
}

void InotifyWatchBackend::_closeAll()
{
    // After this no folder is watched, watchCount is zero, and later events for the removed
    // descriptors find no entry.
    for (auto it = m_pathOfWatch.cbegin(); it != m_pathOfWatch.cend(); ++it)
        inotify_rm_watch(m_fd, it.key());
    m_pathOfWatch.clear();
    m_pendingMoves.clear();
}

#endif
