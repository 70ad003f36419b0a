#include "services/search/vector_index.h"

#include "data/repositories/screenshot_repository.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int dims = EmbeddingService::dimensions;
constexpr int lanes = VectorIndex::blockSlots;
constexpr std::size_t blockElements = std::size_t(dims) * lanes;

// Half precision (binary16) of a value below 1 in magnitude, rounded to the nearest, ties to
// even. Larger values never reach it: every vector is scaled below 1 first.
std::uint16_t toHalf(double value)
{
    const std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    const double magnitude = std::abs(value);
    std::uint32_t bits = 0;
    if (magnitude < 0x1p-14) {
        // Subnormal: whole multiples of 2^-24 (1024 of them carry into the smallest normal).
        bits = std::uint32_t(std::nearbyint(magnitude * 0x1p24));
    } else {
        int exponent = 0;
        const double fraction = std::frexp(magnitude, &exponent); // [0.5, 1)
        // A carry out of the 10 fraction bits moves into the exponent field, as it should.
        bits = (std::uint32_t(exponent - 1 + 15) << 10) +
               std::uint32_t(std::nearbyint((fraction * 2.0 - 1.0) * 1024.0));
    }
    return std::uint16_t(sign | bits);
}

double fromHalf(std::uint16_t half)
{
    const int exponent = (half >> 10) & 0x1F;
    const int fraction = half & 0x3FF;
    const double magnitude = exponent == 0 ? std::ldexp(double(fraction), -24)
                                           : std::ldexp(double(1024 + fraction), exponent - 25);
    return (half & 0x8000) ? -magnitude : magnitude;
}

// The dot products of the 32 slots' kept values with the query. Each lane sums its slot's
// products in element order in double precision; a half times a float is exact in double, so a
// fused multiply-add rounds the same way and the sums do not depend on how they are vectorised.
void scoreBlockPortable(const std::uint16_t* block, const double* query, double* sums)
{
    double acc[lanes] = {};
    for (int j = 0; j < dims; ++j) {
        const double q = query[j];
        const std::uint16_t* row = block + std::size_t(j) * lanes;
        for (int l = 0; l < lanes; ++l) {
            acc[l] += fromHalf(row[l]) * q;
        }
    }
    std::memcpy(sums, acc, sizeof acc);
}

#if defined(__GNUC__) && defined(__x86_64__)
#define LORIMEK_HAVE_AVX2_SCORES 1

// Eight independent accumulator chains of four lanes each keep both FMA pipes busy; F16C widens
// the halves exactly.
__attribute__((target("avx2,fma,f16c"))) void scoreBlockAvx2(const std::uint16_t* block,
                                                             const double* query, double* sums)
{
    static_assert(lanes == 32);
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    for (int j = 0; j < dims; ++j) {
        const __m256d q = _mm256_broadcast_sd(query + j);
        const std::uint16_t* row = block + std::size_t(j) * lanes;
        const __m256 f0 = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
        const __m256 f1 =
            _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8)));
        const __m256 f2 =
            _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16)));
        const __m256 f3 =
            _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 24)));
        a0 = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(f0)), q, a0);
        a1 = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(f0, 1)), q, a1);
        a2 = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(f1)), q, a2);
        a3 = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(f1, 1)), q, a3);
        a4 = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(f2)), q, a4);
        a5 = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(f2, 1)), q, a5);
        a6 = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(f3)), q, a6);
        a7 = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(f3, 1)), q, a7);
    }
    _mm256_storeu_pd(sums + 0, a0);
    _mm256_storeu_pd(sums + 4, a1);
    _mm256_storeu_pd(sums + 8, a2);
    _mm256_storeu_pd(sums + 12, a3);
    _mm256_storeu_pd(sums + 16, a4);
    _mm256_storeu_pd(sums + 20, a5);
    _mm256_storeu_pd(sums + 24, a6);
    _mm256_storeu_pd(sums + 28, a7);
}
#endif

