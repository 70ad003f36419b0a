/*
 * Checks that ImageDimensions finds width and height in the leading bytes of PNG, JPEG, BMP, GIF
 * and WebP files, and gives nothing for malformed, truncated or unknown input. The anonymous
 * helpers build each format's header byte by byte, in big- or little-endian order, while encoded()
 * and filled() produce real files through Qt's encoders. read_data() pairs each byte string with
 * an expected size. read() writes those bytes to a temporary file, awaits the asynchronous read()
 * and checks that fromHeader(), given the first kHeaderWindow bytes, agrees on whether a size is
 * found. encodedFiles() and missingFileGivesNothing() cover encoder output and paths that are not
 * readable files.
 */
#include "core/utils/image_dimensions.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

namespace {

// Most significant byte first, and only the low 16 bits are written, so 0x12345 becomes 23 45.
QByteArray be16(int value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char((value >> 8) & 0xFF);
    bytes[1] = char(value & 0xFF);
    return bytes;
}

QByteArray be32(quint32 value)
{
    // The high half goes first, so 640 becomes 00 00 02 80.
    return be16(int(value >> 16)) + be16(int(value & 0xFFFF));
}

// A marker segment: FF, marker, length (counting itself), then filler up to that length.
QByteArray segment(int marker, int length, char filler = '\0')
{
    QByteArray bytes;
    bytes += char(0xFF);
    bytes += char(marker);
    bytes += be16(length);
    // Lengths of 0, 1 or 2 add no filler, so the length-0 and length-1 rows declare less than the
    // four bytes actually written.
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
    // Ten bytes fill out the 17 counted: 2 for the length, 1 for precision, 2 for height and 2 for
    // width.
    bytes += QByteArray(10, '\x01');
    return bytes;
}

// Least significant byte first, the order the BMP, GIF and WebP fields use here.
QByteArray le16(int value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(value & 0xFF);
    bytes[1] = char((value >> 8) & 0xFF);
    return bytes;
}

QByteArray le24(quint32 value)
{
    // Three bytes, low byte first; bits above 24 are dropped, so 0xFFFFFF is the largest value it
    // can hold.
    return le16(int(value & 0xFFFF)) + QByteArray(1, char((value >> 16) & 0xFF));
}

QByteArray le32(quint32 value)
{
    return le16(int(value & 0xFFFF)) + le16(int(value >> 16));
}

// "BM", file size, reserved, pixel offset; then a DIB header of `dibSize` bytes.
QByteArray bmp(quint32 dibSize, const QByteArray& sides)
{
    // The side fields start at offset 18, after 14 bytes of file header and the four-byte DIB
    // size. That is why left(25) in the truncated row cuts the last byte of the height.
    QByteArray bytes = QByteArray("BM") + le32(1000) + le32(0) + le32(54) + le32(dibSize) + sides;
    return bytes + QByteArray(64, '\0');
}

QByteArray gif(const char* version, int width, int height)
{
    // A six-byte version comes first, then width at offset 6 and height at offset 8, so left(9) in
    // the truncated row drops the high byte of the height.
    return QByteArray(version) + le16(width) + le16(height) + QByteArray("\xF7\x00\x00", 3);
}

// A RIFF/WEBP file whose first chunk has the given tag and payload.
QByteArray webp(const char* chunk, const QByteArray& payload)
{
    // The RIFF size counts everything after itself: "WEBP", the chunk tag, the chunk size and the
    // payload, hence payload + 12. The payload starts at offset 20.
    return QByteArray("RIFF") + le32(quint32(payload.size() + 12)) + QByteArray("WEBP") +
           QByteArray(chunk) + le32(quint32(payload.size())) + payload;
}

QByteArray vp8(int width, int height, char frameTag = '\x10')
{
    // A frame tag byte and five fixed bytes come before the 16-bit sides. With the payload at
    // offset 20, the fixed bytes sit at offsets 21 to 25.
    return QByteArray(1, frameTag) + QByteArray("\x02\x00\x9D\x01\x2A", 5) + le16(width) +
           le16(height) + QByteArray(16, '\0');
}

QByteArray vp8l(int width, int height, quint32 version = 0)
{
    // Packs width-1 into bits 0-13 and height-1 into bits 14-27, sets bit 28, and puts the version
    // in bits 29 and up. For 3840x2160 that is 3839 | 2159 << 14 | 1 << 28.
    const quint32 bits =
        quint32(width - 1) | (quint32(height - 1) << 14) | (1u << 28) | (version << 29);
    return QByteArray(1, '\x2F') + le32(bits) + QByteArray(16, '\0');
}

QByteArray vp8x(quint32 width, quint32 height)
{
    // One flags byte and three reserved bytes come first, then width-1 and height-1 as 24-bit
    // fields, for a 10-byte payload; 2560 is stored as 2559.
    return QByteArray("\x10\x00\x00\x00", 4) + le24(width - 1) + le24(height - 1);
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

        // Encoded once and then patched, so each PNG row differs from a real file only in the
        // bytes it replaces.
        const QByteArray png = encoded(filled(1920, 1080), "PNG");
        QTest::newRow("png 1920x1080") << png << QSize(1920, 1080);
        QByteArray zeroWidth = png;
        // The width sits at offset 16, after the 8-byte signature, the 4-byte chunk length and the
        // 4-byte IHDR tag; the height follows at 20.
        zeroWidth.replace(16, 4, be32(0));
        QTest::newRow("png width 0") << zeroWidth << QSize();
        QByteArray zeroHeight = png;
        zeroHeight.replace(20, 4, be32(0));
        QTest::newRow("png height 0") << zeroHeight << QSize();
        // Only the first four bytes are checked, not the rest of the signature or the chunk type.
        QByteArray looseSignature = QByteArray("\x89PNGxxxxxxxxxxxx", 16) + be32(640) + be32(480);
        QTest::newRow("png loose signature") << looseSignature << QSize(640, 480);
        // 23 bytes stop one short of the end of the height field.
        QTest::newRow("png 23 bytes") << png.left(23) << QSize();
        // 0x80000000 fits the 32-bit field but not a signed int, and must give nothing.
        QTest::newRow("png width beyond int")
            << QByteArray("\x89PNGxxxxxxxxxxxx", 16) + be32(0x80000000u) + be32(10) << QSize();

        QTest::newRow("jpeg from encoder") << encoded(filled(640, 480), "JPEG") << QSize(640, 480);
        const QByteArray app0 = segment(0xE0, 16, 'J');
        const QByteArray app1 = segment(0xE1, 40, '\xC0'); // filler that would look like markers
        // APP segments are skipped by their declared length, so the 0xC0 filler inside APP1 is
        // never read as a marker.
        QTest::newRow("jpeg app0 app1 baseline")
            << kSoi + app0 + app1 + frame(0xC0, 1280, 720) << QSize(1280, 720);
        QTest::newRow("jpeg progressive") << kSoi + app0 + frame(0xC2, 801, 601) << QSize(801, 601);
        // A huffman table segment holding bytes that look like a frame header is skipped whole.
        QByteArray dht = QByteArray("\xFF\xC4", 2) + be16(2 + 9) +
                         QByteArray("\xFF\xC0\x00\x11\x08\x00\x05\x00\x07", 9);
        // The length of 11 covers its own two bytes and the nine decoy bytes, so the real frame
        // follows right after them.
        QTest::newRow("jpeg dht skipped") << kSoi + dht + frame(0xC0, 300, 200) << QSize(300, 200);
        // 0xC8 is skipped like any other segment, which leaves the 0xC1 frame to give 64x32.
        QTest::newRow("jpeg 0xC8 not a frame")
            << kSoi + segment(0xC8, 12, '\x05') + frame(0xC1, 64, 32) << QSize(64, 32);
        // Bytes other than 0xFF between segments are passed over until the next marker.
        QTest::newRow("jpeg stray bytes before marker")
            << kSoi + QByteArray("\x00\x12\x34", 3) + frame(0xC0, 10, 20) << QSize(10, 20);
        // A length under 2 cannot cover its own length field, and such a file gives nothing even
        // though a valid frame follows.
        QTest::newRow("jpeg segment length 0")
            << kSoi + segment(0xE0, 0) + QByteArray(20, '\0') + frame(0xC0, 10, 20) << QSize();
        QTest::newRow("jpeg segment length 1")
            << kSoi + segment(0xE0, 1) + QByteArray(20, '\0') + frame(0xC0, 10, 20) << QSize();
        QTest::newRow("jpeg frame width 0") << kSoi + frame(0xC0, 0, 20) << QSize();
        // Keeps the marker, length, precision, height and width, but none of the component bytes
        // that the length of 17 promises.
        QTest::newRow("jpeg frame truncated") << kSoi + frame(0xC0, 10, 20).left(9) << QSize();
        // Two 40000-byte APP1 segments push the frame past byte 80000, beyond the 64 KiB the row
        // name refers to.
        QByteArray bigMetadata = kSoi;
        for (int i = 0; i < 2; ++i)
            bigMetadata += segment(0xE1, 40000, 'x');
        QTest::newRow("jpeg frame beyond 64 KiB") << bigMetadata + frame(0xC0, 10, 20) << QSize();
        QTest::newRow("jpeg only soi") << kSoi + QByteArray(2, '\0') << QSize();

        QTest::newRow("bmp from encoder") << encoded(filled(40, 30), "BMP") << QSize(40, 30);
        QTest::newRow("bmp info header") << bmp(40, le32(1366) + le32(768)) << QSize(1366, 768);
        // quint32(-600) stores -600 in two's complement; a negative height still yields its
        // magnitude, 600.
        QTest::newRow("bmp top-down (negative height)")
            << bmp(124, le32(800) + le32(quint32(-600))) << QSize(800, 600);
        // A 12-byte DIB header holds 16-bit sides, so four bytes at offset 18 carry both of them.
        QTest::newRow("bmp core header 16-bit sides")
            << bmp(12, le16(320) + le16(200)) << QSize(320, 200);
        // Only the height may be negative; a negative width gives nothing.
        QTest::newRow("bmp negative width") << bmp(40, le32(quint32(-5)) + le32(5)) << QSize();
        QTest::newRow("bmp height 0") << bmp(40, le32(5) + le32(0)) << QSize();
        QTest::newRow("bmp unknown header size") << bmp(8, le32(5) + le32(5)) << QSize();
        QTest::newRow("bmp truncated") << bmp(40, le32(5) + le32(5)).left(25) << QSize();

        QTest::newRow("gif89a") << gif("GIF89a", 1024, 640) << QSize(1024, 640);
        QTest::newRow("gif87a") << gif("GIF87a", 1, 65535) << QSize(1, 65535);
        QTest::newRow("gif width 0") << gif("GIF89a", 0, 10) << QSize();
        // GIF88a is refused, so the version after "GIF" is checked too.
        QTest::newRow("gif unknown version") << gif("GIF88a", 10, 10) << QSize();
        QTest::newRow("gif truncated") << gif("GIF89a", 10, 10).left(9) << QSize();

        QTest::newRow("webp lossy") << webp("VP8 ", vp8(1920, 1080)) << QSize(1920, 1080);
        // The top two bits of each side are a scaling hint, not part of it.
        QTest::newRow("webp lossy scaling bits")
            << webp("VP8 ", vp8(0xC000 | 300, 0x4000 | 200)) << QSize(300, 200);
        // '\x11' sets bit 0 of the frame tag, which makes this the non-key frame the row name
        // refers to.
        QTest::newRow("webp lossy not a key frame")
            << webp("VP8 ", vp8(640, 480, '\x11')) << QSize();
        // Byte 24 is the fourth of the five fixed bytes that follow the frame tag at offset 20.
        QByteArray badStartCode = webp("VP8 ", vp8(640, 480));
        badStartCode[24] = '\x00';
        QTest::newRow("webp lossy bad start code") << badStartCode << QSize();
        QTest::newRow("webp lossless") << webp("VP8L", vp8l(3840, 2160)) << QSize(3840, 2160);
        // 16383 fills all 14 bits of height-1, so 16384 is the largest side.
        QTest::newRow("webp lossless 1x16384") << webp("VP8L", vp8l(1, 16384)) << QSize(1, 16384);
        QTest::newRow("webp lossless bad signature")
            << webp("VP8L", QByteArray(1, '\x2E') + vp8l(10, 10).mid(1)) << QSize();
        QTest::newRow("webp lossless version 1") << webp("VP8L", vp8l(10, 10, 1)) << QSize();
        QTest::newRow("webp extended") << webp("VP8X", vp8x(2560, 1440)) << QSize(2560, 1440);
        // 16777216 - 1 fills all 24 bits.
        QTest::newRow("webp extended 24-bit sides")
            << webp("VP8X", vp8x(16777216, 1)) << QSize(16777216, 1);
        // 29 bytes keep the 20 bytes of file and chunk headers, the four flag bytes, the width and
        // two of the three height bytes.
        QTest::newRow("webp extended truncated") << webp("VP8X", vp8x(10, 10)).left(29) << QSize();
        // A valid extended payload under an unknown first chunk tag gives nothing, because the tag
        // decides how the payload is read.
        QTest::newRow("webp unknown chunk") << webp("ALPH", vp8x(10, 10)) << QSize();
        QTest::newRow("riff but not webp")
            << QByteArray("RIFF") + le32(30) + QByteArray("WAVEfmt ") + QByteArray(30, '\0')
            << QSize();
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

        // waitFor blocks in a local event loop until the coroutine delivers its result.
        const std::optional<QSize> size = QCoro::waitFor(ImageDimensions::read(path));
        // An invalid expected size means read() must return no value at all.
        QCOMPARE(size.has_value(), expected.isValid());
        if (size)
            QCOMPARE(*size, expected);
        // Only whether a size is found is compared here, not the size itself, for a header window
        // cut from the same bytes.
        QCOMPARE(
            ImageDimensions::fromHeader(bytes.left(ImageDimensions::kHeaderWindow)).has_value(),
            expected.isValid());
    }

