#pragma once

// Runs the built lorimek-cli as a user would, against a library in a temporary folder, and reads
// library databases from outside.
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace cli_harness {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

inline QString binDir()
{
    return qEnvironmentVariable("LORIMEK_BIN_DIR");
}

// A library folder, a home folder for the child processes, and a way to run the command line.
struct Cli {
    QTemporaryDir dir;
    QString data = dir.filePath("library");
    QProcessEnvironment extra; // added to the child's environment
    QStringList runAs;         // a command that runs the child, when set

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

    void start(QProcess& process, const QStringList& arguments) const
    {
        process.setProcessEnvironment(environment());
        const QString program = QDir(binDir()).filePath("lorimek-cli");
        const QStringList all = QStringList{"--data-dir", data} + arguments;
        process.setProgram(runAs.isEmpty() ? program : runAs.first());
        process.setArguments(runAs.isEmpty() ? all : runAs.mid(1) + QStringList{program} + all);
        process.start();
    }

    static Run finish(QProcess& process)
    {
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

    Run run(const QStringList& arguments) const
    {
        QProcess process;
        start(process, arguments);
        process.closeWriteChannel();
        return finish(process);
    }

    QString databasePath() const { return data + "/db/lorimek.db"; }
};

// A connection of the test's own to a library database.
class Database {
public:
    explicit Database(const QString& path, int flags = SQLITE_OPEN_READWRITE)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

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

    // Runs statements; the error message when one fails, empty otherwise.
    QString exec(const QString& sql) const
    {
        char* error = nullptr;
        sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const QString message = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        return message;
    }

private:
    sqlite3* m_db = nullptr;
};

inline QJsonDocument json(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("not JSON: %s", qPrintable(text));
    }
    return document;
}

inline QStringList nonEmptyLines(const QString& text)
{
    return text.split('\n', Qt::SkipEmptyParts);
}

} // namespace cli_harness
