// The start-up load of the vector index next to a plain read of the same BLOBs, on generated
// libraries (kept between runs under --dir, shared with bench_startup). Each measurement opens
// its own connection, so SQLite's page cache starts empty every time. Then the index's memory and
// how its 8-bit vectors rank against the stored floats: for --queries searches made of the
// library's own words, how many of the exact top 10 (and top 250) the index returns.
// Release build only.
//
//   bench_vector_load [--sizes 10000,100000] [--dir DIR] [--runs 5] [--queries 200] [--cold]
//                     [--library FOLDER] [--no-walk]
//
// --cold drops the library file's pages from the system's file cache before every measurement
// (a library larger than the cache the machine grants is read from the disk each time: then
// every load is the disk's speed, and a warm measurement after a cold one compares unlike
// things). --library measures one existing library folder (holding lorimek.db) instead, such as
// the one bench_search generated. --no-walk leaves out the row-by-row walk (0 in its column).

#include "bench_library.h"
#include "bench_support.h"
#include "data/repositories/screenshot_repository.h"
#include "services/search/local_hashing_embedding_service.h"
#include "services/search/vector_index.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool g_cold = false;

// Processor time of this thread (user and system), milliseconds: on a machine shared with other
// work the wall clock also counts the waits for a core.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The processor time of the last measurement.
double g_lastCpu = 0;

