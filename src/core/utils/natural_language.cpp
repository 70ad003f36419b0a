#include "core/utils/natural_language.h"

#include <QRegularExpression>
#include <QSet>

QStringList NaturalLanguage::extractProperNouns(const QString& text)
{
    // No Unicode properties: \b sees only ASCII letters, digits and "_" as word characters.
    static const QRegularExpression re(QStringLiteral("\\b[A-Z][a-z]{2,}\\b"));
    static const QSet<QString> excluded = {
        QStringLiteral("The"),        QStringLiteral("This"), QStringLiteral("That"),
        QStringLiteral("From"),       QStringLiteral("With"), QStringLiteral("Your"),
        QStringLiteral("Screenshot"),
    };
    QStringList nouns;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QString word = it.next().captured();
        if (!excluded.contains(word)) {
            nouns.append(word.toLower());
        }
    }
    return nouns;
}

QStringList NaturalLanguage::singularForms(const QString& word)
{
    // Shorter words ("its", "bus", "gas") are too often not plurals at all.
    constexpr qsizetype minLength = 4;
    QStringList forms{word};
    if (word.size() < minLength || !word.endsWith(u's') || word.endsWith(QLatin1String("ss")))
        return forms;
    // Which ending a plural has is a matter of spelling ("images", "boxes", "caches",
    // "properties"): every reading is kept, since a wrong one names no other word.
    forms.append(word.chopped(1));
    if (word.endsWith(QLatin1String("es")))
        forms.append(word.chopped(2));
    if (word.endsWith(QLatin1String("ies")))
        forms.append(word.chopped(3) + QLatin1Char('y'));
    return forms;
}
