// The collection, favourite and pause commands of lorimek-cli, run as a user would against
// libraries in temporary folders.
#include "cli/cli_harness.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <signal.h>

using cli_harness::Run;

namespace {

// Shorthand for cli_harness::nonEmptyLines, so output and error text can be counted and indexed
// line by line.
QStringList lines(const QString& text)
{
    return cli_harness::nonEmptyLines(text);
}

// A library in a temporary folder, used without text recognition.
struct Library {
    // The harness that runs lorimek-cli; every command in these tests goes through it.
    cli_harness::Cli cli;
    // Refers to the harness's own temporary folder, so images written under it share the harness's
    // lifetime.
    QTemporaryDir& dir = cli.dir;

    // Starts the process without waiting, for long-running commands such as watch; the --ocr none
    // prefix comes before the command's own arguments.
    void start(QProcess& process, const QStringList& arguments) const
    {
        cli.start(process, QStringList{"--ocr", "none"} + arguments);
    }

    // Runs a command to completion and returns its exit code with captured output and error text,
    // again with text recognition off.
    Run run(const QStringList& arguments) const
    {
        return cli.run(QStringList{"--ocr", "none"} + arguments);
    }

    // If the output is not a JSON array, fromJson gives a null document and array() an empty one,
    // so a failed listing shows up as a size mismatch.
    QJsonArray collections() const
    {
        return QJsonDocument::fromJson(run({"collections", "--json"}).out.toUtf8()).array();
    }

    QJsonObject shown(const QString& shot) const
    {
        // Takes an id or a path; unparsable output gives an empty object, whose values then read
        // as 0, empty or false.
        return QJsonDocument::fromJson(run({"show", "--json", shot}).out.toUtf8()).object();
    }

    // Writes `count` generated images into `folder`; returns their paths.
    QStringList indexImages(const QString& folder, int count) const
    {
        // mkpath also succeeds when the folder already exists.
        QDir().mkpath(folder);
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            QImage image(320, 200, QImage::Format_RGB32);
            // Hues step by 40 degrees, so each of the first nine images has its own colour; i = 2
            // fills with hue 80, and i = 9 wraps back to hue 0.
            image.fill(QColor::fromHsv(i * 40 % 360, 120, 220));
            const QString path = QString("%1/shot-%2.png").arg(folder).arg(i);
            image.save(path);
            paths << path;
        }
        return paths;
    }
};

} // namespace

// Each test builds its own Library, so no state carries over from one test to the next; errors
// runs once per row of errors_data.
class TestCliCollections : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void createListRenameDelete();
    void coloursFollowTheCount();
    void addAndRemoveScreenshots();
    void favoriteOnAndOff();
    void errors_data();
    void errors();
    void pausedWatchLeavesFilesQueued();
};

void TestCliCollections::initTestCase()
{
    // Stops before any test when the binary is absent, rather than letting every command fail on
    // its own.
    QVERIFY2(QFileInfo(QDir(cli_harness::binDir()).filePath("lorimek-cli")).isExecutable(),
             "lorimek-cli is not built next to the tests (LORIMEK_BIN_DIR)");
}

