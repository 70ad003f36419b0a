/*
 * Stores and reads the screenshot rows of an SQLite library. Each write that changes rows calls
 * _notify so that listeners learn of it, and each read runs inside databaseCall, which returns a
 * Result. page() and count() build their filters through one FilterSql, so both bind the same
 * parameters in the same order. Long scans of the table (the manifest and the embeddings) are read
 * in id-ordered slices that each finish their read and return the last id seen, so the next slice
 * resumes from it. Keyword search reads FTS5 with bm25, or with lorimek_bm25 where it could be
 * installed, and asks FullTextVocabulary whether a partial plan is worth trying before it reads
 * the expression whole.
 */
#include "data/repositories/screenshot_repository.h"

#include "data/db/app_database.h"
#include "data/db/database_call.h"
#include "data/repositories/full_text_ranking.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Stores a list as a compact JSON array, the form in which tags and visual_hints are kept; an
// empty list gives "[]".
QString encodeList(const QStringList& values)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

// Conditions, join and parameters shared by page() and count().
struct FilterSql {
    // Each filter that is set adds one condition. Only the category and the collection add a
    // parameter, in that order, and bind() must follow the same order. The category is lowercased
    // on both sides, so a filter of "Code" matches a stored "code".
    explicit FilterSql(const LibraryFilter& filter)
    {
        if (filter.favoritesOnly) {
            conditions << QStringLiteral("s.is_favorite = 1");
        }
        if (filter.category) {
            conditions << QStringLiteral("LOWER(s.category) = ?");
            textParameter = filter.category->toLower();
        }
        if (filter.collectionId) {
            conditions << QStringLiteral("ci.collection_id = ?");
            // The collection condition names the ci alias, so it only works together with this
            // join.
            collectionId = filter.collectionId;
            join = QStringLiteral("JOIN collection_items ci ON ci.screenshot_id = s.id");
        }
    }

    QString where() const
    {
        // With no filter the text is empty and the query gets no WHERE at all.
        return conditions.isEmpty()
                   ? QString()
                   : QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
    }

    // Binds the condition parameters from 1; returns the next free index.
    int bind(SqlStatement& statement) const
    {
        // Example: with a category and a collection set, the category binds at 1 and the
        // collection at 2, and 3 is returned, where the caller binds its own parameters.
        int index = 1;
        if (textParameter) {
            statement.bind(index++, *textParameter);
        }
        if (collectionId) {
            statement.bind(index++, *collectionId);
        }
        return index;
    }

    QStringList conditions;
    QString join;
    std::optional<QString> textParameter;
    std::optional<qint64> collectionId;
};

std::optional<Screenshot> single(SqlStatement& statement)
{
    // Only the first row is read; a statement that yields no row gives nullopt.
    if (!statement.next()) {
        return std::nullopt;
    }
    return Screenshot::fromRow(statement);
}

QList<Screenshot> all(SqlStatement& statement)
{
    QList<Screenshot> rows;
    // The Reader is built once, before the first step, and then reads every row the statement
    // yields.
    const Screenshot::Reader reader(statement);
    while (statement.next()) {
        rows.append(reader.read());
    }
    return rows;
}

} // namespace

// --- EmbeddingRows ---

EmbeddingRows::EmbeddingRows(const AppDatabase& db)
    : m_db(&db)
{
}

EmbeddingRows::iterator EmbeddingRows::begin()
{
    // The earlier statement is dropped and the status cleared first, so a second loop over the
    // same object starts a fresh read. If the prepare fails, the error stays in m_status and the
    // loop gets end() at once.
    m_statement.reset();
    m_status = Done{};
    try {
        m_statement.emplace(m_db->prepare(
            QStringLiteral("SELECT id, embedding FROM screenshots WHERE embedding IS NOT NULL")));
    } catch (const DatabaseError& error) {
        m_status = toError(error);
        return end();
    }
    return iterator(&*m_statement, &m_status);
}

// Building the iterator reads the first row right away, so the first row, or the end, is known
// before the loop body runs.
EmbeddingRows::iterator::iterator(SqlStatement* statement, Status* status)
    : m_statement(statement)
    , m_status(status)
{
    read();
}

EmbeddingRows::iterator& EmbeddingRows::iterator::operator++()
{
    read();
    return *this;
}

