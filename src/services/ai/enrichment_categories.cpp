/*
 * Holds the fixed tables of enrichment: the keyword rules used by local category detection, the
 * category names a cloud answer may give, and a membership test over those names. Each table is a
 * function-local static, built on its first use and kept for the rest of the program. "web" and
 * "other" are cloud categories without a keyword rule; local detection reaches them only as its
 * fallbacks when no keyword matches.
 */
#include "services/ai/enrichment_categories.h"

#include <QSet>

const QList<EnrichmentCategories::Rule>& EnrichmentCategories::rules()
{
    // The local rules match keywords as substrings of lower-cased text, so every keyword must be
    // lower-case, and short ones also match inside longer words ("tax" in "syntax", "null" in
    // "nullable", "{" anywhere). Each keyword counts once no matter how often it occurs, and a
    // multi-word keyword such as "add to cart" must appear with exactly those spaces. Order
    // matters: only a strictly higher count replaces the best rule, so on a tie the earlier rule
    // wins.
    static const QList<Rule> table = {
        {QStringLiteral("error"),
         {QStringLiteral("exception"), QStringLiteral("error"), QStringLiteral("failed"),
          QStringLiteral("stacktrace"), QStringLiteral("traceback"), QStringLiteral("crash"),
          QStringLiteral("null")}},
        {QStringLiteral("code"),
         {QStringLiteral("import"), QStringLiteral("class"), QStringLiteral("function"),
          QStringLiteral("const"), QStringLiteral("void"), QStringLiteral("return"),
          QStringLiteral("github"), QStringLiteral("{"), QStringLiteral("=>")}},
        {QStringLiteral("receipt"),
         {QStringLiteral("receipt"), QStringLiteral("total"), QStringLiteral("subtotal"),
          QStringLiteral("invoice"), QStringLiteral("order"), QStringLiteral("paid"),
          QStringLiteral("tax")}},
        {QStringLiteral("shopping"),
         {QStringLiteral("cart"), QStringLiteral("checkout"), QStringLiteral("price"),
          QStringLiteral("buy"), QStringLiteral("amazon"), QStringLiteral("shipping"),
          QStringLiteral("add to cart")}},
        {QStringLiteral("social"),
         {QStringLiteral("likes"), QStringLiteral("followers"), QStringLiteral("retweet"),
          QStringLiteral("tweet"), QStringLiteral("instagram"), QStringLiteral("reddit"),
          QStringLiteral("upvote")}},
        {QStringLiteral("chat"),
         {QStringLiteral("message"), QStringLiteral("typing"), QStringLiteral("whatsapp"),
          QStringLiteral("discord"), QStringLiteral("slack"), QStringLiteral("telegram"),
          QStringLiteral("sent")}},
        {QStringLiteral("email"),
         {QStringLiteral("inbox"), QStringLiteral("compose"), QStringLiteral("subject"),
          QStringLiteral("gmail"), QStringLiteral("outlook"), QStringLiteral("unread")}},
        {QStringLiteral("video"),
         {QStringLiteral("youtube"), QStringLiteral("subscribe"), QStringLiteral("views"),
          QStringLiteral("watch"), QStringLiteral("playlist"), QStringLiteral("streaming")}},
        {QStringLiteral("design"),
         {QStringLiteral("figma"), QStringLiteral("layer"), QStringLiteral("artboard"),
          QStringLiteral("photoshop"), QStringLiteral("canvas"), QStringLiteral("export")}},
        {QStringLiteral("finance"),
         {QStringLiteral("balance"), QStringLiteral("account"), QStringLiteral("transfer"),
          QStringLiteral("bank"), QStringLiteral("transaction"), QStringLiteral("upi")}},
        {QStringLiteral("travel"),
         {QStringLiteral("flight"), QStringLiteral("hotel"), QStringLiteral("booking"),
          QStringLiteral("ticket"), QStringLiteral("departure"), QStringLiteral("itinerary")}},
        {QStringLiteral("settings"),
         {QStringLiteral("settings"), QStringLiteral("preferences"), QStringLiteral("options"),
          QStringLiteral("configure"), QStringLiteral("enabled")}},
        {QStringLiteral("document"),
         {QStringLiteral("page"), QStringLiteral("chapter"), QStringLiteral("document"),
          QStringLiteral("pdf"), QStringLiteral("paragraph"), QStringLiteral("recipe"),
          QStringLiteral("ingredients"), QStringLiteral("instructions")}},
    };
    // A reference to the static table, valid for the whole run.
    return table;
}

const QStringList& EnrichmentCategories::cloudCategories()
{
    // All names are lower-case; readAnswer lower-cases the cloud category before testing it with
    // isKnown, so an upper-case entry here could never match.
    static const QStringList names = {
        QStringLiteral("code"),     QStringLiteral("error"),  QStringLiteral("receipt"),
        QStringLiteral("shopping"), QStringLiteral("social"), QStringLiteral("chat"),
        QStringLiteral("email"),    QStringLiteral("video"),  QStringLiteral("document"),
        QStringLiteral("design"),   QStringLiteral("web"),    QStringLiteral("settings"),
        QStringLiteral("finance"),  QStringLiteral("travel"), QStringLiteral("other"),
    };
    return names;
}

bool EnrichmentCategories::isKnown(const QString& category)
{
    // The set is built once from the list on the first call and then gives fast lookups; the test
    // is case-sensitive, so "Code" is not known.
    static const QSet<QString> set(cloudCategories().cbegin(), cloudCategories().cend());
    return set.contains(category);
}
