// The start-up load of the vector index next to a plain read of the same BLOBs, on generated
// libraries (kept between runs under --dir, shared with bench_startup). Each measurement opens
// its own connection, so SQLite's page cache starts empty every time. Release build only.
//
//   bench_vector_load [--sizes 10000,100000] [--dir DIR] [--runs 5]

#include "bench_library.h"
#include "bench_support.h"
#include "data/repositories/screenshot_repository.h"
#include "services/search/vector_index.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sqlite3.h>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Steps through every stored embedding in rowid order and looks at each byte count and first
// byte: the least any load has to do.
double plainRead(const QString& folder, qint64* rows)
{
    auto db = AppDatabase::open(folder);
    QElapsedTimer t;
    t.start();
    SqlStatement statement = db->prepare("SELECT id, embedding FROM screenshots ORDER BY id");
    qint64 count = 0, checksum = 0;
    while (statement.next()) {
        const void* data = sqlite3_column_blob(statement.handle(), 1);
        const int size = sqlite3_column_bytes(statement.handle(), 1);
        checksum += size + (data ? *static_cast<const unsigned char*>(data) : 0);
        ++count;
    }
    const double ms = t.nsecsElapsed() / 1e6;
    *rows = count + (checksum == -1 ? 1 : 0);
    return ms;
}

// The load as the bootstrap runs it: slices of 512 rows straight into the slot array.
double slicedLoad(const QString& folder, qsizetype* vectors)
{
    auto db = AppDatabase::open(folder);
    ScreenshotRepository repository(*db);
    VectorIndex index;
    QElapsedTimer t;
    t.start();
    VectorIndex::Loader loader(index, repository);
    while (loader.loadSlice(512)) {
    }
    const double ms = t.nsecsElapsed() / 1e6;
    *vectors = index.size();
    return ms;
}

// The row-by-row walk of allEmbeddings(), for comparison.
double walkedLoad(const QString& folder)
{
    auto db = AppDatabase::open(folder);
    ScreenshotRepository repository(*db);
    VectorIndex index;
    QElapsedTimer t;
    t.start();
    index.loadRows(repository.allEmbeddings());
    return t.nsecsElapsed() / 1e6;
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
    std::printf("%-8s %10s %12s %12s %8s %14s\n", "library", "plain ms", "load ms", "walk ms",
                "ratio", "vectors");
    for (const QString& s : option("--sizes", QStringLiteral("10000,100000")).split(',')) {
        const int size = s.toInt();
        const QString folder = QFileInfo(bench::libraryTemplate(dir, size)).absolutePath();
        std::vector<double> plain, load, walk;
        qint64 rows = 0;
        qsizetype vectors = 0;
        for (int run = 0; run < runs; ++run) {
            plain.push_back(plainRead(folder, &rows));
            load.push_back(slicedLoad(folder, &vectors));
            walk.push_back(walkedLoad(folder));
        }
        std::printf("%-8d %10.1f %12.1f %12.1f %8.2f %14lld\n", size, median(plain), median(load),
                    median(walk), median(load) / median(plain), qlonglong(vectors));
    }
    std::printf("\nratio = sliced load / plain read of the same BLOBs (medians of %d runs)\n",
                runs);
    return 0;
}
