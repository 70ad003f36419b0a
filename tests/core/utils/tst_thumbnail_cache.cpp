/*
 * Tests ThumbnailCache against a cache root inside one temporary directory that every test in the
 * class shares; each test builds its own cache over that root and writes its own source files. The
 * static fullDecodes() counter is read before and after load(), so each test counts only its own
 * full decodes of a source file. That count shows whether a stored thumbnail, a foreign one or a
 * recorded failure served the request. uriFor(), thumbnailPath() and failurePath() expose the
 * cache's file names, so tests can inspect entries or plant their own.
 */
#include "core/utils/thumbnail_cache.h"
#include "support/library_fixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An MD5 of the whole file, used to show that the cache never rewrites the source.
QByteArray md5Of(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5);
}

} // namespace

// Cards' images through the freedesktop thumbnail cache: written once by the standard, read
// back without decoding the file again, renewed when the file changes, never for broken files,
// and the files themselves never touched.
class TestThumbnailCache : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so files and cache entries persist from one test function
    // to the next.
    QTemporaryDir m_dir;
    QString root() const { return m_dir.filePath("cache/thumbnails"); }

    QString screenshot(const QString& name, QSize size, QColor color = QColor(0x3B82F6))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }

private slots:
    void secondLoadReadsTheStoredThumbnail()
    {
        const ThumbnailCache cache(root());
        const QString path = screenshot("my shot #1.png", QSize(1920, 1080));
        const QByteArray before = md5Of(path);
        const QDateTime modified = QFileInfo(path).lastModified();

        const int decodes = ThumbnailCache::fullDecodes();
        const QImage first = cache.load(path, 512);
        // 1920x1080 scaled to a longer side of 512 gives 512x288, since 1080 × 512 / 1920 = 288.
        QCOMPARE(first.size(), QSize(512, 288));
        QCOMPARE(ThumbnailCache::fullDecodes(), decodes + 1);

        // Stored by the standard: MD5 of the file URI, the URI and the mtime as keys, owner only.
        const QString uri = ThumbnailCache::uriFor(path);
        // The space and # in the file name are percent-encoded, and the hash is taken of that
        // encoded URI.
        QVERIFY(uri.startsWith("file:///"));
        QVERIFY(uri.contains("my%20shot%20%231.png"));
        const QString stored =
            root() + "/x-large/" +
            QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex() + ".png";
        QCOMPARE(cache.thumbnailPath(uri, "x-large"), stored);
        const QImage thumbnail(stored);
        QCOMPARE(thumbnail.size(), QSize(512, 288));
        QCOMPARE(thumbnail.text("Thumb::URI"), uri);
        // MTime is stored in whole seconds since the epoch.
        QCOMPARE(thumbnail.text("Thumb::MTime").toLongLong(), modified.toSecsSinceEpoch());
        QCOMPARE(thumbnail.text("Thumb::Image::Width"), QStringLiteral("1920"));
        QCOMPARE(QFileInfo(stored).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());

        // A second load at the same size is served from disk without a decode.
        const QImage second = cache.load(path, 512);
        QCOMPARE(second.size(), QSize(512, 288));
        QCOMPARE(ThumbnailCache::fullDecodes(), decodes + 1);

        // The image file itself is untouched.
        QCOMPARE(md5Of(path), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
    }

    void changedFileIsDecodedAgain()
    {
        const ThumbnailCache cache(root());
        const QString path = screenshot("changing.png", QSize(800, 600), Qt::red);
        cache.load(path);
        // Another picture at the same path, one minute later.
        screenshot("changing.png", QSize(800, 600), Qt::green);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                 QFileDevice::FileModificationTime));
        file.close();
        const int decodes = ThumbnailCache::fullDecodes();
        const QImage image = cache.load(path);
        QCOMPARE(ThumbnailCache::fullDecodes(), decodes + 1);
        // The new colour shows the thumbnail was rebuilt rather than taken from the stale entry.
        QCOMPARE(image.pixelColor(10, 10), QColor(Qt::green));
    }

    void foreignLargeThumbnailServesSmallRequests()
    {
        const ThumbnailCache cache(root());
        const QString path = screenshot("foreign.png", QSize(1000, 500));
        // A thumbnail planted the way another program would store it, with URI and MTime set, in
        // the large folder.
        QImage thumbnail(256, 128, QImage::Format_RGB32);
        thumbnail.fill(Qt::yellow);
        thumbnail.setText("Thumb::URI", ThumbnailCache::uriFor(path));
        thumbnail.setText("Thumb::MTime",
                          QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
        const QString large = cache.thumbnailPath(ThumbnailCache::uriFor(path), "large");
        QVERIFY(QDir().mkpath(QFileInfo(large).path()));
        QVERIFY(thumbnail.save(large));
        const int decodes = ThumbnailCache::fullDecodes();
        // A 200-pixel request is met by the 256-wide large entry without decoding.
        QCOMPARE(cache.load(path, 200).pixelColor(5, 5), QColor(Qt::yellow));
        QCOMPARE(ThumbnailCache::fullDecodes(), decodes);
        // A card-sized request needs more than the large one gives.
        QCOMPARE(cache.load(path, 512).size(), QSize(512, 256));
        QCOMPARE(ThumbnailCache::fullDecodes(), decodes + 1);
    }

    void badFilesGiveNoImage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("remembered");
        // An empty file gives no image and leaves no failure record; every other row is recorded.
        QTest::newRow("zero bytes") << QByteArray() << false;
        QTest::newRow("not an image") << QByteArray("hello, this is text") << true;
        QTest::newRow("truncated png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << true;
        QTest::newRow("20000 by 20000") << LibraryFixture::pngClaiming(20000, 20000) << true;
    }
    void badFilesGiveNoImage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, remembered);
        const ThumbnailCache cache(root());
        // The row tag names the file, so each row has its own path and failure entry.
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QVERIFY(cache.load(path).isNull());
        // The first load may decode, so counting starts only after it.
        const int decodes = ThumbnailCache::fullDecodes();
        QVERIFY(cache.load(path).isNull());
        // A broken file is never decoded twice: it is recorded until it changes.
        QCOMPARE(ThumbnailCache::fullDecodes(), decodes);
        QCOMPARE(QFileInfo::exists(cache.failurePath(ThumbnailCache::uriFor(path))), remembered);
    }

    void missingFileGivesNoImage()
    {
        const ThumbnailCache cache(root());
        // A path in a folder that does not exist gives a null image.
        QVERIFY(cache.load(m_dir.filePath("deleted-folder/gone.png")).isNull());
    }
};

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "tst_thumbnail_cache.moc"
