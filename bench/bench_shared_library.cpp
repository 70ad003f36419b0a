// Two processes writing one library, as two `lorimek-cli index` runs (or the application beside
// the command line) do: how long does a write wait for the other process's lock? And how long do
// the longest writes hold that lock (a schema upgrade, a full-text rebuild)? The busy timeout
// must cover the second with room to spare.
// Usage: bench_shared_library [files] [rows]   (defaults 1000 and 20000)
//        bench_shared_library --worker FOLDER FILES   (one writer; started by the above)

#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "data/repositories/screenshot_repository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Timings {
    std::vector<double> ms;
    int failures = 0;

    void print(const char* label) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double q) {
            return sorted.empty() ? 0.0
                                  : sorted[std::min(sorted.size() - 1, size_t(q * sorted.size()))];
        };
        const auto over = [&](double limit) {
            return std::count_if(sorted.begin(), sorted.end(), [&](double v) { return v > limit; });
        };
        std::printf("%s: %zu writes, median %.2f ms, p99 %.2f ms, max %.1f ms, >100 ms %ld, "
                    ">1 s %ld, failed %d\n",
                    label, sorted.size(), at(0.5), at(0.99), sorted.empty() ? 0.0 : sorted.back(),
                    long(over(100)), long(over(1000)), failures);
    }
};

// `write` says whether the store took the write.
template <typename F> void timed(Timings& timings, F&& write)
{
    QElapsedTimer timer;
    timer.start();
    if (!write()) {
        ++timings.failures;
    }
    timings.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
}

// The pipeline's writes for each file: discovered, processing, result.
int worker(const QString& folder, int files)
{
    auto db = AppDatabase::open(folder);
    ScreenshotRepository repository(*db);
    Timings timings;
    const QString text =
        QStringLiteral("Invoice from Harbour Logistics, total due 1450 EUR. ").repeated(40);
    for (int i = 0; i < files; ++i) {
        const QString path = QStringLiteral("/shots/%1.png").arg(i);
        qint64 id = 0;
        timed(timings, [&] {
            const Result<qint64> upserted = repository.upsertDiscovered(
                QStringLiteral("%1.png").arg(i), 1000, QStringLiteral("/shots"), path,
                QDateTime::fromMSecsSinceEpoch(qint64(i) * 1000));
            id = upserted.valueOr(0);
            return upserted.ok();
        });
        timed(timings, [&] { return repository.markProcessing(id).ok(); });
        IndexResult result;
        result.id = id;
        result.contentHash = QStringLiteral("hash-%1").arg(i);
        result.ocrText = text;
        result.title = QStringLiteral("Invoice %1").arg(i);
        result.searchMemory = text;
        result.embedding = QByteArray(1024, char(i));
        result.width = 1920;
        result.height = 1080;
        timed(timings, [&] { return repository.saveIndexResult(result).ok(); });
    }
    timings.print(qPrintable(QStringLiteral("writer %1").arg(QCoreApplication::applicationPid())));
    return timings.failures == 0 ? 0 : 1;
}

void runWriters(const QString& folder, int writers, int files)
{
    std::fflush(stdout); // the writers print to the same terminal
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < writers; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--worker"), folder, QString::number(files)});
        processes.push_back(std::move(process));
    }
    for (auto& process : processes) {
        process->waitForFinished(-1);
    }
}

// Rows as an older build left them, for timing the longest lock holds.
void seed(AppDatabase& db, int rows)
{
    db.execute(QStringLiteral("BEGIN"));
    SqlStatement insert = db.prepare(QStringLiteral(
        "INSERT INTO screenshots (path, file_name, folder, taken_at, status, title, ocr_text) "
        "VALUES (?, ?, '/shots', ?, 'done', ?, ?)"));
    for (int i = 0; i < rows; ++i) {
        insert.bindAll(QStringLiteral("/shots/%1.png").arg(i), QStringLiteral("%1.png").arg(i),
                       qint64(i), QStringLiteral("Invoice %1").arg(i),
                       QStringLiteral("Harbour Logistics total due %1 EUR ").repeated(30).arg(i));
        insert.execute();
        insert.reset();
    }
    db.execute(QStringLiteral("COMMIT"));
}

template <typename F> double holdMs(F&& body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--worker")) {
        return worker(arguments.value(2), arguments.value(3).toInt());
    }
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int rows = argc > 2 ? std::max(1, atoi(argv[2])) : 20000;

    {
        QTemporaryDir dir;
        AppDatabase::open(dir.path());
        std::printf("one writer, %d files:\n", files);
        runWriters(dir.path(), 1, files);
    }
    {
        QTemporaryDir dir;
        AppDatabase::open(dir.path());
        std::printf("two writers on the same %d files at once:\n", files);
        runWriters(dir.path(), 2, files);
    }
    {
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.path());
        seed(*db, rows);
        std::printf("longest holds of the write lock, %d rows:\n", rows);
        std::printf("  full-text rebuild (check --repair): %.0f ms\n",
                    holdMs([&] { db->rebuildFullTextIndex(); }));
        // Back to version 1: the version-2 step fills every search memory and rebuilds the
        // full-text index, the largest step there is.
        db->execute(QStringLiteral("PRAGMA user_version = 1"));
        db.reset();
        std::printf("  upgrade of a version-1 library (one transaction per step): %.0f ms\n",
                    holdMs([&] { AppDatabase::open(dir.path()); }));
    }
    return 0;
}