void TestCliCollections::createListRenameDelete()
{
    Library library;
    // A fresh library has no collections, so the plain listing prints nothing.
    QVERIFY(library.run({"collections"}).out.isEmpty());

    // The name has leading spaces and a trailing newline; the only output is the new id.
    const Run created = library.run({"collections", "create", "  Receipts \n"});
    QVERIFY2(created.exitCode == 0, qPrintable(created.err));
    const QString id = created.out.trimmed();
    // toLongLong gives 0 for text that is not a number, so this also checks the trimmed output is
    // the id alone.
    QVERIFY(id.toLongLong() > 0);

    // Stored as typed, trimmed; right-to-left text, emoji and inner line breaks included.
    const QString unusual = QString::fromUtf8("קבלות 🧾\nמרץ");
    // Ten thousand characters, to show that no length limit cuts the name.
    const QString longName = QString(10'000, QChar('w'));
    QCOMPARE(library.run({"collections", "create", unusual}).exitCode, 0);
    QCOMPARE(library.run({"collections", "create", longName}).exitCode, 0);

    QJsonArray all = library.collections();
    QCOMPARE(all.size(), 3);
    // Newest first.
    QCOMPARE(all.at(0).toObject().value("name").toString(), longName);
    QCOMPARE(all.at(1).toObject().value("name").toString(), unusual);
    const QJsonObject receipts = all.at(2).toObject();
    QCOMPARE(receipts.value("name").toString(), QString("Receipts"));
    // toInteger keeps the full 64-bit id, to match the printed id read with toLongLong.
    QCOMPARE(receipts.value("id").toInteger(), id.toLongLong());
    QCOMPARE(receipts.value("itemCount").toInt(), 0);
    // isNull is true only for an explicit JSON null, not a missing key, so the coverPath key must
    // be present.
    QVERIFY(receipts.value("coverPath").isNull());

    // The plain listing keeps one collection to a line.
    const QStringList listed = lines(library.run({"collections"}).out);
    QCOMPARE(listed.size(), 3);
    // Fields are id, item count and name, separated by tabs; the inner line break becomes a space
    // here, while the JSON keeps it.
    QCOMPARE(listed.at(1), QString::fromUtf8("%1\t0\tקבלות 🧾 מרץ")
                               .arg(all.at(1).toObject().value("id").toInteger()));
    QCOMPARE(listed.at(2), id + "\t0\tReceipts");

    // Rename trims like create: " Bills " is stored as "Bills".
    QCOMPARE(library.run({"collections", "rename", id, " Bills "}).exitCode, 0);
    QCOMPARE(library.collections().at(2).toObject().value("name").toString(), QString("Bills"));
    // A blank name is refused and the old one stays.
    const Run blank = library.run({"collections", "rename", id, "  \t "});
    // Exit code 2 marks bad arguments and 1 a missing target, the same split errors_data checks.
    QCOMPARE(blank.exitCode, 2);
    QCOMPARE(library.collections().at(2).toObject().value("name").toString(), QString("Bills"));

    QCOMPARE(library.run({"collections", "delete", id}).exitCode, 0);
    QCOMPARE(library.collections().size(), 2);
    const Run again = library.run({"collections", "delete", id});
    // The second delete finds nothing: exit 1, with the id named in the message.
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains("no collection " + id), qPrintable(again.err));
}

void TestCliCollections::coloursFollowTheCount()
{
    Library library;
    QStringList ids;
    // Nine collections, one more than the eight distinct colours, so the ninth wraps to the first.
    for (int i = 0; i < 9; ++i) {
        ids << library.run({"collections", "create", QString("C%1").arg(i)}).out.trimmed();
    }
    QJsonArray all = library.collections();
    // Expected colours in creation order: the colour index is the number of existing collections
    // modulo 8, which is why the ninth repeats the first.
    const QStringList palette{"#3b82f6", "#1e3a8a", "#0d9488", "#8b5cf6", "#ec4899",
                              "#f59e0b", "#10b981", "#64748b", "#3b82f6"};
    for (int i = 0; i < 9; ++i) {
        // Newest first: the i-th created is at 8 - i.
        QCOMPARE(all.at(8 - i).toObject().value("color").toString(), palette.at(i));
    }
    // After a deletion the next colour comes from the new count; the others keep theirs.
    QCOMPARE(library.run({"collections", "delete", ids.at(3)}).exitCode, 0);
    library.run({"collections", "create", "Again"});
    all = library.collections();
    // Newest first: Again takes #3b82f6, while C8 and C7 keep #3b82f6 and #64748b from when they
    // were created.
    QCOMPARE(all.at(0).toObject().value("color").toString(), QString("#3b82f6"));
    QCOMPARE(all.at(1).toObject().value("color").toString(), QString("#3b82f6"));
    QCOMPARE(all.at(2).toObject().value("color").toString(), QString("#64748b"));
}

