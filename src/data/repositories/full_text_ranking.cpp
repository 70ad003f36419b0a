#include "data/repositories/full_text_ranking.h"

#include "data/repositories/full_text_index_state.h"

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

namespace {

// bm25's constants in FTS5.
constexpr double k1 = 1.2;
constexpr double b = 0.75;

// Each phrase's row count, for as long as the library stays as it is: a search typed on from
// the last one, or run again, reads the same phrases. Belongs to one connection.
struct PhraseCounts {
    sqlite3* db = nullptr;
    QByteArray table;
    QByteArray indexState;
    bool known = false;
    sqlite3_int64 changes = 0;
    unsigned dataVersion = 0;
    QHash<QByteArray, sqlite3_int64> rows;

    // Forgets every count when the index may have changed since: after a write on this
    // connection (committed or not) or a commit by any other, unless the index's own records
    // show it as it was.
    void refresh()
    {
        unsigned version = 0;
        const bool versioned =
            sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK;
        const sqlite3_int64 total = sqlite3_total_changes64(db);
        if (!versioned || !known || total != changes || version != dataVersion ||
            rows.size() > maxPhrases) {
            const QByteArray state = versioned && rows.size() <= maxPhrases
                                         ? fullTextIndexState(db, table.constData())
                                         : QByteArray();
            if (state.isEmpty() || state != indexState) {
                rows.clear();
            }
            indexState = state;
        }
        known = versioned;
        changes = total;
        dataVersion = version;
    }

    static constexpr qsizetype maxPhrases = 4096;
};

// What one read keeps between its rows: the phrases' inverse document frequencies, the mean row
// length and the best scores so far.
struct ReadState {
    int phrases = 0;
    double averageLength = 0.0;
    std::vector<double> idf;
    std::vector<double> frequency; // of the current row, per phrase
    std::vector<int> instances;    // of the current row, per phrase
    std::size_t limit = 0;
    // The expression stood for "(p1 AND p2 ...) OR (p1 OR p2 ...)": bm25 counted each phrase
    // twice in a row holding all of them.
    bool allTwice = false;
    // The best `limit` scores (positive: bm25 negated), the lowest on top.
    std::priority_queue<double, std::vector<double>, std::greater<>> best;
};

int countRows(const Fts5ExtensionApi*, Fts5Context*, void* count)
{
    ++*static_cast<sqlite3_int64*>(count);
    return SQLITE_OK;
}

// The phrases' keys from the "keys" argument (see FullTextRanking::phraseKeys); empty when the
// argument does not give one for each phrase.
QList<QByteArray> phraseKeysOf(sqlite3_value* keys, int phrases)
{
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(keys));
    if (!text || !*text)
        return {};
    QList<QByteArray> parts = QByteArray(text).split(FullTextRanking::keySeparator);
    if (parts.size() != phrases)
        return {};
    return parts;
}

// As FTS5's bm25 computes them once per read: the row count, the mean row length and, per
// phrase, log((rows - hits + 0.5) / (hits + 0.5)), at least 1e-6. A phrase's hits are counted
// once per text and kept while the library stays as it is.
int prepare(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_value* limit,
            sqlite3_value* keys, sqlite3_value* allTwice, ReadState** out)
{
    auto* state = static_cast<ReadState*>(api->xGetAuxdata(fts, 0));
    if (state) {
        *out = state;
        return SQLITE_OK;
    }
    auto owned = std::make_unique<ReadState>();
    owned->phrases = api->xPhraseCount(fts);
    owned->idf.assign(std::size_t(owned->phrases), 0.0);
    owned->frequency.assign(std::size_t(owned->phrases), 0.0);
    owned->instances.assign(std::size_t(owned->phrases), 0);
    owned->allTwice = sqlite3_value_int(allTwice) != 0 && owned->phrases > 1;
    owned->limit = std::size_t(std::max<sqlite3_int64>(0, sqlite3_value_int64(limit)));
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK && rows <= 0)
        rc = SQLITE_CORRUPT_VTAB;
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc == SQLITE_OK)
        owned->averageLength = double(tokens) / double(rows);
    const QList<QByteArray> phraseKeys = phraseKeysOf(keys, owned->phrases);
    auto* counts = static_cast<PhraseCounts*>(api->xUserData(fts));
    if (counts && !phraseKeys.isEmpty())
        counts->refresh();
    for (int i = 0; rc == SQLITE_OK && i < owned->phrases; ++i) {
        sqlite3_int64 hits = 0;
        const bool keyed = counts && !phraseKeys.isEmpty();
        const auto known = keyed ? counts->rows.constFind(phraseKeys.at(i))
                                 : QHash<QByteArray, sqlite3_int64>::const_iterator();
        if (keyed && known != counts->rows.cend()) {
            hits = *known;
        } else {
            rc = api->xQueryPhrase(fts, i, &hits, countRows);
            if (rc == SQLITE_OK && keyed)
                counts->rows.insert(phraseKeys.at(i), hits);
        }
        if (rc == SQLITE_OK) {
            double idf = std::log((double(rows) - double(hits) + 0.5) / (double(hits) + 0.5));
            if (idf <= 0.0)
                idf = 1e-6;
            owned->idf[std::size_t(i)] = idf;
        }
    }
    if (rc != SQLITE_OK)
        return rc;
    // FTS5 owns the state from here on: it deletes it at the end of the read, or at once when it
    // cannot keep it.
    ReadState* kept = owned.release();
    rc = api->xSetAuxdata(fts, kept, [](void* p) { delete static_cast<ReadState*>(p); });
    if (rc != SQLITE_OK)
        return rc;
    *out = kept;
    return SQLITE_OK;
}

