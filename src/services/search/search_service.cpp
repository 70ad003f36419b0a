/*
 * Runs a hybrid search. The full-text passes planned by KeywordPlanner and one vector
 * nearest-neighbour read each add reciprocal-rank scores into a shared candidate table. Personal,
 * recency, word-hit and inferred-category boosts then add to the scores of candidates whose
 * records are read in one statement. Index statistics are read once per search and serve both the
 * keyword plan and the word weights of the word-hit boost. search() sorts the table, cuts it,
 * loads the records and only then applies the typed filters; rankCandidates() returns every scored
 * id.
 */
#include "services/search/search_service.h"

#include "core/utils/natural_language.h"
#include "core/utils/text_utils.h"
#include "data/repositories/screenshot_repository.h"
#include "data/repositories/search_personalization_repository.h"
#include "services/search/embedding_service.h"
#include "services/search/keyword_plan.h"
#include "services/search/query_understanding.h"
#include "services/search/vector_index.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

// One search's candidate table: ids in the order the retrievers entered them, with their scores,
// and (when a boost needed them) the candidates' records, read in one statement.
struct SearchService::Ranking {
    // Entry order is the tiebreak: the stable sorts keep it among equal scores.
    QList<qint64> ids;
    // Maps an id to its index in ids and scores; the three stay parallel.
    QHash<qint64, qsizetype> slotOf;
    QList<double> scores;
    // Set only when a boost read the records; search() then reuses them instead of reading again.
    std::optional<QHash<qint64, Screenshot>> records;

    void reserve(qsizetype size)
    {
        ids.reserve(size);
        scores.reserve(size);
        slotOf.reserve(size);
    }

    // A repeated id adds into its first slot. A row found by several passes or by both retrievers
    // therefore sums every contribution and keeps its first place.
    void add(qint64 id, double amount)
    {
        const auto it = slotOf.constFind(id);
        if (it != slotOf.cend()) {
            scores[*it] += amount;
            return;
        }
        slotOf.insert(id, ids.size());
        ids.append(id);
        scores.append(amount);
    }
};

namespace {

// The full-text term whose frequency stands for a word of the word-hit bonuses (a lower-cased
// token): its longest run of term characters, as a prefix (a title "contains" a word anywhere,
// so the prefix count is the closer one). Words without such a run are left out and keep their
// full bonuses.
QHash<QString, FullTextTerm> lexicalTermsOf(const QStringList& words)
{
    QHash<QString, FullTextTerm> terms;
    for (const QString& word : words) {
        if (terms.contains(word))
            continue;
        QString longest;
        qsizetype start = -1;
        // The loop runs to i == size with a space as sentinel, so a run that ends the word is
        // closed by the same branch: "e-mail" gives the runs "e" and "mail", and "mail" is kept.
        for (qsizetype i = 0; i <= word.size(); ++i) {
            const char16_t c = i < word.size() ? word.at(i).unicode() : u' ';
            const bool termChar = KeywordTerms::isTermCharacter(c);
            if (termChar && start < 0) {
                start = i;
            } else if (!termChar && start >= 0) {
                // Strict > keeps the first of two equally long runs.
                if (i - start > longest.size())
                    longest = word.mid(start, i - start);
                start = -1;
            }
        }
        // A word whose longest run is shorter than two characters gets no term, so its weight
        // stays 1.
        if (longest.size() >= 2)
            terms.insert(word, {longest, true});
    }
    return terms;
}

} // namespace

// A null clock falls back to the current local time. The planning threshold starts at the
// planner's default row count.
SearchService::SearchService(const ScreenshotRepository& screenshots,
                             const EmbeddingService& embeddings, const VectorIndex& vectorIndex,
                             const SearchPersonalizationRepository* personalization, Clock clock)
    : m_screenshots(screenshots)
    , m_embeddings(embeddings)
    , m_vectorIndex(vectorIndex)
    , m_personalization(personalization)
    , m_clock(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); })
    , m_plannedRows(KeywordPlanner::plannedRows)
{
}