void TestCliCollections::addAndRemoveScreenshots()
{
    Library library;
    const QStringList shots = library.indexImages(library.dir.filePath("shots"), 3);
    QCOMPARE(library.run({"index", library.dir.filePath("shots")}).exitCode, 0);
    // The id comes from show --json on the path and is passed on as text.
    const QString first = QString::number(library.shown(shots.at(0)).value("id").toInteger());
    const QString id = library.run({"collections", "create", "Design"}).out.trimmed();

    // By id and by path; the last added becomes the cover.
    const Run added = library.run({"collections", "add", id, first, shots.at(2)});
    QVERIFY2(added.exitCode == 0, qPrintable(added.err));
    // The only collection in this library, so it is at index 0.
    QJsonObject design = library.collections().at(0).toObject();
    QCOMPARE(design.value("itemCount").toInt(), 2);
    QCOMPARE(design.value("coverPath").toString(), shots.at(2));

    // Adding one that is already there changes nothing but the cover.
    QCOMPARE(library.run({"collections", "add", id, first}).exitCode, 0);
    design = library.collections().at(0).toObject();
    QCOMPARE(design.value("itemCount").toInt(), 2);
    // Adding shot 0 again moves the cover to it but does not add a second membership, so the count
    // stays 2.
    QCOMPARE(design.value("coverPath").toString(), shots.at(0));

    // One unknown screenshot: nothing of the list is added.
    const Run unknown = library.run({"collections", "add", id, shots.at(1), "/no/such.png"});
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY2(unknown.err.contains("no screenshot /no/such.png"), qPrintable(unknown.err));
    // shots.at(1) is indexed but was not added either, so every screenshot is looked up before any
    // is added.
    QCOMPARE(library.collections().at(0).toObject().value("itemCount").toInt(), 2);

    QCOMPARE(library.run({"collections", "remove", id, shots.at(0)}).exitCode, 0);
    design = library.collections().at(0).toObject();
    QCOMPARE(design.value("itemCount").toInt(), 1);
    // Removing shot 0, the cover, makes the cover fall back to shot 2, the one member left.
    QCOMPARE(design.value("coverPath").toString(), shots.at(2));
    // Removing one that is not a member is fine.
    QCOMPARE(library.run({"collections", "remove", id, shots.at(1)}).exitCode, 0);

    // Deleting the collection keeps its screenshots.
    QCOMPARE(library.run({"collections", "delete", id}).exitCode, 0);
    // "done" shows the screenshot is still in the library after its collection is deleted.
    QCOMPARE(library.shown(shots.at(2)).value("status").toString(), QString("done"));
}

void TestCliCollections::favoriteOnAndOff()
{
    Library library;
    const QStringList shots = library.indexImages(library.dir.filePath("shots"), 1);
    // index takes a single file as well as a folder.
    QCOMPARE(library.run({"index", shots.at(0)}).exitCode, 0);
    QCOMPARE(library.run({"favorite", shots.at(0), "on"}).exitCode, 0);
    QVERIFY(library.shown(shots.at(0)).value("isFavorite").toBool());
    const QString id = QString::number(library.shown(shots.at(0)).value("id").toInteger());
    // Set by path, cleared by id: both forms name the same screenshot.
    QCOMPARE(library.run({"favorite", id, "off"}).exitCode, 0);
    QVERIFY(!library.shown(shots.at(0)).value("isFavorite").toBool());
}

