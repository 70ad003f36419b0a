#pragma once

#include "services/ai/enrichment_service.h"

// Local, deterministic enrichment rules over the recognised text; always available.
class HeuristicEnrichmentService : public EnrichmentService {
public:
    // Ignores `imagePath`.
    QCoro::Task<EnrichmentResult> enrich(QString fileName, QString ocrText,
                                         QString imagePath = {}) override;

    // The same result, computed synchronously.
    EnrichmentResult enrichNow(const QString& fileName, const QString& ocrText) const;

    // The first meaningful line of the text once each line is rid of edge junk (below).
    static QString _titleFromText(const QString& text);
    // A recognised line without what icons and window decorations leave at its ends: words with
    // no letter or digit ("©", "—", "|") or a single one among symbols ("=X", "@)"), and stray
    // separators (":", "|", "-") before the first and after the last word.
    static QString _withoutEdgeJunk(const QString& line);
    // The file name without its last extension, runs of "_" and "-" as one space, trimmed.
    static QString _titleFromFileName(const QString& fileName);
    // The best category of the keyword table for lower-cased text; "web" when no keyword
    // occurs in a non-empty text, "other" for an empty one.
    static QString _detectCategory(const QString& loweredText);
};
