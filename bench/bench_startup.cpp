// Starts the real application under X (Xvfb when there is no display) on generated libraries and
// measures what a user feels of it: the longest stall of the event loop, the time to the first
// frame, the time until the search field accepts typing, the CPU used while the window sits idle
// and the peak resident memory. The application reports stalls, frames and key presses through
// its "lorimek.eventloop" debug category; keys are typed with xdotool.
// Release build only.
//
//   bench_startup [--sizes 0,10000,100000] [--dir DIR] [--app PATH] [--idle-seconds 15]
//
// DIR keeps the generated libraries between runs (default: a folder in /tmp); every run works on
// a fresh copy, so the application's own writes never carry over.

#include "bench_library.h"
#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace {

struct ProcessTimes {
    double cpuSeconds = 0;
    qint64 peakKiB = 0;
};

ProcessTimes readProcess(qint64 pid)
{
    ProcessTimes times;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(stat.readAll());
        // Fields after the command name, which sits in parentheses and may hold spaces.
        const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(' ');
        const double ticks = double(sysconf(_SC_CLK_TCK));
        times.cpuSeconds = (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
    }
    times.peakKiB = bench::statusKiB(QStringLiteral("/proc/%1/status").arg(pid), "VmHWM:");
    return times;
}

struct Outcome {
    qint64 longestStallMs = 0;
    QString longestStall;
    qint64 busiestStallMs = 0; // the most processor time the thread spent in one stall
    QString busiestStall;
    qint64 longestMappedStallMs = 0; // the longest that began after the first frame
    QString longestMappedStall;
    qint64 firstFrameMs = -1;
    qint64 typingAcceptedMs = -1; // after the first frame, a key press reaching the field
    qint64 typingKeptMs = -1;     // after the first frame, the first key kept for the field
    qint64 bootstrapMs = -1;
    double idleCores = 0;          // without the monitor
    double monitoredIdleCores = 0; // with it: its probe ticks every 10 ms
    qint64 peakMiB = 0;
    // Where the resident memory sits at the end of the idle period.
    qint64 anonMiB = 0;       // heap, vectors, stacks
    qint64 fileMiB = 0;       // mapped libraries and files
    qint64 softwareGlMiB = 0; // of which Mesa's software renderer (libLLVM, the dri driver)
};

// The resident kibibytes of every mapping, summed by kind, from /proc/PID/smaps.
void readResidentKinds(qint64 pid, Outcome* outcome)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    qint64 anon = 0, file = 0, softwareGl = 0;
    QByteArray mapping;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields.at(0).contains('-') && !fields.at(0).endsWith(':')) {
            mapping = fields.size() >= 6 ? fields.at(5) : QByteArray();
            continue;
        }
        if (fields.value(0) != "Rss:")
            continue;
        const qint64 kib = fields.value(1).toLongLong();
        if (mapping.startsWith('/') && !mapping.startsWith("/dev/") &&
            !mapping.startsWith("/memfd:")) {
            file += kib;
            if (mapping.contains("libLLVM") || mapping.contains("/dri/"))
                softwareGl += kib;
        } else {
            anon += kib;
        }
    }
    outcome->anonMiB = anon / 1024;
    outcome->fileMiB = file / 1024;
    outcome->softwareGlMiB = softwareGl / 1024;
}

// Waits while pumping the application's output through `onLine`.
class AppRun {
public:
    AppRun(const QString& app, const QString& dataDir, const QString& home, bool monitored)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (monitored) {
            env.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("lorimek.eventloop.debug=true"));
        } else {
            env.remove(QStringLiteral("QT_LOGGING_RULES"));
        }
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("USER"), QStringLiteral("lorimek-bench-%1").arg(getpid()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("XDG_PICTURES_DIR"));
        env.remove(QStringLiteral("LORIMEK_SUPABASE_URL"));
        env.remove(QStringLiteral("LORIMEK_SUPABASE_PUBLISHABLE_KEY"));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(app);
        m_process.setArguments({QStringLiteral("--data-dir"), dataDir});
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start();
        m_process.waitForStarted();
    }
    ~AppRun()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

    // Pumps output for up to `ms`, or until `done` says so.
    template <typename Done> void pump(int ms, Done done)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && running() && !done()) {
            m_process.waitForReadyRead(std::max<int>(1, std::min<int>(20, ms - int(t.elapsed()))));
            readLines();
        }
        readLines();
    }

    Outcome outcome;

