/*
 * Builds the JSON that shows what query understanding made of a text: the refined and typed
 * queries side by side, the derived texts, the time window, and the full-text expressions for the
 * user's words and the related words. Optional texts and invalid or absent dates become explicit
 * nulls, so every key is always present.
 */
#include "services/search/query_explanation.h"

#include "core/utils/iso8601.h"
#include "services/search/keyword_plan.h"

#include <QJsonArray>

namespace {

QJsonValue optionalText(const std::optional<QString>& value)
{
    // An absent value becomes a JSON null rather than a missing key.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

QJsonObject QueryExplanation::toJson(const UnderstoodQuery& understood, const SearchQuery& typed)
{
    const KeywordTerms terms = KeywordTerms::of(understood);
    QJsonObject json;
    json.insert(QStringLiteral("query"), queryToJson(understood.query()));
    json.insert(QStringLiteral("typedQuery"), queryToJson(typed));
    json.insert(QStringLiteral("inferredCategory"), optionalText(understood.inferredCategory()));
    json.insert(QStringLiteral("semanticText"), understood.semanticText());
    json.insert(QStringLiteral("keywordText"), understood.keywordText());
    json.insert(QStringLiteral("recencyBoost"), understood.recencyBoost());
    json.insert(QStringLiteral("windowStart"), dateTimeToJson(understood.windowStart()));
    json.insert(QStringLiteral("windowEnd"), dateTimeToJson(understood.windowEnd()));
    // Both expressions are built without index statistics, so they show the terms before planning;
    // with statistics, plan() can leave terms out or spell prefixes as words, so the passes a
    // search reads may differ from these.
    json.insert(QStringLiteral("ftsExpression"), KeywordPlanner::userExpression(terms));
    json.insert(QStringLiteral("ftsExpansionExpression"), KeywordPlanner::any(terms.expansion));
    return json;
}

QJsonObject QueryExplanation::queryToJson(const SearchQuery& query)
{
    QJsonObject json;
    json.insert(QStringLiteral("text"), query.text());
    json.insert(QStringLiteral("tags"), QJsonArray::fromStringList(query.tags()));
    json.insert(QStringLiteral("category"), optionalText(query.category()));
    json.insert(QStringLiteral("folder"), optionalText(query.folder()));
    json.insert(QStringLiteral("before"), dateTimeToJson(query.before()));
    json.insert(QStringLiteral("after"), dateTimeToJson(query.after()));
    json.insert(QStringLiteral("favoritesOnly"), query.favoritesOnly());
    return json;
}

QJsonValue QueryExplanation::dateTimeToJson(const std::optional<QDateTime>& value)
{
    // An invalid date time is treated like an absent one, so it gives null instead of a formatted
    // string.
    if (!value || !value->isValid())
        return QJsonValue(QJsonValue::Null);
    return Iso8601::formatLocal(*value);
}
