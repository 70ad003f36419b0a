// Runs the built lorimek-cli as a user would, against libraries in temporary folders.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "support/unprivileged_scope.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// Outcome of one child run: exitCode stays -1 and err becomes "did not finish" when the child
// timed out or crashed, so a comparison against any real exit code fails.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Folder holding lorimek-cli and the helper programs, from LORIMEK_BIN_DIR; initTestCase refuses
// to go on unless lorimek-cli there is executable.
QString binDir()
{
    return qEnvironmentVariable("LORIMEK_BIN_DIR");
}

// A screenshot-like picture: window chrome, a side panel and lines of text.
QImage screenshot(bool dark, const QStringList& lines)
{
    // The picture is 1000 by 560, the size the show checks expect; text starts at x 220, right of
    // the 180-wide side panel, with baselines 44 px apart from 110, so three lines sit at 110, 154
    // and 198.
    const QColor background = dark ? QColor(30, 31, 34) : QColor(250, 250, 252);
    const QColor panel = dark ? QColor(43, 45, 49) : QColor(236, 238, 242);
    const QColor ink = dark ? QColor(219, 222, 225) : QColor(32, 33, 36);
    QImage image(1000, 560, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.fillRect(0, 0, 1000, 36, panel);
    painter.fillRect(0, 36, 180, 524, panel);
    QFont font("DejaVu Sans");
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(ink);
    int y = 110;
    for (const QString& line : lines) {
        painter.drawText(220, y, line);
        y += 44;
    }
    return image;
}

// A library folder, a home folder for the child processes, and a way to run the command line.
struct Cli {
    // Everything a test creates lives under this folder and is deleted with the Cli; it is
    // declared before data because data's initialiser reads it.
    QTemporaryDir dir;
    QString data = dir.filePath("library");
    // Inserted after every other setting in environment(), so a value here replaces what the test
    // process or the defaults put there.
    QProcessEnvironment extra; // added to the child's environment
    // First entry is the program to start, the rest its leading arguments; the lorimek-cli path
    // and its arguments follow them.
    QStringList runAs;         // a command that runs the child as another user, when set

    // Builds the child's environment on each call and creates the home folder as a side effect,
    // which indexFollowsTheFolder relies on before handing the tree to another user. HOME and
    // every XDG folder point inside the temporary folder and the lorimek and session-bus variables
    // are dropped, so settings of the machine running the tests cannot reach the child.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = dir.filePath("home");
        QDir().mkpath(home);
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("XDG_STATE_HOME", home + "/.local/state");
        env.remove("LORIMEK_DATA_DIR");
        env.remove("LORIMEK_SUPABASE_URL");
        env.remove("LORIMEK_SUPABASE_PUBLISHABLE_KEY");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert(extra);
        return env;
    }

    // Puts --data-dir first so every command works on this Cli's library. With runAs {"setpriv",
    // "--reuid=65534", ...} the program becomes setpriv and the arguments become the remaining
    // setpriv options, then the lorimek-cli path, then --data-dir and the test's arguments.
    void start(QProcess& process, QStringList arguments) const
    {
        process.setProcessEnvironment(environment());
        const QString program = QDir(binDir()).filePath("lorimek-cli");
        const QStringList all = QStringList{"--data-dir", data} + arguments;
        process.setProgram(runAs.isEmpty() ? program : runAs.first());
        process.setArguments(runAs.isEmpty() ? all : runAs.mid(1) + QStringList{program} + all);
        process.start();
    }

    // Blocking run for commands that need no input: stdin is closed at once, so a command that
    // reads it sees end of file instead of waiting. A child still running after 300 s, or one that
    // crashed, is killed and reaped before returning.
    Run run(const QStringList& arguments) const
    {
        QProcess process;
        start(process, arguments);
        process.closeWriteChannel();
        Run result;
        if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished();
            result.err = "did not finish";
            return result;
        }
        result.exitCode = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Where the command line keeps its database inside the library; tests open it directly to
    // check what indexing stored.
    QString databasePath() const { return data + "/db/lorimek.db"; }
};

// A read-only look at a library database.
class Reader {
public:
    // Opens without write access, so it cannot create the file: the database must already exist,
    // which is why tests run init or index before reading.
    explicit Reader(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Reader() { sqlite3_close(m_db); }

    // The first column of the first row as text; the error message when the statement fails.
    QString scalar(const QString& sql) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) !=
            SQLITE_OK) {
            return QString("error: ") + sqlite3_errmsg(m_db);
        }
        QString value;
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            value =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        } else if (rc != SQLITE_DONE) {
            value = QString("error: ") + sqlite3_errmsg(m_db);
        }
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* m_db = nullptr;
};

