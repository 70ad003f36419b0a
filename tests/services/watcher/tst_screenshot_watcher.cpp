/*
 * Tests the screenshot watcher in three layers. First come the static helpers that decide which
 * paths are images and which are excluded. Next is the one-shot folder scan, which returns found
 * files, skipped folders and the roots it listed. Last is the live watcher, which emits discovered
 * once a new image has stopped changing and removed when one goes away. Live tests use the
 * default-constructed watcher with real file changes; others pass a factory returning a
 * FakeBackend so events can be fired on demand. Polls, timers and notifications are delivered only
 * while the event loop runs, which the QTRY macros and qWait provide.
 */
#include "services/watcher/screenshot_watcher.h"

#include "support/unprivileged_scope.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoroTask>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

// Registers PathCase so it can be a QTest data column.
Q_DECLARE_METATYPE(PathCase)

namespace {

// Short polls keep the live tests quick; the writer below runs far faster than them.
constexpr auto kInterval = 100ms;
// Upper bound for each QTRY wait; the macros return as soon as the condition holds, so a generous
// limit costs nothing when things are fast.
constexpr int kPublishTimeoutMs = 10'000;

// Blocks until the scan coroutine finishes; by default paths are compared as the running platform
// compares them.
FolderScan runScan(const QStringList& folders, const QStringList& patterns,
                   PathCase rule = platformPathCase())
{
    return QCoro::waitFor(ScreenshotWatcher::scan(folders, patterns, rule));
}

// Creates missing parent folders first. The default 100 bytes keep the file non-empty, since an
// empty file is never published. The QFile closes when it leaves scope, so the content is written
// when this returns. False means the open failed or fewer bytes were written.
bool writeFile(const QString& path, const QByteArray& bytes = QByteArray(100, 'x'))
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(bytes) == bytes.size();
}

QStringList paths(const QList<DiscoveredFile>& files)
{
    QStringList result;
    for (const DiscoveredFile& file : files)
        result.append(file.path());
    return result;
}

// Each discovered emission carries the DiscoveredFile as its first argument; the paths stay in
// emission order.
QStringList discoveredPaths(const QSignalSpy& spy)
{
    QStringList result;
    for (const QList<QVariant>& args : spy)
        result.append(args.at(0).value<DiscoveredFile>().path());
    return result;
}

// removed carries the path as a plain string.
QStringList removedPaths(const QSignalSpy& spy)
{
    QStringList result;
    for (const QList<QVariant>& args : spy)
        result.append(args.at(0).toString());
    return result;
}

// Events on demand, for what the real notifications cannot be made to do reliably.
class FakeBackend : public WatchBackend {
public:
    // The root is the folder the watcher asked the factory to watch.
    explicit FakeBackend(QString root)
        : m_root(std::move(root))
    {
    }
    QString root() const override { return m_root; }
    // Emits one WatchEvent built from the three values; newPath stays empty unless a test passes
    // one, as for a rename.
    void fire(WatchEvent::Kind kind, const QString& path, const QString& newPath = {})
    {
        emit changed({kind, path, newPath});
    }

private:
    QString m_root;
};

} // namespace

