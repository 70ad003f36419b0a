// topK over the vector index next to a plain sequential read of the same bytes, in one run.
// Build Release with -DLORIMEK_BUILD_BENCH=ON; run bench_vector_index [repetitions].

#include "services/search/vector_index.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Draws each coordinate uniformly from [-1, 1) and then divides by the vector's length, so every
// vector has unit length and a dot product between two of them is their cosine.
Embedding randomUnitVector(QRandomGenerator& random)
{
    Embedding v(EmbeddingService::dimensions);
    double squares = 0.0;
    for (float& x : v) {
        x = float(random.generateDouble() * 2.0 - 1.0);
        squares += double(x) * x;
    }
    const double scale = 1.0 / std::sqrt(squares);
    for (float& x : v) {
        x = float(x * scale);
    }
    return v;
}

// Independent integer sums of the stored halves: as cheap per byte as reading gets.
__attribute__((noinline)) float sequentialRead(std::span<const std::uint16_t> data)
{
    // Thirty-two separate sums keep the additions from waiting on one another; n rounds the size
    // down to a multiple of 32, so for 100 halves only the first 96 are read.
    int acc[32] = {};
    const std::size_t n = data.size() / 32 * 32;
    for (std::size_t i = 0; i < n; i += 32) {
        for (int k = 0; k < 32; ++k) {
            acc[k] += data[i + std::size_t(k)];
        }
    }
    int sum = 0;
    for (int a : acc) {
        sum += a;
    }
    return float(sum);
}

// Sorts a copy and takes the element at size / 2, which for an even count is the upper of the two
// middle values: four values give index 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void run(int count, int repetitions)
{
    // The seed depends on the count, so each size gets its own vectors, the same ones on every
    // run.
    QRandomGenerator random(20240501u + unsigned(count));
    VectorIndex index;
    for (int i = 0; i < count; ++i) {
        index.put(qint64(i) * 3 + 1, randomUnitVector(random));
    }
    const std::span<const std::uint16_t> storage = index.storage();
    const Embedding query = randomUnitVector(random);

    // Warm up both paths once.
    volatile double sink = index.topK(query).size();
    // The volatile sinks keep the compiler from dropping the calls, since nothing else reads what
    // they return.
    volatile float readSink = sequentialRead(storage);

    std::vector<double> topKTimes;
    std::vector<double> readTimes;
    for (int r = 0; r < repetitions; ++r) {
        auto start = Clock::now();
        const QList<VectorHit> hits = index.topK(query);
        topKTimes.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Folding the top score into the sink on each round keeps that round's topK call in the
        // timed code.
        sink = sink + hits.first().score;

        start = Clock::now();
        readSink = readSink + sequentialRead(storage);
        readTimes.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    (void)sink;
    (void)readSink;

    const double topKMedian = median(topKTimes);
    const double readMedian = median(readTimes);
    // Both paths read the same span, so this figure is the data size for each of them.
    const double megabytes = double(storage.size_bytes()) / (1024.0 * 1024.0);
    std::printf("%7d vectors (%6.1f MiB): topK median %7.3f ms (min %7.3f) | sequential read "
                "median %7.3f ms (min %7.3f) | ratio %.2f\n",
                count, megabytes, topKMedian, *std::min_element(topKTimes.begin(), topKTimes.end()),
                readMedian, *std::min_element(readTimes.begin(), readTimes.end()),
                topKMedian / readMedian);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Defaults to 41 and never goes below 1; an odd count gives median a single middle value.
    const int repetitions = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 41;
    run(10'000, repetitions);
    run(100'000, repetitions);
    return 0;
}