void TestCliCollections::errors_data()
{
    // Each row gives the arguments, the expected exit code and text that the first error line must
    // contain.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Rows with 2 are malformed commands; rows with 1 are well formed but name a collection or
    // screenshot the empty library lacks.
    QTest::newRow("unknown action")
        << QStringList{"collections", "frobnicate"} << 2 << "collections [--json]";
    QTest::newRow("create without name")
        << QStringList{"collections", "create"} << 2 << "takes one name";
    QTest::newRow("create blank") << QStringList{"collections", "create", " \n "} << 2
                                  << "cannot be blank";
    QTest::newRow("id not a number")
        << QStringList{"collections", "rename", "x1", "A"} << 2 << "whole number";
    QTest::newRow("rename missing")
        << QStringList{"collections", "rename", "42", "A"} << 1 << "no collection 42";
    QTest::newRow("add without shots")
        << QStringList{"collections", "add", "1"} << 2 << "at least one screenshot";
    QTest::newRow("remove from missing")
        << QStringList{"collections", "remove", "7", "1"} << 1 << "no collection 7";
    QTest::newRow("favorite bad state")
        << QStringList{"favorite", "1", "maybe"} << 2 << "favorite SHOT on|off";
    QTest::newRow("favorite unknown")
        << QStringList{"favorite", "999", "on"} << 1 << "no screenshot 999";
    // This setting takes only true or false; "yes" is refused.
    QTest::newRow("pause bad value")
        << QStringList{"settings", "set", "indexingPaused", "yes"} << 2 << "indexingPaused";
}

void TestCliCollections::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // A fresh, empty library, so ids such as 42, 7 and 999 never exist.
    Library library;
    const Run run = library.run(arguments);
    QCOMPARE(run.exitCode, exitCode);
    const QStringList errorLines = lines(run.err);
    // The first error line starts with the program prefix and carries the message.
    QVERIFY2(!errorLines.isEmpty() && errorLines.first().startsWith("lorimek-cli: ") &&
                 errorLines.first().contains(message),
             qPrintable(run.err));
    // Usage errors print exactly one more line after the message; other failures print one line
    // only.
    QCOMPARE(errorLines.size(), exitCode == 2 ? 2 : 1);
    // A failing command writes nothing to standard output.
    QCOMPARE(run.out, QString());
}

void TestCliCollections::pausedWatchLeavesFilesQueued()
{
    Library library;
    const QString folder = library.dir.filePath("watched");
    const QStringList shots = library.indexImages(folder, 2);
    // Registers the folder the watch command will rescan; its two images are already on disk.
    QCOMPARE(library.run({"folders", "add", folder}).exitCode, 0);
    // Pausing before watch starts means its first rescan already meets the pause.
    QCOMPARE(library.run({"settings", "set", "indexingPaused", "true"}).exitCode, 0);

    // Paused: the rescan finds both files, and they wait.
    {
        QProcess watch;
        library.start(watch, {"watch"});
        QVERIFY(watch.waitForStarted());
        QString err;
        // readAllStandardError drains what it returns, so each poll appends to err; waits up to 60
        // s for the paused notice.
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += QString::fromUtf8(watch.readAllStandardError())).contains("Indexing is paused"),
            60'000);
        // Gives the watcher 1.5 s in which it would index the files if the pause were ignored.
        QTest::qWait(1500);
        ::kill(watch.processId(), SIGINT);
        QVERIFY(watch.waitForFinished(30'000));
        // Exit code 0 shows SIGINT stops the watcher in an orderly way rather than killing it.
        QCOMPARE(watch.exitCode(), 0);
        // Collects whatever was written between the last poll and the exit.
        err += QString::fromUtf8(watch.readAllStandardError());
        QVERIFY2(!err.contains("indexed:"), qPrintable(err));
    }
    // show exits 1 for shot 0, so the paused watch left nothing show can find.
    QCOMPARE(library.run({"show", shots.at(0)}).exitCode, 1);

    // Resumed: the same files are indexed.
    QCOMPARE(library.run({"settings", "set", "indexingPaused", "false"}).exitCode, 0);
    {
        QProcess watch;
        library.start(watch, {"watch"});
        QVERIFY(watch.waitForStarted());
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += QString::fromUtf8(watch.readAllStandardError())).count("indexed:") == 2,
            60'000);
        QVERIFY(!err.contains("Indexing is paused"));
        ::kill(watch.processId(), SIGINT);
        QVERIFY(watch.waitForFinished(30'000));
    }
    // The second file, too, is fully indexed once the pause is lifted.
    QCOMPARE(library.shown(shots.at(1)).value("status").toString(), QString("done"));
}

QTEST_MAIN(TestCliCollections)
#include "tst_cli_collections.moc"
