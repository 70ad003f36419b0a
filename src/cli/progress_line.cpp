/*
 * Draws a progress line that is redrawn in place on a stdio stream, and only when that stream is a
 * terminal. message() and finish() erase a drawn bar before writing.
 */
#include "cli/progress_line.h"

#include <unistd.h>

ProgressLine::ProgressLine(std::FILE* stream)
    : m_stream(stream)
    , m_enabled(isatty(fileno(stream)) == 1)
{
}

void ProgressLine::update(int done, int total, const QString& current, const QString& remaining)
{
    if (!m_enabled) {
        return;
    }
    constexpr int width = 30;
    // With a width of 30, 3 of 10 done fills 9 cells; a total of 0 draws an empty bar.
    const int filled = total > 0 ? done * width / total : 0;
    const QString bar =
        QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.'));
    const QString name = current.size() > 40 ? current.left(37) + QStringLiteral("...") : current;
    const QString rest = remaining.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(remaining);
    std::fprintf(m_stream, "\r\033[K[%s] %d/%d%s %s", qPrintable(bar), done, total,
                 qPrintable(rest), qPrintable(name));
    std::fflush(m_stream);
    m_drawn = true;
}

void ProgressLine::message(const QString& line)
{
    if (m_drawn) {
        // The carriage return and erase sequence clear the bar, so the message takes its line.
        std::fprintf(m_stream, "\r\033[K");
    }
    std::fprintf(m_stream, "%s\n", qPrintable(line));
    std::fflush(m_stream);
}

void ProgressLine::finish()
{
    if (m_drawn) {
        std::fprintf(m_stream, "\r\033[K");
        std::fflush(m_stream);
    }
}
