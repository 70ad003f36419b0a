#pragma once

#include "services/ai/heuristic_enrichment_service.h"

#include <QJsonObject>
#include <QPointer>

#include <optional>

class BackendClient;

// Asks the backend's "enrich" function when someone is signed in, and falls back to the local
// rules whenever the cloud gives no usable answer.
class EdgeFunctionEnrichmentService : public EnrichmentService {
public:
    static inline const QString functionName = QStringLiteral("enrich");
    static constexpr int maxCloudTags = 7;

    // `client` may be null: the backend is not configured.
    explicit EdgeFunctionEnrichmentService(BackendClient* client,
                                           HeuristicEnrichmentService fallback = {});

    QCoro::Task<EnrichmentResult> enrich(QString fileName, QString ocrText,
                                         QString imagePath = {}) override;

    // The cloud result read from the function's answer, or none when the answer is unusable
    // (not an object, a field of the wrong type, no title and no tags).
    static std::optional<EnrichmentResult> readAnswer(const QJsonValue& answer);

private:
    QPointer<BackendClient> m_client;
    HeuristicEnrichmentService m_fallback;
};
