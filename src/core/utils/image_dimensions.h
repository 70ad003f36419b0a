#pragma once

#include <QByteArrayView>
#include <QSize>
#include <QString>

#include <QCoroTask>

#include <optional>

// Pixel width and height of a PNG, JPEG, WebP (lossy, lossless or extended), BMP or GIF file from
// its first 64 KiB, without decoding the image.
// Never throws: anything unreadable or unknown gives no result. A result has both sides > 0.
class ImageDimensions {
public:
    static constexpr qint64 kHeaderWindow = 65'536;

    static QCoro::Task<std::optional<QSize>> read(QString path);
    // The same, synchronously (for callers outside a coroutine).
    static std::optional<QSize> readNow(const QString& path);

    // The header walks on bytes already read.
    static std::optional<QSize> fromHeader(QByteArrayView bytes);
    static std::optional<QSize> fromPngHeader(QByteArrayView bytes);
    static std::optional<QSize> fromJpegHeader(QByteArrayView bytes);
    static std::optional<QSize> fromWebpHeader(QByteArrayView bytes);
    static std::optional<QSize> fromBmpHeader(QByteArrayView bytes);
    // The logical screen size (the canvas of every frame).
    static std::optional<QSize> fromGifHeader(QByteArrayView bytes);
};
