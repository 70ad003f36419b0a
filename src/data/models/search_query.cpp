/*
 * Parses one raw search line into SearchQuery's free text and typed filters, and compares queries
 * and tests them for emptiness. parse splits the line on whitespace. Each token of the form
 * key:value with a known key, and a value that key accepts, sets a filter. Every other token is
 * joined back into the text in its original order.
 */
#include "data/models/search_query.h"

#include "core/utils/iso8601.h"

SearchQuery::SearchQuery(QString text, QStringList tags, std::optional<QString> category,
                         std::optional<QString> folder, std::optional<QDateTime> before,
                         std::optional<QDateTime> after, bool favoritesOnly)
    : m_text(std::move(text))
    , m_tags(std::move(tags))
    , m_category(std::move(category))
    , m_folder(std::move(folder))
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_favoritesOnly(favoritesOnly)
{
}

SearchQuery SearchQuery::parse(const QString& raw)
{
    SearchQuery query;
    QStringList freeText;
    // simplified() collapses whitespace runs, so "tag:a   b" gives the two tokens "tag:a" and "b".
    const QStringList tokens = raw.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        const qsizetype colon = token.indexOf(QLatin1Char(':'));
        // No colon, a leading colon or a trailing one makes the token free text: "hello", ":x" and
        // "tag:" all stay in the text.
        if (colon <= 0 || colon == token.size() - 1) {
            freeText.append(token);
            continue;
        }
        // Only the key is lowercased here, so "TAG:Work" is recognised. Each branch decides
        // whether the value is lowercased.
        const QString key = token.left(colon).toLower();
        const QString value = token.mid(colon + 1);
        if (key == QLatin1String("tag")) {
            // Repeated tags accumulate: "tag:Work tag:home" gives ["work", "home"].
            query.m_tags.append(value.toLower());
        } else if (key == QLatin1String("category") || key == QLatin1String("cat")) {
            // Category and folder keep only the last value given.
            query.m_category = value.toLower();
        } else if (key == QLatin1String("folder")) {
            query.m_folder = value.toLower();
        } else if (key == QLatin1String("before") || key == QLatin1String("after") ||
                   key == QLatin1String("since")) {
            // Always overwritten: an invalid date clears an earlier valid one.
            const std::optional<QDateTime> date = Iso8601::parse(value);
            // "since" is handled like "after".
            if (key == QLatin1String("before"))
                query.m_before = date;
            else
                query.m_after = date;
            // An unparsable date also stays in the text: "before:2024-13-01" sets no bound and
            // remains a search word.
            if (!date)
                freeText.append(token);
        } else if (key == QLatin1String("is") &&
                   (value == QLatin1String("fav") || value == QLatin1String("favorite") ||
                    value == QLatin1String("starred"))) {
            // Other "is:" values fall through to the else branch and become free text.
            query.m_favoritesOnly = true;
        } else {
            freeText.append(token);
        }
    }
    query.m_text = freeText.join(QLatin1Char(' '));
    return query;
}

bool SearchQuery::isEmpty() const
{
    return m_text.isEmpty() && m_tags.isEmpty() && !m_category && !m_folder && !m_before &&
           !m_after && !m_favoritesOnly;
}

bool SearchQuery::operator==(const SearchQuery& other) const
{
    // Compares every field, unlike Screenshot, whose equality looks only at ids.
    return m_text == other.m_text && m_tags == other.m_tags && m_category == other.m_category &&
           m_folder == other.m_folder && m_before == other.m_before && m_after == other.m_after &&
           m_favoritesOnly == other.m_favoritesOnly;
}
