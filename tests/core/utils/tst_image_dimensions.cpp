#include "core/utils/image_dimensions.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

namespace {

QByteArray be16(int value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char((value >> 8) & 0xFF);
    bytes[1] = char(value & 0xFF);
    return bytes;
}

QByteArray be32(quint32 value)
{
    return be16(int(value >> 16)) + be16(int(value & 0xFFFF));
}

// A marker segment: FF, marker, length (counting itself), then filler up to that length.
QByteArray segment(int marker, int length, char filler = '\0')
{
    QByteArray bytes;
    bytes += char(0xFF);
    bytes += char(marker);
    bytes += be16(length);
    if (length > 2)
        bytes += QByteArray(length - 2, filler);
    return bytes;
}

// A frame header: length 17, precision 8, height, width, three components.
QByteArray frame(int marker, int width, int height)
{
    QByteArray bytes;
    bytes += char(0xFF);
    bytes += char(marker);
    bytes += be16(17);
    bytes += char(8);
    bytes += be16(height);
    bytes += be16(width);
    bytes += QByteArray(10, '\x01');
    return bytes;
}

const QByteArray kSoi("\xFF\xD8", 2);

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

} // namespace

class TestImageDimensions : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("expected"); // an invalid size means no result

        const QByteArray png = encoded(filled(1920, 1080), "PNG");
        QTest::newRow("png 1920x1080") << png << QSize(1920, 1080);
        QByteArray zeroWidth = png;
        zeroWidth.replace(16, 4, be32(0));
        QTest::newRow("png width 0") << zeroWidth << QSize();
        QByteArray zeroHeight = png;
        zeroHeight.replace(20, 4, be32(0));
        QTest::newRow("png height 0") << zeroHeight << QSize();
        // Only the first four bytes are checked, not the rest of the signature or the chunk type.
        QByteArray looseSignature = QByteArray("\x89PNGxxxxxxxxxxxx", 16) + be32(640) + be32(480);
        QTest::newRow("png loose signature") << looseSignature << QSize(640, 480);
        QTest::newRow("png 23 bytes") << png.left(23) << QSize();
        QTest::newRow("png width beyond int")
            << QByteArray("\x89PNGxxxxxxxxxxxx", 16) + be32(0x80000000u) + be32(10) << QSize();

        QTest::newRow("jpeg from encoder") << encoded(filled(640, 480), "JPEG") << QSize(640, 480);
        const QByteArray app0 = segment(0xE0, 16, 'J');
        const QByteArray app1 = segment(0xE1, 40, '\xC0'); // filler that would look like markers
        QTest::newRow("jpeg app0 app1 baseline")
            << kSoi + app0 + app1 + frame(0xC0, 1280, 720) << QSize(1280, 720);
        QTest::newRow("jpeg progressive") << kSoi + app0 + frame(0xC2, 801, 601) << QSize(801, 601);
        // A huffman table segment holding bytes that look like a frame header is skipped whole.
        QByteArray dht = QByteArray("\xFF\xC4", 2) + be16(2 + 9) +
                         QByteArray("\xFF\xC0\x00\x11\x08\x00\x05\x00\x07", 9);
        QTest::newRow("jpeg dht skipped") << kSoi + dht + frame(0xC0, 300, 200) << QSize(300, 200);
        QTest::newRow("jpeg 0xC8 not a frame")
            << kSoi + segment(0xC8, 12, '\x05') + frame(0xC1, 64, 32) << QSize(64, 32);
        QTest::newRow("jpeg stray bytes before marker")
            << kSoi + QByteArray("\x00\x12\x34", 3) + frame(0xC0, 10, 20) << QSize(10, 20);
        QTest::newRow("jpeg segment length 0")
            << kSoi + segment(0xE0, 0) + QByteArray(20, '\0') + frame(0xC0, 10, 20) << QSize();
        QTest::newRow("jpeg segment length 1")
            << kSoi + segment(0xE0, 1) + QByteArray(20, '\0') + frame(0xC0, 10, 20) << QSize();
        QTest::newRow("jpeg frame width 0") << kSoi + frame(0xC0, 0, 20) << QSize();
        QTest::newRow("jpeg frame truncated") << kSoi + frame(0xC0, 10, 20).left(9) << QSize();
        QByteArray bigMetadata = kSoi;
        for (int i = 0; i < 2; ++i)
            bigMetadata += segment(0xE1, 40000, 'x');
        QTest::newRow("jpeg frame beyond 64 KiB") << bigMetadata + frame(0xC0, 10, 20) << QSize();
        QTest::newRow("jpeg only soi") << kSoi + QByteArray(2, '\0') << QSize();

        QTest::newRow("bmp") << encoded(filled(40, 30), "BMP") << QSize();
        QTest::newRow("three bytes") << QByteArray("\xFF\xD8\xFF", 3) << QSize();
        QTest::newRow("empty") << QByteArray() << QSize();
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("image.bin");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        const std::optional<QSize> size = QCoro::waitFor(ImageDimensions::read(path));
        QCOMPARE(size.has_value(), expected.isValid());
        if (size)
            QCOMPARE(*size, expected);
        QCOMPARE(
            ImageDimensions::fromHeader(bytes.left(ImageDimensions::kHeaderWindow)).has_value(),
            expected.isValid());
    }

    void missingFileGivesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(!QCoro::waitFor(ImageDimensions::read(dir.filePath("missing.png"))).has_value());
        QVERIFY(!ImageDimensions::readNow(dir.path()).has_value()); // a folder
    }
};

QTEST_GUILESS_MAIN(TestImageDimensions)
#include "tst_image_dimensions.moc"
