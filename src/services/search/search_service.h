#pragma once

#include "core/utils/result.h"
#include "data/models/screenshot.h"
#include "data/models/search_query.h"
#include "data/models/understood_query.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class EmbeddingService;
class ScreenshotRepository;
class SearchPersonalizationRepository;
class VectorIndex;

// Hybrid search: query understanding, full-text and vector candidates fused by rank, boosts for
// personal history, recency and word hits, then the query's hard filters. Synchronous; keeps no
// state between calls. A store failure comes back as the Result's error.
class SearchService {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int rankOffset = 60;
    static constexpr double keywordWeight = 1.2;
    static constexpr double vectorWeight = 1.0;
    static constexpr double vectorFloor = 0.04;
    // A full-text hit also earns this much times its bm25 score over the best hit's: the rank
    // score alone makes the best hit, holding every rare word, worth hardly more than the next
    // one, holding only common ones, and a tag hit of a common word then decides.
    static constexpr double keywordStrength = 0.05;
    static constexpr double personalFactor = 0.08;
    static constexpr int recencyAgeDays = 14;
    static constexpr double titleHit = 0.045;
    static constexpr double tagHit = 0.035;
    static constexpr double categoryHit = 0.03;
    static constexpr double sourceHit = 0.02;
    static constexpr double fileNameHit = 0.015;
    static constexpr double phraseHit = 0.09;
    // Added to results of the category that the query's words point to (none typed): half a
    // category hit, as a word names a category far less surely than "category:" does.
    static constexpr double inferredCategoryHit = 0.015;
    // A word in at most this share of the library earns its full word-hit bonuses; a commoner
    // one earns less, down to nothing for a word in every screenshot.
    static constexpr double rareWordShare = 0.01;
    static constexpr int rankedCut = 300;
    static constexpr int listingSize = 1200;
    static constexpr int resultSize = 150;

    struct ScoredCandidate {
        qint64 id = 0;
        double score = 0.0;
        bool operator==(const ScoredCandidate&) const = default;
    };

    // `personalization` may be null: searches then get no personal boosts. `clock` gives the
    // current local time (query understanding and recency); the system clock when empty.
    SearchService(const ScreenshotRepository& screenshots, const EmbeddingService& embeddings,
                  const VectorIndex& vectorIndex,
                  const SearchPersonalizationRepository* personalization = nullptr,
                  Clock clock = {});
    virtual ~SearchService() = default;

    // At most 150 screenshots, best first; empty for an empty query. Any search text is
    // accepted.
    virtual Result<QList<Screenshot>> search(const QString& raw) const;

    // The candidates of an understood text query with their final scores, highest first (before
    // the cut to 300, the record fetch and the filters).
    Result<QList<ScoredCandidate>> rankCandidates(const UnderstoodQuery& understood) const;

    QDateTime now() const { return m_clock(); }

    // The library size from which common terms stop driving the full-text reads
    // (KeywordPlanner::plannedRows unless set; for measurements and tests).
    void setPlannedRows(qint64 rows) { m_plannedRows = rows; }

    // The full-text expression of the user's words ("" for none) and of the related words that
    // query understanding added ("" for none), as the search runs them when every term matters.
    static QString ftsExpressionFor(const UnderstoodQuery& understood);
    static QString ftsExpansionExpressionFor(const UnderstoodQuery& understood);
    // The words looked up in (and recorded into) the personalization store: the tokens of the
    // refined text followed by those of the keyword text, repeats kept.
    static QStringList personalizationTokens(const UnderstoodQuery& understood);

    // The word-hit bonuses of a screenshot: for each word, its title, tag, category, source and
    // file-name hits times the word's weight; then the phrase hit. A word hits the title when
    // it is one of the title's words, singular and plural alike.
    static double _lexicalBoost(const Screenshot& screenshot,
                                const QHash<QString, double>& wordWeights, const QString& phrase);
    // How much of its word-hit bonuses a word earns, from the number of screenshots it occurs in
    // (documents) out of all (rows): 1 for a rare word (at most rareWordShare of the library, or
    // a single screenshot), falling with the square of the logarithm of its share to 0 for a
    // word in every screenshot. 1 when nothing is known.
    static double wordWeight(qint64 documents, qint64 rows);
    static bool _matchesRecency(const Screenshot& screenshot, const UnderstoodQuery& understood,
                                const QDateTime& now);
    static QList<Screenshot> _applyFilters(const QList<Screenshot>& screenshots,
                                           const SearchQuery& query);

private:
    struct Ranking;
    Result<Ranking> rank(const UnderstoodQuery& understood) const;

    const ScreenshotRepository& m_screenshots;
    const EmbeddingService& m_embeddings;
    const VectorIndex& m_vectorIndex;
    const SearchPersonalizationRepository* m_personalization;
    Clock m_clock;
    qint64 m_plannedRows;
};
