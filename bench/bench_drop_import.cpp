// A folder of many images dropped on the window: how long the event loop is held up at a stretch
// (the window's frames wait for it) and how long until the snack bar can say how many are queued.
// The library already holds EXISTING_ROWS indexed screenshots. First drop: every image is new;
// recognition takes 300 ms an image, as a real engine would, so the pipeline starts on the first
// while the rest are queued. Second drop of the same folder after its images were recorded as
// indexed: nothing is queued, every image is skipped.
//
// Usage: bench_drop_import [IMAGES] [EXISTING_ROWS]   (defaults 10000 10000)
#include "app/drop_importer.h"
#include "data/db/app_database.h"
#include "data/repositories/screenshot_repository.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/indexing/indexing_pipeline.h"
#include "services/ocr/ocr_service.h"
#include "services/search/local_hashing_embedding_service.h"
#include "services/search/vector_index.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <QCoroTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Takes as long as recognising a screenshot does; finds no text.
class SlowOcr final : public OcrService {
public:
    QCoro::Task<Result<QString>> recognize(QString) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        co_return QString();
    }
};

// The longest gap between two turns of the event loop while it runs.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { m_longest = std::max(m_longest, m_sinceLast.restart()); });
    }
    void start()
    {
        m_longest = 0;
        m_sinceLast.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_sinceLast.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

struct Run {
    qint64 totalMs = 0;
    qint64 longestStallMs = 0;
    QString message;
};

Run dropAndWait(DropImporter& importer, const QString& folder)
{
    Run run;
    QEventLoop loop;
    StallMeter meter;
    QObject requester;
    QObject::connect(&importer, &DropImporter::finished, &loop,
                     [&](QObject*, const QString& message) {
                         run.message = message;
                         loop.quit();
                     });
    QElapsedTimer clock;
    meter.start();
    clock.start();
    QTimer::singleShot(0, &importer, [&] {
        importer.handleDrop(QList<QUrl>{QUrl::fromLocalFile(folder)}, &requester);
    });
    loop.exec();
    run.totalMs = clock.elapsed();
    run.longestStallMs = meter.stop();
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const int images = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int existing = argc > 2 ? std::max(0, atoi(argv[2])) : 10000;

    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db = AppDatabase::open(dir.filePath(QStringLiteral("db")));
    ScreenshotRepository repository(*db);
    SlowOcr ocr;
    LocalHashingEmbeddingService embeddings;
    VectorIndex vectors;
    CloudSyncService cloud(nullptr);
    IndexingPipeline pipeline(repository, ocr, embeddings, vectors, cloud);

    // The library as it stands before the drop.
    const QString elsewhere = dir.filePath(QStringLiteral("library"));
    auto record = [&repository](const QString& folder, const QString& name, qint64 size) {
        IndexResult result;
        result.id = repository
                        .upsertDiscovered(name, size, folder, folder + u'/' + name,
                                          QDateTime::currentDateTime())
                        .value();
        result.contentHash = QStringLiteral("bench-%1").arg(result.id);
        (void)repository.saveIndexResult(result).value();
    };
    for (int i = 0; i < existing; ++i) {
        record(elsewhere, QStringLiteral("old-%1.png").arg(i), 1000 + i);
    }

    // The dropped folder: images in a few levels of sub-folders, some other files between them.
    const QString folder = dir.filePath(QStringLiteral("Dropped"));
    QStringList written;
    for (int i = 0; i < images; ++i) {
        const QString sub = QStringLiteral("%1/%2/%3").arg(folder).arg(i % 10).arg(i % 7);
        QDir().mkpath(sub);
        const QString path = QStringLiteral("%1/shot-%2.png").arg(sub).arg(i);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(200 + i % 50, 'x'));
        }
        written.append(path);
        if (i % 20 == 0) {
            QFile other(QStringLiteral("%1/notes-%2.txt").arg(sub).arg(i));
            if (other.open(QIODevice::WriteOnly)) {
                other.write("notes");
            }
        }
    }

    DropImporter importer;
    importer.attach(pipeline, [] { return QStringList{QStringLiteral("/.cache/")}; });

    const Run fresh = dropAndWait(importer, folder);
    std::printf("drop of %d new images into %d rows: %lld ms until \"%s\", longest stall %lld ms\n",
                images, existing, static_cast<long long>(fresh.totalMs), qPrintable(fresh.message),
                static_cast<long long>(fresh.longestStallMs));

    for (const QString& path : written) {
        const QFileInfo info(path);
        record(info.absolutePath(), info.fileName(), info.size());
    }
    const Run again = dropAndWait(importer, folder);
    std::printf("same folder again, all indexed (%d rows): %lld ms until \"%s\", longest stall "
                "%lld ms\n",
                existing + images, static_cast<long long>(again.totalMs), qPrintable(again.message),
                static_cast<long long>(again.longestStallMs));
    pipeline.dispose();
    return 0;
}
