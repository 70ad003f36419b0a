/*
 * Condenses a screenshot's recognised text, file name and enrichment into a ScreenshotMemory by
 * matching them against four fixed tables. build() lowercases the OCR text once and tokenises all
 * the text fields together. The source-app, visual-hint and related-term rules run over those two
 * forms, and their results, with the summary or a fallback description, are stacked into the
 * search text. Each list is de-duplicated in first-seen order through OrderedSet and cut to its
 * cap, so table order and argument order decide what survives.
 */
#include "services/memory/content_memory_builder.h"

#include "core/utils/natural_language.h"
#include "core/utils/text_utils.h"

#include <QSet>

namespace {

// A list that keeps the first appearance of each entry.
class OrderedSet {
public:
    // Duplicates are found by exact, case-sensitive equality; adding an entry again leaves the
    // order unchanged.
    void add(const QString& entry)
    {
        if (!m_seen.contains(entry)) {
            m_seen.insert(entry);
            m_items.append(entry);
        }
    }
    void addAll(const QStringList& entries)
    {
        for (const QString& entry : entries) {
            add(entry);
        }
    }
    qsizetype size() const { return m_items.size(); }
    // Up to `count` entries in first-seen order; fewer when the set is smaller.
    QStringList first(qsizetype count) const { return m_items.mid(0, count); }

private:
    QSet<QString> m_seen;
    QStringList m_items;
};

// Key-to-terms lookup over relatedTerms(), built once on first use. It serves the exact per-token
// matches, while the table itself is walked for substring matches.
const QHash<QString, QStringList>& relatedTermsByKey()
{
    static const QHash<QString, QStringList> byKey = [] {
        QHash<QString, QStringList> map;
        for (const ContentMemoryBuilder::RelatedTerms& row : ContentMemoryBuilder::relatedTerms()) {
            map.insert(row.key, row.terms);
        }
        return map;
    }();
    return byKey;
}

} // namespace

// Order matters because _detectSourceApp keeps the earlier app on a tie. A phrase may sit in
// several rows, as gmail does under chrome and email.
const QList<ContentMemoryBuilder::SourceApp>& ContentMemoryBuilder::sourceApps()
{
    static const QList<SourceApp> table = {
        {QStringLiteral("chrome"),
         {QStringLiteral("google chrome"), QStringLiteral("chrome://"), QStringLiteral("gmail"),
          QStringLiteral("google.com"), QStringLiteral("google search")}},
        {QStringLiteral("edge"),
         {QStringLiteral("microsoft edge"), QStringLiteral("edge://"), QStringLiteral("bing.com")}},
        {QStringLiteral("firefox"), {QStringLiteral("mozilla firefox"), QStringLiteral("firefox")}},
        {QStringLiteral("vscode"),
         {QStringLiteral("visual studio code"), QStringLiteral("vscode"), QStringLiteral("code -"),
          QStringLiteral(".cpp"), QStringLiteral(".ts"), QStringLiteral(".tsx"),
          QStringLiteral(".py")}},
        {QStringLiteral("slack"), {QStringLiteral("slack"), QStringLiteral("slack.com")}},
        {QStringLiteral("discord"), {QStringLiteral("discord"), QStringLiteral("discord.com")}},
        {QStringLiteral("teams"),
         {QStringLiteral("microsoft teams"), QStringLiteral("teams.microsoft")}},
        {QStringLiteral("youtube"),
         {QStringLiteral("youtube"), QStringLiteral("youtube.com"), QStringLiteral("subscribe"),
          QStringLiteral("watch later")}},
        {QStringLiteral("spotify"), {QStringLiteral("spotify")}},
        {QStringLiteral("github"),
         {QStringLiteral("github.com"), QStringLiteral("pull request"), QStringLiteral("commit"),
          QStringLiteral("repository")}},
        {QStringLiteral("terminal"),
         {QStringLiteral("powershell"), QStringLiteral("cmd.exe"), QStringLiteral("terminal"),
          QStringLiteral("command prompt"), QStringLiteral("bash")}},
        {QStringLiteral("explorer"),
         {QStringLiteral("file explorer"), QStringLiteral("this pc"),
          QStringLiteral("quick access")}},
        {QStringLiteral("amazon"),
         {QStringLiteral("amazon.com"), QStringLiteral("amazon.in"), QStringLiteral("add to cart"),
          QStringLiteral("buy now")}},
        {QStringLiteral("shopping"),
         {QStringLiteral("flipkart"), QStringLiteral("myntra"), QStringLiteral("shopify"),
          QStringLiteral("checkout"), QStringLiteral("cart")}},
        {QStringLiteral("email"),
         {QStringLiteral("outlook"), QStringLiteral("gmail"), QStringLiteral("inbox"),
          QStringLiteral("compose mail")}},
        {QStringLiteral("figma"), {QStringLiteral("figma"), QStringLiteral("figma.com")}},
        {QStringLiteral("notion"), {QStringLiteral("notion"), QStringLiteral("notion.so")}},
    };
    return table;
}