    // Files written by Qt's own encoders (the WebP plugin when it is installed), lossy and
    // lossless.
    void encodedFiles_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("quality");
        QTest::newRow("bmp") << QByteArray("bmp") << -1;
        QTest::newRow("webp lossy") << QByteArray("webp") << 80;
        QTest::newRow("webp lossless") << QByteArray("webp") << 100;
    }

    void encodedFiles()
    {
        QFETCH(QByteArray, format);
        QFETCH(int, quality);
        // Rows whose format has no writer, such as WebP without its plugin, are skipped rather
        // than failed.
        if (!QImageWriter::supportedImageFormats().contains(format))
            QSKIP("no image writer for this format");
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(quality);
        QVERIFY2(writer.write(filled(333, 222)), qPrintable(writer.errorString()));
        // The whole encoded file is passed to fromHeader(), not a window of it.
        QCOMPARE(ImageDimensions::fromHeader(bytes), std::optional<QSize>(QSize(333, 222)));
    }

    void missingFileGivesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(!QCoro::waitFor(ImageDimensions::read(dir.filePath("missing.png"))).has_value());
        // readNow() is the blocking form; here it is given a directory instead of a file.
        QVERIFY(!ImageDimensions::readNow(dir.path()).has_value()); // a folder
    }
};

QTEST_GUILESS_MAIN(TestImageDimensions)
#include "tst_image_dimensions.moc"
