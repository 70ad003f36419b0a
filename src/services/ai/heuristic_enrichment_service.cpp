/*
 * Derives an enrichment result only from the trimmed recognised text and the file name, with no
 * I/O. The title comes from the first line that is still meaningful after its edge junk is
 * removed, or else from the file name. The summary is the truncated first sentence, the tags are
 * up to three text keywords and proper nouns, and the category comes from keyword counts. enrich
 * only wraps enrichNow in a task, and the static helpers keep no state.
 */
#include "services/ai/heuristic_enrichment_service.h"

#include "core/utils/natural_language.h"
#include "core/utils/text_utils.h"
#include "services/ai/enrichment_categories.h"

#include <QRegularExpression>
#include <QStringTokenizer>

namespace {

// Caps only the tags taken from the text; tags from the file title are not cut to this number.
constexpr int maxTextTags = 3;

// Punctuation that ordinary words carry ("(1)", "Paste:", "\"Save\"", "$45", "#123").
bool isWordPunctuation(QChar c)
{
    return QStringView(u"()[]{}'\"\u2018\u2019\u201C\u201D.,:;!?%$#&/").contains(c);
}

// For example "©" has no letter or digit and is junk; "=X" has one letter next to "=" and is junk;
// "(1)" has one digit with only word punctuation and is kept.
bool isEdgeJunk(const QString& word)
{
    int lettersOrDigits = 0;
    bool otherSymbol = false;
    for (const QChar c : word) {
        if (c.isLetterOrNumber())
            ++lettersOrDigits;
        else if (!isWordPunctuation(c))
            otherSymbol = true;
    }
    return lettersOrDigits == 0 || (lettersOrDigits == 1 && otherSymbol);
}

// Applied character by character to both ends of the joined line, after whole junk words are gone.
bool isStraySeparator(QChar c)
{
    return QStringView(u":;,|-=~\u2013\u2014\u2022\u00B7\u00BB\u00AB>").contains(c);
}

} // namespace

QCoro::Task<EnrichmentResult> HeuristicEnrichmentService::enrich(QString fileName, QString ocrText,
                                                                 QString imagePath)
{
    // imagePath is not used, and the task completes without suspending.
    co_return enrichNow(fileName, ocrText);
}

EnrichmentResult HeuristicEnrichmentService::enrichNow(const QString& fileName,
                                                       const QString& ocrText) const
{
    const QString text = ocrText.trimmed();
    const QString fileTitle = _titleFromFileName(fileName);

    EnrichmentResult result;
    result.title = _titleFromText(text);
    if (result.title.isEmpty()) {
        result.title = fileTitle;
    }

    const QStringList sentences = TextUtils::sentences(text);
    // An empty summary when the text has no sentences.
    result.summary = sentences.isEmpty() ? QString() : TextUtils::truncate(sentences.first());

    // Keywords come first and proper nouns are added only if not already present; the cap is
    // applied after merging, so keywords keep their places.
    QStringList tags = TextUtils::topKeywords(text);
    for (const QString& noun : NaturalLanguage::extractProperNouns(text)) {
        if (!tags.contains(noun)) {
            tags.append(noun);
        }
    }
    if (tags.size() > maxTextTags) {
        tags.resize(maxTextTags);
    }
    // File-title keywords are used only when the text gives no tag at all.
    result.tags = tags.isEmpty() ? TextUtils::topKeywords(fileTitle) : tags;

    // Empty text is categorised by the file title instead; if that is empty too the result is
    // "other".
    result.category = _detectCategory(text.isEmpty() ? fileTitle.toLower() : text.toLower());
    return result;
}

QString HeuristicEnrichmentService::_titleFromText(const QString& text)
{
    // Line by line, so a long text is cleaned only as far as its first meaningful line.
    for (const QStringView line : qTokenize(text, u'\n')) {
        // A line made up only of junk becomes empty, and the loop moves on to the next line.
        const QString title = TextUtils::firstMeaningfulLine(_withoutEdgeJunk(line.toString()));
        if (!title.isEmpty()) {
            return title;
        }
    }
    return {};
}

QString HeuristicEnrichmentService::_withoutEdgeJunk(const QString& line)
{
    // simplified() turns tabs and runs of whitespace into single spaces, so splitting on one space
    // gives the words.
    QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
    while (!words.isEmpty() && isEdgeJunk(words.first())) {
        words.removeFirst();
    }
    while (!words.isEmpty() && isEdgeJunk(words.last())) {
        words.removeLast();
    }
    QString cleaned = words.join(u' ');
    qsizetype start = 0;
    // Trace: "© Inbox: —" loses the words "©" and "—", giving "Inbox:", and this loop then strips
    // the trailing ":" to leave "Inbox".
    while (start < cleaned.size() && isStraySeparator(cleaned[start])) {
        ++start;
    }
    qsizetype end = cleaned.size();
    while (end > start && isStraySeparator(cleaned[end - 1])) {
        --end;
    }
    return cleaned.mid(start, end - start).trimmed();
}

QString HeuristicEnrichmentService::_titleFromFileName(const QString& fileName)
{
    // \z anchors at the very end, so only the last extension is removed: "shot.final.png" gives
    // "shot.final".
    static const QRegularExpression extensionRe(QStringLiteral("\\.[A-Za-z0-9]+\\z"));
    // "my__shot-2" gives "my shot 2".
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
        // Counts the distinct keywords that occur anywhere in the text as substrings.
        for (const QString& keyword : rule.keywords) {
            if (loweredText.contains(keyword)) {
                ++count;
            }
        }
        // Strictly greater, so a tie keeps the earlier rule.
        if (count > bestCount) {
            bestCount = count;
            best = rule.category;
        }
    }
    if (bestCount > 0) {
        return best;
    }
    // No keyword at all: non-empty text is taken as "web" and empty text as "other".
    return loweredText.isEmpty() ? QStringLiteral("other") : QStringLiteral("web");
}