void EmbeddingRows::iterator::read()
{
    bool more = false;
    try {
        // A step that fails stores its error in the shared status and then ends the loop as the
        // last row would. The caller only learns of the failure by checking the status after the
        // loop.
        more = m_statement->next();
    } catch (const DatabaseError& error) {
        *m_status = toError(error);
    }
    if (!more) {
        // A null statement is how this iterator marks its end.
        m_statement = nullptr;
        m_row = EmbeddingRow();
        return;
    }
    int size = 0;
    // The view points at the blob data the statement holds. A caller that needs the bytes after
    // the next increment must copy them. A null pointer gives an empty view.
    const void* data = m_statement->blobData("embedding", &size);
    m_row.embedding = QByteArrayView(static_cast<const char*>(data), data ? size : 0);
    m_row.id = m_statement->int64("id");
}

// --- ScreenshotRepository ---

ScreenshotRepository::ScreenshotRepository(AppDatabase& db, QObject* parent)
    : ChangeNotifier(parent)
    , m_db(db)
    , m_clock([] { return QDateTime::currentDateTime(); })
    , m_vocabulary(db)
{
}

void ScreenshotRepository::setClock(std::function<QDateTime()> clock)
{
    // The clock gives the indexed_at time that saveIndexResult stores.
    m_clock = std::move(clock);
}

Result<qint64> ScreenshotRepository::upsertDiscovered(const QString& fileName, qint64 fileSize,
                                                      const QString& folder, const QString& path,
                                                      const QDateTime& takenAt)
{
    // A new path is inserted as pending. A known path gets its name, folder and time updated, and
    // goes back to pending only when its size changed. Example: a done row of 1000 bytes seen
    // again at 1000 bytes stays done; seen at 1200 bytes it becomes pending.
    return databaseCall([&]() -> qint64 {
        // SQLite evaluates every SET expression against the old row, so the status compares the
        // stored size before file_size takes the new one.
        m_db
            .prepare(QStringLiteral(
                "INSERT INTO screenshots (path, file_name, folder, file_size, taken_at, status) "
                "VALUES (?, ?, ?, ?, ?, 'pending') "
                "ON CONFLICT(path) DO UPDATE SET "
                "file_name = excluded.file_name, "
                "folder = excluded.folder, "
                "taken_at = excluded.taken_at, "
                "status = CASE WHEN screenshots.file_size = excluded.file_size "
                "THEN screenshots.status ELSE 'pending' END, "
                "file_size = excluded.file_size"))
            .bindAll(path, fileName, folder, fileSize, takenAt.toMSecsSinceEpoch())
            .execute();
        // A separate SELECT by path gives the id in both cases, whether the row was inserted or
        // updated.
        SqlStatement select =
            m_db.prepare(QStringLiteral("SELECT id FROM screenshots WHERE path = ?"));
        select.bind(1, path);
        if (!select.next()) {
            throw DatabaseError(
                QStringLiteral("the row of %1 vanished after its upsert").arg(path));
        }
        const qint64 id = select.int64("id");
        _notify();
        return id;
    });
}

Status ScreenshotRepository::markProcessing(qint64 id)
{
    return databaseCall([&] {
        // Unlike the other status writes here, this one does not call _notify.
        m_db.prepare(QStringLiteral("UPDATE screenshots SET status = 'processing' WHERE id = ?"))
            .bind(1, id)
            .execute();
    });
}

Status ScreenshotRepository::markFailed(qint64 id)
{
    return databaseCall([&] {
        m_db.prepare(QStringLiteral("UPDATE screenshots SET status = 'failed' WHERE id = ?"))
            .bind(1, id)
            .execute();
        _notify();
    });
}

Status ScreenshotRepository::saveIndexResult(const IndexResult& r)
{
    return databaseCall([&] {
        SqlStatement statement = m_db.prepare(QStringLiteral(
            "UPDATE screenshots SET content_hash = ?, ocr_text = ?, title = ?, summary = ?, tags = "
            "?, "
            "category = ?, source_app = ?, visual_hints = ?, search_memory = ?, description = ?, "
            "embedding = ?, width = ?, height = ?, status = 'done', indexed_at = ? WHERE id = ?"));
        statement.bindAll(r.contentHash, r.ocrText, r.title, r.summary, encodeList(r.tags),
                          r.category, r.sourceApp, encodeList(r.visualHints), r.searchMemory,
                          r.description);
        // The ten texts take positions 1 to 10, so the embedding is 11. An empty embedding is
        // stored as NULL, which keeps the row out of EmbeddingRows and makes visitEmbeddings skip
        // it.
        if (r.embedding.isEmpty()) {
            statement.bind(11, nullptr);
        } else {
            statement.bindBlob(11, r.embedding);
        }
        statement.bind(12, r.width)
            .bind(13, r.height)
            .bind(14, m_clock().toMSecsSinceEpoch())
            .bind(15, r.id)
            .execute();
        _notify();
    });
}

