#pragma once

#include <QSize>
#include <QString>

#include <QCoroTask>

#include <optional>

// Any image file the decoder can read, as the base64 text of a PNG at most 1024 pixels on its
// longer side (first frame only). Never throws: failures give no result.
class ImageEncoding {
public:
    static constexpr int kMaxSide = 1024;
    // Images declaring more pixels than this are refused before decoding.
    static constexpr qint64 kMaxSourcePixels = 100'000'000;

    static QCoro::Task<std::optional<QString>> toBase64Png(QString path);
    // The same, synchronously.
    static std::optional<QString> toBase64PngNow(const QString& path);

    // The size an image of `source` is sent at: scaled so the longer side is at most 1024, each
    // side rounded to nearest with halves away from zero.
    static QSize targetSize(QSize source);
};
