#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// An embedding: 256 single-precision floats, unit length for a text with tokens, zero otherwise.
using Embedding = QList<float>;

// Turns text into embeddings and embeddings into their stored bytes.
class EmbeddingService {
public:
    static constexpr int dimensions = 256;
    static constexpr int encodedSize = dimensions * 4; // bytes of the stored BLOB

    virtual ~EmbeddingService() = default;

    virtual Embedding embed(const QString& text) const = 0;

    // The stored BLOB: each float's IEEE 754 bytes, little-endian, in element order, no header
    // (4 bytes per element: 1024 for a 256-element vector).
    static QByteArray encode(const Embedding& vector);
    // The vector of a stored BLOB; none unless it is exactly 1024 bytes.
    static std::optional<Embedding> decode(QByteArrayView blob);
    // Byte count / 4 elements (rounded down), little-endian, whatever the size.
    static Embedding decodeAnySize(QByteArrayView blob);
};
