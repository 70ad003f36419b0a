// Times the store's bulk reads on a seeded library: the lazy embedding scan that fills the vector
// index at start-up, a keyword search, a library page and its count.
// Usage: bench_screenshot_store [rows]   (default 100000)

#include "data/db/app_database.h"
#include "data/repositories/screenshot_repository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Sorts its own copy and returns the element at size/2, which is the upper middle for an even
// count; callers pass 5 or 21 samples, so the middle is exact.
double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Each run is timed in nanoseconds and converted to milliseconds; the median keeps a single cold
// or interrupted run from moving the result.
template <typename F> double timeMs(int runs, F&& body)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(samples);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A missing argument gives 100000 rows; a non-numeric or negative one is clamped to 1.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    auto db = AppDatabase::open(dir.path());
    ScreenshotRepository repository(*db);

    const char* words[] = {"invoice", "receipt", "meeting", "terminal", "error",  "login",
                           "budget",  "chart",   "flight",  "report",   "design", "order"};
    QElapsedTimer seedTimer;
    seedTimer.start();
    // All inserts run in one transaction, so the library is committed once rather than once per
    // row.
    db->execute(QStringLiteral("BEGIN"));
    {
        SqlStatement insert = db->prepare(QStringLiteral(
            "INSERT INTO screenshots (path, file_name, folder, file_size, taken_at, status, title, "
            "ocr_text, category, embedding, width, height) "
            "VALUES (?, ?, '/shots', 1000, ?, 'done', ?, ?, ?, ?, 1920, 1080)"));
        // The 1024-byte buffer holds 256 floats and is reused: every row overwrites all 256 values
        // before it is bound.
        QByteArray embedding(1024, '\0');
        for (int i = 0; i < rows; ++i) {
            float* values = reinterpret_cast<float*>(embedding.data());
            for (int k = 0; k < 256; ++k) {
                // Each value lies in [0, 96/97] and depends on the row and the slot; for example,
                // i = 1 and k = 2 gives (31 + 14) % 97 = 45, so 45/97.
                values[k] = float((i * 31 + k * 7) % 97) / 97.0f;
            }
            // The title pairs two of the twelve words; for example, i = 13 gives words[1] twice,
            // "receipt receipt".
            const QString title = QStringLiteral("%1 %2").arg(QLatin1String(words[i % 12]),
                                                              QLatin1String(words[(i / 12) % 12]));
            insert.bindAll(QStringLiteral("/shots/%1.png").arg(i), QStringLiteral("%1.png").arg(i),
                           qint64(i) * 1000, title,
                           title + QStringLiteral(" lorem ipsum dolor sit amet ") +
                               QString::number(i),
                           QLatin1String(words[i % 5]).toString());
            // The embedding is the seventh placeholder; the first six are filled by bindAll.
            insert.bindBlob(7, embedding);
            insert.execute();
            // The reset lets the same prepared statement run again with the next row's bindings.
            insert.reset();
        }
    }
    db->execute(QStringLiteral("COMMIT"));
    std::printf("seeded %d rows in %.0f ms\n", rows, double(seedTimer.elapsed()));

    // The consumer copies each vector into one contiguous buffer, as the vector index does.
    std::vector<float> vectors;
    std::vector<qint64> ids;
    const double scan = timeMs(5, [&] {
        vectors.clear();
        ids.clear();
        // Clearing and reserving in every run keeps the buffers from growing across runs and keeps
        // resize from reallocating during the pass.
        vectors.reserve(size_t(rows) * 256);
        ids.reserve(size_t(rows));
        EmbeddingRows rows = repository.allEmbeddings();
        for (const EmbeddingRow& row : rows) {
            const size_t at = vectors.size();
            vectors.resize(at + 256);
            // At most 1024 bytes are copied; a shorter blob leaves the rest of its 256 slots zero
            // from the resize.
            std::memcpy(vectors.data() + at, row.embedding.data(),
                        size_t(std::min<qsizetype>(row.embedding.size(), 1024)));
            ids.push_back(row.id);
        }
    });
    std::printf("allEmbeddings, full pass into a contiguous buffer: median %.1f ms (%zu vectors)\n",
                scan, ids.size());

    qsizetype hits = 0;
    const double search = timeMs(21, [&] {
        // value() unwraps the result, so the hit count comes from the returned list.
        hits = repository.keywordSearch(QStringLiteral("invoice* OR budget*")).value().size();
    });
    std::printf("keywordSearch (prefix OR, 400 cap): median %.2f ms (%lld hits)\n", search,
                qlonglong(hits));

    LibraryFilter filter;
    filter.category = QStringLiteral("INVOICE");
    // value() forces each query to run to completion inside its timed body.
    const double page = timeMs(21, [&] { repository.page(60, 600, filter).value(); });
    const double count = timeMs(21, [&] { repository.count(filter).value(); });
    const double plainPage = timeMs(21, [&] { repository.page(60, 600).value(); });
    std::printf("page(60, 600) newest first: median %.2f ms\n", plainPage);
    std::printf("page(60, 600, category): median %.2f ms; count(category): median %.2f ms\n", page,
                count);
    return 0;
}
