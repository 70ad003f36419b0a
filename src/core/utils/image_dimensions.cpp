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

std::optional<QSize> ImageDimensions::fromHeader(QByteArrayView bytes)
{
    if (auto png = fromPngHeader(bytes))
        return png;
    return fromJpegHeader(bytes);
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
