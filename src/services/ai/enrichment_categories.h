#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed category tables of enrichment.
class EnrichmentCategories {
public:
    struct Rule {
        QString category;
        QStringList keywords;
    };

    // The keyword rules of the local enrichment, in tie-breaking order ("error" first).
    static const QList<Rule>& rules();
    // The 15 category names a cloud answer may give, in order ("code", "error", …, "other").
    static const QStringList& cloudCategories();
    // Whether `category` is one of cloudCategories() (exact, lower-case comparison).
    static bool isKnown(const QString& category);
};