const QStringList& ContentMemoryBuilder::colourWords()
{
    static const QStringList words = {
        QStringLiteral("blue"),   QStringLiteral("red"),    QStringLiteral("green"),
        QStringLiteral("black"),  QStringLiteral("white"),  QStringLiteral("grey"),
        QStringLiteral("gray"),   QStringLiteral("yellow"), QStringLiteral("purple"),
        QStringLiteral("orange"), QStringLiteral("pink"),   QStringLiteral("brown"),
        QStringLiteral("navy"),   QStringLiteral("teal"),
    };
    return words;
}

const QStringList& ContentMemoryBuilder::brandWords()
{
    static const QStringList words = {
        QStringLiteral("nike"),    QStringLiteral("adidas"),    QStringLiteral("apple"),
        QStringLiteral("samsung"), QStringLiteral("google"),    QStringLiteral("microsoft"),
        QStringLiteral("amazon"),  QStringLiteral("starbucks"), QStringLiteral("netflix"),
        QStringLiteral("spotify"), QStringLiteral("uber"),      QStringLiteral("airbnb"),
        QStringLiteral("paypal"),
    };
    return words;
}

// Some terms are other rows' keys: text containing "receipt" matches the receipt row by its key
// and the invoice row through its term, so both rows add their terms.
const QList<ContentMemoryBuilder::RelatedTerms>& ContentMemoryBuilder::relatedTerms()
{
    static const QList<RelatedTerms> table = {
        {QStringLiteral("shoes"),
         {QStringLiteral("sneakers"), QStringLiteral("footwear"), QStringLiteral("trainers"),
          QStringLiteral("air max"), QStringLiteral("jordan"), QStringLiteral("nike"),
          QStringLiteral("adidas")}},
        {QStringLiteral("headphones"),
         {QStringLiteral("earphones"), QStringLiteral("earbuds"), QStringLiteral("audio"),
          QStringLiteral("beats"), QStringLiteral("sony"), QStringLiteral("bose")}},
        {QStringLiteral("error"),
         {QStringLiteral("exception"), QStringLiteral("failed"), QStringLiteral("failure"),
          QStringLiteral("crash"), QStringLiteral("bug"), QStringLiteral("stacktrace"),
          QStringLiteral("traceback")}},
        {QStringLiteral("code"),
         {QStringLiteral("programming"), QStringLiteral("developer"), QStringLiteral("software"),
          QStringLiteral("gtk"), QStringLiteral("python"), QStringLiteral("javascript"),
          QStringLiteral("typescript")}},
        {QStringLiteral("receipt"),
         {QStringLiteral("invoice"), QStringLiteral("bill"), QStringLiteral("order"),
          QStringLiteral("payment"), QStringLiteral("subtotal"), QStringLiteral("tax"),
          QStringLiteral("total"), QStringLiteral("client"), QStringLiteral("due")}},
        {QStringLiteral("invoice"),
         {QStringLiteral("receipt"), QStringLiteral("bill"), QStringLiteral("payment"),
          QStringLiteral("client"), QStringLiteral("total"), QStringLiteral("due"),
          QStringLiteral("paid")}},
        {QStringLiteral("recipe"),
         {QStringLiteral("ingredients"), QStringLiteral("cooking"), QStringLiteral("instructions"),
          QStringLiteral("serves"), QStringLiteral("prep"), QStringLiteral("dish"),
          QStringLiteral("meal")}},
        {QStringLiteral("meme"),
         {QStringLiteral("funny"), QStringLiteral("humor"), QStringLiteral("joke"),
          QStringLiteral("post"), QStringLiteral("shared"), QStringLiteral("social"),
          QStringLiteral("image")}},
        {QStringLiteral("video"),
         {QStringLiteral("youtube"), QStringLiteral("streaming"), QStringLiteral("episode"),
          QStringLiteral("playlist"), QStringLiteral("watch")}},
        {QStringLiteral("login"),
         {QStringLiteral("sign in"), QStringLiteral("password"), QStringLiteral("username"),
          QStringLiteral("authentication"), QStringLiteral("account")}},
        {QStringLiteral("chat"),
         {QStringLiteral("message"), QStringLiteral("conversation"), QStringLiteral("dm"),
          QStringLiteral("reply"), QStringLiteral("sent"), QStringLiteral("shared")}},
        {QStringLiteral("travel"),
         {QStringLiteral("flight"), QStringLiteral("hotel"), QStringLiteral("booking"),
          QStringLiteral("ticket"), QStringLiteral("itinerary")}},
        {QStringLiteral("finance"),
         {QStringLiteral("bank"), QStringLiteral("balance"), QStringLiteral("transaction"),
          QStringLiteral("transfer"), QStringLiteral("statement"), QStringLiteral("payment")}},
    };
    return table;
}

