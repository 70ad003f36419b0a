#pragma once

#include <QString>

#include <stdexcept>

// A failure of the SQLite engine: the message carries sqlite's own text and the statement.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString())
        , m_code(code)
    {
    }

    int code() const { return m_code; }
    QString message() const { return QString::fromStdString(what()); }

private:
    int m_code;
};
