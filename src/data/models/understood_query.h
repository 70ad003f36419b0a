#pragma once

#include "data/models/search_query.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the search makes of one search text: the refined query (distilled words, typed filters,
// merged time range), the category its words suggest, the texts for the vector and the full-text
// search, and the recency boost of a time phrase. Immutable.
class UnderstoodQuery {
public:
    UnderstoodQuery() = default;
    UnderstoodQuery(SearchQuery query, QString semanticText, QString keywordText,
                    double recencyBoost, std::optional<QDateTime> windowStart,
                    std::optional<QDateTime> windowEnd,
                    std::optional<QString> inferredCategory = std::nullopt)
        : m_query(std::move(query))
        , m_semanticText(std::move(semanticText))
        , m_keywordText(std::move(keywordText))
        , m_recencyBoost(recencyBoost)
        , m_windowStart(std::move(windowStart))
        , m_windowEnd(std::move(windowEnd))
        , m_inferredCategory(std::move(inferredCategory))
    {
    }

    const SearchQuery& query() const { return m_query; }
    // Text to embed for the vector search.
    const QString& semanticText() const { return m_semanticText; }
    // Text for the full-text search and for the personalization words.
    const QString& keywordText() const { return m_keywordText; }
    // 0 without a time phrase, else the phrase's weight (0.45, 0.4 or 0.35).
    double recencyBoost() const { return m_recencyBoost; }
    // Always query().after() and query().before().
    const std::optional<QDateTime>& windowStart() const { return m_windowStart; }
    const std::optional<QDateTime>& windowEnd() const { return m_windowEnd; }
    // The category an intent phrase of the text points to when none was typed. It lifts results
    // of that category; unlike a typed category it filters nothing out.
    const std::optional<QString>& inferredCategory() const { return m_inferredCategory; }

    bool operator==(const UnderstoodQuery&) const = default;

private:
    SearchQuery m_query;
    QString m_semanticText;
    QString m_keywordText;
    double m_recencyBoost = 0.0;
    std::optional<QDateTime> m_windowStart;
    std::optional<QDateTime> m_windowEnd;
    std::optional<QString> m_inferredCategory;
};
