#pragma once

#include "data/models/full_text_term.h"

#include <QList>
#include <QStringList>

#include <optional>

#include "data/db/app_database.h"

// Document frequencies of full-text terms, read from an fts5vocab table over screenshots_fts.
// The table is a TEMP one, created on this connection at first use, so the stored schema stays
// as it is; being a view of the live index, it is never stale. Each term is looked up once and
// kept until the full-text index changes: a look-up counts the term's rows one by one (a third of
// a second for a word of most screenshots in a library of a million), and writes that leave the
// index as it was (favourites, collections, what a search learns) keep what was counted.
class FullTextVocabulary {
public:
    explicit FullTextVocabulary(const AppDatabase& db);

    // The row count and the document frequency of every term; nullopt when the index's
    // vocabulary cannot be read (no full-text table, a build without fts5vocab), so that callers
    // rank without it. A closed or failing database throws DatabaseError.
    std::optional<FullTextStatistics> statistics(const QList<FullTextTerm>& terms);

private:
    struct Entry {
        qint64 documents = 0;
        QStringList words; // see FullTextStatistics::words
    };

    void ensureTable();
    Entry lookUp(const FullTextTerm& term) const;

    const AppDatabase& m_db;
    bool m_tableReady = false;
    std::optional<AppDatabase::Revision> m_revision;
    // The index's records at the last count (see fullTextIndexState).
    QByteArray m_indexState;
    qint64 m_rows = 0;
    QHash<FullTextTerm, Entry> m_entries;
};
