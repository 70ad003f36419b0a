#include "services/search/keyword_plan.h"

#include "core/utils/natural_language.h"
#include "core/utils/text_utils.h"

#include <QSet>

#include <algorithm>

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
    for (const FullTextTerm& term : std::as_const(terms.user)) {
        const QStringList forms = NaturalLanguage::singularForms(term.word);
        for (qsizetype i = 1; i < forms.size() && budget > 0; ++i) {
            const QString& form = forms.at(i);
            if (form.size() < minPrefixLength || seen.contains(form))
                continue;
            seen.insert(form);
            terms.forms[term.word].append({form, false});
            --budget;
        }
    }
    collectTerms(understood.keywordText(), false, seen, terms.expansion, budget);
    return terms;
}

QList<FullTextTerm> KeywordTerms::all() const
{
    QList<FullTextTerm> terms = user;
    for (const FullTextTerm& term : user)
        terms.append(forms.value(term.word));
    terms.append(expansion);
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
    // FTS5 gathers every row of a prefix term before it hands out the first one; the indexed
    // words the prefix stands for are read lazily instead, so that a newest-first read ends
    // after its limit and an AND group skips ahead on its rarest word. A prefix of a single
    // word matches the same rows with the same bm25 as that word; one of several words is
    // spelled out only where nothing is scored (bm25 would weigh each word on its own).
    const auto wordsOf = [&](const FullTextTerm& term) {
        return planned && term.prefix ? statistics->wordsOf(term) : QStringList();
    };
    const Render scored = [&](const FullTextTerm& term) {
        const QStringList words = wordsOf(term);
        return words.size() == 1 ? quoted(words.first()) : term.rendered();
    };
    // A query of many common prefixes spells out a bounded number of words in all.
    qsizetype spellable = maxSpelledWords;
    const Render unscored = [&](const FullTextTerm& term) {
        const QStringList words = wordsOf(term);
        if (words.isEmpty() || (words.size() > 1 && words.size() > spellable))
            return term.rendered();
        if (words.size() == 1)
            return quoted(words.first());
        spellable -= words.size();
        QStringList alternatives;
        alternatives.reserve(words.size());
        for (const QString& word : words)
            alternatives.append(quoted(word));
        return QLatin1Char('(') + alternatives.join(QLatin1String(" OR ")) + QLatin1Char(')');
    };

    // With the vocabulary known, a form found in no screenshot is left out, and so is a word
    // found nowhere in any of its forms: it scores no row, and would keep every row out of the
    // all-words group (the rows holding all the other words would no longer count twice).
    const bool counted = statistics && statistics->rows > 0;
    const auto found = [&](const FullTextTerm& term) {
        return !counted || statistics->documentsOf(term) > 0;
    };
    QHash<QString, QList<FullTextTerm>> forms;
    QList<FullTextTerm> user;
    for (const FullTextTerm& term : terms.user) {
        QList<FullTextTerm> kept = terms.forms.value(term.word);
        // bm25 weighs each form by its own rarity: a form rarer than the word would count for
        // more than the word typed.
        kept.removeIf([&](const FullTextTerm& form) {
            return !found(form) ||
                   (counted && statistics->documentsOf(form) < statistics->documentsOf(term));
        });
        if (!found(term) && kept.isEmpty())
            continue;
        if (!kept.isEmpty())
            forms.insert(term.word, kept);
        user.append(term);
    }
    // Nothing of the query is in the library: the read finds nothing either way.
    if (user.isEmpty())
        user = terms.user;
    const auto formed = [&](const Render& render) -> Render {
        return [&forms, render](const FullTextTerm& term) {
            return withForms(term, forms.value(term.word), render);
        };
    };
    const auto documentsWithForms = [&](const FullTextTerm& term) {
        qint64 documents = statistics->documentsOf(term);
        for (const FullTextTerm& form : forms.value(term.word))
            documents += statistics->documentsOf(form);
        return std::min(documents, statistics->rows);
    };

    QList<FullTextTerm> telling;
    QList<FullTextTerm> common;
    for (const FullTextTerm& term : user) {
        const bool isCommonWord =
            planned && double(documentsWithForms(term)) > commonShare * statistics->rows;
        (isCommonWord ? common : telling).append(term);
    }

    QList<KeywordPass> passes;
    if (common.isEmpty()) {
        if (!telling.isEmpty())
            passes.append(
                {allOrAny(telling, formed(scored)), KeywordPass::Order::Relevance, 1.0, false});
    } else if (telling.isEmpty()) {
        passes.append({any(common, formed(unscored)), KeywordPass::Order::Newest, 1.0, false});
    } else {
        // Rows with every word still match twice; any rare word is enough to match.
        passes.append({QLatin1Char('(') + all(user, formed(scored)) + QLatin1String(") OR (") +
                           any(telling, formed(scored)) + QLatin1Char(')'),
                       KeywordPass::Order::Relevance, 1.0, false});
        passes.append({any(common, formed(unscored)), KeywordPass::Order::Newest, 1.0, true});
    }

    QList<FullTextTerm> related;
    for (const FullTextTerm& term : terms.expansion) {
        if (!isCommon(term))
            related.append(term);
    }
    if (planned) {
        // The rarest related words first, in their order of appearance, while the rows they
        // match stay within what bm25 scores quickly.
        QList<FullTextTerm> byRarity = related;
        std::stable_sort(byRarity.begin(), byRarity.end(),
                         [&](const FullTextTerm& a, const FullTextTerm& b) {
                             return statistics->documentsOf(a) < statistics->documentsOf(b);
                         });
        QSet<FullTextTerm> kept;
        qint64 rows = 0;
        for (const FullTextTerm& term : byRarity) {
            rows += statistics->documentsOf(term);
            if (rows > scoredRelatedRows)
                break;
            kept.insert(term);
        }
        related.removeIf([&](const FullTextTerm& term) { return !kept.contains(term); });
    }
    if (!related.isEmpty())
        passes.append(
            {any(related, scored), KeywordPass::Order::Relevance, expansionWeight, false});
    return passes;
}

QString KeywordPlanner::allOrAny(const QList<FullTextTerm>& terms, const Render& render)
{
    if (terms.size() < 2)
        return any(terms, render);
    return QLatin1Char('(') + all(terms, render) + QLatin1String(") OR (") + any(terms, render) +
           QLatin1Char(')');
}

QString KeywordPlanner::userExpression(const KeywordTerms& terms)
{
    return allOrAny(terms.user, [&terms](const FullTextTerm& term) {
        return withForms(term, terms.forms.value(term.word), {});
    });
}

QString KeywordPlanner::withForms(const FullTextTerm& term, const QList<FullTextTerm>& forms,
                                  const Render& render)
{
    const QString own = render ? render(term) : term.rendered();
    if (forms.isEmpty())
        return own;
    return QLatin1Char('(') + own + QLatin1String(" OR ") + any(forms, render) + QLatin1Char(')');
}

QString KeywordPlanner::any(const QList<FullTextTerm>& terms, const Render& render)
{
    return joined(terms, QLatin1String(" OR "), render);
}

QString KeywordPlanner::all(const QList<FullTextTerm>& terms, const Render& render)
{
    return joined(terms, QLatin1String(" AND "), render);
}

QString KeywordPlanner::quoted(const QString& word)
{
    QString escaped = word;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString KeywordPlanner::joined(const QList<FullTextTerm>& terms, QLatin1String separator,
                               const Render& render)
{
    QStringList rendered;
    rendered.reserve(terms.size());
    for (const FullTextTerm& term : terms)
        rendered.append(render ? render(term) : term.rendered());
    return rendered.join(separator);
}