// One phrase's part of bm25 for a row of `length` tokens, in bm25's order of operations.
double partOf(const ReadState& state, int phrase, double length)
{
    const double f = state.frequency[std::size_t(phrase)];
    return state.idf[std::size_t(phrase)] *
           ((f * (k1 + 1.0)) / (f + k1 * (1 - b + b * length / state.averageLength)));
}

// bm25's sum over the phrases, in bm25's order, so that the value is bm25's to the last bit; a
// shorter row never scores lower. With allTwice, the all-words group came first in the
// expression: its phrases count where the row holds every phrase, and add exactly nothing
// elsewhere.
double scoreOf(const ReadState& state, double length)
{
    double score = 0.0;
    if (state.allTwice && std::all_of(state.instances.cbegin(), state.instances.cend(),
                                      [](int n) { return n > 0; })) {
        for (int i = 0; i < state.phrases; ++i)
            score += partOf(state, i, length);
    }
    for (int i = 0; i < state.phrases; ++i)
        score += partOf(state, i, length);
    return score;
}

void rank(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int count,
          sqlite3_value** values)
{
    if (count < 3) {
        sqlite3_result_error(context, "lorimek_bm25: limit, phrase keys and all-twice expected",
                             -1);
        return;
    }
    ReadState* state = nullptr;
    int rc = prepare(api, fts, values[0], values[1], values[2], &state);
    // Column weights follow the three leading arguments.
    const int weights = count - 3;
    sqlite3_value** weight = values + 3;
    int instances = 0;
    if (rc == SQLITE_OK) {
        std::fill(state->frequency.begin(), state->frequency.end(), 0.0);
        std::fill(state->instances.begin(), state->instances.end(), 0);
        rc = api->xInstCount(fts, &instances);
    }
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK) {
            state->frequency[std::size_t(phrase)] +=
                weights > column ? sqlite3_value_double(weight[column]) : 1.0;
            ++state->instances[std::size_t(phrase)];
        }
    }
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(context, rc);
        return;
    }
    const bool full = state->best.size() >= state->limit;
    if (state->limit > 0 && full && scoreOf(*state, 0.0) < state->best.top()) {
        sqlite3_result_double(context, FullTextRanking::skipped);
        return;
    }
    int tokens = 0;
    rc = api->xColumnSize(fts, -1, &tokens);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(context, rc);
        return;
    }
    const double score = scoreOf(*state, double(tokens));
    if (state->limit > 0) {
        if (!full) {
            state->best.push(score);
        } else if (score > state->best.top()) {
            state->best.pop();
            state->best.push(score);
        }
    }
    sqlite3_result_double(context, -1.0 * score);
}

fts5_api* fts5Of(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

} // namespace

bool FullTextRanking::install(sqlite3* db, const QByteArray& table)
{
    fts5_api* api = db ? fts5Of(db) : nullptr;
    if (!api || api->iVersion < 2)
        return false;
    auto counts = std::make_unique<PhraseCounts>();
    counts->db = db;
    counts->table = table;
    // Once added, the function owns the counts until the connection closes.
    if (api->xCreateFunction(api, functionName, counts.get(), rank,
                             [](void* p) { delete static_cast<PhraseCounts*>(p); }) != SQLITE_OK)
        return false;
    counts.release();
    return true;
}

QString FullTextRanking::phraseKeys(const QString& expression)
{
    QStringList keys;
    qsizetype i = 0;
    while (i < expression.size()) {
        const QChar c = expression.at(i);
        if (c == QLatin1Char('(') || c == QLatin1Char(')') || c.isSpace()) {
            ++i;
            continue;
        }
        if (c != QLatin1Char('"')) {
            // AND, OR, NOT between phrases; anything else may be a phrase of its own.
            qsizetype end = i;
            while (end < expression.size() && expression.at(end).isLetter())
                ++end;
            const QStringView word = QStringView(expression).mid(i, end - i);
            if (word != u"AND" && word != u"OR" && word != u"NOT")
                return {};
            i = end;
            continue;
        }
        // A quoted phrase; "" inside stands for one quote.
        qsizetype end = i + 1;
        while (end < expression.size()) {
            if (expression.at(end) == QLatin1Char('"')) {
                if (end + 1 < expression.size() && expression.at(end + 1) == QLatin1Char('"')) {
                    end += 2;
                    continue;
                }
                break;
            }
            ++end;
        }
        if (end >= expression.size())
            return {};
        qsizetype next = end + 1;
        if (next < expression.size() && expression.at(next) == QLatin1Char('*'))
            ++next;
        const QString key = expression.mid(i, next - i);
        if (key.contains(QChar(keySeparator)))
            return {};
        keys.append(key);
        i = next;
    }
    return keys.join(QChar(keySeparator));
}

FullTextRanking::Read FullTextRanking::readFor(const QString& expression)
{
    const QString keys = phraseKeys(expression);
    const QStringList phrases = keys.isEmpty() ? QStringList() : keys.split(QChar(keySeparator));
    const qsizetype half = phrases.size() / 2;
    if (half >= 2 && phrases.size() == 2 * half && phrases.mid(0, half) == phrases.mid(half)) {
        const QStringList group = phrases.mid(0, half);
        const QString any = group.join(QLatin1String(" OR "));
        if (expression == QLatin1Char('(') + group.join(QLatin1String(" AND ")) +
                              QLatin1String(") OR (") + any + QLatin1Char(')')) {
            return {any, group.join(QChar(keySeparator)), true};
        }
    }
    return {expression, keys, false};
}