class TestScreenshotWatcher : public QObject {
    Q_OBJECT

private:
    // The short stability interval keeps live tests quick; the watcher is otherwise
    // default-constructed.
    std::unique_ptr<ScreenshotWatcher> liveWatcher()
    {
        auto watcher = std::make_unique<ScreenshotWatcher>();
        watcher->setStabilityInterval(kInterval);
        return watcher;
    }

private slots:
    void imagePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("image");
        // The rows expect only the extension of the last path component to count, compared without
        // regard to case and after either kind of slash. A name that is only ".png", an extension
        // followed by another, or a dot in a folder name does not make an image.
        QTest::newRow("upper-case extension") << "/shots/Shot.PNG" << true;
        QTest::newRow("jpeg") << "/shots/a.jpeg" << true;
        QTest::newRow("webp") << "C:\\Shots\\b.webp" << true;
        QTest::newRow("gif") << "c.gif" << true;
        QTest::newRow("text") << "/shots/notes.txt" << false;
        QTest::newRow("double extension") << "/shots/archive.png.zip" << false;
        QTest::newRow("no dot") << "/shots/png" << false;
        QTest::newRow("only leading dot") << "/shots/.png" << false;
        QTest::newRow("dot in folder only") << "/shots.png/readme" << false;
        QTest::newRow("windows folder dot") << "C:\\a.png\\file" << false;
    }

    void imagePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, image);
        QCOMPARE(DiscoveredFile::isImagePath(path), image);
    }

    void excludePatterns()
    {
        // Patterns are trimmed and lower-cased, and blank ones dropped. A path is excluded when it
        // contains a pattern, ignoring case, whether in a folder name (TEMP, Drafts) or in a file
        // name (draft-1).
        const QStringList prepared = ScreenshotWatcher::prepareExcludePatterns({"  ", "Temp ", ""});
        QCOMPARE(prepared, QStringList{"temp"});
        QVERIFY(ScreenshotWatcher::isExcluded("C:\\Shots\\TEMP\\x.png", prepared));
        QVERIFY(!ScreenshotWatcher::isExcluded("C:\\Shots\\x.png", prepared));
        const QStringList draft = ScreenshotWatcher::prepareExcludePatterns({"draft"});
        QVERIFY(ScreenshotWatcher::isExcluded("C:\\Shots\\draft-1.png", draft));
        QVERIFY(ScreenshotWatcher::isExcluded("C:\\Drafts\\a.png", draft));
    }

    void scanListsEachImageOnce()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("Shots");
        QVERIFY(writeFile(root + "/a.png"));
        QVERIFY(writeFile(root + "/Sub/b.JPG"));
        QVERIFY(writeFile(root + "/Sub/Deeper/c.webp"));
        QVERIFY(writeFile(root + "/Sub/notes.txt"));
        // Excluded by the " temp " pattern passed below, which is trimmed and matched regardless
        // of case.
        QVERIFY(writeFile(root + "/Temp/hidden.png"));
        // An empty image is still listed by the scan, unlike the watcher, which never publishes
        // one.
        QVERIFY(writeFile(root + "/empty.png", {}));
        QVERIFY(writeFile(dir.filePath("elsewhere/linked.png")));
        // Neither the linked file nor the linked folder appears in the result, so the scan does
        // not follow symbolic links.
        QVERIFY(QFile::link(dir.filePath("elsewhere/linked.png"), root + "/link.png"));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), root + "/linkdir"));

        // Sub is passed again as a root but its files appear once, and the missing folder is
        // neither listed nor reported as skipped.
        const FolderScan result =
            runScan({root, root + "/Sub", dir.filePath("missing")}, {" temp "});
        QStringList found = paths(result.files);
        found.sort();
        QStringList expected{root + "/Sub/Deeper/c.webp", root + "/Sub/b.JPG", root + "/a.png",
                             root + "/empty.png"};
        expected.sort();
        QCOMPARE(found, expected);
        for (const DiscoveredFile& file : result.files) {
            QCOMPARE(file.size(), QFileInfo(file.path()).size());
            QCOMPARE(file.modified(), QFileInfo(file.path()).lastModified());
        }
        QVERIFY(result.skipped.isEmpty());
        // Only roots that exist and could be read count as listed, in the order given.
        QCOMPARE(result.listedRoots, (QStringList{root, root + "/Sub"}));
    }

    void scanNestedFolderFirst()
    {
        // The first folder that lists a file wins; the parent does not list it again.
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("Sub/b.png")));
        QVERIFY(writeFile(dir.filePath("a.png")));
        // Sub comes first, so its file is listed before the parent's own a.png.
        const FolderScan result = runScan({dir.filePath("Sub"), dir.path()}, {});
        QCOMPARE(paths(result.files),
                 (QStringList{dir.filePath("Sub/b.png"), dir.filePath("a.png")}));
    }

    void scanComparesPathsAsTheFileSystemDoes_data()
    {
        QTest::addColumn<PathCase>("rule");
        QTest::addColumn<int>("listed");
        QTest::newRow("case-sensitive (Linux)") << PathCase::Sensitive << 2;
        QTest::newRow("case-insensitive (Windows)") << PathCase::Insensitive << 1;
    }

    void scanComparesPathsAsTheFileSystemDoes()
    {
        QFETCH(PathCase, rule);
        QFETCH(int, listed);
        QTemporaryDir dir;
        // The two names differ only in case; a case-insensitive rule takes them for one file and
        // lists it once.
        QVERIFY(writeFile(dir.filePath("a-case.bmp")));
        QVERIFY(writeFile(dir.filePath("A-case.bmp")));
        QCOMPARE(runScan({dir.path()}, {}, rule).files.size(), listed);
        QCOMPARE(pathIdentity("C:/Shots/A.PNG", rule) == pathIdentity("c:/shots/a.png", rule),
                 rule == PathCase::Insensitive);
    }

    void scanSkipsWhatItCannotListAndGoesOn()
    {
        UnprivilegedScope unprivileged;
        // The locked folders below stay unreadable only if permissions take effect for this
        // process, which is checked first.
        QVERIFY(unprivileged.permissionsApply());
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("Shots/a.png")));
        QVERIFY(writeFile(dir.filePath("Shots/locked/b.png")));
        QVERIFY(writeFile(dir.filePath("Shots/open/c.png")));
        QVERIFY(writeFile(dir.filePath("Locked root/d.png")));
        // A FIFO with an image name is left out of the expected list, so only regular files count.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("Shots/pipe.png")).constData(), 0600) == 0);
        // Removing every permission makes these folders unlistable.
        QFile::setPermissions(dir.filePath("Shots/locked"), QFile::Permissions());
        QFile::setPermissions(dir.filePath("Locked root"), QFile::Permissions());

        const FolderScan result = runScan({dir.filePath("Shots"), dir.filePath("Locked root")}, {});
        // Permissions are restored before any assertion so QTemporaryDir can delete the folders
        // even when a check fails and the test returns early.
        const auto unlock = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QFile::setPermissions(dir.filePath("Shots/locked"), unlock);
        QFile::setPermissions(dir.filePath("Locked root"), unlock);

        QStringList found = paths(result.files);
        found.sort();
        QCOMPARE(found,
                 (QStringList{dir.filePath("Shots/a.png"), dir.filePath("Shots/open/c.png")}));
        // Skipped folders are reported in the order met: the locked subfolder of the first root,
        // then the locked second root, each with the system's reason.
        QCOMPARE(result.skipped.size(), 2);
        QCOMPARE(result.skipped.at(0).path, dir.filePath("Shots/locked"));
        QCOMPARE(result.skipped.at(1).path, dir.filePath("Locked root"));
        QCOMPARE(result.skipped.at(0).message(),
                 "Skipped the folder " + dir.filePath("Shots/locked") + ": Permission denied");
        QCOMPARE(result.listedRoots, QStringList{dir.filePath("Shots")});
        // Only where the scan looked does a missing file mean a deleted one.
        QVERIFY(result.covers(dir.filePath("Shots/gone.png")));
        QVERIFY(result.covers(dir.filePath("Shots/open/gone.png")));
        QVERIFY(!result.covers(dir.filePath("Shots/locked/b.png")));
        QVERIFY(!result.covers(dir.filePath("Locked root/d.png")));
        // Shots-old shares a text prefix with Shots but is not inside it, so covers compares whole
        // folder names, not string prefixes.
        QVERIFY(!result.covers(dir.filePath("Shots-old/x.png")));
    }

    void fileWrittenInStepsIsPublishedOnce()
    {
        QTemporaryDir dir;
        auto watcher = liveWatcher();
        QSignalSpy discovered(watcher.get(), &ScreenshotWatcher::discovered);
        watcher->start({dir.path()}, {});
        // One existing root gives one subscription.
        QCOMPARE(watcher->subscriptionCount(), 1);

        const QString path = dir.filePath("Capture.PNG");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        int steps = 0;
        // Twelve writes of 1000 bytes, 10 ms apart, keep the size changing for longer than one
        // poll interval.
        QTimer writer;
        writer.setInterval(10);
        connect(&writer, &QTimer::timeout, this, [&] {
            file.write(QByteArray(1000, 'x'));
            file.flush();
            if (++steps == 12) {
                file.close();
                writer.stop();
            }
        });
        writer.start();

        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 1, kPublishTimeoutMs);
        // The publish came only after the last write, with the full 12'000 bytes, so the watcher
        // waited for the size to settle.
        QCOMPARE(steps, 12);
        const DiscoveredFile published = discovered.at(0).at(0).value<DiscoveredFile>();
        QCOMPARE(published.path(), path);
        QCOMPARE(published.size(), 12'000);
        QCOMPARE(published.modified(), QFileInfo(path).lastModified());
        // Later polls found nothing new to publish.
        QTest::qWait(int(kInterval.count()) * 4);
        QCOMPARE(discovered.size(), 1);
    }

    void repeatedModificationsWhileWaitingPublishOnce()
    {
        QTemporaryDir dir;
        FakeBackend* backend = nullptr;
        // The factory receives each root and returns its backend; the raw pointer lets the test
        // fire events while the watcher owns the backend.
        ScreenshotWatcher watcher([&](const QString& root) {
            auto fake = std::make_unique<FakeBackend>(root);
            backend = fake.get();
            return fake;
        });
        watcher.setStabilityInterval(kInterval);
        QSignalSpy discovered(&watcher, &ScreenshotWatcher::discovered);
        watcher.start({dir.path()}, {});
        // start called the factory for the one existing root.
        QVERIFY(backend);

        const QString path = dir.filePath("shot.png");
        QVERIFY(writeFile(path));
        // One create and four modifications of the same file while its wait runs collapse into one
        // publish.
        for (int i = 0; i < 5; ++i)
            backend->fire(i == 0 ? WatchEvent::Kind::Created : WatchEvent::Kind::Modified, path);
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 1, kPublishTimeoutMs);
        QTest::qWait(int(kInterval.count()) * 4);
        QCOMPARE(discovered.size(), 1);

        // Once the wait is over, a new change starts a new one.
        backend->fire(WatchEvent::Kind::Modified, path);
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 2, kPublishTimeoutMs);
    }

    void emptyFileIsNeverPublished()
    {
        QTemporaryDir dir;
        FakeBackend* backend = nullptr;
        ScreenshotWatcher watcher([&](const QString& root) {
            auto fake = std::make_unique<FakeBackend>(root);
            backend = fake.get();
            return fake;
        });
        // A 5 ms interval keeps the empty file's full run of attempts short.
        watcher.setStabilityInterval(5ms);
        QSignalSpy discovered(&watcher, &ScreenshotWatcher::discovered);
        watcher.start({dir.path()}, {});
        QVERIFY(writeFile(dir.filePath("empty.png"), {}));
        QVERIFY(writeFile(dir.filePath("full.png")));
        backend->fire(WatchEvent::Kind::Created, dir.filePath("empty.png"));
        // Twenty polls of the empty file take as long as twenty of the one published last.
        QTest::qWait(5 * ScreenshotWatcher::kStabilityAttempts);
        backend->fire(WatchEvent::Kind::Created, dir.filePath("full.png"));
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 1, kPublishTimeoutMs);
        // Twice the time of the empty file's attempts passes, so a publish of it would have
        // arrived by now.
        QTest::qWait(5 * ScreenshotWatcher::kStabilityAttempts * 2);
        QCOMPARE(discoveredPaths(discovered), QStringList{dir.filePath("full.png")});
    }

    void moveWithinTree()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a.png")));
        auto watcher = liveWatcher();
        QSignalSpy discovered(watcher.get(), &ScreenshotWatcher::discovered);
        QSignalSpy removed(watcher.get(), &ScreenshotWatcher::removed);
        watcher->start({dir.path()}, {});
        // The target folder is created after start, so the watcher must pick it up for the move to
        // be seen there.
        QVERIFY(QDir().mkpath(dir.filePath("Sub")));

        // A rename inside the tree reports the old path as removed and the new path as discovered.
        QVERIFY(QFile::rename(dir.filePath("a.png"), dir.filePath("Sub/b.png")));
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 1, kPublishTimeoutMs);
        QCOMPARE(removedPaths(removed), QStringList{dir.filePath("a.png")});
        QCOMPARE(discoveredPaths(discovered), QStringList{dir.filePath("Sub/b.png")});
    }

    void movedFolderReportsItsFiles()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("Old/x.png")));
        QVERIFY(writeFile(dir.filePath("Old/Inner/y.jpg")));
        auto watcher = liveWatcher();
        QSignalSpy discovered(watcher.get(), &ScreenshotWatcher::discovered);
        QSignalSpy removed(watcher.get(), &ScreenshotWatcher::removed);
        watcher->start({dir.path()}, {});

        // Renaming a folder reports every image in it, nested ones included, as removed at its old
        // path and discovered at its new one.
        QVERIFY(QDir(dir.path()).rename("Old", "New"));
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 2, kPublishTimeoutMs);
        QStringList gone = removedPaths(removed);
        gone.sort();
        QCOMPARE(gone, (QStringList{dir.filePath("Old/Inner/y.jpg"), dir.filePath("Old/x.png")}));
        QStringList found = discoveredPaths(discovered);
        found.sort();
        QCOMPARE(found, (QStringList{dir.filePath("New/Inner/y.jpg"), dir.filePath("New/x.png")}));

        // The watches followed the folder to its new name.
        QVERIFY(writeFile(dir.filePath("New/Inner/z.png")));
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 3, kPublishTimeoutMs);
        QCOMPARE(discoveredPaths(discovered).last(), dir.filePath("New/Inner/z.png"));
    }

    void movesAcrossTheTreeBoundary()
    {
        QTemporaryDir dir;
        const QString watched = dir.filePath("watched");
        const QString outside = dir.filePath("outside");
        QVERIFY(writeFile(watched + "/leaving.png"));
        QVERIFY(writeFile(watched + "/notes.txt"));
        QVERIFY(writeFile(outside + "/arriving.png"));
        auto watcher = liveWatcher();
        QSignalSpy discovered(watcher.get(), &ScreenshotWatcher::discovered);
        QSignalSpy removed(watcher.get(), &ScreenshotWatcher::removed);
        watcher->start({watched}, {});

        // leaving.png moves out and is removed; notes.txt moves out and is ignored; arriving.png
        // moves in and is discovered; draft.txt is renamed within the tree, so its old path is
        // removed while the new text name is not discovered.
        QVERIFY(QFile::rename(watched + "/leaving.png", outside + "/leaving.png"));
        QVERIFY(QFile::rename(watched + "/notes.txt", outside + "/notes.txt"));
        QVERIFY(QFile::rename(outside + "/arriving.png", watched + "/arriving.png"));
        QVERIFY(writeFile(watched + "/draft.txt"));
        QVERIFY(QFile::rename(watched + "/draft.txt", watched + "/draft-old.txt"));

        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 1, kPublishTimeoutMs);
        QCOMPARE(discoveredPaths(discovered), QStringList{watched + "/arriving.png"});
        // Moved out counts as deleted (images only); moved within the tree publishes the old path
        // whatever its extension.
        QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 2, kPublishTimeoutMs);
        // Two more intervals give a wrong third removal, from the text file moved out, time to
        // show up.
        QTest::qWait(int(kInterval.count()) * 2);
        QStringList gone = removedPaths(removed);
        gone.sort();
        QCOMPARE(gone, (QStringList{watched + "/draft.txt", watched + "/leaving.png"}));
    }

    void deletions()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("notes.txt")));
        QVERIFY(writeFile(dir.filePath("Temp/secret.png")));
        QVERIFY(writeFile(dir.filePath("gone.png")));
        auto watcher = liveWatcher();
        QSignalSpy removed(watcher.get(), &ScreenshotWatcher::removed);
        // The "temp" pattern matches the Temp folder regardless of case.
        watcher->start({dir.path()}, {"temp"});

        QVERIFY(QFile::remove(dir.filePath("notes.txt")));
        QVERIFY(QFile::remove(dir.filePath("Temp/secret.png")));
        QVERIFY(QFile::remove(dir.filePath("gone.png")));
        // The removed paths arrive in deletion order, which the comparison below relies on.
        QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 2, kPublishTimeoutMs);
        // A deleted text file is not published; a deleted excluded image is.
        QCOMPARE(removedPaths(removed),
                 (QStringList{dir.filePath("Temp/secret.png"), dir.filePath("gone.png")}));
    }

    void excludedImagesAreNotPublished()
    {
        QTemporaryDir dir;
        auto watcher = liveWatcher();
        QSignalSpy discovered(watcher.get(), &ScreenshotWatcher::discovered);
        // The blank pattern is dropped and " Drafts " trimmed; it then excludes both the drafts
        // folder and a file whose name contains DRAFTS.
        watcher->start({dir.path()}, {"", " Drafts "});
        QVERIFY(writeFile(dir.filePath("drafts/one.png")));
        QVERIFY(writeFile(dir.filePath("my-DRAFTS-2.png")));
        QVERIFY(writeFile(dir.filePath("kept.png")));
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 1, kPublishTimeoutMs);
        // Four more intervals show the excluded images never arrive late.
        QTest::qWait(int(kInterval.count()) * 4);
        QCOMPARE(discoveredPaths(discovered), QStringList{dir.filePath("kept.png")});
    }

    void foldersCreatedAfterStartAreWatched()
    {
        QTemporaryDir dir;
        auto watcher = liveWatcher();
        QSignalSpy discovered(watcher.get(), &ScreenshotWatcher::discovered);
        watcher->start({dir.path()}, {});

        // Created in one go, before the watcher has seen the new folders.
        QVERIFY(writeFile(dir.filePath("2025/January/first.png")));
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 1, kPublishTimeoutMs);
        QCOMPARE(discoveredPaths(discovered), QStringList{dir.filePath("2025/January/first.png")});

        // A second file in the same new folder shows the folder got its own watch.
        QVERIFY(writeFile(dir.filePath("2025/January/second.png")));
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 2, kPublishTimeoutMs);
        QCOMPARE(discoveredPaths(discovered).last(), dir.filePath("2025/January/second.png"));
    }

    void droppedEventsLeadToARescan()
    {
        // Without this kernel setting there is no queue to overflow, so the test is skipped.
        QFile limitFile("/proc/sys/fs/inotify/max_queued_events");
        if (!limitFile.open(QIODevice::ReadOnly))
            QSKIP("no inotify queue limit to overflow");
        // The value is read as text and trimmed of its newline; a limit above 200'000 would take
        // too long to fill.
        const int limit = limitFile.readAll().trimmed().toInt();
        if (limit <= 0 || limit > 200'000)
            QSKIP("inotify queue too large to overflow quickly");

        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a.txt")));
        QVERIFY(writeFile(dir.filePath("b.txt")));
        auto watcher = liveWatcher();
        QSignalSpy discovered(watcher.get(), &ScreenshotWatcher::discovered);
        watcher->start({dir.path()}, {});

        // Fill the kernel's queue without letting the watcher read it (alternating files, so
        // the kernel cannot merge the events); what happens next is dropped.
        QFile a(dir.filePath("a.txt"));
        QFile b(dir.filePath("b.txt"));
        QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        // The loop never returns to the event loop, so the watcher reads none of the events while
        // the queue fills.
        for (int i = 0; i < limit; ++i) {
            (i % 2 ? a : b).write("x", 1);
            (i % 2 ? a : b).flush();
        }
        // This folder and image appear after the overflow, so only a rescan can find them.
        QVERIFY(writeFile(dir.filePath("Unseen/inside.png")));

        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 1, kPublishTimeoutMs);
        QCOMPARE(discoveredPaths(discovered), QStringList{dir.filePath("Unseen/inside.png")});
        // The folder that appeared unseen is watched from then on.
        QVERIFY(writeFile(dir.filePath("Unseen/next.png")));
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 2, kPublishTimeoutMs);
        QCOMPARE(discoveredPaths(discovered).last(), dir.filePath("Unseen/next.png"));
    }

    void missingFolderIsWatchedOnlyAfterNextStart()
    {
        QTemporaryDir dir;
        const QString later = dir.filePath("later");
        auto watcher = liveWatcher();
        QSignalSpy discovered(watcher.get(), &ScreenshotWatcher::discovered);
        watcher->start({later, dir.filePath("present")}, {});
        // Neither root exists yet, present is never created either, so no subscription is made.
        QCOMPARE(watcher->subscriptionCount(), 0);

        QVERIFY(writeFile(later + "/early.png"));
        QTest::qWait(int(kInterval.count()) * 4);
        // The folder created later is not watched until start runs again.
        QCOMPARE(discovered.size(), 0);

        // A new start, with the folder now present, subscribes to it.
        watcher->start({later}, {});
        QCOMPARE(watcher->subscriptionCount(), 1);
        QVERIFY(writeFile(later + "/late.png"));
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 1, kPublishTimeoutMs);
        QCOMPARE(discoveredPaths(discovered), QStringList{later + "/late.png"});
    }

    void stopAndDispose()
    {
        QTemporaryDir dir;
        auto watcher = liveWatcher();
        QSignalSpy discovered(watcher.get(), &ScreenshotWatcher::discovered);
        QSignalSpy removed(watcher.get(), &ScreenshotWatcher::removed);
        watcher->start({dir.path()}, {});

        // A wait already running when watching stops still publishes.
        QVERIFY(writeFile(dir.filePath("before-stop.png")));
        // Half an interval in, the wait for the new file has begun but not ended when stop runs.
        QTest::qWait(int(kInterval.count()) / 2);
        watcher->stop();
        QCOMPARE(watcher->subscriptionCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 1, kPublishTimeoutMs);
        QVERIFY(writeFile(dir.filePath("after-stop.png")));
        QTest::qWait(int(kInterval.count()) * 4);
        // After stop, new files are not published.
        QCOMPARE(discovered.size(), 1);

        // After dispose nothing is published, not even by a wait that was running.
        watcher->start({dir.path()}, {});
        QVERIFY(writeFile(dir.filePath("before-dispose.png")));
        // The same half-interval timing puts a running wait under dispose.
        QTest::qWait(int(kInterval.count()) / 2);
        watcher->dispose();
        QVERIFY(watcher->isDisposed());
        // Deleting a known image after dispose emits no removed signal either.
        QVERIFY(QFile::remove(dir.filePath("after-stop.png")));
        QTest::qWait(int(kInterval.count()) * 5);
        QCOMPARE(discovered.size(), 1);
        QCOMPARE(removed.size(), 0);
    }
};

// A QCoreApplication main, plus the moc output for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestScreenshotWatcher)
#include "tst_screenshot_watcher.moc"
