#include "services/search/keyword_plan.h"

#include "core/utils/text_utils.h"

#include <QSet>

namespace {

// Collects the terms of `text` into `into`, skipping words already in `seen`, until the budget of
// terms is spent. Terms are built from [a-z0-9_] only, so nothing typed can reach the FTS5
// grammar (no column filters, NEAR groups or stray quotes).
void collectTerms(const QString& text, bool keepStopWords, QSet<QString>& seen,
                  QList<FullTextTerm>& into, qsizetype& budget)
{
    qsizetype start = -1;
    const auto flush = [&](qsizetype end) {
        if (start < 0)
            return;
        const qsizetype length = end - start;
        const qsizetype from = start;
        start = -1;
        if (length < 2)
            return;
        const QString word = text.mid(from, length).toLower();
        if (seen.contains(word))
            return;
        const bool stopWord = TextUtils::isStopWord(word);
        if (stopWord && !keepStopWords)
            return;
        seen.insert(word);
        into.append({word, !stopWord && length >= KeywordTerms::minPrefixLength});
        --budget;
    };
    for (qsizetype i = 0; i < text.size() && budget > 0; ++i) {
        if (KeywordTerms::isTermCharacter(text.at(i).unicode())) {
            if (start < 0)
                start = i;
        } else {
            flush(i);
        }
    }
    if (budget > 0)
        flush(text.size());
}

} // namespace

bool KeywordTerms::isTermCharacter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

KeywordTerms KeywordTerms::of(const UnderstoodQuery& understood)
{
    KeywordTerms terms;
    QSet<QString> seen;
    qsizetype budget = maxTerms;
    collectTerms(understood.query().text(), true, seen, terms.user, budget);
    collectTerms(understood.keywordText(), false, seen, terms.expansion, budget);
    return terms;
}

QList<KeywordPass> KeywordPlanner::plan(const KeywordTerms& terms,
                                        const std::optional<FullTextStatistics>& statistics,
                                        qint64 minRows)
{
    const bool planned = statistics && statistics->rows > 0 && statistics->rows >= minRows;
    const auto isCommon = [&](const FullTextTerm& term) {
        return planned && double(statistics->documentsOf(term)) > commonShare * statistics->rows;
    };
    QList<FullTextTerm> telling;
    QList<FullTextTerm> common;
    for (const FullTextTerm& term : terms.user)
        (isCommon(term) ? common : telling).append(term);

    QList<KeywordPass> passes;
    if (common.isEmpty()) {
        if (!telling.isEmpty())
            passes.append({allOrAny(telling), KeywordPass::Order::Relevance, 1.0, false});
    } else if (telling.isEmpty()) {
        passes.append({any(common), KeywordPass::Order::Newest, 1.0, false});
    } else {
        // Rows with every word still match twice; any rare word is enough to match.
        passes.append({QLatin1Char('(') + all(terms.user) + QLatin1String(") OR (") + any(telling) +
                           QLatin1Char(')'),
                       KeywordPass::Order::Relevance, 1.0, false});
        passes.append({any(common), KeywordPass::Order::Newest, 1.0, true});
    }

    QList<FullTextTerm> related;
    for (const FullTextTerm& term : terms.expansion) {
        if (!isCommon(term))
            related.append(term);
    }
    if (!related.isEmpty())
        passes.append({any(related), KeywordPass::Order::Relevance, expansionWeight, false});
    return passes;
}

QString KeywordPlanner::allOrAny(const QList<FullTextTerm>& terms)
{
    if (terms.size() < 2)
        return any(terms);
    return QLatin1Char('(') + all(terms) + QLatin1String(") OR (") + any(terms) + QLatin1Char(')');
}

QString KeywordPlanner::any(const QList<FullTextTerm>& terms)
{
    return joined(terms, QLatin1String(" OR "));
}

QString KeywordPlanner::all(const QList<FullTextTerm>& terms)
{
    return joined(terms, QLatin1String(" AND "));
}

QString KeywordPlanner::joined(const QList<FullTextTerm>& terms, QLatin1String separator)
{
    QStringList rendered;
    rendered.reserve(terms.size());
    for (const FullTextTerm& term : terms)
        rendered.append(term.rendered());
    return rendered.join(separator);
}
