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
