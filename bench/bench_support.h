#pragma once

// Small pieces the benchmark programs share: their command lines, a display to run on and the
// memory figures of a process.

#include <QByteArrayView>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace bench {

// The value after `name` on the command line, or `fallback`.
inline QString option(const QStringList& args, const char* name, const QString& fallback)
{
    const qsizetype at = args.indexOf(QLatin1String(name));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

// Runs this program again under xvfb-run with the same arguments (for a machine without a
// display); its exit code.
inline int relaunchUnderXvfb(int argc, char** argv)
{
    QStringList arguments{QStringLiteral("-a"), QStringLiteral("-s"),
                          QStringLiteral("-screen 0 1920x1080x24")};
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return QProcess::execute(QStringLiteral("xvfb-run"), arguments);
}

// Kilobytes of a line of a /proc status file (`key` with its colon: "VmRSS:", "VmHWM:"); -1
// when the file or the line is missing.
inline qint64 statusKiB(const QString& statusFile, QByteArrayView key)
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace bench