// A parse failure only warns with the offending text; the returned null document yields an empty
// object or array, so the test's later comparisons fail instead of crashing.
QJsonDocument json(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("not JSON: %s", qPrintable(text));
    }
    return document;
}

// Hands a whole tree to another user.
bool giveTo(uid_t user, const QString& root)
{
    bool ok = ::lchown(QFile::encodeName(root).constData(), user, user) == 0;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        ok = ::lchown(QFile::encodeName(it.next()).constData(), user, user) == 0 && ok;
    }
    return ok;
}

// Skips empty parts, so a trailing newline adds no entry: "a\n\nb\n" gives {"a", "b"}.
QStringList nonEmptyLines(const QString& text)
{
    return text.split('\n', Qt::SkipEmptyParts);
}

} // namespace

// QTest runs these slots in the order declared, so indexRecognisesTextAndShowsIt fills m_shared
// before searchAndExplainWithFixedNow searches it.
class TestCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void initCreatesDatabase();
    void indexRecognisesTextAndShowsIt();
    void indexWithoutRecognition();
    void exitCodes_data();
    void exitCodes();
    void missingPathIndexesNothing();
    void searchAndExplainWithFixedNow();
    void foldersAddListRemove();
    void brokenFilesAreCountedNotFatal();
    void failedFilesAreNamedAndRetried();
    void indexFollowsTheFolder();
    void killedIndexingResumesCleanly();

private:
    void writeScreenshots();

    // Shared by two tests: indexing it again in indexRecognisesTextAndShowsIt is expected to skip
    // both pictures, and searchAndExplainWithFixedNow indexes it itself when run alone.
    Cli m_shared; // indexed once with text recognition, then searched
    // Folder with invoice.png and flight.png inside m_shared's temporary folder; most tests index
    // these files or copy them, so they must exist before any test runs.
    QString m_shots;
};

void TestCli::initTestCase()
{
    QVERIFY2(QFileInfo(QDir(binDir()).filePath("lorimek-cli")).isExecutable(),
             "lorimek-cli is not built next to the tests (LORIMEK_BIN_DIR)");
    writeScreenshots();
}

void TestCli::writeScreenshots()
{
    // One light and one dark picture, so recognition is checked on both colour schemes.
    m_shots = m_shared.dir.filePath("shots");
    QDir().mkpath(m_shots);
    QVERIFY(screenshot(false, {"Invoice from Harbour Logistics", "Subtotal 1200 EUR", "Tax 250 EUR",
                               "Total due 1450 EUR"})
                .save(m_shots + "/invoice.png"));
    QVERIFY(screenshot(true, {"Flight booking to Lisbon", "Departure gate 14",
                              "Hotel itinerary for March"})
                .save(m_shots + "/flight.png"));
}