Status ScreenshotRepository::setFavorite(qint64 id, bool favorite)
{
    return databaseCall([&] {
        // The flag is stored as 0 or 1, bound as a 64-bit integer.
        m_db.prepare(QStringLiteral("UPDATE screenshots SET is_favorite = ? WHERE id = ?"))
            .bindAll(qint64(favorite ? 1 : 0), id)
            .execute();
        _notify();
    });
}

Status ScreenshotRepository::prune(const QStringList& paths)
{
    return databaseCall([&] {
        // An empty list writes nothing and does not notify.
        if (paths.isEmpty()) {
            return;
        }
        SqlStatement statement =
            m_db.prepare(QStringLiteral("DELETE FROM screenshots WHERE path = ?"));
        // One prepared statement serves every path; the reset after each execute lets it be bound
        // and run again. _notify runs once after the loop, even when no path matched a row.
        for (const QString& path : paths) {
            statement.bind(1, path).execute();
            statement.reset();
        }
        _notify();
    });
}

Status ScreenshotRepository::deleteByPath(const QString& path)
{
    return databaseCall([&] {
        m_db.prepare(QStringLiteral("DELETE FROM screenshots WHERE path = ?"))
            .bind(1, path)
            .execute();
        _notify();
    });
}

Status ScreenshotRepository::setDimensionsBatch(const QList<DimensionsUpdate>& rows)
{
    return databaseCall([&] {
        if (rows.isEmpty()) {
            return;
        }
        SqlStatement statement = m_db.prepare(
            QStringLiteral("UPDATE screenshots SET width = ?, height = ? WHERE id = ?"));
        for (const DimensionsUpdate& row : rows) {
            // The positions follow the SQL: width, height, then id.
            statement.bindAll(row.width, row.height, row.id).execute();
            statement.reset();
        }
        _notify();
    });
}

Result<int> ScreenshotRepository::requeue(IndexStatus status)
{
    return databaseCall([&]() -> int {
        // Moves every row of one status back to pending and returns how many moved. Example:
        // requeue(failed) with three failed rows returns 3 and notifies; with none it returns 0
        // and stays silent.
        const int changed =
            m_db.prepare(
                    QStringLiteral("UPDATE screenshots SET status = 'pending' WHERE status = ?"))
                .bind(1, indexStatusName(status))
                .execute();
        if (changed > 0) {
            _notify();
        }
        return changed;
    });
}

Result<std::optional<Screenshot>> ScreenshotRepository::byId(qint64 id) const
{
    return databaseCall([&]() -> std::optional<Screenshot> {
        SqlStatement statement =
            m_db.prepare(QStringLiteral("SELECT * FROM screenshots WHERE id = ?"));
        statement.bind(1, id);
        return single(statement);
    });
}

Result<std::optional<Screenshot>> ScreenshotRepository::byPath(const QString& path) const
{
    return databaseCall([&]() -> std::optional<Screenshot> {
        SqlStatement statement =
            m_db.prepare(QStringLiteral("SELECT * FROM screenshots WHERE path = ?"));
        statement.bind(1, path);
        return single(statement);
    });
}