ScreenshotMemory ContentMemoryBuilder::build(const QString& category, const QString& fileName,
                                             const QString& ocrText, const QString& summary,
                                             const QStringList& tags, const QDateTime& takenAt,
                                             const QString& title)
{
    // Only the OCR text is searched by substring for apps, colours, brands and related rows.
    // Title, summary, tags and file name reach those rules only through the tokens.
    const QString lowered = ocrText.toLower();
    const QStringList tokens = TextUtils::tokenize(
        QStringList{ocrText, fileName, title, summary, tags.join(u' ')}.join(u' '));

    ScreenshotMemory memory;
    memory.sourceApp = _detectSourceApp(lowered);
    memory.visualHints = _detectVisualHints(lowered, tokens);
    const QStringList properNouns = NaturalLanguage::extractProperNouns(ocrText);
    // Tags precede proper nouns, so they claim related-term slots first when the cap of 10 is hit.
    const QStringList entities = tags + properNouns;
    const QStringList related = _expandRelatedTerms(tokens, entities, category, lowered);
    // A non-empty summary is used as is; the fallback sees the hints already capped at six.
    memory.description =
        !summary.isEmpty()
            ? summary
            : _fallbackDescription(category, memory.sourceApp, takenAt, title, memory.visualHints);

    // Empty or whitespace-only entries are dropped, and the rest are kept untrimmed. Nothing is
    // de-duplicated across groups, so a summary used as the description appears twice, like the
    // title.
    QStringList lines;
    const auto addLine = [&lines](const QString& entry) {
        if (!entry.trimmed().isEmpty()) {
            lines.append(entry);
        }
    };
    const auto addLines = [&addLine](const QStringList& entries) {
        for (const QString& entry : entries) {
            addLine(entry);
        }
    };
    // The title twice: it weighs more in full-text ranking.
    addLine(title);
    addLine(title);
    addLine(memory.description);
    addLine(summary);
    addLine(category);
    addLine(memory.sourceApp);
    addLines(tags);
    addLines(properNouns);
    addLines(memory.visualHints);
    addLines(related);
    addLine(fileName);
    addLine(ocrText);
    memory.searchMemory = lines.join(u'\n');
    return memory;
}

// Counts, for each app, how many of its phrases occur as substrings of the text, and keeps the app
// with the most. For "inbox - gmail", chrome scores 1 and email scores 2, so email wins. With no
// match the result is empty.
QString ContentMemoryBuilder::_detectSourceApp(const QString& lowered)
{
    QString best;
    int bestCount = 0;
    for (const SourceApp& app : sourceApps()) {
        int count = 0;
        for (const QString& phrase : app.phrases) {
            if (lowered.contains(phrase)) {
                ++count;
            }
        }
        // A strict comparison, so on equal counts the earlier app in the table stays.
        if (count > bestCount) {
            bestCount = count;
            best = app.key;
        }
    }
    return best;
}

