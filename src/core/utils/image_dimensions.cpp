#include "core/utils/image_dimensions.h"

#include <QFile>

#include <limits>

namespace {

quint32 bigEndian32(QByteArrayView bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
           (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

quint16 bigEndian16(QByteArrayView bytes, qsizetype at)
{
    return quint16((quint16(quint8(bytes[at])) << 8) | quint16(quint8(bytes[at + 1])));
}

quint16 littleEndian16(QByteArrayView bytes, qsizetype at)
{
    return quint16(quint16(quint8(bytes[at])) | (quint16(quint8(bytes[at + 1])) << 8));
}

quint32 littleEndian24(QByteArrayView bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | (quint32(quint8(bytes[at + 1])) << 8) |
           (quint32(quint8(bytes[at + 2])) << 16);
}

quint32 littleEndian32(QByteArrayView bytes, qsizetype at)
{
    return littleEndian24(bytes, at) | (quint32(quint8(bytes[at + 3])) << 24);
}

bool startsWith(QByteArrayView bytes, qsizetype at, QByteArrayView tag)
{
    return bytes.size() >= at + tag.size() && bytes.sliced(at, tag.size()) == tag;
}

bool isFrameHeaderMarker(quint8 marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<QSize> positiveSize(quint32 width, quint32 height)
{
    // QSize holds ints; a side beyond that range is no sane image.
    constexpr quint32 limit = quint32(std::numeric_limits<int>::max());
    if (width == 0 || height == 0 || width > limit || height > limit)
        return std::nullopt;
    return QSize(int(width), int(height));
}

} // namespace

std::optional<QSize> ImageDimensions::fromPngHeader(QByteArrayView bytes)
{
    if (bytes.size() < 24)
        return std::nullopt;
    if (quint8(bytes[0]) != 0x89 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G')
        return std::nullopt;
    return positiveSize(bigEndian32(bytes, 16), bigEndian32(bytes, 20));
}

std::optional<QSize> ImageDimensions::fromJpegHeader(QByteArrayView bytes)
{
    if (bytes.size() < 4 || quint8(bytes[0]) != 0xFF || quint8(bytes[1]) != 0xD8)
        return std::nullopt;
    qsizetype position = 2;
    while (position + 9 < bytes.size()) {
        if (quint8(bytes[position]) != 0xFF) {
            ++position;
            continue;
        }
        const quint8 marker = quint8(bytes[position + 1]);
        if (isFrameHeaderMarker(marker)) {
            const quint16 height = bigEndian16(bytes, position + 5);
            const quint16 width = bigEndian16(bytes, position + 7);
            return positiveSize(width, height);
        }
        const quint16 length = bigEndian16(bytes, position + 2);
        if (length < 2)
            return std::nullopt;
        position += qsizetype(length) + 2;
    }
    return std::nullopt;
}

std::optional<QSize> ImageDimensions::fromBmpHeader(QByteArrayView bytes)
{
    // File header (14 bytes), then the DIB header, whose first field is its own size.
    if (bytes.size() < 18 || !startsWith(bytes, 0, "BM"))
        return std::nullopt;
    const quint32 dibSize = littleEndian32(bytes, 14);
    if (dibSize == 12) {
        // OS/2 1.x core header: unsigned 16-bit sides.
        if (bytes.size() < 22)
            return std::nullopt;
        return positiveSize(littleEndian16(bytes, 18), littleEndian16(bytes, 20));
    }
    if (dibSize < 16 || bytes.size() < 26)
        return std::nullopt;
    // Signed 32-bit sides; a negative height marks rows stored top-down.
    const qint64 width = qint32(littleEndian32(bytes, 18));
    const qint64 height = qint32(littleEndian32(bytes, 22));
    if (width <= 0)
        return std::nullopt;
    return positiveSize(quint32(width), quint32(height < 0 ? -height : height));
}

std::optional<QSize> ImageDimensions::fromGifHeader(QByteArrayView bytes)
{
    // The logical screen: the canvas every frame is drawn on.
    if (bytes.size() < 10 || !(startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a")))
        return std::nullopt;
    return positiveSize(littleEndian16(bytes, 6), littleEndian16(bytes, 8));
}

std::optional<QSize> ImageDimensions::fromWebpHeader(QByteArrayView bytes)
{
    // RIFF container: "RIFF", size, "WEBP", then the first chunk's tag and size; its payload
    // starts at 20.
    if (!startsWith(bytes, 0, "RIFF") || !startsWith(bytes, 8, "WEBP"))
        return std::nullopt;
    if (startsWith(bytes, 12, "VP8 ")) {
        // Lossy: a 3-byte frame tag (bit 0 clear on a key frame), the start code 9D 01 2A, then
        // 14-bit width and height (the top two bits are a scaling hint).
        if (bytes.size() < 30 || (quint8(bytes[20]) & 0x01) != 0 ||
            !startsWith(bytes, 23, "\x9D\x01\x2A"))
            return std::nullopt;
        return positiveSize(littleEndian16(bytes, 26) & 0x3FFF, littleEndian16(bytes, 28) & 0x3FFF);
    }
    if (startsWith(bytes, 12, "VP8L")) {
        // Lossless: the signature 0x2F, then width - 1 and height - 1 in 14 bits each and a
        // 3-bit version that must be 0.
        if (bytes.size() < 25 || quint8(bytes[20]) != 0x2F)
            return std::nullopt;
        const quint32 bits = littleEndian32(bytes, 21);
        if ((bits >> 29) != 0)
            return std::nullopt;
        return positiveSize((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (startsWith(bytes, 12, "VP8X")) {
        // Extended: flags and three reserved bytes, then canvas width - 1 and height - 1 in
        // 24 bits each.
        if (bytes.size() < 30)
            return std::nullopt;
        return positiveSize(littleEndian24(bytes, 24) + 1, littleEndian24(bytes, 27) + 1);
    }
    return std::nullopt;
}

std::optional<QSize> ImageDimensions::fromHeader(QByteArrayView bytes)
{
    // The signatures exclude one another, so the order only saves work for the common formats.
    for (auto reader :
         {fromPngHeader, fromJpegHeader, fromWebpHeader, fromBmpHeader, fromGifHeader}) {
        if (auto size = reader(bytes))
            return size;
    }
    return std::nullopt;
}

std::optional<QSize> ImageDimensions::readNow(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(kHeaderWindow);
    file.close();
    return fromHeader(header);
}

QCoro::Task<std::optional<QSize>> ImageDimensions::read(QString path)
{
    co_return readNow(path);
}
