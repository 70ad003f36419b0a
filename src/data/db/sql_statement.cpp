/*
 * Wraps one SQLite prepared statement. The constructor compiles the SQL or throws, the bind
 * methods fill positional parameters, and next() steps through rows. Columns are read by name
 * through a name-to-index map that is built on the first lookup. Every failure becomes a
 * DatabaseError whose message is the engine's text followed by the SQL, and whose reason is the
 * engine's text alone. release() finalizes the handle; it is called from the destructor, from move
 * assignment and from a failed constructor.
 */
#include "data/db/sql_statement.h"

#include "data/db/database_error.h"

#include <sqlite3.h>

namespace {

QString errorText(sqlite3* db, const QString& context)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(db)), context);
}

// The result code goes into the error so that DatabaseError::kindOf can sort it into DiskFull,
// Busy, Corrupt or Other.
DatabaseError failure(sqlite3* db, int rc, const QString& context)
{
    return DatabaseError(errorText(db, context), rc, QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

SqlStatement::SqlStatement(sqlite3* db, const QString& sql)
    : m_db(db)
{
    if (!db) {
        throw DatabaseError(QStringLiteral("database is closed"), SQLITE_MISUSE);
    }
    const QByteArray utf8 = sql.toUtf8();
    // Passing the byte length spares SQLite a scan for the terminator; with a null tail pointer,
    // only the first statement of the text is compiled.
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The error is built while sqlite3_errmsg still describes the prepare failure. A throwing
        // constructor gets no destructor call, so release runs here.
        const DatabaseError error = failure(db, rc, sql);
        release();
        throw error;
    }
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : m_db(other.m_db)
    , m_stmt(other.m_stmt)
    , m_started(other.m_started)
    , m_columns(std::move(other.m_columns))
{
    // Only the handle is cleared: the moved-from object's destructor then finalizes nothing.
    other.m_stmt = nullptr;
}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept
{
    if (this != &other) {
        // The self-check keeps a statement from finalizing the very handle it is about to keep.
        release();
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_started = other.m_started;
        m_columns = std::move(other.m_columns);
        other.m_stmt = nullptr;
    }
    return *this;
}

SqlStatement::~SqlStatement()
{
    release();
}

void SqlStatement::release() noexcept
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

void SqlStatement::check(int rc) const
{
    if (rc != SQLITE_OK) {
        throw failure(m_db, rc, QString::fromUtf8(sqlite3_sql(m_stmt)));
    }
}

SqlStatement& SqlStatement::bind(int index, std::nullptr_t)
{
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

SqlStatement& SqlStatement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

SqlStatement& SqlStatement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

SqlStatement& SqlStatement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed when this method
    // returns.
    check(sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

SqlStatement& SqlStatement::bindBlob(int index, const QByteArray& value)
{
    check(sqlite3_bind_blob(m_stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT));
    return *this;
}

bool SqlStatement::next()
{
    int rc = sqlite3_step(m_stmt);
    // The mask also catches extended codes: SQLITE_BUSY_RECOVERY is 261, and 261 & 0xff is 5.
    if ((rc & 0xff) == SQLITE_BUSY && !m_started) {
        // The busy timeout has run out while another process held the lock. Nothing of this
        // statement has been seen yet, so running it once more from the start is safe.
        sqlite3_reset(m_stmt);
        rc = sqlite3_step(m_stmt);
    }
    if (rc == SQLITE_ROW) {
        m_started = true;
        return true;
    }
    // Any result other than a row clears the flag, so the next run from its first step may be
    // retried again.
    m_started = false;
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The error is taken before reset, which rewinds the statement so it can run again after the
    // throw.
    const DatabaseError error = failure(m_db, rc, QString::fromUtf8(sqlite3_sql(m_stmt)));
    sqlite3_reset(m_stmt);
    throw error;
}

int SqlStatement::execute()
{
    while (next()) {
    }
    // The count is the connection's figure for its most recent insert, update or delete.
    return sqlite3_changes(m_db);
}

void SqlStatement::reset()
{
    m_started = false;
    sqlite3_reset(m_stmt);
    // Cleared parameters read as NULL, so a parameter left unbound on the next run does not keep
    // the old value.
    sqlite3_clear_bindings(m_stmt);
}

int SqlStatement::columnIndex(const char* column) const
{
    // The map is filled once per statement. Under a duplicate column name, QHash::insert keeps the
    // last such column.
    if (m_columns.isEmpty()) {
        const int count = sqlite3_column_count(m_stmt);
        for (int i = 0; i < count; ++i) {
            m_columns.insert(QByteArray(sqlite3_column_name(m_stmt, i)), i);
        }
    }
    const auto it = m_columns.constFind(QByteArray::fromRawData(column, int(qstrlen(column))));
    if (it == m_columns.cend()) {
        throw DatabaseError(QStringLiteral("no column named %1").arg(QString::fromUtf8(column)));
    }
    return it.value();
}

bool SqlStatement::isNull(const char* column) const
{
    return sqlite3_column_type(m_stmt, columnIndex(column)) == SQLITE_NULL;
}

qint64 SqlStatement::int64(const char* column) const
{
    return sqlite3_column_int64(m_stmt, columnIndex(column));
}

double SqlStatement::real(const char* column) const
{
    return sqlite3_column_double(m_stmt, columnIndex(column));
}

QString SqlStatement::text(const char* column) const
{
    const int index = columnIndex(column);
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    // A NULL column gives a null pointer, and so an empty QString. The explicit byte count keeps
    // embedded NUL bytes.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, index)) : QString();
}

QByteArray SqlStatement::blob(const char* column) const
{
    int size = 0;
    const void* data = blobData(column, &size);
    return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
}

const void* SqlStatement::blobData(const char* column, int* size) const
{
    const int index = columnIndex(column);
    const void* data = sqlite3_column_blob(m_stmt, index);
    *size = sqlite3_column_bytes(m_stmt, index);
    return data;
}