Result<QList<Screenshot>> ScreenshotRepository::byIds(const QList<qint64>& ids) const
{
    return databaseCall([&]() -> QList<Screenshot> {
        // An empty list returns without a read; "IN ()" would not parse.
        if (ids.isEmpty()) {
            return {};
        }
        QStringList markers;
        markers.reserve(ids.size());
        // One "?" per id, bound from 1 in the order of the list.
        for (qsizetype i = 0; i < ids.size(); ++i) {
            markers << QStringLiteral("?");
        }
        // The record's own columns: the embedding and the memory texts (about 3 KB a row) are
        // not copied out for the hundreds of candidates a search reads.
        SqlStatement statement = m_db.prepare(
            QStringLiteral("SELECT id, path, file_name, folder, content_hash, taken_at, ocr_text, "
                           "title, summary, tags, category, source_app, width, height, "
                           "is_favorite, status FROM screenshots WHERE id IN (") +
            markers.join(QLatin1Char(',')) + QLatin1Char(')'));
        for (qsizetype i = 0; i < ids.size(); ++i) {
            statement.bind(int(i + 1), ids[i]);
        }
        // SQLite returns the rows in an order of its own. Keying them by id lets the loop below
        // give them back in the order of ids. An id with no row is left out, and an id given twice
        // appears at each of its places.
        QHash<qint64, Screenshot> found;
        found.reserve(ids.size());
        const Screenshot::Reader reader(statement);
        while (statement.next()) {
            Screenshot row = reader.read();
            found.insert(row.id(), std::move(row));
        }
        QList<Screenshot> ordered;
        ordered.reserve(ids.size());
        for (qint64 id : ids) {
            const auto it = found.constFind(id);
            if (it != found.cend()) {
                ordered.append(it.value());
            }
        }
        return ordered;
    });
}

Result<QList<Screenshot>> ScreenshotRepository::page(int limit, int offset,
                                                     const LibraryFilter& filter) const
{
    return databaseCall([&]() -> QList<Screenshot> {
        // The filter's parameters bind first, and LIMIT and OFFSET take the next two positions.
        // Example: page(50, 100) with no filter binds 50 at 1 and 100 at 2 and gives rows 101 to
        // 150, newest first.
        const FilterSql sql(filter);
        // The id breaks ties between equal capture times so that consecutive pages never repeat or
        // skip a row.
        SqlStatement statement = m_db.prepare(QStringLiteral("SELECT s.* FROM screenshots s ") +
                                              sql.join + QLatin1Char(' ') + sql.where() +
                                              QStringLiteral(" ORDER BY s.taken_at DESC, s.id DESC "
                                                             "LIMIT ? OFFSET ?"));
        const int next = sql.bind(statement);
        statement.bind(next, qint64(limit)).bind(next + 1, qint64(offset));
        return all(statement);
    });
}

Result<qint64> ScreenshotRepository::count(const LibraryFilter& filter) const
{
    return databaseCall([&]() -> qint64 {
        const FilterSql sql(filter);
        QString text;
        // Three forms of the count. With no filter, the count covers the whole table.
        if (sql.conditions.isEmpty()) {
            text = QStringLiteral("SELECT COUNT(*) c FROM screenshots");
        } else if (filter.favoritesOnly && sql.conditions.size() == 1) {
            // The favourites filter alone carries no parameter and needs no join, so the query
            // needs no alias.
            text = QStringLiteral("SELECT COUNT(*) c FROM screenshots WHERE is_favorite = 1");
        } else {
            text = QStringLiteral("SELECT COUNT(*) c FROM screenshots s ") + sql.join +
                   QLatin1Char(' ') + sql.where();
        }
        SqlStatement statement = m_db.prepare(text);
        // Binds nothing in the first two forms, and the category and collection in the same order
        // as page() in the third.
        sql.bind(statement);
        return statement.next() ? statement.int64("c") : 0;
    });
}

Result<QList<CategoryCount>> ScreenshotRepository::categories() const
{
    return databaseCall([&]() -> QList<CategoryCount> {
        // Rows with an empty category are left out; the most common category comes first.
        SqlStatement statement = m_db.prepare(
            QStringLiteral("SELECT category, COUNT(*) c FROM screenshots WHERE category != '' "
                           "GROUP BY category ORDER BY c DESC"));
        QList<CategoryCount> counts;
        while (statement.next()) {
            counts.append({statement.text("category"), statement.int64("c")});
        }
        return counts;
    });
}

Result<QHash<QString, ManifestEntry>> ScreenshotRepository::pathManifest() const
{
    return databaseCall([&]() -> QHash<QString, ManifestEntry> {
        // Reads the whole table in one statement, keyed by path.
        SqlStatement statement = m_db.prepare(
            QStringLiteral("SELECT path, file_size, taken_at, status FROM screenshots"));
        QHash<QString, ManifestEntry> manifest;
        while (statement.next()) {
            manifest.insert(statement.text("path"),
                            {statement.int64("file_size"), statement.text("status"),
                             statement.int64("taken_at")});
        }
        return manifest;
    });
}

