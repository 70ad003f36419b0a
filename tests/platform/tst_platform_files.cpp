/*
 * Tests the desktop file actions on both platforms without touching the real desktop. The Windows
 * actions are checked twice. Their pure argument builders (the select argument, single-quote
 * doubling and the base64 UTF-16 script) are compared directly. Then WindowsPlatformFiles runs
 * them, with a recording shell script in place of its programs and a lambda in place of
 * shell-open. The Linux actions use the same recorder as their opener, plus a private dbus-daemon
 * where a FileManagerStandIn answers ShowItems. All tests share the temporary directory, the
 * record file and the bus. initTestCase must therefore run first, and init clears the record
 * before each test.
 */
#include "core/utils/windows_file_actions.h"
#include "platform/linux_platform_files.h"
#include "platform/windows_platform_files.h"

#include <QBuffer>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

namespace {

// A stand-in program: records its arguments, NUL-separated, in the file named by $RECORD_TO.
QString writeRecorder(const QDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    // The script writes to a temporary file and then renames it, so a reader retrying with
    // QTRY_COMPARE never sees a half-written record; the printf format ends every argument with a
    // NUL, the last one included.
    script.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$RECORD_TO.tmp\" && mv \"$RECORD_TO.tmp\" "
                 "\"$RECORD_TO\"\n");
    script.close();
    // Owner execute permission is enough for this same process to start the script as a program.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList recorded(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList arguments;
    for (const QByteArray& part : f.readAll().split('\0')) {
        arguments.append(QString::fromUtf8(part));
    }
    // Every argument ends with a NUL, so the split leaves one empty part at the end; for example
    // "a\0b\0" splits into a, b and "", which becomes {a, b}.
    arguments.removeLast(); // after the last NUL
    return arguments;
}

// QCoro::waitFor runs an event loop until the task finishes, so the tests can call the
// asynchronous actions as if they were plain functions.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The file manager's side of ShowItems on a private bus.
class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Holds what the latest ShowItems call received, so the test can check which URIs the client
    // sent.
    QStringList shown;
    QString startupId;
public slots:
    // Q_SCRIPTABLE together with ExportScriptableSlots at registration is what exposes this slot
    // as a method of the declared D-Bus interface.
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startup)
    {
        shown = uris;
        startupId = startup;
    }
};

} // namespace

