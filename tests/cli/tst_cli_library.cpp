// The library as a whole through the command line: a newer library refused untouched, `check`
// and `check --repair`, and two processes indexing one library at once.
#include "cli_harness.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

using namespace cli_harness;

namespace {

// The exact refusal every command that opens the library must print for a database whose
// user_version is 99.
const char* const kNewerLibrary =
    "This library was created by a newer version of Lorimek (schema 99; this version knows 3). "
    "Update Lorimek to open it.";

// Hashes the whole file to prove it is byte-for-byte unchanged; a file that cannot be opened gives
// an empty hash.
QByteArray sha256(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// `count` small, distinct PNG files in `folder`.
bool writeImages(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        // Widths of 64 to 70 pixels and hues 37 degrees apart make the files differ; i = 8 is 65
        // pixels wide with hue 296.
        QImage image(64 + i % 7, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 120, 200));
        // Zero-padded to four digits, as in shot-0001.png, which checkReportsAndRepairs names
        // directly.
        if (!image.save(QString("%1/shot-%2.png").arg(folder).arg(i, 4, 10, QChar('0')))) {
            return false;
        }
    }
    return true;
}

// Reports the exit code through the pointer, logs any error text as a warning so a failure shows
// why, and parses standard output.
QJsonObject checkReport(const Cli& cli, const QStringList& extra, int* exitCode)
{
    const Run run = cli.run(QStringList{"check", "--json"} + extra);
    *exitCode = run.exitCode;
    if (!run.err.isEmpty()) {
        qWarning("%s", qPrintable(run.err));
    }
    return json(run.out).object();
}

} // namespace

