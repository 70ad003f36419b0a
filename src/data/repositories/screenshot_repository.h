#pragma once

#include "core/utils/result.h"
#include "data/db/sql_statement.h"
#include "data/models/full_text_term.h"
#include "data/models/library_filter.h"
#include "data/models/screenshot.h"
#include "data/models/screenshot_records.h"
#include "data/repositories/change_notifier.h"
#include "data/repositories/full_text_vocabulary.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <iterator>
#include <optional>

class AppDatabase;

// Lazy sequence of stored embeddings. The query runs when iteration begins (begin()), and each
// step reads one row straight from the statement: no list of rows is ever built. Single pass;
// calling begin() again restarts the query. The range must outlive its iterators, and a row's
// embedding view is valid only until the next step. A failing step ends the iteration early and
// is kept in status(), which the caller reads after the loop:
//
//     EmbeddingRows rows = repository.allEmbeddings();
//     for (const EmbeddingRow& row : rows) { index.add(row.id, row.embedding); }
//     if (!rows.status().ok()) { return rows.status().error(); }
class EmbeddingRows {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = EmbeddingRow;
        using difference_type = std::ptrdiff_t;
        using pointer = const EmbeddingRow*;
        using reference = const EmbeddingRow&;

        iterator() = default;
        reference operator*() const { return m_row; }
        pointer operator->() const { return &m_row; }
        iterator& operator++();
        void operator++(int) { ++*this; }
        bool operator==(const iterator& other) const { return m_statement == other.m_statement; }

    private:
        friend class EmbeddingRows;
        iterator(SqlStatement* statement, Status* status);
        void read();

        SqlStatement* m_statement = nullptr;
        Status* m_status = nullptr;
        EmbeddingRow m_row;
    };

    explicit EmbeddingRows(const AppDatabase& db);

    iterator begin();
    iterator end() { return iterator(); }
    // Done, or the failure that ended the latest iteration early.
    const Status& status() const { return m_status; }

private:
    const AppDatabase* m_db;
    std::optional<SqlStatement> m_statement;
    Status m_status = Done{};
};

// The only writer of `screenshots`: records discovered files and indexing results, serves library
// pages and counts, keyword search and the bulk reads of the vector index and dimension backfill.
// Every operation gives its value or the database failure as a Result (a DiskFull or DatabaseBusy
// kind where SQLite says so). Writes marked "notifies" raise one `changed()` after returning, and
// only when they succeeded.
class ScreenshotRepository : public ChangeNotifier {
    Q_OBJECT

public:
    static constexpr int missingDimensionsLimit = 60;
    static constexpr int keywordSearchLimit = 400;

    explicit ScreenshotRepository(AppDatabase& db, QObject* parent = nullptr);

    // Source of "now" for indexed_at; defaults to the current time.
    void setClock(std::function<QDateTime()> clock);

    // --- Writes ---

    // Inserts a pending row for a new path, or refreshes name, folder and capture time of a known
    // one (back to pending only when the size changed; indexed content is kept). Returns the row's
    // id. Notifies.
    Result<qint64> upsertDiscovered(const QString& fileName, qint64 fileSize, const QString& folder,
                                    const QString& path, const QDateTime& takenAt);
    // Silent: no notification.
    Status markProcessing(qint64 id);
    // Notifies.
    Status markFailed(qint64 id);
    // Stores the result, status 'done' and indexed_at = now. Notifies.
    Status saveIndexResult(const IndexResult& result);
    // Notifies.
    Status setFavorite(qint64 id, bool favorite);
    // Deletes every path with one prepared statement; notifies once. An empty list does nothing.
    Status prune(const QStringList& paths);
    // Notifies, also when no row matched.
    Status deleteByPath(const QString& path);
    // Updates every row with one prepared statement; notifies once. An empty list does nothing.
    Status setDimensionsBatch(const QList<DimensionsUpdate>& rows);
    // Sends every row with this status back to 'pending', where the next rescan or index run
    // takes it up again; indexed content is kept. Returns how many; notifies when any changed.
    Result<int> requeue(IndexStatus status);

