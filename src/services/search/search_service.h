#pragma once

#include "data/models/screenshot.h"
#include "data/models/search_query.h"
#include "data/models/understood_query.h"

#include <QDateTime>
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
// state between calls. Store failures propagate as DatabaseError.
class SearchService {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int rankOffset = 60;
    static constexpr double keywordWeight = 1.2;
    static constexpr double vectorWeight = 1.0;
    static constexpr double vectorFloor = 0.04;
    static constexpr double personalFactor = 0.08;
    static constexpr int recencyAgeDays = 14;
    static constexpr double titleHit = 0.045;
    static constexpr double tagHit = 0.035;
    static constexpr double categoryHit = 0.03;
    static constexpr double sourceHit = 0.02;
    static constexpr double fileNameHit = 0.015;
    static constexpr double phraseHit = 0.09;
    static constexpr int rankedCut = 300;
    static constexpr int listingSize = 1200;
    static constexpr int resultSize = 150;
    // Terms kept in a full-text expression. Typed queries stay far below it (a ten-word query
    // with its expansions makes about sixty); a pasted page of text would otherwise make FTS5
    // evaluate hundreds of thousands of prefix terms and block the interface for minutes.
    static constexpr int maxFtsTerms = 128;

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
    virtual QList<Screenshot> search(const QString& raw) const;

    // The candidates of an understood text query with their final scores, highest first (before
    // the cut to 300, the record fetch and the filters).
    QList<ScoredCandidate> rankCandidates(const UnderstoodQuery& understood) const;

    QDateTime now() const { return m_clock(); }

    // The full-text expression the search runs for an understood query ("" for none).
    static QString ftsExpressionFor(const UnderstoodQuery& understood);
    // The words looked up in (and recorded into) the personalization store: the tokens of the
    // refined text followed by those of the keyword text, repeats kept.
    static QStringList personalizationTokens(const UnderstoodQuery& understood);

    // Prefix terms of [A-Za-z0-9_] runs of two or more characters (the first maxFtsTerms), each
    // quoted; "" without terms.
    static QString _toFtsQuery(const QString& text);
    static double _lexicalBoost(const Screenshot& screenshot, const QSet<QString>& words,
                                const QString& phrase);
    static bool _matchesRecency(const Screenshot& screenshot, const UnderstoodQuery& understood,
                                const QDateTime& now);
    static QList<Screenshot> _applyFilters(const QList<Screenshot>& screenshots,
                                           const SearchQuery& query);

private:
    struct Ranking;
    Ranking rank(const UnderstoodQuery& understood) const;

    const ScreenshotRepository& m_screenshots;
    const EmbeddingService& m_embeddings;
    const VectorIndex& m_vectorIndex;
    const SearchPersonalizationRepository* m_personalization;
    Clock m_clock;
};