Result<QList<Screenshot>> SearchService::search(const QString& raw) const
{
    const UnderstoodQuery understood = QueryUnderstanding::understand(raw, m_clock());
    const SearchQuery& query = understood.query();
    // An empty query gives an empty list, not an error.
    if (query.isEmpty())
        return QList<Screenshot>();

    QList<Screenshot> list;
    if (query.text().isEmpty() && understood.keywordText().isEmpty()) {
        // Only filters: the newest screenshots stand in for candidates.
        Result<QList<Screenshot>> newest = m_screenshots.page(listingSize, 0);
        if (!newest.ok())
            return newest.error();
        list = std::move(newest).value();
    } else {
        Result<Ranking> ranked = rank(understood);
        if (!ranked.ok())
            return ranked.error();
        Ranking& ranking = ranked.value();
        // Sorting slot indices rather than ids keeps ids and scores aligned; equal scores keep
        // entry order.
        QList<qsizetype> order(ranking.ids.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return ranking.scores.at(a) > ranking.scores.at(b);
        });
        // The cut happens before the filters run, so fewer than resultSize rows can remain after
        // filtering.
        order.resize(std::min<qsizetype>(order.size(), rankedCut));
        if (ranking.records) {
            // Already read in this synchronous run, so they are what byIds would return.
            list.reserve(order.size());
            for (qsizetype slot : order) {
                const auto it = ranking.records->constFind(ranking.ids.at(slot));
                // Ids with no record in the map, such as deleted rows, are skipped.
                if (it != ranking.records->cend())
                    list.append(*it);
            }
        } else {
            QList<qint64> ids;
            ids.reserve(order.size());
            for (qsizetype slot : order)
                ids.append(ranking.ids.at(slot));
            Result<QList<Screenshot>> records = m_screenshots.byIds(ids);
            if (!records.ok())
                return records.error();
            list = std::move(records).value();
        }
    }

    QList<Screenshot> results = _applyFilters(list, query);
    if (results.size() > resultSize)
        results.resize(resultSize);
    return results;
}

Result<QList<SearchService::ScoredCandidate>>
SearchService::rankCandidates(const UnderstoodQuery& understood) const
{
    // Unlike search(), this returns every candidate, with no cut and no filters, sorted by score
    // with entry order as the tiebreak.
    const Result<Ranking> ranked = rank(understood);
    if (!ranked.ok())
        return ranked.error();
    const Ranking& ranking = ranked.value();
    QList<ScoredCandidate> candidates;
    candidates.reserve(ranking.ids.size());
    for (qsizetype i = 0; i < ranking.ids.size(); ++i)
        candidates.append({ranking.ids.at(i), ranking.scores.at(i)});
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const ScoredCandidate& a, const ScoredCandidate& b) { return a.score > b.score; });
    return candidates;
}

