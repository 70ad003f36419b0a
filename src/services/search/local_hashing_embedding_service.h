#pragma once

#include "services/search/embedding_service.h"

#include <cstdint>

// The hashing trick over words and adjacent word pairs: needs no model and no network. Vectors
// are bit-identical for the same text on every machine.
class LocalHashingEmbeddingService : public EmbeddingService {
public:
    Embedding embed(const QString& text) const override;

    // 31-bit FNV-1a over UTF-16 code units; the empty string gives 2166136261.
    static std::uint32_t _fnv1a(const QString& text);
    // Element index of a hash: its low 8 bits.
    static int bucketOf(std::uint32_t hash) { return int(hash & 255u); }
    // -1 when bit 17 of the hash is set, else +1.
    static double signOf(std::uint32_t hash) { return (hash & 131072u) ? -1.0 : 1.0; }
};
