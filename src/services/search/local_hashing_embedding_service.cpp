/*
 * Turns a text into a fixed-length vector by the hashing trick. Each distinct token adds a
 * log-scaled count weight, and each adjacent token pair adds a fixed weight, at the element chosen
 * by the hash's low bits and with the sign chosen by bit 17. The result is then scaled to unit
 * length.
 */
#include "services/search/local_hashing_embedding_service.h"

#include "core/utils/text_utils.h"

#include <QHash>

#include <cmath>

namespace {

// Each adjacent pair adds this weight, less than the 1.0 that a token seen once adds.
constexpr double pairWeight = 0.6;

// Each step is done in double precision and stored back into the float element, so the vector
// depends on the order of the additions: keep it.
void addAt(Embedding& vector, std::uint32_t hash, double weight)
{
    float& element = vector[LocalHashingEmbeddingService::bucketOf(hash)];
    element = float(double(element) + LocalHashingEmbeddingService::signOf(hash) * weight);
}

} // namespace

std::uint32_t LocalHashingEmbeddingService::_fnv1a(const QString& text)
{
    std::uint32_t h = 2166136261u;
    for (const QChar c : text) {
        // The multiplication wraps modulo 2^32, and the mask then clears the top bit, so every
        // step and the result stay within 31 bits.
        h = ((h ^ std::uint32_t(c.unicode())) * 16777619u) & 0x7FFFFFFFu;
    }
    return h;
}

Embedding LocalHashingEmbeddingService::embed(const QString& text) const
{
    Embedding vector(dimensions, 0.0f);
    const QStringList tokens = TextUtils::tokenize(text);
    if (tokens.isEmpty()) {
        return vector;
    }

    // Tokens are counted first, so each distinct token adds once, in order of first appearance,
    // which fixes the order of the float additions.
    QStringList distinct;
    QHash<QString, int> counts;
    counts.reserve(tokens.size());
    for (const QString& token : tokens) {
        auto it = counts.find(token);
        if (it == counts.end()) {
            counts.insert(token, 1);
            distinct.append(token);
        } else {
            ++it.value();
        }
    }
    const double ln2 = std::log(2.0);
    for (const QString& token : distinct) {
        // The weight is 1 + log2(count): a token seen once adds 1.0, twice adds 2.0, four times
        // adds 3.0.
        addAt(vector, _fnv1a(token), std::log(double(counts.value(token))) / ln2 + 1.0);
    }

    QString pair;
    // Pairs come from the token sequence with repeats kept: "a b a b" adds a_b twice and b_a once.
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        pair.clear();
        pair.append(tokens[i]).append(u'_').append(tokens[i + 1]);
        addAt(vector, _fnv1a(pair), pairWeight);
    }

    double sum = 0.0;
    for (const float value : std::as_const(vector)) {
        sum += double(value) * double(value);
    }
    // When the additions cancel to an all-zero vector, it is returned as is instead of being
    // divided by zero.
    if (sum > 0.0) {
        const double scale = 1.0 / std::sqrt(sum);
        for (float& value : vector) {
            value = float(double(value) * scale);
        }
    }
    return vector;
}