Result<qint64> ScreenshotRepository::visitManifest(
    qint64 afterId, int limit,
    const std::function<void(qint64, const QString&, const ManifestEntry&)>& visit) const
{
    return databaseCall([&]() -> qint64 {
        // A finished read per slice: a statement left open across the event loop would hold an old
        // snapshot of a library that another process writes.
        // The status sits behind the long text columns, in the overflow pages of a wide row, where
        // reading it costs five times the rest of the manifest. Which rows of the range are done
        // comes from idx_screenshots_status instead; only the others are read for their status.
        struct Row {
            qint64 id = 0;
            QString path;
            ManifestEntry entry;
        };
        std::vector<Row> chunk;
        // A negative limit reserves nothing. SQLite reads a negative LIMIT as no limit, so that
        // slice would hold the rest of the table.
        chunk.reserve(std::size_t(std::max(limit, 0)));
        SqlStatement rows =
            m_db.prepare(QStringLiteral("SELECT id, path, file_size, taken_at FROM screenshots "
                                        "WHERE id > ? ORDER BY id LIMIT ?"));
        rows.bindAll(afterId, limit);
        while (rows.next()) {
            Row row;
            row.id = rows.int64("id");
            row.path = rows.text("path");
            row.entry.size = rows.int64("file_size");
            row.entry.takenAt = rows.int64("taken_at");
            chunk.push_back(std::move(row));
        }
        // An empty slice returns afterId unchanged, which tells the caller the scan is over.
        if (chunk.empty()) {
            return afterId;
        }
        const QString doneName = indexStatusName(IndexStatus::done);
        // The done ids within the slice's range come in ascending order, as the slice does, so the
        // two lists are merged in a single pass. Example: slice ids 5, 7 and 9 with done ids 5 and
        // 9. Row 5 matches. At 7 the done cursor is already past, at 9, so 7 reads its own status.
        // Row 9 matches.
        SqlStatement done = m_db.prepare(QStringLiteral(
            "SELECT id FROM screenshots WHERE status = ? AND id >= ? AND id <= ? ORDER BY id"));
        done.bindAll(doneName, chunk.front().id, chunk.back().id);
        std::optional<SqlStatement> statusOf;
        bool more = done.next();
        for (Row& row : chunk) {
            while (more && done.int64("id") < row.id) {
                more = done.next();
            }
            if (more && done.int64("id") == row.id) {
                row.entry.status = doneName;
            } else {
                // The look-up by id is prepared only when a row that is not done first turns up.
                // The look-up is reset after each row so that it can be bound again.
                if (!statusOf) {
                    statusOf =
                        m_db.prepare(QStringLiteral("SELECT status FROM screenshots WHERE id = ?"));
                }
                statusOf->bind(1, row.id);
                // A row deleted meanwhile keeps an empty status: not done.
                if (statusOf->next()) {
                    row.entry.status = statusOf->text("status");
                }
                statusOf->reset();
            }
            // visit runs while the done read is still open, inside this one call.
            visit(row.id, row.path, row.entry);
        }
        // The last id of the slice becomes the afterId of the next call.
        return chunk.back().id;
    });
}

Result<QList<ScreenshotPath>> ScreenshotRepository::rowsMissingDimensions() const
{
    return databaseCall([&]() -> QList<ScreenshotPath> {
        // The condition repeats the WHERE of idx_screenshots_missing_dimensions term for term,
        // which is what lets SQLite answer from that partial index.
        SqlStatement statement =
            m_db.prepare(QStringLiteral("SELECT id, path FROM screenshots WHERE status = 'done' "
                                        "AND (width = 0 OR height = 0) LIMIT ?"));
        // Returns at most missingDimensionsLimit rows per call.
        statement.bind(1, missingDimensionsLimit);
        QList<ScreenshotPath> rows;
        while (statement.next()) {
            rows.append({statement.int64("id"), statement.text("path")});
        }
        return rows;
    });
}

Result<QList<ScreenshotPath>> ScreenshotRepository::rowsWithStatus(IndexStatus status) const
{
    return databaseCall([&]() -> QList<ScreenshotPath> {
        // Returns the rows in id order.
        SqlStatement statement = m_db.prepare(
            QStringLiteral("SELECT id, path FROM screenshots WHERE status = ? ORDER BY id"));
        statement.bind(1, indexStatusName(status));
        QList<ScreenshotPath> rows;
        while (statement.next()) {
            rows.append({statement.int64("id"), statement.text("path")});
        }
        return rows;
    });
}