// Hints come in a fixed priority: colours in table order, then brands, then tokens. Colours and
// brands are matched as substrings of the OCR text, so they also match inside a longer word.
QStringList ContentMemoryBuilder::_detectVisualHints(const QString& lowered,
                                                     const QStringList& tokens)
{
    OrderedSet hints;
    for (const QString& colour : colourWords()) {
        if (lowered.contains(colour)) {
            hints.add(colour);
        }
    }
    for (const QString& brand : brandWords()) {
        if (lowered.contains(brand)) {
            hints.add(brand);
        }
    }
    const QHash<QString, QStringList>& related = relatedTermsByKey();
    for (const QString& token : tokens) {
        if (hints.size() >= maxVisualHints) {
            break; // later entries can only land past the cut
        }
        // A token qualifies when it equals a related-terms key exactly, or when it has five or
        // more characters and TextUtils does not read it as an integer.
        if (related.contains(token) || (token.size() >= 5 && !TextUtils::readsAsInteger(token))) {
            hints.add(token);
        }
    }
    // Colours and brands alone can exceed six, so this cut applies even though the token loop
    // stops at six.
    return hints.first(maxVisualHints);
}

// Collects related words in priority order: the category, then tags and proper nouns, then the
// terms of keys equal to a token, then rows matched anywhere in the OCR text. The first ten
// distinct entries are kept.
QStringList ContentMemoryBuilder::_expandRelatedTerms(const QStringList& tokens,
                                                      const QStringList& entities,
                                                      const QString& category,
                                                      const QString& lowered)
{
    OrderedSet terms;
    if (!category.isEmpty()) {
        terms.add(category);
    }
    terms.addAll(entities);
    const QHash<QString, QStringList>& related = relatedTermsByKey();
    for (const QString& token : tokens) {
        const auto it = related.constFind(token);
        if (it != related.cend()) {
            terms.addAll(it.value());
        }
    }
    // Worked case: OCR text "total due 42" with no category or entities. No earlier row matches,
    // and the receipt row's term total hits, adding receipt and its nine terms. That fills all ten
    // slots, so paid from the invoice row falls past the cut.
    for (const RelatedTerms& row : relatedTerms()) {
        // A key found in the text adds its terms but not the key itself; the key enters only when
        // one of its terms is found too.
        if (lowered.contains(row.key)) {
            terms.addAll(row.terms);
        }
        for (const QString& term : row.terms) {
            if (lowered.contains(term)) {
                terms.add(row.key);
                terms.addAll(row.terms);
                break; // a second match of the row adds nothing new
            }
        }
    }
    return terms.first(maxRelatedTerms);
}

// Joins up to four pieces with a middle dot: the category unless it is empty or "other", the app,
// the first two hints, and the title. Category receipt, app chrome and hints blue, nike, red give
// "receipt · from chrome · mentions blue, nike".
QString ContentMemoryBuilder::_fallbackDescription(const QString& category,
                                                   const QString& sourceApp,
                                                   const QDateTime& takenAt, const QString& title,
                                                   const QStringList& visualHints)
{
    QStringList pieces;
    if (!category.isEmpty() && category != QLatin1String("other")) {
        pieces.append(category);
    }
    if (!sourceApp.isEmpty()) {
        pieces.append(QStringLiteral("from ") + sourceApp);
    }
    if (!visualHints.isEmpty()) {
        pieces.append(QStringLiteral("mentions ") +
                      visualHints.mid(0, 2).join(QStringLiteral(", ")));
    }
    if (!title.isEmpty()) {
        pieces.append(title);
    }
    if (!pieces.isEmpty()) {
        return pieces.join(QStringLiteral(" \u00B7 "));
    }
    // Reached only when every piece was empty: gives the capture date in local time.
    return QStringLiteral("Screenshot captured ") +
           takenAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}