// Asks the system to forget the cached pages of the library file, so that the next read comes
// from the disk.
void evictFromCache(const QString& folder)
{
    if (!g_cold)
        return;
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/lorimek.db"));
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Steps through every stored embedding in rowid order and looks at each byte count and first
// byte: the least any load has to do.
double plainRead(const QString& folder, qint64* rows)
{
    evictFromCache(folder);
    auto db = AppDatabase::open(folder);
    QElapsedTimer t;
    t.start();
    const double cpu = threadCpuMs();
    SqlStatement statement = db->prepare("SELECT id, embedding FROM screenshots ORDER BY id");
    qint64 count = 0, checksum = 0;
    while (statement.next()) {
        const void* data = sqlite3_column_blob(statement.handle(), 1);
        const int size = sqlite3_column_bytes(statement.handle(), 1);
        checksum += size + (data ? *static_cast<const unsigned char*>(data) : 0);
        ++count;
    }
    const double ms = t.nsecsElapsed() / 1e6;
    g_lastCpu = threadCpuMs() - cpu;
    *rows = count + (checksum == -1 ? 1 : 0);
    return ms;
}

// The load as the bootstrap runs it: slices of 512 rows straight into the slot array.
double slicedLoad(const QString& folder, qsizetype* vectors)
{
    evictFromCache(folder);
    auto db = AppDatabase::open(folder);
    ScreenshotRepository repository(*db);
    VectorIndex index;
    QElapsedTimer t;
    t.start();
    const double cpu = threadCpuMs();
    VectorIndex::Loader loader(index, repository);
    while (loader.loadSlice(512)) {
    }
    const double ms = t.nsecsElapsed() / 1e6;
    g_lastCpu = threadCpuMs() - cpu;
    *vectors = index.size();
    return ms;
}

// The row-by-row walk of allEmbeddings(), for comparison.
double walkedLoad(const QString& folder)
{
    evictFromCache(folder);
    auto db = AppDatabase::open(folder);
    ScreenshotRepository repository(*db);
    VectorIndex index;
    QElapsedTimer t;
    t.start();
    index.loadRows(repository.allEmbeddings());
    return t.nsecsElapsed() / 1e6;
}

struct RankingAgreement {
    double top10 = 0;     // mean share of the exact top 10 found in the index's top 10
    double sameOrder = 0; // share of queries whose top 10 is the same, in the same order
    double top250 = 0;    // mean share of the exact top 250 found in the index's top 250
    double indexMiB = 0;  // the index's slot array
    double floatsMiB = 0; // the same vectors as floats
};

// The exact ranking: the stored floats scored in double precision, ties in rowid order.
QList<qint64> exactTop(const std::vector<float>& floats, const std::vector<qint64>& ids,
                       const Embedding& query, int count)
{
    const int dims = EmbeddingService::dimensions;
    std::vector<std::pair<double, qint64>> scored;
    scored.reserve(ids.size());
    for (std::size_t r = 0; r < ids.size(); ++r) {
        const float* v = floats.data() + r * std::size_t(dims);
        double score = 0;
        for (int j = 0; j < dims; ++j)
            score += double(v[j]) * double(query[j]);
        scored.push_back({-score, qint64(r)});
    }
    const std::size_t n = std::min<std::size_t>(std::size_t(count), scored.size());
    std::partial_sort(scored.begin(), scored.begin() + qsizetype(n), scored.end());
    QList<qint64> top;
    for (std::size_t i = 0; i < n; ++i)
        top.append(ids[std::size_t(scored[i].second)]);
    return top;
}

RankingAgreement compareRankings(const QString& folder, int size, int queries)
{
    auto db = AppDatabase::open(folder);
    ScreenshotRepository repository(*db);
    VectorIndex index;
    if (const Status loaded = index.load(repository); !loaded.ok())
        std::printf("the load failed: %s\n", qPrintable(loaded.error().message));
    std::vector<float> floats;
    std::vector<qint64> ids;
    SqlStatement rows = db->prepare(
        "SELECT id, embedding FROM screenshots WHERE embedding IS NOT NULL ORDER BY id");
    while (rows.next()) {
        const Embedding v = EmbeddingService::decodeAnySize(rows.blob("embedding"));
        ids.push_back(rows.int64("id"));
        for (int j = 0; j < EmbeddingService::dimensions; ++j)
            floats.push_back(j < v.size() ? v[j] : 0.0f);
    }
    // The library's own vocabulary, with its skew: the generator's seed makes the same words.
    std::mt19937 rng(20251216u + unsigned(size));
    bench::Words words(rng);
    std::mt19937 pick(7u);
    LocalHashingEmbeddingService embeddings;
    RankingAgreement agreement;
    for (int q = 0; q < queries; ++q) {
        const Embedding query = embeddings.embed(words.sentence(1 + int(pick() % 4)));
        const QList<VectorHit> hits = index.topK(query);
        QList<qint64> got;
        for (const VectorHit& hit : hits)
            got.append(hit.id);
        const QList<qint64> exact = exactTop(floats, ids, query, VectorIndex::maxHits);
        const auto overlap = [&](int n) {
            const QList<qint64> a = exact.mid(0, n);
            const QList<qint64> b = got.mid(0, n);
            int shared = 0;
            for (const qint64 id : a)
                shared += b.contains(id) ? 1 : 0;
            return a.isEmpty() ? 1.0 : double(shared) / double(a.size());
        };
        agreement.top10 += overlap(10);
        agreement.top250 += overlap(VectorIndex::maxHits);
        agreement.sameOrder += exact.mid(0, 10) == got.mid(0, 10) ? 1.0 : 0.0;
    }
    agreement.top10 /= queries;
    agreement.top250 /= queries;
    agreement.sameOrder /= queries;
    agreement.indexMiB = double(index.storage().size_bytes()) / (1024.0 * 1024.0);
    agreement.floatsMiB = double(floats.size() * sizeof(float)) / (1024.0 * 1024.0);
    return agreement;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char* name, const QString& fallback) {
        return bench::option(args, name, fallback);
    };
    const QString dir =
        option("--dir", QDir::tempPath() + QStringLiteral("/lorimek-bench-startup"));
    const int runs = std::max(1, option("--runs", QStringLiteral("5")).toInt());
    const int queries = std::max(0, option("--queries", QStringLiteral("200")).toInt());
    g_cold = args.contains(QStringLiteral("--cold"));
    const bool walkToo = !args.contains(QStringLiteral("--no-walk"));
    const QString library = option("--library", QString());
    QStringList rankings;
    std::printf("%-8s %10s %12s %12s %8s %14s %10s %10s %10s\n", "library", "plain ms", "load ms",
                "walk ms", "ratio", "vectors", "plain cpu", "load cpu", "cpu ratio");
    const QStringList sizes = library.isEmpty()
                                  ? option("--sizes", QStringLiteral("10000,100000")).split(',')
                                  : QStringList{QStringLiteral("0")};
    for (const QString& s : sizes) {
        const int size = s.toInt();
        const QString folder = library.isEmpty()
                                   ? QFileInfo(bench::libraryTemplate(dir, size)).absolutePath()
                                   : QFileInfo(library).absoluteFilePath();
        std::vector<double> plain, load, walk, plainCpu, loadCpu;
        qint64 rows = 0;
        qsizetype vectors = 0;
        for (int run = 0; run < runs; ++run) {
            plain.push_back(plainRead(folder, &rows));
            plainCpu.push_back(g_lastCpu);
            load.push_back(slicedLoad(folder, &vectors));
            loadCpu.push_back(g_lastCpu);
            walk.push_back(walkToo ? walkedLoad(folder) : 0.0);
        }
        std::printf("%-8lld %10.1f %12.1f %12.1f %8.2f %14lld %10.1f %10.1f %10.2f\n",
                    qlonglong(rows), median(plain), median(load), median(walk),
                    median(load) / median(plain), qlonglong(vectors), median(plainCpu),
                    median(loadCpu), median(loadCpu) / median(plainCpu));
        std::fflush(stdout);
        if (queries == 0)
            continue;
        const RankingAgreement a = compareRankings(folder, size, queries);
        rankings.append(QString::asprintf("%-8d %10.1f %10.1f %10.3f %12.3f %10.3f", size,
                                          a.indexMiB, a.floatsMiB, a.top10, a.sameOrder, a.top250));
    }
    std::printf("\nratio = sliced load / plain read of the same BLOBs (medians of %d runs, %s)\n",
                runs, g_cold ? "each from the disk" : "file cache as it comes");
    std::printf(
        "\nthe index against the stored floats, %d queries of 1-4 of the library's words:\n",
        queries);
    std::printf("%-8s %10s %10s %10s %12s %10s\n", "library", "index MiB", "floats MiB", "top 10",
                "same top 10", "top 250");
    for (const QString& line : rankings)
        std::printf("%s\n", qPrintable(line));
    return 0;
}
