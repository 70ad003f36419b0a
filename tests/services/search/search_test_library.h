/*
 * Builds a screenshot library for the search tests: a database in a temporary directory, a
 * screenshot repository and a personalization repository over it, and a SearchService wired to
 * that repository, a local hashing embedding service and a vector index. The personalization
 * repository and the service both read the test clock m_now through lambdas, so setNow moves time
 * for both without rebuilding anything. add stores one ShotSpec through upsertDiscovered and then
 * saveIndexResult, and ids turns results into ids that keep their order.
 */
#pragma once

// A small library in a temporary database for the search tests: screenshots are written
// through the repository as the indexing pipeline would, vectors are put by the test.

#include "data/db/app_database.h"
#include "data/repositories/screenshot_repository.h"
#include "data/repositories/search_personalization_repository.h"
#include "services/search/local_hashing_embedding_service.h"
#include "services/search/search_service.h"
#include "services/search/vector_index.h"
#include "support/must.h"

#include <QTemporaryDir>

#include <memory>

// Describes one screenshot for add, which fills in defaults when fileName is empty or takenAt is
// invalid.
struct ShotSpec {
    QString title;
    QString category;
    QStringList tags;
    QDateTime takenAt;
    bool favorite = false;
    QString folder = QStringLiteral("/home/user/Pictures");
    QString fileName;
    QString sourceApp;
    QString ocrText;
};

class SearchTestLibrary {
public:
    explicit SearchTestLibrary(QDateTime now)
        : m_now(std::move(now))
    {
        db = AppDatabase::open(m_dir.path() + QStringLiteral("/db"));
        repository = std::make_unique<ScreenshotRepository>(*db);
        personalization =
            std::make_unique<SearchPersonalizationRepository>(*db, [this] { return m_now; });
        service = std::make_unique<SearchService>(*repository, embeddings, index,
                                                  personalization.get(), [this] { return m_now; });
    }

    qint64 add(const ShotSpec& spec)
    {
        // The counter starts the first shot at 1. For example, a third add with no fileName gives
        // "/home/user/Pictures/3/shot3.png" and 1003 as the second argument.
        ++m_count;
        const QString fileName =
            spec.fileName.isEmpty() ? QStringLiteral("shot%1.png").arg(m_count) : spec.fileName;
        // The numbered subfolder keeps paths distinct even when two specs give the same fileName.
        const QString path = spec.folder + QStringLiteral("/%1/").arg(m_count) + fileName;
        const qint64 id = must(repository->upsertDiscovered(
            fileName, 1000 + m_count, spec.folder, path,
            spec.takenAt.isValid() ? spec.takenAt : m_now.addDays(-400)));
        IndexResult result;
        result.id = id;
        result.ocrText = spec.ocrText;
        result.title = spec.title;
        result.tags = spec.tags;
        result.category = spec.category;
        result.sourceApp = spec.sourceApp;
        // The title and the OCR text are joined by a newline. For example, a title "Nike Air" with
        // no OCR text gives "Nike Air\n".
        result.searchMemory = spec.title + QLatin1Char('\n') + spec.ocrText;
        result.width = 100;
        result.height = 100;
        must(repository->saveIndexResult(result));
        if (spec.favorite)
            must(repository->setFavorite(id, true));
        return id;
    }

    // Keeps the result order, so tests can compare rankings as well as membership.
    QList<qint64> ids(const QList<Screenshot>& shots) const
    {
        QList<qint64> result;
        for (const Screenshot& s : shots)
            result.append(s.id());
        return result;
    }

    void setNow(const QDateTime& now) { m_now = now; }

    // Members are destroyed in reverse order. The service goes before the index, embeddings and
    // repositories it was given, and the database goes before its temporary directory is removed.
    QTemporaryDir m_dir;
    QDateTime m_now;
    int m_count = 0;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<ScreenshotRepository> repository;
    std::unique_ptr<SearchPersonalizationRepository> personalization;
    LocalHashingEmbeddingService embeddings;
    VectorIndex index;
    std::unique_ptr<SearchService> service;
};