Result<SearchService::Ranking> SearchService::rank(const UnderstoodQuery& understood) const
{
    const SearchQuery& query = understood.query();
    Ranking ranking;

    const QStringList words = personalizationTokens(understood);
    const KeywordTerms keywordTerms = KeywordTerms::of(understood);
    // One read of the index's vocabulary for the full-text terms and the word-hit words.
    const QHash<QString, FullTextTerm> wordTerms = lexicalTermsOf(words);
    QList<FullTextTerm> lookups = keywordTerms.all();
    lookups.append(wordTerms.values());
    std::optional<FullTextStatistics> statistics;
    // With no terms there is no read and no statistics. plan() then gives the full plan, and every
    // word weight stays 1.
    if (!lookups.isEmpty()) {
        Result<std::optional<FullTextStatistics>> read = m_screenshots.fullTextStatistics(lookups);
        if (!read.ok())
            return read.error();
        statistics = std::move(read).value();
    }

    // Keyword candidates.
    qsizetype previousHits = 0;
    for (const KeywordPass& pass : KeywordPlanner::plan(keywordTerms, statistics, m_plannedRows)) {
        // A filling pass is skipped when the reads before it already returned a full read of hits.
        if (pass.fillsUp && previousHits >= ScreenshotRepository::keywordSearchLimit)
            continue;
        const Result<QList<KeywordHit>> found =
            m_screenshots.keywordSearch(pass.expression, pass.order);
        if (!found.ok())
            return found.error();
        const QList<KeywordHit>& hits = found.value();
        ranking.reserve(ranking.ids.size() + hits.size() + VectorIndex::maxHits);
        // A filling pass ranks on after the pass it fills; the ranking holds only that pass's
        // rows at this point.
        qsizetype position = pass.fillsUp ? previousHits : 0;
        // bm25 scores of a read (none for a newest-first one) compare with its best hit.
        const double best = hits.isEmpty() ? 0.0 : hits.first().score;
        for (const KeywordHit& hit : hits) {
            // Rows that are already ranked are skipped without advancing the position, so they are
            // neither counted twice nor leave a gap in the ranks.
            if (pass.fillsUp && ranking.slotOf.contains(hit.id))
                continue;
            // This is the reciprocal-rank part: position p adds weight·keywordWeight/(p +
            // rankOffset). A filling pass continues p from where the filled pass stopped, so its
            // first hit ranks just below that pass's last.
            double amount = pass.weight * keywordWeight / double(position + rankOffset);
            // Each score is divided by the best hit's score, so the top hit adds
            // weight·keywordStrength and a hit scoring half as much adds half of that.
            if (best > 0.0 && hit.score > 0.0)
                amount += pass.weight * keywordStrength * hit.score / best;
            ranking.add(hit.id, amount);
            ++position;
        }
        // For a filling pass this count includes the hits of the pass it filled, because position
        // started from them.
        previousHits = position;
    }

    // Vector candidates.
    const QString semantic =
        understood.semanticText().isEmpty() ? query.text() : understood.semanticText();
    // The semantic text is used when present, with the query text as fallback; with neither, no
    // vector read is made.
    if (!semantic.isEmpty()) {
        const QList<VectorHit> hits = m_vectorIndex.topK(m_embeddings.embed(semantic));
        for (qsizetype i = 0; i < hits.size(); ++i) {
            // The first hit below vectorFloor ends the loop, and no later hit is added.
            if (hits.at(i).score < vectorFloor)
                break;
            // Vector hits add only a reciprocal-rank part, on top of any keyword score the same id
            // already has.
            ranking.add(hits.at(i).id, vectorWeight / double(i + rankOffset));
        }
    }

    // No candidates means nothing to boost and no records to read.
    if (ranking.ids.isEmpty())
        return ranking;

    QHash<qint64, double> personal;
    QHash<QString, double> affinities;
    // Without a personalization repository, the personal and category boosts stay empty.
    if (m_personalization) {
        Result<QHash<qint64, double>> boosts = m_personalization->boostsFor(words);
        if (!boosts.ok())
            return boosts.error();
        Result<QHash<QString, double>> categories = m_personalization->categoryAffinities(words);
        if (!categories.ok())
            return categories.error();
        personal = std::move(boosts).value();
        affinities = std::move(categories).value();
    }
    const bool personalBoosts = !personal.isEmpty() || !affinities.isEmpty();
    const bool recencyBoosts = understood.recencyBoost() > 0.0;
    QHash<QString, double> wordWeights;
    // Each distinct word gets one weight, from its term's document count. A word without a term,
    // or a search without statistics, keeps 1.
    for (const QString& word : words) {
        if (wordWeights.contains(word))
            continue;
        const auto term = wordTerms.constFind(word);
        wordWeights.insert(word, statistics && term != wordTerms.cend()
                                     ? wordWeight(statistics->documentsOf(*term), statistics->rows)
                                     : 1.0);
    }
    const bool lexicalBoosts = !wordWeights.isEmpty();
    const std::optional<QString>& inferredCategory = understood.inferredCategory();
    // Records are read only when some boost applies; otherwise records stays unset and search()
    // reads only the ids that survive the cut.
    if (!(personalBoosts || recencyBoosts || lexicalBoosts || inferredCategory))
        return ranking;

    // One read for every boost that needs a record; a deleted row simply has none.
    ranking.records.emplace();
    ranking.records->reserve(ranking.ids.size());
    const Result<QList<Screenshot>> records = m_screenshots.byIds(ranking.ids);
    if (!records.ok())
        return records.error();
    for (const Screenshot& record : records.value())
        ranking.records->insert(record.id(), record);
    const auto recordOf = [&](qint64 id) -> const Screenshot* {
        const auto it = ranking.records->constFind(id);
        return it == ranking.records->cend() ? nullptr : &*it;
    };

    if (personalBoosts) {
        for (qsizetype i = 0; i < ranking.ids.size(); ++i) {
            const qint64 id = ranking.ids.at(i);
            double sum = personal.value(id, 0.0);
            const Screenshot* record = recordOf(id);
            // Affinities are looked up by the lower-cased category. The personal boost and the
            // affinity are summed before personalFactor applies, and only a positive sum is added,
            // so these boosts never lower a score.
            if (record && !record->category().isEmpty())
                sum += affinities.value(record->category().toLower(), 0.0);
            if (sum > 0.0)
                ranking.scores[i] += personalFactor * sum;
        }
    }

    if (recencyBoosts) {
        const QDateTime now = m_clock();
        for (qsizetype i = 0; i < ranking.ids.size(); ++i) {
            const Screenshot* record = recordOf(ranking.ids.at(i));
            if (record && _matchesRecency(*record, understood, now))
                ranking.scores[i] += understood.recencyBoost();
        }
    }

    if (lexicalBoosts) {
        const QString phrase = query.text().trimmed().toLower();
        for (qsizetype i = 0; i < ranking.ids.size(); ++i) {
            const Screenshot* record = recordOf(ranking.ids.at(i));
            if (record)
                ranking.scores[i] += _lexicalBoost(*record, wordWeights, phrase);
        }
    }

    if (inferredCategory) {
        for (qsizetype i = 0; i < ranking.ids.size(); ++i) {
            const Screenshot* record = recordOf(ranking.ids.at(i));
            // Inferred categories come from intents(), all lower case, so the record's category is
            // lower-cased to compare.
            if (record && record->category().toLower() == *inferredCategory)
                ranking.scores[i] += inferredCategoryHit;
        }
    }
    return ranking;
}

