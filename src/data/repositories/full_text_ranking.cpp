#include "data/repositories/full_text_ranking.h"

#include "data/repositories/full_text_index_state.h"

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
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
    // What a phrase can add at most: its part of the score, below idf * (k1 + 1) however often
    // the row holds it and however short the row is.
    std::vector<double> cap;
    std::vector<double> frequency; // of the current row, per phrase
    std::vector<int> instances;    // of the current row, per phrase
    // Of the current row, per phrase: where counting its instances goes on.
    std::vector<Fts5PhraseIter> positions;
    std::vector<int> firstColumn; // -1 where the row does not hold the phrase
    // The column weights, read at the first row (the read passes them as constants).
    std::vector<double> weights;
    bool weighed = false;
    std::size_t limit = 0;
    // The user's word each phrase belongs to (a word read as alternatives has several), when
    // the expression stood for "(w1 AND w2 ...) OR (...)": empty without such a group.
    std::vector<int> wordOf;
    int words = 0;
    // The all-words group holds exactly the words read: where a row holds every one, bm25
    // counted each phrase twice. Otherwise it holds more words than are read, and a row that
    // holds every word read cannot be scored here (see FullTextRanking::Read::partial).
    bool everyWordTwice = false;
    FullTextRanking::Report* report = nullptr;
    // The best `limit` scores (positive: bm25 negated), the lowest on top.
    std::priority_queue<double, std::vector<double>, std::greater<>> best;
};

