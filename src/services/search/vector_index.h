#pragma once

#include "core/utils/result.h"
#include "services/search/embedding_service.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <cstdint>
#include <span>
#include <vector>

class ScreenshotRepository;

// Allocates large arrays on huge pages where the system offers them: the slot array of a big
// library is touched for the first time during the load, and 4 KiB page faults would cost about
// as much as reading the vectors from the store.
template <typename T> struct SlabAllocator {
    using value_type = T;
    SlabAllocator() = default;
    template <typename U> SlabAllocator(const SlabAllocator<U>&) {}
    T* allocate(std::size_t count);
    void deallocate(T* pointer, std::size_t count);
    template <typename U> bool operator==(const SlabAllocator<U>&) const { return true; }
};

void* allocateSlab(std::size_t bytes);
void freeSlab(void* pointer, std::size_t bytes);

template <typename T> T* SlabAllocator<T>::allocate(std::size_t count)
{
    return static_cast<T*>(allocateSlab(count * sizeof(T)));
}

template <typename T> void SlabAllocator<T>::deallocate(T* pointer, std::size_t count)
{
    freeSlab(pointer, count * sizeof(T));
}

// One hit of a similarity search: the screenshot and the dot product with the query.
struct VectorHit {
    qint64 id = 0;
    double score = 0.0;
    bool operator==(const VectorHit&) const = default;
};

// In-memory map from screenshot id to embedding, in insertion order, scanned linearly by topK.
// Vectors live in one contiguous slot array (blocks of 32 slots, element-major inside a block) so
// that the scan is a single pass over memory. Each vector is kept in half precision (IEEE 754
// binary16, 11 significant bits) after scaling by a power of two of its own that brings its largest
// element below 1: half the floats' memory, any magnitude, and each element within 1/2048 of its
// vector's largest magnitude, so the ranking differs from the floats' only among nearly equal
// scores. A score is the dot product of the kept values with the query, summed in double precision
// in element order, so it does not depend on how the scan is vectorised. Removal leaves a hole that
// is skipped and later compacted, keeping the order of the remaining entries. Elements past the
// 256th are not kept (shorter vectors are zero-padded, which gives the dot product over the shorter
// length); an element that is not a finite number is kept as zero.
class VectorIndex {
public:
    static constexpr int maxHits = 250;

    VectorIndex() = default;

    // Sets or replaces the vector of `id`; a replaced entry keeps its place in the order.
    void put(qint64 id, const Embedding& vector);
    // Drops the vector of `id`, if any.
    void remove(qint64 id);
    // Empties the index, then puts one vector per stored embedding, in rowid order.
    // A store failure comes back as the error (the index is then partly filled).
    Status load(const ScreenshotRepository& repository);

    // The same load in slices, so that the event loop can run between them; the index holds
    // the vectors loaded so far. Starting one empties the index and reserves room for every row.
    class Loader {
    public:
        Loader(VectorIndex& index, const ScreenshotRepository& repository);
        // Loads up to `rows` further embeddings; false once every stored one is in, or once the
        // store failed (then `status()` says why).
        bool loadSlice(int rows);
        bool done() const { return m_done; }
        const Status& status() const { return m_status; }

    private:
        VectorIndex& m_index;
        const ScreenshotRepository& m_repository;
        qint64 m_lastId = 0;
        bool m_done = false;
        Status m_status = Done{};
    };
    // Any range of rows with `id` and a byte view `embedding` (byte count / 4 floats, LE).
    template <typename Rows> void loadRows(Rows&& rows)
    {
        clear();
        for (const auto& row : rows) {
            putBytes(row.id, QByteArrayView(row.embedding));
        }
    }
    void clear();
    // Room for `count` vectors without growing.
    void reserve(qsizetype count);

    // At most 250 hits, best first; equal scores keep the index order.
    QList<VectorHit> topK(const Embedding& query) const;

    qsizetype size() const { return m_slotOf.size(); }
    bool contains(qint64 id) const { return m_slotOf.contains(id); }
    // The kept vector of `id` (256 elements), or an empty list.
    Embedding vector(qint64 id) const;

    static constexpr int blockSlots = 32;
    // The slot array as stored (holes and padding included), for measurements.
    std::span<const std::uint16_t> storage() const { return m_data; }

private:
    void putBytes(qint64 id, QByteArrayView bytes);
    // Keeps `count` elements (the rest zero) in the slot's half-precision form.
    void store(int slot, const float* values, int count);
    int slotFor(qint64 id);
    std::uint16_t* element(int slot, int index);
    void compact();

    // Blocks of blockSlots × 256 binary16 values, element-major.
    std::vector<std::uint16_t, SlabAllocator<std::uint16_t>> m_data;
    std::vector<int> m_exponents;     // scale of each slot: 2 to this power
    std::vector<qint64> m_slotIds;    // id of each used slot, in insertion order
    std::vector<std::uint8_t> m_live; // 0 for a removed slot
    QHash<qint64, int> m_slotOf;
    int m_holes = 0;
    // The largest id put since the index was last empty (removals leave it).
    qint64 m_largestId = 0;
};