QString SearchService::ftsExpressionFor(const UnderstoodQuery& understood)
{
    return KeywordPlanner::userExpression(KeywordTerms::of(understood));
}

QString SearchService::ftsExpansionExpressionFor(const UnderstoodQuery& understood)
{
    return KeywordPlanner::any(KeywordTerms::of(understood).expansion);
}

QStringList SearchService::personalizationTokens(const UnderstoodQuery& understood)
{
    return TextUtils::tokenize(understood.query().text() + QLatin1Char(' ') +
                               understood.keywordText());
}

// Maps a word's document count to a factor in [0, 1]: 1 up to the rare count (rareWordShare of the
// rows, at least one row), 0 for a word in every row, and in between the squared ratio
// log(rows/documents) / log(rows/rare). For example, with a rare count of 100 in 10,000 rows, a
// word in 1,000 rows gives log 10 / log 100 = 0.5, which squares to 0.25.
double SearchService::wordWeight(qint64 documents, qint64 rows)
{
    // Unknown or empty counts leave the word at full weight.
    if (documents <= 0 || rows <= 0)
        return 1.0;
    const double rare = std::max(1.0, rareWordShare * double(rows));
    if (double(documents) <= rare)
        return 1.0;
    if (documents >= rows)
        return 0.0;
    // Squared: a word in a tenth of the library keeps a quarter of its bonuses, not half. Measured
    // on the manual-screenshot benchmark, where "tool", "options" or "dialog" in many titles
    // otherwise still outweighed the one rare word that named the screenshot.
    const double share = std::log(double(rows) / double(documents)) / std::log(double(rows) / rare);
    return share * share;
}