// The printed output must name the database path, and user_version is read straight from the file
// to see which schema init wrote.
void TestCli::initCreatesDatabase()
{
    Cli cli;
    const Run run = cli.run({"init"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(cli.databasePath()), qPrintable(run.out));
    QVERIFY(QFileInfo::exists(cli.databasePath()));
    QCOMPARE(Reader(cli.databasePath()).scalar("PRAGMA user_version"), QString("3"));
    // A second init opens the same library again.
    QCOMPARE(cli.run({"init"}).exitCode, 0);
}

void TestCli::indexRecognisesTextAndShowsIt()
{
    const Run run = m_shared.run({"index", "--json", m_shots});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // With --json the summary is the first non-empty line of standard output.
    const QJsonObject summary = json(nonEmptyLines(run.out).value(0)).object();
    QCOMPARE(summary.value("processed").toInt(), 2);
    QCOMPARE(summary.value("failed").toInt(), 0);

    struct Expectation {
        const char* file;
        const char* category;
        QStringList words;
    };
    const QList<Expectation> expectations{
        {"invoice.png", "receipt", {"invoice", "harbour", "logistics"}},
        {"flight.png", "travel", {"flight", "lisbon", "itinerary"}},
    };
    for (const Expectation& expected : expectations) {
        const Run shown = m_shared.run({"show", "--json", m_shots + "/" + expected.file});
        QVERIFY2(shown.exitCode == 0, qPrintable(shown.err));
        const QJsonObject row = json(shown.out).object();
        QCOMPARE(row.value("status").toString(), QString("done"));
        QVERIFY(!row.value("title").toString().isEmpty());
        QCOMPARE(row.value("category").toString(), QString(expected.category));
        QCOMPARE(row.value("width").toInt(), 1000);
        QCOMPARE(row.value("height").toInt(), 560);
        // Both texts are lowercased so the check does not depend on the capitals recognition
        // returns.
        const QString memory = row.value("searchMemory").toString().toLower();
        const QString text = row.value("ocrText").toString().toLower();
        for (const QString& word : expected.words) {
            QVERIFY2(text.contains(word), qPrintable(word + " not in recognised text: " + text));
            QVERIFY2(memory.contains(word), qPrintable(word + " not in search memory: " + memory));
        }
    }

    // Unchanged files are not indexed again.
    const Run again = m_shared.run({"index", "--json", m_shots});
    // The second run must report every file as skipped and none as processed, because nothing
    // changed since the first run.
    QCOMPARE(again.exitCode, 0);
    const QJsonObject second = json(nonEmptyLines(again.out).value(0)).object();
    QCOMPARE(second.value("processed").toInt(), 0);
    QCOMPARE(second.value("skipped").toInt(), 2);
}

void TestCli::indexWithoutRecognition()
{
    // A fresh library, so the counts start from zero even though m_shared already indexed this
    // file.
    Cli cli;
    const QString file = m_shots + "/invoice.png";
    const Run run = cli.run({"--ocr", "none", "index", file});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Without --json the summary is a single plain line with all three counts.
    QCOMPARE(nonEmptyLines(run.out), QStringList{"processed 1, skipped 0, failed 0"});
    // Named again, unchanged: skipped as in the folder form.
    const Run again = cli.run({"--ocr", "none", "index", file});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(nonEmptyLines(again.out), QStringList{"processed 0, skipped 1, failed 0"});
    // With recognition turned off the stored text must be empty while the title is still filled
    // in.
    const QJsonObject row = json(cli.run({"show", "--json", file}).out).object();
    QCOMPARE(row.value("status").toString(), QString("done"));
    QCOMPARE(row.value("ocrText").toString(), QString());
    QVERIFY(!row.value("title").toString().isEmpty()); // from the file name
}

void TestCli::exitCodes_data()
{
    // Usage mistakes are expected to end with code 2 and failures found while working with code 1;
    // message is a piece of the first stderr line.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--bogus", "init"} << 2 << "unknown option";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "unknown command";
    QTest::newRow("bad ocr mode") << QStringList{"--ocr", "maybe", "init"} << 2 << "--ocr";
    QTest::newRow("bad now") << QStringList{"--now", "yesterday", "explain", "x"} << 2 << "--now";
    QTest::newRow("index without paths") << QStringList{"index"} << 2 << "index needs";
    QTest::newRow("search without text") << QStringList{"search"} << 2 << "search needs";
    QTest::newRow("missing folder")
        << QStringList{"index", "/no/such/folder"} << 1 << "no such file or folder";
    QTest::newRow("unknown screenshot") << QStringList{"show", "999"} << 1 << "no screenshot";
    QTest::newRow("add missing folder")
        << QStringList{"folders", "add", "/no/such/folder"} << 1 << "no such folder";
}

// Each row runs in a fresh library, so no row sees state left by another.
void TestCli::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    Cli cli;
    const Run run = cli.run(arguments);
    QCOMPARE(run.exitCode, exitCode);
    const QStringList lines = nonEmptyLines(run.err);
    QVERIFY2(!lines.isEmpty(), "nothing on stderr");
    // Every error line starts with the program name followed by a colon.
    QVERIFY2(lines.first().startsWith("lorimek-cli: ") && lines.first().contains(message),
             qPrintable(run.err));
    // Code 1 gives exactly the message; code 2 gives the message plus a second line pointing to
    // help.
    if (exitCode == 1) {
        QCOMPARE(lines.size(), 1);
    } else {
        QCOMPARE(lines.size(), 2); // the message and where to find help
    }
    // Errors go to stderr only; anything on stdout would break scripts reading its output.
    QCOMPARE(run.out, QString());
}

