#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// RAII wrapper of one prepared statement. Parameters are positional ("?", numbered from 1),
// result columns are read by name. The handle is finalized on every path; `reset()` makes a
// statement prepared once reusable in a loop.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, const QString& sql);
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;
    ~SqlStatement();

    SqlStatement& bind(int index, std::nullptr_t);
    SqlStatement& bind(int index, qint64 value);
    SqlStatement& bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    SqlStatement& bind(int index, bool value) { return bind(index, qint64(value ? 1 : 0)); }
    SqlStatement& bind(int index, double value);
    SqlStatement& bind(int index, const QString& value);
    SqlStatement& bind(int index, const char* value)
    {
        return bind(index, QString::fromUtf8(value));
    }
    SqlStatement& bindBlob(int index, const QByteArray& value);
    template <typename T> SqlStatement& bind(int index, const std::optional<T>& value)
    {
        return value ? bind(index, *value) : bind(index, nullptr);
    }

    // Binds every argument in order, starting at parameter 1.
    template <typename... Args> SqlStatement& bindAll(const Args&... args)
    {
        int index = 1;
        (bind(index++, args), ...);
        return *this;
    }

    // Advances to the next row; false when the statement is done. Throws DatabaseError. A first
    // step that still meets another connection's lock after the busy timeout is tried once more.
    bool next();
    // Runs the statement to completion; returns the number of rows it changed.
    int execute();
    // Clears the bindings and rewinds, so the statement can run again.
    void reset();

    bool isNull(const char* column) const;
    qint64 int64(const char* column) const;
    double real(const char* column) const;
    QString text(const char* column) const;
    QByteArray blob(const char* column) const;
    // A view of the blob without copying; valid until the next call of next()/reset().
    const void* blobData(const char* column, int* size) const;

    int columnIndex(const char* column) const;
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    void check(int rc) const;
    void release() noexcept;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_started = false; // a row has been returned since the last reset
    mutable QHash<QByteArray, int> m_columns;
};
