#pragma once

#include <QString>

#include <stdexcept>

// A failure of the SQLite engine: the message carries sqlite's own text and the statement.
class DatabaseError : public std::runtime_error {
public:
    // What a caller may want to react to; everything else is Other.
    enum class Kind {
        Other,
        DiskFull,    // SQLITE_FULL: the disk (or the database's page limit) has no room
        Busy,        // SQLITE_BUSY / SQLITE_LOCKED: another connection held the lock too long
        Corrupt,     // SQLITE_CORRUPT / SQLITE_NOTADB: the file is damaged or not a database
        NewerSchema, // the library was written by a newer Lorimek
    };

    // `reason` is SQLite's own text ("database or disk is full"); empty takes the message.
    DatabaseError(const QString& message, int code = 0, const QString& reason = QString())
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_kind(kindOf(code))
        , m_reason(reason.isEmpty() ? message : reason)
    {
    }

    static DatabaseError newerSchema(qint64 found, int known)
    {
        const QString text =
            QStringLiteral("This library was created by a newer version of Lorimek (schema %1; "
                           "this version knows %2). Update Lorimek to open it.")
                .arg(found)
                .arg(known);
        DatabaseError error(text);
        error.m_kind = Kind::NewerSchema;
        return error;
    }

    // SQLite's result code (extended when the engine gave one), 0 when none.
    int code() const { return m_code; }
    Kind kind() const { return m_kind; }
    bool isDiskFull() const { return m_kind == Kind::DiskFull; }
    QString message() const { return QString::fromStdString(what()); }
    // The engine's text without the statement: what to tell a user.
    QString reason() const { return m_reason; }

    // Primary result codes, as in sqlite3.h (kept here so that callers need not include it).
    static Kind kindOf(int code)
    {
        switch (code & 0xff) {
        case 13: // SQLITE_FULL
            return Kind::DiskFull;
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return Kind::Busy;
        case 11: // SQLITE_CORRUPT
        case 26: // SQLITE_NOTADB
            return Kind::Corrupt;
        default:
            return Kind::Other;
        }
    }

private:
    int m_code;
    Kind m_kind;
    QString m_reason;
};