// Half precision of 256 values below 1 in magnitude, ties to even.
void toHalvesPortable(const float* values, std::uint16_t* halves)
{
    for (int j = 0; j < dims; ++j) {
        halves[j] = toHalf(double(values[j]));
    }
}

#ifdef LORIMEK_HAVE_AVX2_SCORES
__attribute__((target("avx2,f16c"))) void toHalvesF16c(const float* values, std::uint16_t* halves)
{
    for (int j = 0; j < dims; j += 8) {
        const __m128i packed = _mm256_cvtps_ph(_mm256_loadu_ps(values + j),
                                               _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(halves + j), packed);
    }
}
#endif

using ToHalves = void (*)(const float*, std::uint16_t*);

using ScoreBlock = void (*)(const std::uint16_t*, const double*, double*);

ScoreBlock chooseScoreBlock()
{
#ifdef LORIMEK_HAVE_AVX2_SCORES
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
        __builtin_cpu_supports("f16c")) {
        return scoreBlockAvx2;
    }
#endif
    return scoreBlockPortable;
}

// Chosen once, on first use.
ScoreBlock scoreBlock()
{
    static const ScoreBlock chosen = chooseScoreBlock();
    return chosen;
}

ToHalves chooseToHalves()
{
#ifdef LORIMEK_HAVE_AVX2_SCORES
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("f16c")) {
        return toHalvesF16c;
    }
#endif
    return toHalvesPortable;
}

ToHalves toHalves()
{
    static const ToHalves chosen = chooseToHalves();
    return chosen;
}

// The result list of topK: the first 250 hits are gathered as they come and sorted once; after
// that a hit must beat the last one and goes after every hit with an equal score.
class TopList {
public:
    TopList() { m_hits.reserve(VectorIndex::maxHits); }

    void offer(qint64 id, double score)
    {
        if (m_hits.size() < VectorIndex::maxHits) {
            m_hits.append({id, score});
            if (m_hits.size() == VectorIndex::maxHits) {
                sortHits();
                m_cutoff = m_hits.constLast().score;
            }
            return;
        }
        if (!(score > m_cutoff)) {
            return;
        }
        m_hits.removeLast();
        const auto at =
            std::upper_bound(m_hits.begin(), m_hits.end(), score,
                             [](double s, const VectorHit& hit) { return s > hit.score; });
        m_hits.insert(at, VectorHit{id, score});
        m_cutoff = m_hits.constLast().score;
    }

    QList<VectorHit> take()
    {
        if (m_hits.size() < VectorIndex::maxHits) {
            sortHits();
        }
        return std::move(m_hits);
    }

private:
    void sortHits()
    {
        std::stable_sort(m_hits.begin(), m_hits.end(),
                         [](const VectorHit& a, const VectorHit& b) { return a.score > b.score; });
    }

    QList<VectorHit> m_hits;
    double m_cutoff = -2.0;
};

constexpr std::size_t hugePage = std::size_t(2) << 20;

} // namespace

void* allocateSlab(std::size_t bytes)
{
    if (bytes < 2 * hugePage) {
        if (void* pointer = std::malloc(std::max<std::size_t>(bytes, 1))) {
            return pointer;
        }
        throw std::bad_alloc();
    }
    const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* pointer = std::aligned_alloc(hugePage, rounded);
    if (!pointer) {
        throw std::bad_alloc();
    }
#ifdef MADV_HUGEPAGE
    madvise(pointer, rounded, MADV_HUGEPAGE);
#endif
    return pointer;
}

void freeSlab(void* pointer, std::size_t)
{
    std::free(pointer);
}

std::uint16_t* VectorIndex::element(int slot, int index)
{
    return m_data.data() + std::size_t(slot / lanes) * blockElements + std::size_t(index) * lanes +
           std::size_t(slot % lanes);
}

