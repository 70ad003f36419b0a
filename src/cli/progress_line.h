#pragma once

#include <QString>

#include <cstdio>

// A one-line progress bar with counts and the current file, redrawn in place; silent unless the
// stream is a terminal.
class ProgressLine {
public:
    explicit ProgressLine(std::FILE* stream);
    void update(int done, int total, const QString& current);
    void finish();

private:
    std::FILE* m_stream;
    bool m_enabled;
    bool m_drawn = false;
};