class TestCliLibrary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QDir(binDir()).filePath("lorimek-cli")).isExecutable(),
                 "lorimek-cli is not built next to the tests (LORIMEK_BIN_DIR)");
    }

    // Every command that opens the library refuses a newer one with the same message and leaves
    // the file byte-for-byte as it was.
    void newerLibraryIsRefusedUnchanged_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("init") << QStringList{"init"};
        // IMAGES is replaced with a real folder by the test body.
        QTest::newRow("index") << QStringList{"--ocr", "none", "index", "IMAGES"};
        QTest::newRow("stats") << QStringList{"stats"};
        QTest::newRow("check --repair") << QStringList{"check", "--repair"};
    }

    void newerLibraryIsRefusedUnchanged()
    {
        QFETCH(QStringList, arguments);
        Cli cli;
        const QString images = cli.dir.filePath("images");
        QVERIFY(writeImages(images, 2));
        arguments.replaceInStrings("IMAGES", images);
        // The db folder is made by hand so the database exists before any command runs.
        QDir().mkpath(cli.data + "/db");
        {
            // The handle is closed at the end of this scope, which in WAL mode normally
            // checkpoints and removes the -wal and -shm files before the command runs.
            const Database db(cli.databasePath(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            // exec returns error text; an empty string means every statement ran. The extra column
            // and user_version 99 mark the library as newer.
            QCOMPARE(db.exec("PRAGMA journal_mode = WAL; CREATE TABLE screenshots(id INTEGER "
                             "PRIMARY KEY, path TEXT, future_column TEXT); INSERT INTO "
                             "screenshots(path) VALUES('/a.png'); PRAGMA user_version = 99;"),
                     QString());
        }
        const QByteArray before = sha256(cli.databasePath());

        const Run run = cli.run(arguments);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(kNewerLibrary), qPrintable(run.err));
        // Exactly one line of error text: the refusal alone.
        QCOMPARE(nonEmptyLines(run.err).size(), 1);
        QCOMPARE(sha256(cli.databasePath()), before);
        // Only lorimek.db remains beside it: no journal, WAL or other file was left by the refused
        // command.
        QCOMPARE(QDir(cli.data + "/db").entryList(QDir::Files), QStringList{"lorimek.db"});
    }

    void checkOnACleanLibrary()
    {
        Cli cli;
        const QString images = cli.dir.filePath("images");
        QVERIFY(writeImages(images, 3));
        QCOMPARE(cli.run({"--ocr", "none", "index", images}).exitCode, 0);

        // The plain text report first, then the JSON form of the same check.
        const Run text = cli.run({"check"});
        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.contains("Everything is in order."), qPrintable(text.out));
        QVERIFY(text.out.contains("Full-text index: ok"));
        int exitCode = -1;
        const QJsonObject report = checkReport(cli, {}, &exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(report.value("problems").toInt(), 0);
        QCOMPARE(report.value("screenshots").toInt(), 3);
        QCOMPARE(report.value("fullTextIndex").toString(), QString("ok"));
        // An empty integrity list means the integrity check reported nothing.
        QCOMPARE(report.value("integrity").toArray().size(), 0);
    }

    // A damaged full-text index, a row stuck in processing, a failed row and a file gone from
    // disk are all reported; --repair rebuilds the index and requeues the two rows, and leaves
    // the missing file listed until it comes back.
    void checkReportsAndRepairs_data()
    {
        // Each row is SQL that damages the full-text index in its own way after indexing.
        QTest::addColumn<QString>("damage");
        // An entry the content table does not have.
        QTest::newRow("stale entry") << "INSERT INTO screenshots_fts(rowid, title) "
                                        "VALUES(999, 'ghost')";
        // Index segments lost: the index no longer reads.
        QTest::newRow("lost segments") << "DELETE FROM screenshots_fts_data WHERE id > 10";
    }

    void checkReportsAndRepairs()
    {
        QFETCH(QString, damage);
        Cli cli;
        const QString images = cli.dir.filePath("images");
        QVERIFY(writeImages(images, 6));
        QCOMPARE(cli.run({"--ocr", "none", "index", images}).exitCode, 0);
        // Three different files, one for each kind of damage the test sets up.
        const QString stuck = images + "/shot-0001.png";
        const QString failed = images + "/shot-0002.png";
        const QString gone = images + "/shot-0003.png";
        {
            const Database db(cli.databasePath());
            // Applied straight to the database, after indexing and before the status changes.
            QCOMPARE(db.exec(damage), QString());
            QCOMPARE(db.exec(QString("UPDATE screenshots SET status = 'processing' WHERE path = "
                                     "'%1'; UPDATE screenshots SET status = 'failed' WHERE path "
                                     "= '%2';")
                                 .arg(stuck, failed)),
                     QString());
        }
        // The bytes are kept so the file can be written back later.
        const QByteArray goneBytes = [&] {
            QFile file(gone);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(QFile::remove(gone));

        int exitCode = -1;
        QJsonObject report = checkReport(cli, {}, &exitCode);
        // Exit code 3 means problems were found: the index, the processing row, the failed row and
        // the missing file make the four.
        QCOMPARE(exitCode, 3);
        QVERIFY2(report.value("fullTextIndex").toString() != "ok",
                 "the damaged full-text index passed");
        QCOMPARE(report.value("processing").toArray(), QJsonArray({stuck}));
        QCOMPARE(report.value("failed").toArray(), QJsonArray({failed}));
        QCOMPARE(report.value("missingFiles").toArray(), QJsonArray({gone}));
        QCOMPARE(report.value("problems").toInt(), 4);
        const Run text = cli.run({"check"});
        QCOMPARE(text.exitCode, 3);
        QVERIFY2(text.out.contains("4 problems found.") && text.out.contains("check --repair"),
                 qPrintable(text.out));

        report = checkReport(cli, {"--repair"}, &exitCode);
        QCOMPARE(exitCode, 3); // the missing file is still missing
        QCOMPARE(report.value("fullTextIndex").toString(), QString("ok"));
        QCOMPARE(report.value("processing").toArray().size(), 0);
        QCOMPARE(report.value("failed").toArray().size(), 0);
        QCOMPARE(report.value("missingFiles").toArray(), QJsonArray({gone}));
        // pending 2: the processing and the failed row were requeued.
        QCOMPARE(report.value("pending").toInt(), 2);
        // Three repairs: the index rebuild and the two requeued rows.
        QCOMPARE(report.value("repaired").toArray().size(), 3);
        {
            const Database db(cli.databasePath());
            // The FTS5 integrity-check command; an empty error means the rebuilt index agrees with
            // its content.
            QCOMPARE(db.exec("INSERT INTO screenshots_fts(screenshots_fts, rank) "
                             "VALUES('integrity-check', 1)"),
                     QString());
            // All six rows match "shot" after the rebuild, the missing file's row included.
            QCOMPARE(db.scalar("SELECT count(*) FROM screenshots_fts WHERE screenshots_fts "
                               "MATCH 'shot'"),
                     QString("6"));
        }

        // The requeued rows are indexed again by the next run; with the file back, all is well.
        QFile restored(gone);
        QVERIFY(restored.open(QIODevice::WriteOnly));
        restored.write(goneBytes);
        restored.close();
        // This run indexes the requeued rows again and finds the restored file.
        QCOMPARE(cli.run({"--ocr", "none", "index", images}).exitCode, 0);
        report = checkReport(cli, {}, &exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(report.value("pending").toInt(), 0);
    }

    // Bytes scribbled over pages in the middle of the file: the library no longer passes.
    void scribbledPagesAreReported()
    {
        Cli cli;
        const QString images = cli.dir.filePath("images");
        // Forty images, so the database has more than eight 4096-byte pages.
        QVERIFY(writeImages(images, 40));
        QCOMPARE(cli.run({"--ocr", "none", "index", images}).exitCode, 0);
        QCOMPARE(cli.run({"check"}).exitCode, 0);
        QFile file(cli.databasePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Counts pages as 4096 bytes, SQLite's default page size.
        const qint64 pages = file.size() / 4096;
        QVERIFY2(pages > 8, "the library is too small to damage its middle");
        QVERIFY(file.seek((pages / 2) * 4096));
        // Overwrites three pages from the middle: with 20 pages, bytes 40960 to 53248.
        file.write(QByteArray(3 * 4096, '\x5A'));
        file.close();

        const Run run = cli.run({"check"});
        // Either check reports damage (3) or opening fails (1), depending on which pages the bytes
        // hit.
        QVERIFY2(run.exitCode == 3 || run.exitCode == 1, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("damaged") || run.err.contains("malformed"),
                 qPrintable(run.out + run.err));
    }

    // Two index runs at once on one library: every file ends indexed, none fails.
    void twoIndexRunsShareALibrary()
    {
        Cli cli;
        const QString images = cli.dir.filePath("images");
        // Enough files that the two runs overlap while both are indexing.
        constexpr int files = 300;
        QVERIFY(writeImages(images, files));
        // init first, so neither index run has to create the library.
        QCOMPARE(cli.run({"init"}).exitCode, 0);

        QProcess first;
        QProcess second;
        cli.start(first, {"--ocr", "none", "index", "--json", images});
        cli.start(second, {"--ocr", "none", "index", "--json", images});
        first.closeWriteChannel();
        second.closeWriteChannel();
        // finish waits for each process and collects its exit code and output.
        const Run a = Cli::finish(first);
        const Run b = Cli::finish(second);
        QVERIFY2(a.exitCode == 0, qPrintable(a.err));
        QVERIFY2(b.exitCode == 0, qPrintable(b.err));
        // The first output line is the JSON summary; no file may fail in either run.
        QCOMPARE(json(nonEmptyLines(a.out).value(0)).object().value("failed").toInt(), 0);
        QCOMPARE(json(nonEmptyLines(b.out).value(0)).object().value("failed").toInt(), 0);

        const Database db(cli.databasePath());
        // Each file is stored once, though both runs saw all of them.
        QCOMPARE(db.scalar("SELECT count(*) FROM screenshots"), QString::number(files));
        QCOMPARE(db.scalar("SELECT count(*) FROM screenshots WHERE status = 'done'"),
                 QString::number(files));
        // The database itself stays sound after the concurrent writes.
        QCOMPARE(db.scalar("PRAGMA integrity_check"), QString("ok"));
    }
};

QTEST_GUILESS_MAIN(TestCliLibrary)
#include "tst_cli_library.moc"
