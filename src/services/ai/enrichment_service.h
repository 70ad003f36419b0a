#pragma once

#include "services/ai/enrichment_result.h"

#include <QString>

#include <QCoroTask>

// Turns a file name and recognised text into title, summary, tags and category. Implementations
// never let an error escape: the returned task always completes with a result.
class EnrichmentService {
public:
    virtual ~EnrichmentService() = default;

    // `fileName`: name with extension, no folder. `ocrText`: the recognised text, possibly empty.
    // `imagePath`: full path of the image, or empty when there is none.
    virtual QCoro::Task<EnrichmentResult> enrich(QString fileName, QString ocrText,
                                                 QString imagePath = {}) = 0;
};
