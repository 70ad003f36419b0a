#include "data/repositories/full_text_vocabulary.h"

#include "data/db/app_database.h"
#include "data/db/database_error.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// Lives in the connection's temp schema: nothing is written to the library file.
const char* const kCreateTable = "CREATE VIRTUAL TABLE IF NOT EXISTS temp.lorimek_fts_vocabulary "
                                 "USING fts5vocab(main, screenshots_fts, row)";

// Every indexed word that starts with `prefix` sorts in [prefix, upper): terms hold only
// [a-z0-9_], so raising the last character gives the bound.
QString upperBoundOf(const QString& prefix)
{
    QString upper = prefix;
    upper.back() = QChar(upper.back().unicode() + 1);
    return upper;
}

} // namespace

FullTextVocabulary::FullTextVocabulary(const AppDatabase& db)
    : m_db(db)
{
}

std::optional<FullTextStatistics> FullTextVocabulary::statistics(const QList<FullTextTerm>& terms)
{
    try {
        const Revision revision = currentRevision();
        if (m_revision != revision) {
            m_documents.clear();
            m_rows = m_db.queryInt(QStringLiteral("SELECT COUNT(*) FROM screenshots"));
            m_revision = revision;
        }
        ensureTable();
        FullTextStatistics statistics;
        statistics.rows = m_rows;
        statistics.documents.reserve(terms.size());
        for (const FullTextTerm& term : terms) {
            auto known = m_documents.constFind(term);
            if (known == m_documents.cend())
                known = m_documents.insert(term, std::min(lookUp(term), m_rows));
            statistics.documents.insert(term, *known);
        }
        return statistics;
    } catch (const DatabaseError& error) {
        // A missing table or module is a plain SQLITE_ERROR: rank without frequencies. Anything
        // else (a closed connection, I/O, corruption) is the caller's failure.
        if ((error.code() & 0xff) != SQLITE_ERROR)
            throw;
        m_tableReady = false;
        m_revision.reset();
        m_documents.clear();
        return std::nullopt;
    }
}

FullTextVocabulary::Revision FullTextVocabulary::currentRevision() const
{
    if (!m_db.handle())
        throw DatabaseError(QStringLiteral("database is closed"), SQLITE_MISUSE);
    // Writes on this connection move total_changes; commits of other connections (another
    // process indexing into the same library) move data_version.
    return {sqlite3_total_changes64(m_db.handle()),
            m_db.queryInt(QStringLiteral("PRAGMA data_version"))};
}

void FullTextVocabulary::ensureTable()
{
    if (m_tableReady)
        return;
    m_db.execute(QString::fromLatin1(kCreateTable));
    m_tableReady = true;
}

qint64 FullTextVocabulary::lookUp(const FullTextTerm& term) const
{
    if (term.word.isEmpty())
        return 0;
    if (!term.prefix) {
        SqlStatement statement = m_db.prepare(
            QStringLiteral("SELECT doc FROM temp.lorimek_fts_vocabulary WHERE term = ?"));
        statement.bind(1, term.word);
        return statement.next() ? statement.int64("doc") : 0;
    }
    SqlStatement statement = m_db.prepare(
        QStringLiteral("SELECT COALESCE(SUM(doc), 0) AS doc FROM temp.lorimek_fts_vocabulary "
                       "WHERE term >= ? AND term < ?"));
    statement.bindAll(term.word, upperBoundOf(term.word));
    return statement.next() ? statement.int64("doc") : 0;
}
