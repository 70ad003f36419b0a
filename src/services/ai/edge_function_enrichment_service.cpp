/*
 * Builds an enrichment result from the backend's cloud function when a client and session exist,
 * and otherwise from the heuristic fallback's synchronous rules. enrich sends the file name and
 * recognised text, plus a base64 PNG of the image when one can be made, to the function. It then
 * passes the JSON answer to readAnswer, the single place where an answer is checked and cleaned.
 * No answer, a failed call, an unusable answer or any exception all end in the fallback result, so
 * the returned task always completes with a result.
 */
#include "services/ai/edge_function_enrichment_service.h"

#include "core/utils/image_encoding.h"
#include "core/utils/text_utils.h"
#include "services/ai/enrichment_categories.h"
#include "services/cloud/backend_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace {

// A field of the answer: absent and null read as none; any other type but a string is an error.
std::optional<std::optional<QString>> stringField(const QJsonObject& object, const QString& key)
{
    // Three outcomes: outer none means the field has a wrong type and the whole answer is
    // rejected; inner none means absent or null; otherwise the string.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::optional<QString>();
    }
    if (!value.isString()) {
        return std::nullopt;
    }
    return std::optional<QString>(value.toString());
}

QString tagText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    // An empty string here is later skipped as an empty tag.
    return QString();
}

} // namespace

EdgeFunctionEnrichmentService::EdgeFunctionEnrichmentService(BackendClient* client,
                                                             HeuristicEnrichmentService fallback)
    : m_client(client)
    , m_fallback(std::move(fallback))
{
}

std::optional<EnrichmentResult> EdgeFunctionEnrichmentService::readAnswer(const QJsonValue& answer)
{
    if (!answer.isObject()) {
        return std::nullopt;
    }
    const QJsonObject data = answer.toObject();

    const auto category = stringField(data, QStringLiteral("category"));
    const auto title = stringField(data, QStringLiteral("title"));
    const auto summary = stringField(data, QStringLiteral("summary"));
    if (!category || !title || !summary) {
        return std::nullopt;
    }

    const QJsonValue tagsValue = data.value(QStringLiteral("tags"));
    // Absent or null tags are accepted; toArray() on them yields an empty array, so the loop below
    // adds nothing.
    if (!tagsValue.isUndefined() && !tagsValue.isNull() && !tagsValue.isArray()) {
        return std::nullopt;
    }

    EnrichmentResult result;
    // Lower-cased before the check because isKnown compares exactly. For example "Recipes" becomes
    // "recipes", which is unknown and turns into "other"; a missing category is "other" directly.
    result.category = category->value_or(QStringLiteral("other")).toLower();
    if (!EnrichmentCategories::isKnown(result.category)) {
        result.category = QStringLiteral("other");
    }
    // Titles, summaries and tags are printed on terminals and shown in the window: the
    // function's text comes without control characters.
    for (const QJsonValue& element : tagsValue.toArray()) {
        // Empty tags are skipped before the cap, so they never use up one of the maxCloudTags
        // places.
        QString tag = TextUtils::printable(tagText(element)).toLower();
        if (tag.isEmpty()) {
            continue;
        }
        result.tags.append(std::move(tag));
        // The check follows the append, so at most 7 tags are kept and any later elements are
        // ignored.
        if (result.tags.size() == maxCloudTags) {
            break;
        }
    }
    result.title = TextUtils::printable(title->value_or(QString()));
    result.summary = TextUtils::printable(summary->value_or(QString()));

    // A summary alone does not make the answer usable; it then falls back to the local rules.
    if (result.title.isEmpty() && result.tags.isEmpty()) {
        return std::nullopt;
    }
    return result;
}

QCoro::Task<EnrichmentResult>
EdgeFunctionEnrichmentService::enrich(QString fileName, QString ocrText, QString imagePath)
{
    // Nothing below touches `this` after a suspension: the service may be swapped meanwhile.
    const HeuristicEnrichmentService fallback = m_fallback;
    // The QPointer turns null if the client is destroyed while a co_await is pending.
    QPointer<BackendClient> client = m_client;
    try {
        // No client or no session goes straight to the local rules, without any network call.
        if (client.isNull() || !client->currentSession()) {
            co_return fallback.enrichNow(fileName, ocrText);
        }

        std::optional<QString> image;
        if (!imagePath.isEmpty()) {
            // Encoding may give none; the request is then sent without an image.
            image = co_await ImageEncoding::toBase64Png(imagePath);
        }
        // With no image, text shorter than 4 non-blank characters (such as "ok") is not worth a
        // call.
        if (!image && ocrText.trimmed().size() < 4) {
            co_return fallback.enrichNow(fileName, ocrText);
        }

        QJsonObject body{
            {QStringLiteral("ocrText"), ocrText},
            {QStringLiteral("fileName"), fileName},
        };
        if (image) {
            body.insert(QStringLiteral("imageBase64"), *image);
        }
        // Checked again because the image encoding above may have suspended while the client was
        // destroyed.
        if (!client.isNull()) {
            const Result<QJsonValue> answer = co_await client->invokeFunction(functionName, body);
            if (answer.ok()) {
                if (std::optional<EnrichmentResult> result = readAnswer(answer.value())) {
                    co_return *result;
                }
            }
        }
    } catch (...) {
        // Enrichment never fails: any problem on the cloud path means the local rules.
    }
    // Reached by every path that has no usable cloud result.
    co_return fallback.enrichNow(fileName, ocrText);
}