// Sums over the query words: each word's weight times the hits it scores in the title, tags,
// category, source app and file name. A phrase bonus is added when the whole query text stands in
// the title.
double SearchService::_lexicalBoost(const Screenshot& screenshot,
                                    const QHash<QString, double>& wordWeights,
                                    const QString& phrase)
{
    const QString title = screenshot.title().toLower();
    const QString category = screenshot.category().toLower();
    const QString fileName = screenshot.fileName().toLower();
    const QString sourceApp = screenshot.sourceApp().toLower();
    QSet<QString> tags;
    for (const QString& tag : screenshot.tags())
        tags.insert(tag.toLower());
    // A title names what the screenshot shows word by word: "menu" is not a word of "menue",
    // "pen" none of "Open file"; "layer" and "layers" name the same thing.
    // The title is cut into words only when a word's shortest form (without a final "y", which a
    // plural "-ies" does not show) stands in it at all: most candidates have no such title.
    std::optional<QSet<QString>> titleWords;
    const auto inTitle = [&](const QString& word) {
        const QStringList forms = NaturalLanguage::singularForms(word);
        QStringView shortest = forms.last();
        if (shortest.size() > 1 && shortest.endsWith(u'y'))
            shortest.chop(1);
        if (!title.contains(shortest))
            return false;
        if (!titleWords) {
            titleWords.emplace();
            for (const QString& titleWord : TextUtils::tokenize(title)) {
                for (const QString& form : NaturalLanguage::singularForms(titleWord))
                    titleWords->insert(form);
            }
        }
        return std::any_of(forms.cbegin(), forms.cend(),
                           [&](const QString& form) { return titleWords->contains(form); });
    };

    double boost = 0.0;
    for (auto it = wordWeights.cbegin(); it != wordWeights.cend(); ++it) {
        const QString& word = it.key();
        double hits = 0.0;
        if (inTitle(word))
            hits += titleHit;
        if (tags.contains(word))
            hits += tagHit;
        // Category and source app must equal the word exactly, and tags must contain it as a whole
        // tag, but the file name only needs to contain it: "log" hits "catalog.png".
        if (category == word)
            hits += categoryHit;
        if (sourceApp == word)
            hits += sourceHit;
        if (fileName.contains(word))
            hits += fileNameHit;
        boost += it.value() * hits;
    }
    // Only a phrase of three or more characters earns phraseHit, and it comes on top of the title
    // hits of its single words.
    if (phrase.size() > 2 && title.contains(phrase))
        boost += phraseHit;
    return boost;
}

// True when takenAt lies inside the understood window (start included, end excluded), a recency
// boost is set, and the row is at most recencyAgeDays whole days old.
bool SearchService::_matchesRecency(const Screenshot& screenshot, const UnderstoodQuery& understood,
                                    const QDateTime& now)
{
    const QDateTime& takenAt = screenshot.takenAt();
    if (understood.windowStart() && takenAt < *understood.windowStart())
        return false;
    if (understood.windowEnd() && !(takenAt < *understood.windowEnd()))
        return false;
    if (!(understood.recencyBoost() > 0.0))
        return false;
    // Whole days, rounded towards zero.
    const qint64 ageDays = takenAt.msecsTo(now) / (24LL * 3600 * 1000);
    // On whole days this equals ageDays <= recencyAgeDays: with a limit of 7, an age of 7 days and
    // 23 hours still counts.
    return ageDays < recencyAgeDays + 1;
}

// Keeps the input order, and every filter that is set must pass. Category needs lower-cased
// equality and folder a lower-cased substring. Both date bounds are excluded, so a row taken
// exactly at before or after is dropped. Every query tag must be among the record's lower-cased
// tags.
QList<Screenshot> SearchService::_applyFilters(const QList<Screenshot>& screenshots,
                                               const SearchQuery& query)
{
    QList<Screenshot> kept;
    for (const Screenshot& s : screenshots) {
        if (query.favoritesOnly() && !s.isFavorite())
            continue;
        if (query.category() && s.category().toLower() != *query.category())
            continue;
        if (query.folder() && !s.folder().toLower().contains(*query.folder()))
            continue;
        if (query.before() && !(s.takenAt() < *query.before()))
            continue;
        if (query.after() && !(s.takenAt() > *query.after()))
            continue;
        if (!query.tags().isEmpty()) {
            QSet<QString> tags;
            for (const QString& tag : s.tags())
                tags.insert(tag.toLower());
            const bool all = std::all_of(query.tags().cbegin(), query.tags().cend(),
                                         [&](const QString& tag) { return tags.contains(tag); });
            if (!all)
                continue;
        }
        kept.append(s);
    }
    return kept;
}
