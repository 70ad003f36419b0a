#include "app/indexing_footer.h"

#include <QFileInfo>

IndexingFooter IndexingFooter::describe(int queued, const QString& currentFile)
{
    if (!currentFile.isEmpty()) {
        return {true, QStringLiteral("Indexing ") + QFileInfo(currentFile).fileName()};
    }
    if (queued > 0) {
        return {true, QStringLiteral("Indexing ") + QString::number(queued) +
                          QStringLiteral(" queued\u2026")};
    }
    return {false, QStringLiteral("All screenshots indexed")};
}
