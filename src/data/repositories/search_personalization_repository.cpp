/*
 * Records which screenshots a user opened for which search words, and reads the summed weights
 * back for ranking. recordOpen upserts one row per token and screenshot with a single prepared
 * statement. boostsFor and categoryAffinities split the distinct tokens into chunks through
 * forEachChunk, build an IN list with placeholders for each chunk, and add the chunk sums
 * together. Every public method runs inside databaseCall, whose outcome is what the caller
 * receives, and an empty token list returns before any statement is prepared.
 */
#include "data/repositories/search_personalization_repository.h"

#include "data/db/app_database.h"
#include "data/db/database_call.h"
#include "data/db/sql_statement.h"

#include <QJsonArray>
#include <QJsonDocument>

// A null clock is replaced by the current local time, so a caller may pass one to fix the recorded
// time.
SearchPersonalizationRepository::SearchPersonalizationRepository(AppDatabase& db,
                                                                 std::function<QDateTime()> clock)
    : m_db(db)
    , m_clock(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); })
{
}

Status SearchPersonalizationRepository::recordOpen(const QString& category,
                                                   const QStringList& tokens, qint64 screenshotId,
                                                   const QStringList& tags)
{
    return databaseCall([&] {
        if (tokens.isEmpty())
            return;
        // Read once per call, so every token row of one open gets the same last_opened_at.
        const qint64 now = m_clock().toMSecsSinceEpoch();
        // The tags are stored as a compact JSON array such as ["ui","error"]; the same text goes
        // to every row of this call.
        const QString tagsJson = QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(tags)).toJson(QJsonDocument::Compact));

        // Prepared once; the statement is finalized by its destructor, also when a run fails.
        SqlStatement statement = m_db.prepare(QStringLiteral(
            "INSERT INTO search_preferences (token, screenshot_id, weight, category, tags, "
            "last_opened_at) VALUES (?, ?, 1.0, ?, ?, ?) ON CONFLICT(token, screenshot_id) DO "
            "UPDATE "
            "SET weight = weight + 1.0, category = excluded.category, tags = excluded.tags, "
            "last_opened_at = excluded.last_opened_at"));
        // A token listed twice runs the upsert twice: the first run inserts weight 1.0, and the
        // second hits the conflict and raises it to 2.0.
        for (const QString& token : tokens) {
            statement.bindAll(token, screenshotId, category, tagsJson, now);
            statement.execute();
            // Reset ends the finished run, so the next token can bind and execute the same
            // prepared statement again.
            statement.reset();
        }
    });
}

Result<QHash<qint64, double>>
SearchPersonalizationRepository::boostsFor(const QStringList& tokens) const
{
    return databaseCall([&]() -> QHash<qint64, double> {
        QHash<qint64, double> totals;
        if (tokens.isEmpty())
            return totals;
        // A repeated token adds nothing to an IN list, and each row matches exactly one token, so
        // the distinct tokens can be looked up in chunks whose sums add up to the single query's.
        forEachChunk(tokens, [&](const QStringList& chunk) {
            SqlStatement statement = m_db.prepare(
                QStringLiteral("SELECT screenshot_id, SUM(weight) AS total FROM search_preferences "
                               "WHERE token IN (") +
                placeholders(chunk.size()) + QStringLiteral(") GROUP BY screenshot_id"));
            // Bind positions start at 1, hence i + 1 for the chunk's i-th token.
            for (int i = 0; i < chunk.size(); ++i)
                statement.bind(i + 1, chunk.at(i));
            while (statement.next()) {
                // A NULL sum counts as 0.0. operator[] starts a new screenshot at 0.0, so chunk
                // totals add up: 1.0 from the first chunk and 2.0 from the second give 3.0.
                const double total = statement.isNull("total") ? 0.0 : statement.real("total");
                totals[statement.int64("screenshot_id")] += total;
            }
        });
        return totals;
    });
}

Result<QHash<QString, double>>
SearchPersonalizationRepository::categoryAffinities(const QStringList& tokens) const
{
    return databaseCall([&]() -> QHash<QString, double> {
        QHash<QString, double> totals;
        if (tokens.isEmpty())
            return totals;
        // Sums per stored spelling first, so that chunking cannot mix letter cases.
        QStringList spellings;
        QHash<QString, double> bySpelling;
        forEachChunk(tokens, [&](const QStringList& chunk) {
            SqlStatement statement = m_db.prepare(
                QStringLiteral("SELECT category, SUM(weight) AS total FROM search_preferences "
                               "WHERE token IN (") +
                placeholders(chunk.size()) +
                QStringLiteral(") AND category != '' GROUP BY category"));
            for (int i = 0; i < chunk.size(); ++i)
                statement.bind(i + 1, chunk.at(i));
            while (statement.next()) {
                const QString category = statement.text("category");
                const double total = statement.isNull("total") ? 0.0 : statement.real("total");
                // spellings keeps the order in which each exact spelling first appeared, which
                // decides the later-wins rule below.
                if (!bySpelling.contains(category))
                    spellings.append(category);
                bySpelling[category] += total;
            }
        });
        // Categories differing only in letter case collapse; the later one wins.
        for (const QString& category : std::as_const(spellings))
            totals.insert(category.toLower(), bySpelling.value(category));
        return totals;
    });
}

void SearchPersonalizationRepository::forEachChunk(
    const QStringList& tokens, const std::function<void(const QStringList&)>& run) const
{
    // Copied, so that removeDuplicates can drop repeats without touching the caller's list; each
    // token keeps its first position.
    QStringList distinct = tokens;
    distinct.removeDuplicates();
    // With 1200 distinct tokens and a limit of 500, the callback runs three times, on 500, 500 and
    // 200 tokens; mid returns the shorter tail last.
    for (qsizetype from = 0; from < distinct.size(); from += maxTokensPerStatement)
        run(distinct.mid(from, maxTokensPerStatement));
}

QString SearchPersonalizationRepository::placeholders(qsizetype count) const
{
    // One mark per bound value, joined by commas: a count of 3 gives "?,?,?" and a count of 0 an
    // empty string.
    QString marks;
    marks.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            marks.append(QLatin1Char(','));
        marks.append(QLatin1Char('?'));
    }
    return marks;
}
