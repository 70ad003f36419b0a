#pragma once

#include <QString>

#include <cstdio>

// A one-line progress bar with counts, what is left and the current file, redrawn in place;
// silent unless the stream is a terminal.
class ProgressLine {
public:
    explicit ProgressLine(std::FILE* stream);
    // `remaining`: what is left, e.g. "880 left · about 12 min left"; may be empty.
    void update(int done, int total, const QString& current, const QString& remaining = {});
    // Prints a line of its own above the bar (a failure, a skipped folder).
    void message(const QString& line);
    void finish();

private:
    std::FILE* m_stream;
    bool m_enabled;
    bool m_drawn = false;
};
