#pragma once

#include <QString>
#include <QStringList>

// What enrichment derives from a screenshot's file name and recognised text.
struct EnrichmentResult {
    QString title;    // may be empty
    QString summary;  // may be empty
    QStringList tags; // lower-case
    QString category; // one of EnrichmentCategories::cloudCategories()

    bool operator==(const EnrichmentResult&) const = default;
};
