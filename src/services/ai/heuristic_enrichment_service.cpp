#include "services/ai/heuristic_enrichment_service.h"

#include "core/utils/natural_language.h"
#include "core/utils/text_utils.h"
#include "services/ai/enrichment_categories.h"

#include <QRegularExpression>

namespace {

constexpr int maxTextTags = 3;

} // namespace

QCoro::Task<EnrichmentResult> HeuristicEnrichmentService::enrich(QString fileName, QString ocrText,
                                                                 QString imagePath)
{
    co_return enrichNow(fileName, ocrText);
}

EnrichmentResult HeuristicEnrichmentService::enrichNow(const QString& fileName,
                                                       const QString& ocrText) const
{
    const QString text = ocrText.trimmed();
    const QString fileTitle = _titleFromFileName(fileName);

    EnrichmentResult result;
    result.title = TextUtils::firstMeaningfulLine(text);
    if (result.title.isEmpty()) {
        result.title = fileTitle;
    }

    const QStringList sentences = TextUtils::sentences(text);
    result.summary = sentences.isEmpty() ? QString() : TextUtils::truncate(sentences.first());

    QStringList tags = TextUtils::topKeywords(text);
    for (const QString& noun : NaturalLanguage::extractProperNouns(text)) {
        if (!tags.contains(noun)) {
            tags.append(noun);
        }
    }
    if (tags.size() > maxTextTags) {
        tags.resize(maxTextTags);
    }
    result.tags = tags.isEmpty() ? TextUtils::topKeywords(fileTitle) : tags;

    result.category = _detectCategory(text.isEmpty() ? fileTitle.toLower() : text.toLower());
    return result;
}

QString HeuristicEnrichmentService::_titleFromFileName(const QString& fileName)
{
    static const QRegularExpression extensionRe(QStringLiteral("\\.[A-Za-z0-9]+\\z"));
    static const QRegularExpression separatorRe(QStringLiteral("[_\\-]+"));
    QString title = fileName;
    title.remove(extensionRe);
    title.replace(separatorRe, QStringLiteral(" "));
    return title.trimmed();
}

QString HeuristicEnrichmentService::_detectCategory(const QString& loweredText)
{
    QString best;
    int bestCount = 0;
    for (const EnrichmentCategories::Rule& rule : EnrichmentCategories::rules()) {
        int count = 0;
        for (const QString& keyword : rule.keywords) {
            if (loweredText.contains(keyword)) {
                ++count;
            }
        }
        if (count > bestCount) {
            bestCount = count;
            best = rule.category;
        }
    }
    if (bestCount > 0) {
        return best;
    }
    return loweredText.isEmpty() ? QStringLiteral("other") : QStringLiteral("web");
}