private:
    void readLines()
    {
        m_buffer += m_process.readAllStandardError();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            onLine(QString::fromUtf8(m_buffer.left(end)));
            m_buffer.remove(0, end + 1);
        }
    }

    void onLine(const QString& line)
    {
        static const QRegularExpression stall(QStringLiteral("stall (\\d+) ms"));
        static const QRegularExpression busy(QStringLiteral("\\(busy (\\d+) ms\\)"));
        static const QRegularExpression began(QStringLiteral(" at (\\d+) ms"));
        static const QRegularExpression at(QStringLiteral("^(.*) at (\\d+) ms"));
        static const QRegularExpression key(QStringLiteral("key press at (\\d+) ms, focus (\\S+)"));
        if (const auto m = stall.match(line); m.hasMatch()) {
            const qint64 ms = m.captured(1).toLongLong();
            if (ms > outcome.longestStallMs) {
                outcome.longestStallMs = ms;
                outcome.longestStall = line.mid(line.indexOf(QStringLiteral("stall")));
            }
            const qint64 startMs = began.match(line).captured(1).toLongLong();
            if (outcome.firstFrameMs >= 0 && startMs >= outcome.firstFrameMs &&
                ms > outcome.longestMappedStallMs) {
                outcome.longestMappedStallMs = ms;
                outcome.longestMappedStall = line.mid(line.indexOf(QStringLiteral("stall")));
            }
            const qint64 busyMs = busy.match(line).captured(1).toLongLong();
            if (busyMs > outcome.busiestStallMs) {
                outcome.busiestStallMs = busyMs;
                outcome.busiestStall = line.mid(line.indexOf(QStringLiteral("stall")));
            }
        } else if (const auto m = key.match(line); m.hasMatch()) {
            if (m.captured(2) == QLatin1String("searchInput") && outcome.typingAcceptedMs < 0 &&
                outcome.firstFrameMs >= 0) {
                outcome.typingAcceptedMs = m.captured(1).toLongLong() - outcome.firstFrameMs;
            }
        } else if (const auto m = at.match(line); m.hasMatch()) {
            if (m.captured(1).endsWith(QLatin1String("first frame")) && outcome.firstFrameMs < 0)
                outcome.firstFrameMs = m.captured(2).toLongLong();
            if (m.captured(1).endsWith(QLatin1String("typing kept")) && outcome.typingKeptMs < 0 &&
                outcome.firstFrameMs >= 0) {
                outcome.typingKeptMs = m.captured(2).toLongLong() - outcome.firstFrameMs;
            }
            if (m.captured(1).endsWith(QLatin1String("bootstrap finished")))
                outcome.bootstrapMs = m.captured(2).toLongLong();
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
};

void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// A fresh copy of the library and an empty home folder for one start.
struct RunFolders {
    explicit RunFolders(const QString& templateDb)
    {
        QDir().mkpath(data() + QStringLiteral("/db"));
        QDir().mkpath(home() + QStringLiteral("/Pictures/Screenshots"));
        QFile::copy(templateDb, data() + QStringLiteral("/db/lorimek.db"));
    }
    QString data() const { return run.path() + QStringLiteral("/data"); }
    QString home() const { return run.path() + QStringLiteral("/home"); }
    QTemporaryDir run;
};

// CPU per second over `idleSeconds`, and the peak resident memory at its end.
void measureIdle(AppRun& process, int idleSeconds, double* cores, qint64* peakMiB)
{
    const ProcessTimes before = readProcess(process.pid());
    process.pump(idleSeconds * 1000, [] { return false; });
    const ProcessTimes after = readProcess(process.pid());
    *cores = (after.cpuSeconds - before.cpuSeconds) / idleSeconds;
    *peakMiB = after.peakKiB / 1024;
}

// The monitored start: stalls, first frame, typing, bootstrap, and idle CPU with the probe on.
Outcome monitoredRun(const QString& app, const QString& templateDb, int idleSeconds)
{
    const RunFolders folders(templateDb);
    AppRun process(app, folders.data(), folders.home(), true);
    process.pump(30000, [&] { return process.outcome.firstFrameMs >= 0; });
    // Type from the moment the window shows: Ctrl+K moves the focus to the search field, the
    // letter after it is accepted once a key press reaches the field.
    QElapsedTimer typing;
    typing.start();
    while (process.running() && process.outcome.typingAcceptedMs < 0 && typing.elapsed() < 20000) {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+k"), QStringLiteral("x")});
        process.pump(20, [] { return false; });
    }
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    process.pump(60000, [&] { return process.outcome.bootstrapMs >= 0; });
    // Let the rescan's tail and the search field's attention settle before measuring.
    process.pump(10000, [] { return false; });
    measureIdle(process, idleSeconds, &process.outcome.monitoredIdleCores,
                &process.outcome.peakMiB);
    readResidentKinds(process.pid(), &process.outcome);
    return process.outcome;
}

Outcome runOnce(const QString& app, const QString& templateDb, int idleSeconds)
{
    Outcome outcome = monitoredRun(app, templateDb, idleSeconds);
    // The monitor's probe and event filter cost CPU of their own: idle CPU comes from a second
    // start without it, measured as long after the start as in the first run.
    const RunFolders folders(templateDb);
    AppRun quiet(app, folders.data(), folders.home(), false);
    quiet.pump(int(std::max<qint64>(outcome.bootstrapMs, 0)) + 10000, [] { return false; });
    qint64 quietPeakMiB = 0;
    measureIdle(quiet, idleSeconds, &outcome.idleCores, &quietPeakMiB);
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return bench::relaunchUnderXvfb(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char* name, const QString& fallback) {
        return bench::option(args, name, fallback);
    };
    QList<int> sizes;
    for (const QString& s : option("--sizes", QStringLiteral("0,10000,100000")).split(','))
        sizes.append(s.toInt());
    const QString dir =
        option("--dir", QDir::tempPath() + QStringLiteral("/lorimek-bench-startup"));
    const QString appPath = option("--app", QCoreApplication::applicationDirPath() +
                                                QStringLiteral("/../src/app/lorimek"));
    const int idleSeconds = option("--idle-seconds", QStringLiteral("15")).toInt();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::fprintf(stderr, "xdotool is needed to type into the window (scripts/install-deps)\n");
        return 2;
    }

    std::printf("%-8s %12s %12s %12s %12s %12s %10s %10s %10s\n", "library", "first frame",
                "typing kept", "typing", "bootstrap", "longest", "idle CPU", "probe on",
                "peak RSS");
    std::printf("%-8s %12s %12s %12s %12s %12s %10s %10s %10s\n", "", "ms", "ms after", "ms after",
                "ms", "stall ms", "cores", "cores", "MiB");
    QStringList details;
    QStringList memory;
    for (const int size : sizes) {
        const QString templateDb = bench::libraryTemplate(dir, size);
        const Outcome o = runOnce(appPath, templateDb, idleSeconds);
        std::printf("%-8d %12lld %12lld %12lld %12lld %12lld %10.3f %10.3f %10lld\n", size,
                    o.firstFrameMs, o.typingKeptMs, o.typingAcceptedMs, o.bootstrapMs,
                    o.longestStallMs, o.idleCores, o.monitoredIdleCores, o.peakMiB);
        std::fflush(stdout);
        details.append(QStringLiteral("%1: %2").arg(size).arg(o.longestStall));
        details.append(
            QStringLiteral("%1, after the first frame: %2").arg(size).arg(o.longestMappedStall));
        details.append(QStringLiteral("%1, busiest: %2").arg(size).arg(o.busiestStall));
        memory.append(QString::asprintf("%-8d %10lld %10lld %10lld %12lld", size, o.peakMiB,
                                        o.anonMiB, o.fileMiB, o.softwareGlMiB));
    }
    std::printf("\nresident memory at the end (MiB; peak as above):\n");
    std::printf("%-8s %10s %10s %10s %12s\n", "library", "peak", "anonymous", "files",
                "software GL");
    for (const QString& line : memory)
        std::printf("%s\n", qPrintable(line));
    std::printf("\nlongest stall and the stall with the most processor time of each run (on a "
                "machine shared with other work the rest of a stall is a wait for a core):\n");
    for (const QString& line : details)
        std::printf("  %s\n", qPrintable(line));
    return 0;
}