// The desktop actions: the Windows command lines as pure functions and through stand-in
// programs, and the Linux actions against a stand-in opener and a private D-Bus with a stand-in
// file manager.
class TestPlatformFiles : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_record;
    QString m_recorder;
    // The private bus daemon; cleanupTestCase kills it, and its address comes from the first line
    // it prints.
    QProcess m_bus;
    QString m_busAddress;

    // Writes the bytes into the shared temporary directory and returns the path; the QFile closes
    // when the function returns, so the contents are on disk before the caller uses them.
    QString makeFile(const QString& name, const QByteArray& bytes = "data")
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_record = m_dir.filePath("record");
        m_recorder = writeRecorder(QDir(m_dir.path()), "stand-in");
        qputenv("RECORD_TO", m_record.toUtf8());
        // --print-address=1 sends the bus address to standard output, and --nofork keeps the
        // daemon as this QProcess's own child, so kill reaches it.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"),
                     QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
        QVERIFY(m_bus.waitForStarted());
        // Waits for the address line and not just for the start, because the address is read from
        // that line.
        QTRY_VERIFY(m_bus.canReadLine());
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(!m_busAddress.isEmpty());
    }
    void cleanupTestCase()
    {
        m_bus.kill();
        m_bus.waitForFinished();
    }
    void init() { QFile::remove(m_record); }

    void revealArgument()
    {
        // The path holds characters that a command line would treat specially; the expected list
        // shows they reach the single argument unchanged after /select,.
        const QString path = QStringLiteral("C:\\My Files\\a&b %c^d.png");
        QCOMPARE(WindowsFileActions::revealArguments(path),
                 QStringList{QStringLiteral("/select,C:\\My Files\\a&b %c^d.png")});
    }

    void singleQuotesDoubled_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "C:\\a\\b.png"
                               << "C:\\a\\b.png";
        QTest::newRow("apostrophe") << "C:\\Ada's\\b.png"
                                    << "C:\\Ada''s\\b.png";
        // All four typographic single quotes are doubled, just like the ASCII apostrophe.
        QTest::newRow("typographic quotes")
            << QString::fromUtf8("\u2018x\u2019y\u201Az\u201B")
            << QString::fromUtf8("\u2018\u2018x\u2019\u2019y\u201A\u201Az\u201B\u201B");
        // Double quotes, backticks, dollar, ampersand and percent signs are left as they are; only
        // single quotes are doubled.
        QTest::newRow("others untouched") << "a\"b`c$d&e%f"
                                          << "a\"b`c$d&e%f";
    }
    void singleQuotesDoubled()
    {
        QFETCH(QString, path);
        QFETCH(QString, escaped);
        QCOMPARE(WindowsFileActions::escapeSingleQuoted(path), escaped);
    }

    void encodedCommand()
    {
        // The character a in UTF-16 little-endian is the two bytes 0x61 0x00, whose base64 form is
        // YQA=.
        QCOMPARE(WindowsFileActions::encodeCommand(QStringLiteral("a")), QByteArray("YQA="));
        const QString script = WindowsFileActions::copyImageScript(QStringLiteral("C:\\Ada's.png"));
        QVERIFY(script.contains(QStringLiteral("FromFile('C:\\Ada''s.png')")));
        const QByteArray decoded =
            QByteArray::fromBase64(WindowsFileActions::encodeCommand(script));
        // Each UTF-16 code unit takes two bytes, so the decoded size is twice the script's length
        // in QChars.
        QCOMPARE(decoded.size(), 2 * script.size());
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(decoded.constData()),
                                    decoded.size() / 2),
                 script);
        QCOMPARE(decoded.at(0), 'A'); // low byte first, no byte-order mark
        QCOMPARE(decoded.at(1), '\0');

        // The command line is three fixed switches followed by the encoded script, so the path
        // travels inside one base64 word with no quoting.
        const QStringList arguments = WindowsFileActions::copyImageArguments("C:\\x.png");
        QCOMPARE(arguments.size(), 4);
        QCOMPARE(arguments.mid(0, 3), (QStringList{"-NoProfile", "-Sta", "-EncodedCommand"}));
        QCOMPARE(arguments.at(3), QString::fromLatin1(WindowsFileActions::encodeCommand(
                                      WindowsFileActions::copyImageScript("C:\\x.png"))));
    }

    void windowsProgramsThroughStandIns()
    {
        QList<QUrl> shellOpened;
        // Both programs point at the recorder and shell-open is a lambda, so none of the actions
        // below reaches a real program.
        WindowsPlatformFiles::Programs programs;
        programs.explorer = m_recorder;
        programs.powershell = m_recorder;
        programs.shellOpen = [&shellOpened](const QUrl& url) {
            shellOpened.append(url);
            return true;
        };
        WindowsPlatformFiles files(programs);
        // The name mixes &, %, ^ and an apostrophe to show that each one survives into the
        // recorded arguments.
        const QString path = makeFile("a&b %c^d's.png");

        QVERIFY(await(files.revealInExplorer(path)).ok());
        QCOMPARE(recorded(m_record), QStringList{QStringLiteral("/select,") + path});

        // Cleared so that the next comparison reads only what copyImage started.
        QFile::remove(m_record);
        QVERIFY(await(files.copyImage(path)).ok());
        QCOMPARE(recorded(m_record), WindowsFileActions::copyImageArguments(path));

        QVERIFY(await(files.open(path)).ok());
        QCOMPARE(shellOpened, QList<QUrl>{QUrl::fromLocalFile(path)});
        // The URL converts back to exactly the same path, so the special characters in the name
        // were not altered on the way.
        QCOMPARE(shellOpened.first().toLocalFile(), path);

        const QString address = QStringLiteral("https://example.test/get?a=1&b=2&c=%20");
        QVERIFY(await(files.openUrl(address)).ok());
        QCOMPARE(shellOpened.last().toString(QUrl::FullyEncoded), address);
        // A file: URL is refused with NotAllowed; the final count of 2 shows it never reached
        // shell-open.
        QCOMPARE(await(files.openUrl(QStringLiteral("file:///etc/passwd"))).kind,
                 FileActionResult::Kind::NotAllowed);
        QCOMPARE(shellOpened.size(), 2);
    }

    void windowsMissingFileStartsNothing()
    {
        int opened = 0;
        WindowsPlatformFiles::Programs programs;
        programs.explorer = m_recorder;
        programs.powershell = m_recorder;
        // Counts the calls and reports success; the count staying at 0 shows the missing-file
        // check comes before any program or shell-open call.
        programs.shellOpen = [&opened](const QUrl&) { return ++opened > 0; };
        WindowsPlatformFiles files(programs);
        const QString gone = m_dir.filePath("gone.png");
        QCOMPARE(await(files.open(gone)).kind, FileActionResult::Kind::FileMissing);
        QCOMPARE(await(files.revealInExplorer(gone)).kind, FileActionResult::Kind::FileMissing);
        QCOMPARE(await(files.copyImage(gone)).kind, FileActionResult::Kind::FileMissing);
        QCOMPARE(opened, 0);
        QVERIFY(!QFile::exists(m_record));
    }

    void windowsMissingProgramIsAnError()
    {
        WindowsPlatformFiles::Programs programs;
        // These programs do not exist, so starting them fails, and both actions report StartFailed
        // instead of success.
        programs.explorer = m_dir.filePath("no-such-explorer");
        programs.powershell = m_dir.filePath("no-such-powershell");
        WindowsPlatformFiles files(programs);
        const QString path = makeFile("present.png");
        QCOMPARE(await(files.revealInExplorer(path)).kind, FileActionResult::Kind::StartFailed);
        QCOMPARE(await(files.copyImage(path)).kind, FileActionResult::Kind::StartFailed);
    }

    void linuxOpenHandsThePathOverWhole()
    {
        LinuxPlatformFiles::Options options;
        options.opener = m_recorder;
        LinuxPlatformFiles files(options);
        // The name holds &, %, ^, quotes and $(id); the recorder receiving it as one unchanged
        // argument shows no shell interpreted it.
        const QString path = makeFile("x & y %z ^w 'q' $(id).png");
        QVERIFY(await(files.open(path)).ok());
        // Retried because the record can appear after open has already returned.
        QTRY_COMPARE(recorded(m_record), QStringList{path});

        QFile::remove(m_record);
        const QString address = QStringLiteral("https://example.test/a?b=1&c=2");
        QVERIFY(await(files.openUrl(address)).ok());
        QTRY_COMPARE(recorded(m_record), QStringList{address});

        // A javascript: URL is refused with NotAllowed.
        QCOMPARE(await(files.openUrl(QStringLiteral("javascript:alert(1)"))).kind,
                 FileActionResult::Kind::NotAllowed);
        QCOMPARE(await(files.open(m_dir.filePath("gone.png"))).kind,
                 FileActionResult::Kind::FileMissing);
        LinuxPlatformFiles::Options broken;
        broken.opener = m_dir.filePath("no-such-opener");
        // An opener path that does not exist makes open fail with StartFailed.
        QCOMPARE(await(LinuxPlatformFiles(broken).open(path)).kind,
                 FileActionResult::Kind::StartFailed);
    }

    void linuxRevealAsksTheFileManager()
    {
        // The file manager side gets its own named connection to the private bus, separate from
        // the client's, so the call really crosses the bus.
        QDBusConnection service =
            QDBusConnection::connectToBus(m_busAddress, QStringLiteral("file-manager"));
        QVERIFY(service.isConnected());
        FileManagerStandIn manager;
        QVERIFY(service.registerObject(QString::fromLatin1(LinuxPlatformFiles::fileManagerPath),
                                       &manager, QDBusConnection::ExportScriptableSlots));
        QVERIFY(
            service.registerService(QString::fromLatin1(LinuxPlatformFiles::fileManagerService)));

        LinuxPlatformFiles::Options options;
        options.opener = m_recorder;
        options.bus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("client"));
        LinuxPlatformFiles files(options);
        const QString path = makeFile("shown here.png");
        QVERIFY(await(files.revealInExplorer(path)).ok());
        // ShowItems receives the file as an encoded file URL, so the space in the name arrives as
        // %20.
        QCOMPARE(manager.shown,
                 QStringList{QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())});
        QVERIFY(!QFile::exists(m_record)); // the folder was not opened as well

        // Without a file manager on the bus, the folder opens instead.
        service.unregisterService(QString::fromLatin1(LinuxPlatformFiles::fileManagerService));
        QVERIFY(await(files.revealInExplorer(path)).ok());
        // The fallback opens the containing folder, here the temporary directory itself, through
        // the opener rather than the file.
        QTRY_COMPARE(recorded(m_record), QStringList{m_dir.path()});

        QCOMPARE(await(files.revealInExplorer(m_dir.filePath("gone.png"))).kind,
                 FileActionResult::Kind::FileMissing);
        // Both named connections are closed so that they do not outlive this test.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }

    void linuxCopyImagePutsImageAndFile()
    {
        // Default options: this test uses the application's real clipboard.
        LinuxPlatformFiles files;
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(0x3B82F6));
        const QString png = m_dir.filePath("copy me.png");
        QVERIFY(image.save(png));
        QVERIFY(await(files.copyImage(png)).ok());
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QFile file(png);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The clipboard gets the PNG file's bytes unchanged as image/png and also the file's URL.
        QCOMPARE(data->data(QStringLiteral("image/png")), file.readAll());
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(png)});

        const QString jpeg = m_dir.filePath("copy me.jpg");
        // A JPEG file is still put on the clipboard as an image; only its size is compared,
        // because JPEG encoding can change pixel values.
        QVERIFY(image.save(jpeg, "JPEG"));
        QVERIFY(await(files.copyImage(jpeg)).ok());
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(40, 30));

        // Bytes that do not decode as an image give Unreadable, while a path that does not exist
        // gives FileMissing.
        QCOMPARE(await(files.copyImage(makeFile("broken.png", "not an image"))).kind,
                 FileActionResult::Kind::Unreadable);
        QCOMPARE(await(files.copyImage(m_dir.filePath("gone.png"))).kind,
                 FileActionResult::Kind::FileMissing);
    }
};

QTEST_MAIN(TestPlatformFiles)
#include "tst_platform_files.moc"
