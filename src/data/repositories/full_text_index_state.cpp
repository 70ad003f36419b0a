#include "data/repositories/full_text_index_state.h"

#include <sqlite3.h>

#include <memory>

QByteArray fullTextIndexState(sqlite3* db, const char* table)
{
    // Inside a transaction FTS5 keeps what it was given in memory and writes its records at the
    // commit: the records do not show that.
    if (!db || !table || !sqlite3_get_autocommit(db)) {
        return {};
    }
    // Rows 1 (the averages: row and token counts) and 10 (the structure) of the data table.
    const QByteArray sql = QByteArrayLiteral("SELECT block FROM main.\"") + QByteArray(table) +
                           QByteArrayLiteral("_data\" WHERE id IN (1, 10) ORDER BY id");
    sqlite3_stmt* prepared = nullptr;
    const int prepareCode =
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &prepared, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(prepared,
                                                                          sqlite3_finalize);
    if (prepareCode != SQLITE_OK) {
        return {};
    }
    QByteArray state;
    int rc = SQLITE_ROW;
    int records = 0;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const int size = sqlite3_column_bytes(statement.get(), 0);
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement.get(), 0));
        // Each record behind its length, so that two records cannot read as one.
        state += QByteArray::number(size) + ':';
        state += QByteArray(data ? data : "", data ? size : 0);
        ++records;
    }
    return rc == SQLITE_DONE && records == 2 ? state : QByteArray();
}
