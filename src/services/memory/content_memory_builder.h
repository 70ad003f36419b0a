#pragma once

#include "services/memory/screenshot_memory.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Builds a screenshot's memory from its enrichment and recognised text. Pure functions over fixed
// ordered tables; the first entry of a table wins a tie.
class ContentMemoryBuilder {
public:
    struct SourceApp {
        QString key;
        QStringList phrases;
    };
    struct RelatedTerms {
        QString key;
        QStringList terms;
    };

    static constexpr int maxVisualHints = 6;
    static constexpr int maxRelatedTerms = 10;

    // `category`, `summary`, `tags` and `title` come from enrichment; `takenAt` is the capture
    // time (used, in local time, only by the fallback description).
    static ScreenshotMemory build(const QString& category, const QString& fileName,
                                  const QString& ocrText, const QString& summary,
                                  const QStringList& tags, const QDateTime& takenAt,
                                  const QString& title);

    // The fixed tables, in order.
    static const QList<SourceApp>& sourceApps();
    static const QStringList& colourWords();
    static const QStringList& brandWords();
    static const QList<RelatedTerms>& relatedTerms();

    // Rules, exposed for tests.
    static QString _detectSourceApp(const QString& lowered);
    static QStringList _detectVisualHints(const QString& lowered, const QStringList& tokens);
    static QStringList _expandRelatedTerms(const QStringList& tokens, const QStringList& entities,
                                           const QString& category, const QString& lowered);
    static QString _fallbackDescription(const QString& category, const QString& sourceApp,
                                        const QDateTime& takenAt, const QString& title,
                                        const QStringList& visualHints);
};