int VectorIndex::slotFor(qint64 id)
{
    // Ids come in rising order (the load reads by rowid, new screenshots get new rowids): an id
    // above every id put so far is new without a look into the map.
    if (m_slotIds.empty() || id > m_largestId) {
        m_largestId = id;
    } else if (const auto it = m_slotOf.constFind(id); it != m_slotOf.cend()) {
        return it.value();
    }
    const int slot = int(m_slotIds.size());
    if (slot % lanes == 0) {
        m_data.resize(m_data.size() + blockElements, 0);
    }
    m_slotIds.push_back(id);
    m_exponents.push_back(0);
    m_live.push_back(1);
    m_slotOf.insert(id, slot);
    return slot;
}

void VectorIndex::store(int slot, const float* values, int count)
{
    double largest = 0.0;
    for (int j = 0; j < count; ++j) {
        if (std::isfinite(values[j])) {
            largest = std::max(largest, std::abs(double(values[j])));
        }
    }
    // Scaled by 2^-exponent the largest element lies in [0.5, 1); a power of two scales exactly.
    int exponent = 0;
    if (largest > 0.0) {
        std::frexp(largest, &exponent);
    }
    m_exponents[std::size_t(slot)] = exponent;
    // Scaling a float by a power of two is exact (an element too small to stay a normal float
    // is zero in half precision either way).
    const double scale = std::ldexp(1.0, -exponent);
    alignas(32) std::array<float, dims> scaled{};
    for (int j = 0; j < count; ++j) {
        if (std::isfinite(values[j])) {
            scaled[std::size_t(j)] = float(double(values[j]) * scale);
        }
    }
    std::array<std::uint16_t, dims> halves;
    toHalves()(scaled.data(), halves.data());
    std::uint16_t* out = element(slot, 0);
    for (int j = 0; j < dims; ++j) {
        out[std::size_t(j) * lanes] = halves[std::size_t(j)];
    }
}

void VectorIndex::put(qint64 id, const Embedding& vector)
{
    const int slot = slotFor(id);
    store(slot, vector.constData(), int(std::min<qsizetype>(vector.size(), dims)));
}

void VectorIndex::putBytes(qint64 id, QByteArrayView bytes)
{
    const int slot = slotFor(id);
    const int count = int(std::min<qsizetype>(bytes.size() / qsizetype(sizeof(float)), dims));
    std::array<float, dims> values;
    const char* in = bytes.data();
    for (int j = 0; j < count; ++j, in += sizeof(float)) {
        values[std::size_t(j)] = qFromLittleEndian<float>(in);
    }
    store(slot, values.data(), count);
}

void VectorIndex::remove(qint64 id)
{
    const auto it = m_slotOf.constFind(id);
    if (it == m_slotOf.cend()) {
        return;
    }
    m_live[std::size_t(it.value())] = 0;
    m_slotOf.erase(it);
    ++m_holes;
    // Holes cost a little scan time each; compacting costs one copy of the live vectors.
    if (m_holes >= lanes && m_holes * 4 >= int(m_slotIds.size())) {
        compact();
    }
}

void VectorIndex::compact()
{
    int target = 0;
    const int slotCount = int(m_slotIds.size());
    for (int slot = 0; slot < slotCount; ++slot) {
        if (!m_live[std::size_t(slot)]) {
            continue;
        }
        if (target != slot) {
            for (int j = 0; j < dims; ++j) {
                *element(target, j) = *element(slot, j);
            }
            m_exponents[std::size_t(target)] = m_exponents[std::size_t(slot)];
            m_slotIds[std::size_t(target)] = m_slotIds[std::size_t(slot)];
            m_live[std::size_t(target)] = 1;
            m_slotOf[m_slotIds[std::size_t(target)]] = target;
        }
        ++target;
    }
    m_slotIds.resize(std::size_t(target));
    m_exponents.resize(std::size_t(target));
    m_live.resize(std::size_t(target));
    const std::size_t blocks = (std::size_t(target) + lanes - 1) / lanes;
    m_data.resize(blocks * blockElements);
    // Unused lanes of the last block stay zero.
    for (int slot = target; slot < int(blocks) * lanes; ++slot) {
        for (int j = 0; j < dims; ++j) {
            *element(slot, j) = 0;
        }
    }
    m_holes = 0;
}

