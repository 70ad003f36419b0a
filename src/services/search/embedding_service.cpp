/*
 * Converts embeddings to and from little-endian float bytes, so stored blobs read the same on any
 * host byte order.
 */
#include "services/search/embedding_service.h"

#include <QtEndian>

#include <cstring>

QByteArray EmbeddingService::encode(const Embedding& vector)
{
    // 256 floats give 1024 bytes; the loop overwrites every byte, so the buffer may start
    // uninitialised.
    QByteArray bytes(vector.size() * qsizetype(sizeof(float)), Qt::Uninitialized);
    char* out = bytes.data();
    for (const float value : vector) {
        qToLittleEndian<float>(value, out);
        out += sizeof(float);
    }
    return bytes;
}

std::optional<Embedding> EmbeddingService::decode(QByteArrayView blob)
{
    if (blob.size() != encodedSize) {
        return std::nullopt;
    }
    return decodeAnySize(blob);
}

Embedding EmbeddingService::decodeAnySize(QByteArrayView blob)
{
    // Integer division drops a partial trailing float: 1023 bytes decode to 255 elements.
    const qsizetype count = blob.size() / qsizetype(sizeof(float));
    Embedding vector(count);
    const char* in = blob.data();
    for (qsizetype i = 0; i < count; ++i) {
        vector[i] = qFromLittleEndian<float>(in + i * qsizetype(sizeof(float)));
    }
    return vector;
}