    // --- Reads (never notify) ---

    Result<std::optional<Screenshot>> byId(qint64 id) const;
    // Exact, case-sensitive path.
    Result<std::optional<Screenshot>> byPath(const QString& path) const;
    // In input order; missing ids are skipped, repeated ids repeat.
    Result<QList<Screenshot>> byIds(const QList<qint64>& ids) const;
    // Newest capture first.
    Result<QList<Screenshot>> page(int limit, int offset, const LibraryFilter& filter = {}) const;
    // The number of rows page() yields over all offsets for the same filter.
    Result<qint64> count(const LibraryFilter& filter = {}) const;
    // Non-empty categories, largest count first.
    Result<QList<CategoryCount>> categories() const;
    // Every row by path.
    Result<QHash<QString, ManifestEntry>> pathManifest() const;
    // The manifest in slices: the rows after `afterId` in rowid order, at most `limit` of them,
    // each given to `visit(id, path, entry)`. Returns the id of the last row read (`afterId` when
    // there was none), so that the next slice can start after it.
    Result<qint64> visitManifest(
        qint64 afterId, int limit,
        const std::function<void(qint64, const QString&, const ManifestEntry&)>& visit) const;
    // At most 60 'done' rows with a zero width or height, through the partial index
    // idx_screenshots_missing_dimensions (an empty probe when nothing is missing).
    Result<QList<ScreenshotPath>> rowsMissingDimensions() const;
    // Every row with this status, by id (lorimek-cli check).
    Result<QList<ScreenshotPath>> rowsWithStatus(IndexStatus status) const;
    // Every stored embedding, lazily (see EmbeddingRows).
    EmbeddingRows allEmbeddings() const;
    // The bulk read of the vector index's load: the stored embeddings of the rows after
    // `afterId`, in rowid order, at most `limit` of them. `visit(id, bytes)` sees each BLOB in
    // place, valid only during the call. Returns the id of the last row read (`afterId` when
    // there was none), so that the next slice can start after it.
    Result<qint64> visitEmbeddings(qint64 afterId, int limit,
                                   const std::function<void(qint64, QByteArrayView)>& visit) const;
    // `query` is an FTS5 match expression. At most 400, best first or newest first. Best first
    // is bm25 with the column weights, through FullTextRanking (which skips the rows that cannot
    // rank) where the connection takes it. An empty query, or one FTS5 rejects, gives no hits;
    // other failures (a closed database, …) are errors.
    Result<QList<KeywordHit>> keywordSearch(const QString& query,
                                            KeywordOrder order = KeywordOrder::Relevance) const;
    // The full-text index's row count and each term's document frequency, for ranking and
    // planning; cached until the library changes. nullopt inside the Result when the index's
    // vocabulary cannot be read; other failures are errors.
    Result<std::optional<FullTextStatistics>>
    fullTextStatistics(const QList<FullTextTerm>& terms) const;

private:
    // The hits of a prepared full-text read ("id", "rank"); no hits for an expression FTS5
    // rejects.
    static QList<KeywordHit> readHits(SqlStatement& statement);
    // Whether some row is likely to hold every one of `words` (each as its phrases' keys, see
    // FullTextRanking::Read), judged from the terms' document frequencies; true when they are
    // unknown. A read that leaves the common words out is only worth starting when not.
    bool mayHoldEveryWord(const QList<QStringList>& words) const;
    static constexpr double expectedEveryWordRows = 0.5;

    AppDatabase& m_db;
    std::function<QDateTime()> m_clock;
    mutable FullTextVocabulary m_vocabulary;
    // The connection the relevance function was added to, and whether that worked.
    mutable sqlite3* m_rankingFor = nullptr;
    mutable bool m_rankingInstalled = false;
};