void VectorIndex::clear()
{
    m_data.clear();
    m_exponents.clear();
    m_slotIds.clear();
    m_live.clear();
    m_slotOf.clear();
    m_holes = 0;
    m_largestId = 0;
}

void VectorIndex::reserve(qsizetype count)
{
    const std::size_t vectors = std::size_t(std::max<qsizetype>(count, 0));
    m_data.reserve((vectors + lanes - 1) / lanes * blockElements);
    m_exponents.reserve(vectors);
    m_slotIds.reserve(vectors);
    m_live.reserve(vectors);
    m_slotOf.reserve(qsizetype(vectors));
}

Status VectorIndex::load(const ScreenshotRepository& repository)
{
    Loader loader(*this, repository);
    while (loader.loadSlice(std::numeric_limits<int>::max())) {
    }
    return loader.status();
}

VectorIndex::Loader::Loader(VectorIndex& index, const ScreenshotRepository& repository)
    : m_index(index)
    , m_repository(repository)
{
    m_index.clear();
    // The count only sizes the reservation; a failing store shows up in the first slice.
    m_index.reserve(qsizetype(repository.count().valueOr(0)));
}

bool VectorIndex::Loader::loadSlice(int rows)
{
    if (m_done) {
        return false;
    }
    VectorIndex& index = m_index;
    const Result<qint64> last = m_repository.visitEmbeddings(
        m_lastId, rows, [&index](qint64 id, QByteArrayView bytes) { index.putBytes(id, bytes); });
    if (!last.ok()) {
        m_status = last.error();
        m_done = true;
        return false;
    }
    // A slice that read no row was past the last one.
    m_done = *last == m_lastId;
    m_lastId = *last;
    return !m_done;
}

Embedding VectorIndex::vector(qint64 id) const
{
    const auto it = m_slotOf.constFind(id);
    if (it == m_slotOf.cend()) {
        return {};
    }
    const int slot = it.value();
    const int exponent = m_exponents[std::size_t(slot)];
    Embedding result(dims);
    const std::uint16_t* base =
        m_data.data() + std::size_t(slot / lanes) * blockElements + slot % lanes;
    for (int j = 0; j < dims; ++j) {
        result[j] = float(std::ldexp(fromHalf(base[std::size_t(j) * lanes]), exponent));
    }
    return result;
}

QList<VectorHit> VectorIndex::topK(const Embedding& query) const
{
    if (m_slotOf.isEmpty()) {
        return {};
    }
    // Zero past the query's end: the dot product runs over the shorter length.
    alignas(64) std::array<double, dims> q{};
    const qsizetype count = std::min<qsizetype>(query.size(), dims);
    for (qsizetype j = 0; j < count; ++j) {
        q[std::size_t(j)] = double(query[j]);
    }

    const ScoreBlock score = scoreBlock();
    TopList top;
    alignas(64) std::array<double, lanes> sums;
    const int slotCount = int(m_slotIds.size());
    for (int first = 0; first < slotCount; first += lanes) {
        score(m_data.data() + std::size_t(first / lanes) * blockElements, q.data(), sums.data());
        const int end = std::min(first + lanes, slotCount);
        for (int slot = first; slot < end; ++slot) {
            if (m_live[std::size_t(slot)]) {
                // Times the slot's scale: a power of two, so exact.
                const double score =
                    std::ldexp(sums[std::size_t(slot - first)], m_exponents[std::size_t(slot)]);
                top.offer(m_slotIds[std::size_t(slot)], score);
            }
        }
    }
    return top.take();
}
