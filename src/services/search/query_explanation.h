#pragma once

#include "data/models/search_query.h"
#include "data/models/understood_query.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// JSON views of what the search makes of a text, for the command line's "explain".
class QueryExplanation {
public:
    // {"query": <refined query>, "typedQuery": <typed query>, "inferredCategory",
    //  "semanticText", "keywordText", "recencyBoost", "windowStart", "windowEnd",
    //  "ftsExpression" (the user's words), "ftsExpansionExpression" (the related words)};
    //  absent values are null. The refined query's category is the typed one only: an inferred
    //  category lifts results, it filters nothing.
    static QJsonObject toJson(const UnderstoodQuery& understood, const SearchQuery& typed);
    // The seven fields: text, tags, category, folder, before, after, favoritesOnly.
    static QJsonObject queryToJson(const SearchQuery& query);
    // ISO 8601 in local time with its offset ("2025-02-26T00:00:00+01:00"; milliseconds only
    // when present); null for none.
    static QJsonValue dateTimeToJson(const std::optional<QDateTime>& value);
};
