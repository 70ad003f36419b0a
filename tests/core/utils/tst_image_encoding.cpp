/*
 * Checks ImageEncoding, which scales an image file so that its longer side is at most 1024 pixels
 * and returns it as single-line base64 PNG. targetSize() is tested on sizes alone. toBase64Png()
 * is awaited through QCoro on three kinds of input: files from Qt's encoders, broken files, and
 * hand-built one-bit PNGs whose declared size, not their file size, decides whether they are
 * refused. Results are decoded and checked for size and colour, and the source bytes are checked
 * to be unchanged.
 */
#include "core/utils/image_encoding.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

namespace {

// A bitwise CRC-32 with the reflected polynomial that PNG uses. 0u - (crc & 1u) is all ones when
// the low bit is set and zero otherwise, so the polynomial is XORed in only then.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

QByteArray chunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    // The length counts only the data, while the CRC covers type and data.
    return be32(quint32(data.size())) + typed + be32(crc32(typed));
}

// A valid black one-bit PNG: tiny on disk whatever size it declares.
QByteArray blackBilevelPng(int width, int height)
{
    // The IHDR body holds width, height, bit depth 1 and colour type 0, then zero compression,
    // filter and interlace bytes: 13 bytes in all.
    QByteArray header = be32(quint32(width)) + be32(quint32(height));
    header += char(1); // bit depth
    header += char(0); // grey scale
    header += QByteArray(3, '\0');
    // Each scanline is a 0 filter byte plus one bit per pixel, rounded up; a width of 3000 gives 1
    // + 375 = 376 bytes.
    QByteArray row(1 + (width + 7) / 8, '\0');
    QByteArray raw;
    raw.reserve(row.size() * height);
    for (int y = 0; y < height; ++y)
        raw += row;
    // All-zero rows compress to almost nothing, so even 12000x9000 stays under a megabyte on disk.
    const QByteArray zlib = qCompress(raw, 9).mid(4); // qCompress prefixes the length
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) +
           chunk("IEND", {});
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // Returns an empty path when the file cannot be created.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

QString writeImage(const QTemporaryDir& dir, const QString& name, int width, int height,
                   const char* format)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(30, 120, 200));
    const QString path = dir.filePath(name);
    // An empty path means no writer exists for format, which the caller reports as a failure.
    return image.save(path, format) ? path : QString();
}

QImage decodePng(const QString& base64)
{
    const QByteArray png = QByteArray::fromBase64(base64.toLatin1());
    // Output that is not PNG becomes a null image, so its size check fails.
    if (!png.startsWith("\x89PNG"))
        return {};
    return QImage::fromData(png, "PNG");
}

} // namespace

class TestImageEncoding : public QObject {
    Q_OBJECT

private slots:
    void targetSize_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("expected");
        // The longer side becomes 1024 and the other side scales by the same factor: 3000 × 1024 /
        // 4000 = 768.
        QTest::newRow("4000x3000") << QSize(4000, 3000) << QSize(1024, 768);
        QTest::newRow("1024x600 kept") << QSize(1024, 600) << QSize(1024, 600);
        // 1001 × 1024 / 3000 = 341.67, which rounds to 342; the portrait row swaps the sides.
        QTest::newRow("3000x1001") << QSize(3000, 1001) << QSize(1024, 342);
        QTest::newRow("portrait 1001x3000") << QSize(1001, 3000) << QSize(342, 1024);
        // 1 × 1024 / 2048 = 0.5 rounds up to 1, so the short side keeps one pixel.
        QTest::newRow("half rounds up") << QSize(2048, 1) << QSize(1024, 1);
        // Sizes already within 1024 are not enlarged.
        QTest::newRow("small kept") << QSize(10, 7) << QSize(10, 7);
    }

    void targetSize()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, expected);
        QCOMPARE(ImageEncoding::targetSize(source), expected);
    }

    void encodesScaledPng_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("png 4000x3000")
            << QSize(4000, 3000) << QByteArray("PNG") << QSize(1024, 768);
        QTest::newRow("jpeg 3000x1001")
            << QSize(3000, 1001) << QByteArray("JPEG") << QSize(1024, 342);
        QTest::newRow("bmp 1024x600") << QSize(1024, 600) << QByteArray("BMP") << QSize(1024, 600);
        // Qt's image-format plugins are a run-time dependency: without them WebP files have
        // neither text nor a cloud preview.
        QTest::newRow("webp 2048x1000")
            << QSize(2048, 1000) << QByteArray("WEBP") << QSize(1024, 500);
    }

    void encodesScaledPng()
    {
        QFETCH(QSize, source);
        QFETCH(QByteArray, format);
        QFETCH(QSize, expected);
        QTemporaryDir dir;
        const QString path = writeImage(dir, "image." + format.toLower(), source.width(),
                                        source.height(), format.constData());
        QVERIFY2(!path.isEmpty(), qPrintable("no image writer for " + format));
        // The source is read before encoding so that the final comparison can show it was not
        // rewritten.
        const QByteArray before = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        const std::optional<QString> base64 = QCoro::waitFor(ImageEncoding::toBase64Png(path));
        QVERIFY(base64.has_value());
        QVERIFY(!base64->contains(u'\n'));
        const QImage decoded = decodePng(*base64);
        QCOMPARE(decoded.size(), expected);
        // The fill's blue channel is 200; a threshold of 150 allows for JPEG and scaling error.
        QCOMPARE(QColor(decoded.pixel(decoded.width() / 2, decoded.height() / 2)).blue() > 150,
                 true);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before); // the source is never written
    }

    void failuresGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("create");
        // The "missing" row passes a path that was never created.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("not an image") << QByteArray("hello, this is text") << true;
        QTest::newRow("truncated png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << true;
    }

    void failuresGiveNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, create);
        QTemporaryDir dir;
        const QString path = create ? writeFile(dir, "x.png", bytes) : dir.filePath("none.png");
        QVERIFY(!QCoro::waitFor(ImageEncoding::toBase64Png(path)).has_value());
    }

    void refusesDecompressionBombs()
    {
        QTemporaryDir dir;
        // The same construction decodes at a modest size ...
        const QString modest = writeFile(dir, "modest.png", blackBilevelPng(3000, 2000));
        const std::optional<QString> encoded = QCoro::waitFor(ImageEncoding::toBase64Png(modest));
        QVERIFY(encoded.has_value());
        QCOMPARE(decodePng(*encoded).size(), QSize(1024, 683));
        // ... and is refused when it declares more than 100 million pixels.
        const QString bomb = writeFile(dir, "bomb.png", blackBilevelPng(12'000, 9'000));
        QVERIFY(QFileInfo(bomb).size() < 1'000'000);
        QVERIFY(!QCoro::waitFor(ImageEncoding::toBase64Png(bomb)).has_value());
    }
};

QTEST_GUILESS_MAIN(TestImageEncoding)
#include "tst_image_encoding.moc"
