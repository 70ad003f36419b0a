#include "cli/progress_line.h"

#include <unistd.h>

ProgressLine::ProgressLine(std::FILE* stream)
    : m_stream(stream)
    , m_enabled(isatty(fileno(stream)) == 1)
{
}

void ProgressLine::update(int done, int total, const QString& current)
{
    if (!m_enabled) {
        return;
    }
    constexpr int width = 30;
    const int filled = total > 0 ? done * width / total : 0;
    const QString bar =
        QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.'));
    const QString name = current.size() > 40 ? current.left(37) + QStringLiteral("...") : current;
    std::fprintf(m_stream, "\r\033[K[%s] %d/%d %s", qPrintable(bar), done, total, qPrintable(name));
    std::fflush(m_stream);
    m_drawn = true;
}

void ProgressLine::finish()
{
    if (m_drawn) {
        std::fprintf(m_stream, "\r\033[K");
        std::fflush(m_stream);
    }
}