// One readable file and one missing path: the run fails with one error line, and an empty
// screenshots table shows the good file was not indexed either.
void TestCli::missingPathIndexesNothing()
{
    Cli cli;
    const Run run = cli.run({"index", m_shots + "/invoice.png", "/no/such/file.png"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(nonEmptyLines(run.err).size(), 1);
    QCOMPARE(Reader(cli.databasePath()).scalar("SELECT count(*) FROM screenshots"), QString("0"));
}

void TestCli::searchAndExplainWithFixedNow()
{
    // Indexes only when the database is missing, so this test also works when run alone.
    if (!QFileInfo::exists(m_shared.databasePath())) {
        QVERIFY(m_shared.run({"index", m_shots}).exitCode == 0);
    }
    // A fixed current time makes relative words like yesterday resolve to the same window on every
    // run; the expected window starts at midnight of the day before and ends on the day itself.
    const QString now = "2025-03-12T15:30:00";
    const Run found = m_shared.run({"--now", now, "search", "--json", "harbour", "invoice"});
    QVERIFY2(found.exitCode == 0, qPrintable(found.err));
    const QJsonArray results = json(found.out).array();
    QVERIFY(!results.isEmpty());
    // The invoice must be the first, best-ranked result for its own words.
    QCOMPARE(results.first().toObject().value("fileName").toString(), QString("invoice.png"));

    const Run plain = m_shared.run({"--now", now, "search", "lisbon", "flight"});
    QCOMPARE(plain.exitCode, 0);
    QVERIFY2(nonEmptyLines(plain.out).value(0).contains("flight.png"), qPrintable(plain.out));

    const Run explained =
        m_shared.run({"--now", now, "explain", "--json", "receipts", "from", "yesterday"});
    QVERIFY2(explained.exitCode == 0, qPrintable(explained.err));
    const QJsonObject explanation = json(explained.out).object();
    QVERIFY2(explanation.value("windowStart").toString().startsWith("2025-03-11T00:00:00"),
             qPrintable(explained.out));
    QVERIFY(explanation.value("windowEnd").toString().startsWith("2025-03-12"));
    QVERIFY(!explanation.value("ftsExpression").toString().isEmpty());

    // A typed operator in the query must appear in the typedQuery part of the explanation, holding
    // the day it was given.
    const Run operators = m_shared.run({"--now", now, "explain", "--json", "before:2025-01-31"});
    QCOMPARE(operators.exitCode, 0);
    const QJsonObject typed = json(operators.out).object().value("typedQuery").toObject();
    QVERIFY2(typed.value("before").toString().startsWith("2025-01-31"), qPrintable(operators.out));
}

void TestCli::foldersAddListRemove()
{
    Cli cli;
    // cleanPath gives the exact spelling list is expected to print, so count() compares whole
    // lines.
    const QString folder = QDir::cleanPath(cli.dir.filePath("watched"));
    QDir().mkpath(folder);
    QCOMPARE(cli.run({"folders", "add", folder}).exitCode, 0);
    // The same folder with a trailing slash must be accepted again and still appear only once in
    // the list.
    QCOMPARE(cli.run({"folders", "add", folder + "/"}).exitCode, 0); // same folder again
    QStringList listed = nonEmptyLines(cli.run({"folders", "list"}).out);
    QCOMPARE(listed.count(folder), 1);

    QCOMPARE(cli.run({"folders", "remove", folder}).exitCode, 0);
    listed = nonEmptyLines(cli.run({"folders", "list"}).out);
    QVERIFY(!listed.contains(folder));
    // Removing a folder that is no longer watched fails with code 1 and says why.
    const Run again = cli.run({"folders", "remove", folder});
    QCOMPARE(again.exitCode, 1);
    QVERIFY(again.err.contains("not a watched folder"));
}

void TestCli::brokenFilesAreCountedNotFatal()
{
    Cli cli;
    const QString folder = cli.dir.filePath("broken");
    QDir().mkpath(folder);
    // The file is created empty; its QFile is destroyed right away, which closes it.
    QFile(folder + "/empty.png").open(QIODevice::WriteOnly);
    QByteArray png;
    {
        QFile good(m_shots + "/invoice.png");
        QVERIFY(good.open(QIODevice::ReadOnly));
        png = good.readAll();
    }
    QFile truncated(folder + "/truncated.png");
    QVERIFY(truncated.open(QIODevice::WriteOnly));
    // A third of a valid PNG: a file that starts like a picture but stops early.
    truncated.write(png.left(png.size() / 3));
    truncated.close();
    QFile text(folder + "/notes.jpg");
    QVERIFY(text.open(QIODevice::WriteOnly));
    // Plain text under a picture extension.
    text.write("these are plain words, not a picture\n");
    text.close();
    QVERIFY(QFile::copy(m_shots + "/flight.png", folder + "/fine.png"));

    const Run run = cli.run({"index", "--json", folder});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QJsonObject summary = json(nonEmptyLines(run.out).value(0)).object();
    const int counted = summary.value("processed").toInt() + summary.value("failed").toInt();
    // At least three of the four files must be counted; an empty file may be left for later, so
    // the bound is not four.
    QVERIFY2(counted >= 3, qPrintable(run.out)); // an empty file may be left for later
    // Broken pictures are expected to be indexed, not recorded as failures.
    QCOMPARE(summary.value("failed").toInt(), 0);

    const QJsonObject fine = json(cli.run({"show", "--json", folder + "/fine.png"}).out).object();
    QCOMPARE(fine.value("status").toString(), QString("done"));
    QVERIFY(fine.value("ocrText").toString().contains("Lisbon"));
    const QJsonObject broken =
        json(cli.run({"show", "--json", folder + "/truncated.png"}).out).object();
    // The truncated picture ends up done rather than failed.
    QCOMPARE(broken.value("status").toString(), QString("done"));
    QCOMPARE(cli.run({"stats"}).exitCode, 0);
}

void TestCli::failedFilesAreNamedAndRetried()
{
    Cli cli;
    // Points the command line at a fake recognition helper built next to it; the bytes written
    // into each file below decide what the helper does with it.
    cli.extra.insert("LORIMEK_OCR_HELPER", QDir(binDir()).filePath("ocr_fake_helper"));
    const QString folder = cli.dir.filePath("mixed");
    QDir().mkpath(folder);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder + "/" + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write("fine.png", "echo hello"));
    QVERIFY(write("dies.png", "crashes 2 late")); // dies on both tries of this run
    const QString pipe = cli.dir.filePath("pipe.png");
    // A named pipe, passed as its own path argument beside the folder, to check that entries which
    // are not regular files are reported and skipped.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    const Run run = cli.run({"index", "--json", folder, pipe});
    // Exit code 3 when some files failed while the run itself went through.
    QCOMPARE(run.exitCode, 3);
    const QJsonObject summary = json(nonEmptyLines(run.out).value(0)).object();
    QCOMPARE(summary.value("processed").toInt(), 1);
    QCOMPARE(summary.value("skipped").toInt(), 0);
    QCOMPARE(summary.value("failed").toInt(), 1);
    QVERIFY2(run.err.contains("lorimek-cli: failed: " + folder +
                              "/dies.png: text recognition failed: the text recognition helper "
                              "stopped unexpectedly"),
             qPrintable(run.err));
    QVERIFY2(run.err.contains("lorimek-cli: skipped (not a regular file): " + pipe),
             qPrintable(run.err));
    // Each scalar call prepares a fresh statement, so this one connection also sees what the later
    // run writes.
    const Reader reader(cli.databasePath());
    QCOMPARE(reader.scalar("SELECT status FROM screenshots WHERE file_name = 'dies.png'"),
             QString("failed"));
    QCOMPARE(reader.scalar("SELECT count(*) FROM screenshots WHERE file_name = 'pipe.png'"),
             QString("0"));

    // The next run tries the failed file again; the indexed one is skipped.
    const Run again = cli.run({"index", folder});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(nonEmptyLines(again.out), QStringList{"processed 1, skipped 1, failed 0"});
    QCOMPARE(reader.scalar("SELECT ocr_text FROM screenshots WHERE file_name = 'dies.png'"),
             QString("late"));
}

void TestCli::indexFollowsTheFolder()
{
    Cli cli;
    const QString folder = cli.dir.filePath("shots");
    // B.png and b.png differ only in case, and locked/c.png sits in a folder made unreadable
    // below, so four files can be indexed.
    for (const char* name : {"a.png", "B.png", "b.png", "old.png", "locked/c.png"}) {
        QVERIFY(QDir().mkpath(QFileInfo(folder + "/" + name).path()));
        QVERIFY(screenshot(false, {name}).save(folder + "/" + name));
    }
    // An empty permission set leaves the folder with no access at all, so listing it fails for
    // anyone but the superuser.
    QVERIFY(QFile::setPermissions(folder + "/locked", QFile::Permissions()));
    if (::geteuid() == 0) {
        // Permissions do not stop the superuser: run as an ordinary user, who owns the files.
        cli.environment(); // creates the home folder first
        QVERIFY(giveTo(UnprivilegedScope::kNobody, cli.dir.path()));
        // From here every run goes through setpriv as the user that now owns the files.
        cli.runAs = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    const Run first = cli.run({"--ocr", "none", "index", folder});
    QCOMPARE(first.exitCode, 0);
    // Names differing only in case are two files here.
    QCOMPARE(nonEmptyLines(first.out), QStringList{"processed 4, skipped 0, failed 0"});
    // The unreadable folder is named on stderr while the run still exits with 0.
    QVERIFY2(first.err.contains("lorimek-cli: Skipped the folder " + folder +
                                "/locked: Permission denied"),
             qPrintable(first.err));

    QVERIFY(QFile::remove(folder + "/old.png"));
    const Run second = cli.run({"--ocr", "none", "index", folder});
    // Access is restored before any check, since a failed QCOMPARE returns at once and the
    // temporary folder must stay removable.
    QFile::setPermissions(folder + "/locked",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(second.exitCode, 0);
    // The three files left are unchanged and skipped, and the row of the deleted file is removed,
    // leaving three rows.
    QCOMPARE(nonEmptyLines(second.out), QStringList{"processed 0, skipped 3, failed 0"});
    QVERIFY2(second.err.contains("removed 1 screenshot whose files are gone"),
             qPrintable(second.err));
    const Reader reader(cli.databasePath());
    QCOMPARE(reader.scalar("SELECT count(*) FROM screenshots"), QString("3"));
    QCOMPARE(reader.scalar("SELECT count(*) FROM screenshots WHERE file_name = 'old.png'"),
             QString("0"));
}

void TestCli::killedIndexingResumesCleanly()
{
    Cli cli;
    const QString folder = cli.dir.filePath("many");
    QDir().mkpath(folder);
    // Forty files give the indexer enough work to be interrupted part way; names are zero-padded
    // to three digits, from shot-000.png to shot-039.png.
    constexpr int files = 40;
    for (int i = 0; i < files; ++i) {
        const QImage image = screenshot(i % 2 == 1, {QString("Order number %1 confirmed").arg(i),
                                                     "Shipping to Harbour Street"});
        QVERIFY(image.save(QString("%1/shot-%2.png").arg(folder).arg(i, 3, 10, QChar('0'))));
    }
    // Creates the database first, because the read-only Reader below cannot create it and the
    // polling would only see errors.
    QCOMPARE(cli.run({"init"}).exitCode, 0);

    QProcess first;
    cli.start(first, {"index", folder});
    QVERIFY(first.waitForStarted());
    {
        // The reader lives in this block, so its connection is closed before the child is killed.
        const Reader reader(cli.databasePath());
        // Kill once some files are done and others are still waiting.
        QTRY_VERIFY_WITH_TIMEOUT(
            reader.scalar("SELECT count(*) FROM screenshots WHERE status = 'done'").toInt() >= 3,
            120'000);
    }
    // Counted once more just before the kill; a count below forty shows the run really was cut
    // short.
    const int doneBeforeKill = Reader(cli.databasePath())
                                   .scalar("SELECT count(*) FROM screenshots WHERE status = 'done'")
                                   .toInt();
    ::kill(first.processId(), SIGKILL);
    QVERIFY(first.waitForFinished(10'000));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    QVERIFY2(doneBeforeKill < files, "indexing finished before it could be interrupted");

    const Run second = cli.run({"index", "--json", folder});
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    // The resumed run must finish the remaining files with no failures.
    QCOMPARE(json(nonEmptyLines(second.out).value(0)).object().value("failed").toInt(), 0);

    const Reader reader(cli.databasePath());
    // The database file must be intact after the kill, with exactly forty rows, all of them done.
    QCOMPARE(reader.scalar("PRAGMA integrity_check"), QString("ok"));
    QCOMPARE(reader.scalar("SELECT count(*) FROM screenshots"), QString::number(files));
    QCOMPARE(reader.scalar("SELECT count(*) FROM screenshots WHERE status = 'done'"),
             QString::number(files));
    // The full-text index agrees with its content table.
    sqlite3* db = nullptr;
    // Opened with write access because the full-text check is issued as an INSERT of the special
    // integrity-check command.
    QCOMPARE(sqlite3_open(cli.databasePath().toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc =
        sqlite3_exec(db, "INSERT INTO screenshots_fts(screenshots_fts) VALUES('integrity-check')",
                     nullptr, nullptr, &error);
    // error is filled only on failure and must be freed with sqlite3_free, so the text is copied
    // out first.
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));

    // Every picture contains Harbour Street, so the search must return all forty, showing the
    // full-text index has every row.
    const Run found = cli.run({"search", "--json", "harbour"});
    QCOMPARE(found.exitCode, 0);
    QCOMPARE(json(found.out).array().size(), files);
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