EmbeddingRows ScreenshotRepository::allEmbeddings() const
{
    // Nothing is read until begin() is called on the returned object.
    return EmbeddingRows(m_db);
}

Result<qint64> ScreenshotRepository::visitEmbeddings(
    qint64 afterId, int limit, const std::function<void(qint64, QByteArrayView)>& visit) const
{
    return databaseCall([&] {
        // The rowid range keeps every slice one forward read, without a statement left open across
        // the event loop between slices.
        SqlStatement statement = m_db.prepare(QStringLiteral(
            "SELECT id, embedding FROM screenshots WHERE id > ? ORDER BY id LIMIT ?"));
        statement.bindAll(afterId, limit);
        sqlite3_stmt* const handle = statement.handle();
        qint64 last = afterId;
        // Columns are read by position, 0 for id and 1 for embedding, as the SELECT orders them.
        // last advances on rows with a NULL embedding as well, so a slice made only of such rows
        // still moves the cursor forward.
        while (statement.next()) {
            last = sqlite3_column_int64(handle, 0);
            if (sqlite3_column_type(handle, 1) == SQLITE_NULL) {
                continue;
            }
            const void* data = sqlite3_column_blob(handle, 1);
            const int size = sqlite3_column_bytes(handle, 1);
            // The view is only handed to visit, for the length of that call.
            visit(last, QByteArrayView(static_cast<const char*>(data), data ? size : 0));
        }
        return last;
    });
}

Result<QList<KeywordHit>> ScreenshotRepository::keywordSearch(const QString& query,
                                                              KeywordOrder order) const
{
    return databaseCall([&]() -> QList<KeywordHit> {
        // An empty query gives no hits without a read.
        if (query.isEmpty()) {
            return {};
        }
        // FTS5 walks its rowids in order, so the newest-first read ends after the limit.
        if (order == KeywordOrder::Newest) {
            SqlStatement statement = m_db.prepare(
                QStringLiteral("SELECT rowid AS id, 0.0 AS rank FROM screenshots_fts "
                               "WHERE screenshots_fts MATCH ? ORDER BY rowid DESC LIMIT ?"));
            // Every hit of this read has a score of zero; only the rowid orders the hits.
            statement.bindAll(query, keywordSearchLimit);
            return readHits(statement);
        }
        // The best rows by `rank`, a ranking function's call up to the full-text columns'
        // weights (in column order, the same for both functions).
        const auto rankedRead = [this](const QString& rank) {
            return m_db.prepare(
                QStringLiteral("SELECT rowid AS id, ") + rank +
                QStringLiteral("8.0, 4.0, 5.0, 1.0, 6.0, 4.0, 2.0, 3.0, 2.0) AS rank "
                               "FROM screenshots_fts WHERE screenshots_fts MATCH ? "
                               "ORDER BY rank LIMIT ?"));
        };
        // bm25 itself where the pruning one cannot be added (the same values either way).
        if (m_rankingFor != m_db.handle()) {
            m_rankingInstalled = FullTextRanking::install(m_db.handle(), "screenshots_fts");
            m_rankingFor = m_db.handle();
        }
        if (!m_rankingInstalled) {
            SqlStatement statement = rankedRead(QStringLiteral("bm25(screenshots_fts, "));
            statement.bindAll(query, keywordSearchLimit);
            return readHits(statement);
        }
        // readFor decides whether the query can be read from a plan, or read once with allTwice,
        // or has to be read as it stands.
        const FullTextRanking::Read read = FullTextRanking::readFor(query);
        // The plan is tried only when there is one. A partial plan is also skipped when the
        // vocabulary expects enough rows to hold every word, since such a row would end the read
        // anyway.
        if (!read.plan.isEmpty() && !(read.partial && mayHoldEveryWord(read.words))) {
            // The words' phrases once each; a row that may hold the common words as well ends
            // the read (as does a plan that does not fit), and the expression is read as it is.
            SqlStatement statement =
                rankedRead(QStringLiteral("lorimek_bm25(screenshots_fts, ?, ?, ?, ?, "));
            FullTextRanking::Report report;
            // Positions: 1 limit, 2 keys, 3 plan, 4 report, 5 match expression, 6 LIMIT. The
            // report is bound as a typed pointer under reportType, so the function can recognise
            // it. It stays on the stack until readHits, the last use of the statement, returns.
            statement.bindAll(keywordSearchLimit, read.keys, read.plan);
            sqlite3_bind_pointer(statement.handle(), 4, &report, FullTextRanking::reportType,
                                 nullptr);
            statement.bind(5, read.expression).bind(6, keywordSearchLimit);
            QList<KeywordHit> hits = readHits(statement);
            // When the function reports readWhole, the hits of the plan are dropped and the whole
            // read below runs instead.
            if (!report.readWhole)
                return hits;
        }
        // If a plan existed, the read gets here only when the plan was skipped or ended early.
        // Then the original query is read with its own phrase keys and with allTwice 0. Otherwise
        // the expression and the allTwice flag chosen by readFor are used.
        const bool whole = !read.plan.isEmpty();
        SqlStatement statement =
            rankedRead(QStringLiteral("lorimek_bm25(screenshots_fts, ?, ?, ?, "));
        statement.bindAll(
            keywordSearchLimit, whole ? FullTextRanking::phraseKeys(query) : read.keys,
            int(!whole && read.allTwice), whole ? query : read.expression, keywordSearchLimit);
        return readHits(statement);
    });
}