// "<A|P> <word of phrase 1> <word of phrase 2> ..." (see FullTextRanking::Read::plan) into
// `state`; false when it does not describe the read's phrases.
bool readPlan(const QByteArray& plan, ReadState& state)
{
    const QList<QByteArray> parts = plan.split(' ');
    if (parts.size() != 1 + state.phrases || (parts.first() != "A" && parts.first() != "P"))
        return false;
    state.everyWordTwice = parts.first() == "A";
    state.wordOf.assign(std::size_t(state.phrases), 0);
    int previous = -1;
    for (int i = 0; i < state.phrases; ++i) {
        bool ok = false;
        const int word = parts.at(1 + i).toInt(&ok);
        // Each word's phrases stand together, the words in order from 0.
        if (!ok || word < previous || word > previous + 1)
            return false;
        state.wordOf[std::size_t(i)] = word;
        previous = word;
    }
    state.words = previous + 1;
    return true;
}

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
            sqlite3_value* keys, sqlite3_value* mode, sqlite3_value* report, ReadState** out)
{
    auto* state = static_cast<ReadState*>(api->xGetAuxdata(fts, 0));
    if (state) {
        *out = state;
        return SQLITE_OK;
    }
    auto owned = std::make_unique<ReadState>();
    owned->phrases = api->xPhraseCount(fts);
    owned->idf.assign(std::size_t(owned->phrases), 0.0);
    owned->cap.assign(std::size_t(owned->phrases), 0.0);
    owned->frequency.assign(std::size_t(owned->phrases), 0.0);
    owned->instances.assign(std::size_t(owned->phrases), 0);
    owned->positions.assign(std::size_t(owned->phrases), Fts5PhraseIter{});
    owned->firstColumn.assign(std::size_t(owned->phrases), -1);
    if (sqlite3_value_type(mode) == SQLITE_TEXT) {
        owned->report = report ? static_cast<FullTextRanking::Report*>(
                                     sqlite3_value_pointer(report, FullTextRanking::reportType))
                               : nullptr;
        const QByteArray plan(reinterpret_cast<const char*>(sqlite3_value_text(mode)));
        if (!readPlan(plan, *owned)) {
            if (owned->report)
                owned->report->readWhole = true;
            return SQLITE_ERROR;
        }
    } else if (sqlite3_value_int(mode) != 0 && owned->phrases > 1) {
        // Every phrase a word of its own.
        owned->wordOf.resize(std::size_t(owned->phrases));
        std::iota(owned->wordOf.begin(), owned->wordOf.end(), 0);
        owned->words = owned->phrases;
        owned->everyWordTwice = true;
    }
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
            owned->cap[std::size_t(i)] = idf * (k1 + 1.0);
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

// Whether the row holds every word of the all-words group that the read matches: one of each
// word's phrases at least (`held` tells for a phrase).
template <typename Held> bool holdsEveryWord(const ReadState& state, Held held)
{
    if (state.wordOf.empty())
        return false;
    int word = 0;
    bool found = false;
    for (int i = 0; i < state.phrases; ++i) {
        const int of = state.wordOf[std::size_t(i)];
        if (of != word) {
            if (!found)
                return false;
            word = of;
            found = false;
        }
        found = found || held(i);
    }
    return found;
}

bool holdsEveryWordCounted(const ReadState& state)
{
    return holdsEveryWord(state, [&](int i) { return state.instances[std::size_t(i)] > 0; });
}

bool holdsEveryWordFound(const ReadState& state)
{
    return holdsEveryWord(state, [&](int i) { return state.firstColumn[std::size_t(i)] >= 0; });
}

// bm25's sum over the phrases, in bm25's order, so that the value is bm25's to the last bit; a
// shorter row never scores lower. The all-words group came first in the expression: where the
// row holds every word its phrases count once more, before the others, and elsewhere they add
// exactly nothing.
double scoreOf(const ReadState& state, double length)
{
    double score = 0.0;
    if (state.everyWordTwice && holdsEveryWordCounted(state)) {
        for (int i = 0; i < state.phrases; ++i)
            score += partOf(state, i, length);
    }
    for (int i = 0; i < state.phrases; ++i)
        score += partOf(state, i, length);
    return score;
}

// What the row can score at most, knowing only which phrases it holds (state.firstColumn): a
// little above the sum of their caps, so that rounding never puts it below the score.
double boundOf(const ReadState& state)
{
    double bound = 0.0;
    for (int i = 0; i < state.phrases; ++i) {
        if (state.firstColumn[std::size_t(i)] >= 0)
            bound += state.cap[std::size_t(i)];
    }
    if (state.everyWordTwice && holdsEveryWordFound(state))
        bound *= 2.0;
    return bound * (1.0 + 1e-9);
}

// Each phrase's first instance in the row: which phrases the row holds, before any is counted.
int findPhrases(const Fts5ExtensionApi* api, Fts5Context* fts, ReadState& state)
{
    for (int i = 0; i < state.phrases; ++i) {
        int column = -1;
        int offset = -1;
        const int rc =
            api->xPhraseFirst(fts, i, &state.positions[std::size_t(i)], &column, &offset);
        if (rc != SQLITE_OK)
            return rc;
        state.firstColumn[std::size_t(i)] = column;
    }
    return SQLITE_OK;
}

// Each phrase's instances and their weighted count, phrase by phrase in the order of their
// positions: the sums bm25 makes over the row's instances.
void countPhrases(const Fts5ExtensionApi* api, Fts5Context* fts, ReadState& state)
{
    const auto weightOf = [&](int column) {
        return column < int(state.weights.size()) ? state.weights[std::size_t(column)] : 1.0;
    };
    for (int i = 0; i < state.phrases; ++i) {
        double frequency = 0.0;
        int instances = 0;
        int column = state.firstColumn[std::size_t(i)];
        int offset = 0;
        while (column >= 0) {
            frequency += weightOf(column);
            ++instances;
            api->xPhraseNext(fts, &state.positions[std::size_t(i)], &column, &offset);
        }
        state.frequency[std::size_t(i)] = frequency;
        state.instances[std::size_t(i)] = instances;
    }
}

void rank(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int count,
          sqlite3_value** values)
{
    if (count < 3) {
        sqlite3_result_error(context, "lorimek_bm25: limit, phrase keys and mode expected", -1);
        return;
    }
    // With a plan, its report follows it.
    const int leading = sqlite3_value_type(values[2]) == SQLITE_TEXT ? 4 : 3;
    if (count < leading) {
        sqlite3_result_error(context, "lorimek_bm25: a plan's report expected", -1);
        return;
    }
    ReadState* state = nullptr;
    int rc = prepare(api, fts, values[0], values[1], values[2], leading > 3 ? values[3] : nullptr,
                     &state);
    if (rc == SQLITE_OK && !state->weighed) {
        // Column weights follow the leading arguments.
        for (int i = leading; i < count; ++i)
            state->weights.push_back(sqlite3_value_double(values[i]));
        state->weighed = true;
    }
    if (rc == SQLITE_OK)
        rc = findPhrases(api, fts, *state);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(context, rc);
        return;
    }
    if (!state->wordOf.empty() && !state->everyWordTwice && holdsEveryWordFound(*state)) {
        // The row may hold the words this read leaves out too: only the whole expression
        // scores it. The read ends here.
        if (state->report)
            state->report->readWhole = true;
        sqlite3_result_error(context, "lorimek_bm25: a row holds every word read", -1);
        return;
    }
    const bool full = state->limit > 0 && state->best.size() >= state->limit;
    // A row whose phrases cannot reach the best scores so far is skipped before its instances
    // are counted, and one that cannot even at the shortest length before its length is read.
    if (full && boundOf(*state) < state->best.top()) {
        sqlite3_result_double(context, FullTextRanking::skipped);
        return;
    }
    countPhrases(api, fts, *state);
    if (full && scoreOf(*state, 0.0) < state->best.top()) {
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

namespace {

// Steps through an expression a character at a time, keeping the depth of parentheses outside
// quoted phrases.
struct ExpressionCursor {
    int depth = 0;
    bool quoted = false;

    // Takes `c` in; true when it stands outside quotes.
    bool step(QChar c)
    {
        if (c == u'"') {
            quoted = !quoted;
            return false;
        }
        if (quoted)
            return false;
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        return true;
    }
};

// Whether `text` is one group "( ... )" whose parentheses close at its end.
bool isGroup(QStringView text)
{
    if (!text.startsWith(u'(') || !text.endsWith(u')'))
        return false;
    ExpressionCursor cursor;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (cursor.step(c) && c == u')' && cursor.depth == 0 && i + 1 < text.size())
            return false;
    }
    return cursor.depth == 0 && !cursor.quoted;
}

QStringView inner(QStringView group)
{
    return group.mid(1, group.size() - 2);
}

// `text` split at `separator` (which starts with a space) outside quotes and parentheses.
QList<QStringView> splitTopLevel(QStringView text, QStringView separator)
{
    QList<QStringView> parts;
    ExpressionCursor cursor;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (cursor.step(text.at(i)) && cursor.depth == 0 && text.mid(i).startsWith(separator)) {
            parts.append(text.mid(start, i - start));
            i += separator.size() - 1;
            start = i + 1;
        }
    }
    parts.append(text.mid(start));
    return parts;
}

// A word's phrases: the word itself when it is one phrase, the alternatives of a group
// "(p OR q ...)" of phrases; empty for anything else.
QStringList phrasesOfWord(QStringView word)
{
    const auto isPhrase = [](QStringView text) {
        return !text.isEmpty() && FullTextRanking::phraseKeys(text.toString()) == text;
    };
    if (isPhrase(word))
        return {word.toString()};
    if (!isGroup(word))
        return {};
    QStringList phrases;
    for (QStringView alternative : splitTopLevel(inner(word), u" OR ")) {
        if (!isPhrase(alternative))
            return {};
        phrases.append(alternative.toString());
    }
    return phrases;
}

// The read of "(u1 AND u2 ...) OR (t1 OR t2 ...)" (see FullTextRanking::Read); nullopt for any
// other expression.
std::optional<FullTextRanking::Read> readOfWords(const QString& expression)
{
    const QList<QStringView> halves = splitTopLevel(expression, u" OR ");
    if (halves.size() != 2 || !isGroup(halves.at(0)) || !isGroup(halves.at(1)))
        return std::nullopt;
    const QList<QStringView> every = splitTopLevel(inner(halves.at(0)), u" AND ");
    const QList<QStringView> read = splitTopLevel(inner(halves.at(1)), u" OR ");
    if (every.size() < 2)
        return std::nullopt;
    for (qsizetype i = 0; i < every.size(); ++i) {
        if (phrasesOfWord(every.at(i)).isEmpty() || every.indexOf(every.at(i)) != i)
            return std::nullopt;
    }
    // The words read, in the order of the all-words group.
    qsizetype previous = -1;
    for (QStringView word : read) {
        const qsizetype at = every.indexOf(word);
        if (at <= previous)
            return std::nullopt;
        previous = at;
    }
    FullTextRanking::Read planned;
    planned.partial = read.size() < every.size();
    QStringList phrases;
    QStringList plan{planned.partial ? QStringLiteral("P") : QStringLiteral("A")};
    for (qsizetype word = 0; word < read.size(); ++word) {
        const QStringList ofWord = phrasesOfWord(read.at(word));
        phrases.append(ofWord);
        for (qsizetype i = 0; i < ofWord.size(); ++i)
            plan.append(QString::number(word));
        planned.words.append(ofWord);
    }
    planned.expression = phrases.join(QLatin1String(" OR "));
    planned.keys = phrases.join(QChar(FullTextRanking::keySeparator));
    planned.plan = plan.join(QLatin1Char(' '));
    return planned;
}

} // namespace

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
            return {any, group.join(QChar(keySeparator)), true, {}, false, {}};
        }
    }
    if (!keys.isEmpty()) {
        if (std::optional<Read> words = readOfWords(expression))
            return *std::move(words);
    }
    return {expression, keys, false, {}, false, {}};
}
