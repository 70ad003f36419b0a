#include "data/repositories/full_text_vocabulary.h"

#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "data/repositories/full_text_index_state.h"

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
        const AppDatabase::Revision revision = m_db.revision();
        if (m_revision != revision) {
            // Something was written: the counts stand while the index is as it was.
            const QByteArray state = fullTextIndexState(m_db.handle(), "screenshots_fts");
            if (state.isEmpty() || state != m_indexState) {
                m_entries.clear();
                m_rows = m_db.queryInt(QStringLiteral("SELECT COUNT(*) FROM screenshots"));
                m_indexState = state;
            }
            m_revision = revision;
        }
        ensureTable();
        FullTextStatistics statistics;
        statistics.rows = m_rows;
        statistics.documents.reserve(terms.size());
        for (const FullTextTerm& term : terms) {
            auto known = m_entries.constFind(term);
            if (known == m_entries.cend()) {
                Entry entry = lookUp(term);
                entry.documents = std::min(entry.documents, m_rows);
                known = m_entries.insert(term, std::move(entry));
            }
            statistics.documents.insert(term, known->documents);
            if (!known->words.isEmpty())
                statistics.words.insert(term, known->words);
        }
        return statistics;
    } catch (const DatabaseError& error) {
        // A missing table or module is a plain SQLITE_ERROR: rank without frequencies. Anything
        // else (a closed connection, I/O, corruption) is the caller's failure.
        if ((error.code() & 0xff) != SQLITE_ERROR)
            throw;
        m_tableReady = false;
        m_revision.reset();
        m_indexState.clear();
        m_entries.clear();
        return std::nullopt;
    }
}

void FullTextVocabulary::ensureTable()
{
    if (m_tableReady)
        return;
    m_db.execute(QString::fromLatin1(kCreateTable));
    m_tableReady = true;
}

FullTextVocabulary::Entry FullTextVocabulary::lookUp(const FullTextTerm& term) const
{
    Entry entry;
    if (term.word.isEmpty())
        return entry;
    if (!term.prefix) {
        SqlStatement statement = m_db.prepare(
            QStringLiteral("SELECT doc FROM temp.lorimek_fts_vocabulary WHERE term = ?"));
        statement.bind(1, term.word);
        entry.documents = statement.next() ? statement.int64("doc") : 0;
        return entry;
    }
    SqlStatement statement =
        m_db.prepare(QStringLiteral("SELECT term, doc FROM temp.lorimek_fts_vocabulary "
                                    "WHERE term >= ? AND term < ?"));
    statement.bindAll(term.word, upperBoundOf(term.word));
    qsizetype found = 0;
    while (statement.next()) {
        entry.documents += statement.int64("doc");
        if (++found <= FullTextStatistics::maxWords)
            entry.words.append(statement.text("term"));
    }
    if (found > FullTextStatistics::maxWords)
        entry.words.clear();
    return entry;
}