// "May" is the careful answer here: it is true whenever the code cannot tell. That covers a phrase
// that is not a single word of [a-z0-9_], vocabulary that cannot be read, and an empty library.
bool ScreenshotRepository::mayHoldEveryWord(const QList<QStringList>& words) const
{
    // Each word's phrases as terms: "w" matches w, "w"* the words it starts.
    QList<QList<FullTextTerm>> terms;
    QList<FullTextTerm> all;
    for (const QStringList& phrases : words) {
        QList<FullTextTerm>& ofWord = terms.emplace_back();
        for (const QString& phrase : phrases) {
            const bool prefix = phrase.endsWith(QLatin1Char('*'));
            // The quotes, and the trailing * of a prefix, are stripped. Example: "cat"* is 6
            // characters and mid(1, 3) gives cat; "cat" gives cat as well.
            const QString word = phrase.mid(1, phrase.size() - (prefix ? 3 : 2));
            if (word.isEmpty() || !std::all_of(word.cbegin(), word.cend(), [](QChar c) {
                    return c.isDigit() || (c >= u'a' && c <= u'z') || c == u'_';
                }))
                return true;
            ofWord.append({word, prefix});
            all.append(ofWord.last());
        }
    }
    const std::optional<FullTextStatistics> statistics = m_vocabulary.statistics(all);
    if (!statistics || statistics->rows <= 0)
        return true;
    // The rows expected to hold every word, were the words independent of each other.
    double expected = double(statistics->rows);
    for (const QList<FullTextTerm>& ofWord : terms) {
        qint64 documents = 0;
        for (const FullTextTerm& term : ofWord)
            documents += statistics->documentsOf(term);
        expected *= std::min(1.0, double(documents) / double(statistics->rows));
    }
    return expected >= expectedEveryWordRows;
}

QList<KeywordHit> ScreenshotRepository::readHits(SqlStatement& statement)
{
    QList<KeywordHit> hits;
    try {
        while (statement.next()) {
            // The rank is negated so that a higher score is better: a bm25 of -3.2 becomes 3.2.
            hits.append({statement.int64("id"), -statement.real("rank")});
        }
    } catch (const DatabaseError& error) {
        // A match expression FTS5 cannot parse fails the step with a plain SQLITE_ERROR:
        // "no hits". Anything else (I/O, corruption, a closed connection) is a failure.
        if ((error.code() & 0xff) != SQLITE_ERROR) {
            // The rethrow reaches databaseCall, which turns it into a failed Result.
            throw;
        }
        return {};
    }
    return hits;
}

Result<std::optional<FullTextStatistics>>
ScreenshotRepository::fullTextStatistics(const QList<FullTextTerm>& terms) const
{
    // The statistics come from the vocabulary inside databaseCall. When the index's vocabulary
    // cannot be read, the Result holds nullopt.
    return databaseCall([&] { return m_vocabulary.statistics(terms); });
}
