/*
 * Serves thumbnails of image files from a freedesktop-style cache under m_root and decodes a file
 * only when no stored image matches it. load builds a Source from the file's absolute path, URI,
 * modification time and size. It then tries the x-large folder, the large folder for small
 * requests, and the failure folder through readValid, which accepts a stored PNG only when matches
 * finds the same URI and mtime. On a miss it decodes at the box size and passes the result to
 * store, or writes a marker through recordFailure; both create owner-only folders with
 * ensureFolder and write through writePng.
 */
#include "core/utils/thumbnail_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

// Shared by every instance and updated without a lock, hence atomic.
std::atomic<int> ThumbnailCache::s_fullDecodes{0};

namespace {

// These two keys are what matches compares; store and recordFailure write both.
const QString uriKey = QStringLiteral("Thumb::URI");
const QString mtimeKey = QStringLiteral("Thumb::MTime");
const QString xLargeFolder = QStringLiteral("x-large");
const QString largeFolder = QStringLiteral("large");
// Where the thumbnail standard keeps the files this program could not decode.
const QString failFolder = QStringLiteral("fail/lorimek-") + QStringLiteral(LORIMEK_VERSION);

// Applied to every written PNG and every folder this code creates, so only the owner can read
// cached images.
constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions ownerOnlyFolder =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Creates the folder and every missing parent below `root` as owner-only.
bool ensureFolder(const QString& root, const QString& folder)
{
    // An existing folder returns at once and its permissions are left as they are.
    if (QFileInfo(folder).isDir()) {
        return true;
    }
    // Checked before mkpath, because afterwards the root always exists.
    const bool rootExisted = QFileInfo(root).isDir();
    if (!QDir().mkpath(folder)) {
        return false;
    }
    if (!rootExisted) {
        QFile::setPermissions(root, ownerOnlyFolder);
    }
    // Walks from the leaf upward and stops once the path is no longer than root: with root
    // /c/thumbnails and folder /c/thumbnails/fail/x it restricts fail/x, then fail, and never the
    // root here.
    for (QString at = folder; at.size() > root.size(); at = QFileInfo(at).path()) {
        QFile::setPermissions(at, ownerOnlyFolder);
    }
    return true;
}

bool writePng(const QString& path, const QImage& image)
{
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never finds half
    // a PNG under the target name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        // Discards the temporary file and leaves any earlier thumbnail in place.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        return false;
    }
    // Runs after the rename, on the final file; a failure here is not reported.
    QFile::setPermissions(path, ownerOnlyFile);
    return true;
}

} // namespace

ThumbnailCache::ThumbnailCache(QString root)
    : m_root(std::move(root))
{
}

QString ThumbnailCache::defaultRoot()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative value is ignored, as the cache must be an absolute location.
    if (cache.isEmpty() || QDir::isRelativePath(cache)) {
        cache = QDir::homePath() + QStringLiteral("/.cache");
    }
    return cache + QStringLiteral("/thumbnails");
}

QString ThumbnailCache::uriFor(const QString& path)
{
    // toEncoded percent-encodes, for example a space as %20, so one file always gives the same
    // string and hence the same hash.
    return QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
}

QString ThumbnailCache::thumbnailPath(const QString& uri, const QString& sizeFolder) const
{
    // 32 hex characters of the MD5 of the UTF-8 URI name the file.
    const QByteArray md5 = QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex();
    return m_root + QLatin1Char('/') + sizeFolder + QLatin1Char('/') + QString::fromLatin1(md5) +
           QStringLiteral(".png");
}

QString ThumbnailCache::failurePath(const QString& uri) const
{
    // Markers use the thumbnail naming scheme; only the folder differs.
    return thumbnailPath(uri, failFolder);
}

QImage ThumbnailCache::load(const QString& path, int width) const
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        return {};
    }
    Source source;
    source.path = info.absoluteFilePath();
    source.uri = uriFor(source.path);
    // Whole seconds, the same form that store writes into Thumb::MTime.
    source.mtime = info.lastModified().toSecsSinceEpoch();
    source.size = info.size();
    // Empty files return a null image without leaving a marker.
    if (source.size <= 0) {
        return {};
    }

    // x-large is tried for every width, so a small request may get a 512-pixel image.
    if (auto cached = readValid(source, xLargeFolder)) {
        return *cached;
    }
    // Large thumbnails can only serve requests of at most 256 pixels.
    if (width <= largeSize) {
        if (auto cached = readValid(source, largeFolder)) {
            return *cached;
        }
    }
    // A matching marker means this exact file version failed before; a new mtime makes the marker
    // stale and the file is tried again.
    if (readValid(source, failFolder)) {
        return {};
    }

    QImageReader reader(source.path);
    reader.setAutoTransform(true);
    // Read from the header only; when invalid, neither the pixel cap nor scaling applies.
    const QSize original = reader.size();
    // The product is taken in qint64 because 50000 by 50000 would overflow int.
    if (original.isValid() && qint64(original.width()) * original.height() > maxSourcePixels) {
        recordFailure(source);
        return {};
    }
    // The thumbnail standard's box: at most 512 by 512, never enlarged.
    const int box = width <= largeSize ? largeSize : xLargeSize;
    // For example, 1920x1080 with width 300 gives box 512 and is scaled to 512x288, while 400x300
    // is left as it is.
    if (original.isValid() && (original.width() > box || original.height() > box)) {
        reader.setScaledSize(original.scaled(box, box, Qt::KeepAspectRatio));
    }
    // Counted before reading, so decodes that fail are counted too.
    s_fullDecodes.fetch_add(1);
    QImage image = reader.read();
    if (image.isNull()) {
        // A file still being written must not be marked as broken for good.
        if (reader.error() != QImageReader::DeviceError) {
            recordFailure(source);
        }
        return {};
    }
    // Filed under the folder of its box, where the next request of that size looks first.
    store(source, image, original, box == largeSize ? largeFolder : xLargeFolder);
    return image;
}

std::optional<QImage> ThumbnailCache::readValid(const Source& source,
                                                const QString& sizeFolder) const
{
    const QString file = thumbnailPath(source.uri, sizeFolder);
    if (!QFileInfo::exists(file)) {
        return std::nullopt;
    }
    // The keys as the image carries them (the reader's header text splits "Thumb::URI" apart).
    QImage image = QImageReader(file, "png").read();
    // A corrupt or stale file counts as absent; the next store overwrites it.
    if (image.isNull() || !matches(image, source)) {
        return std::nullopt;
    }
    return image;
}

void ThumbnailCache::store(const Source& source, QImage thumbnail, const QSize& original,
                           const QString& sizeFolder) const
{
    const QString target = thumbnailPath(source.uri, sizeFolder);
    // Without the folder nothing is cached, but load still returns the image.
    if (!ensureFolder(m_root, QFileInfo(target).path())) {
        return;
    }
    thumbnail.setText(uriKey, source.uri);
    thumbnail.setText(mtimeKey, QString::number(source.mtime));
    thumbnail.setText(QStringLiteral("Thumb::Size"), QString::number(source.size));
    // Original dimensions are written only when the header gave them.
    if (original.isValid()) {
        thumbnail.setText(QStringLiteral("Thumb::Image::Width"), QString::number(original.width()));
        thumbnail.setText(QStringLiteral("Thumb::Image::Height"),
                          QString::number(original.height()));
    }
    thumbnail.setText(QStringLiteral("Software"), QStringLiteral("Lorimek"));
    // The result is ignored; a failed write only means the next load decodes again.
    writePng(target, thumbnail);
}

void ThumbnailCache::recordFailure(const Source& source) const
{
    const QString target = failurePath(source.uri);
    if (!ensureFolder(m_root, QFileInfo(target).path())) {
        return;
    }
    // The marker carries just URI and MTime, all that matches reads.
    QImage marker(1, 1, QImage::Format_ARGB32);
    marker.fill(Qt::transparent);
    marker.setText(uriKey, source.uri);
    marker.setText(mtimeKey, QString::number(source.mtime));
    marker.setText(QStringLiteral("Software"), QStringLiteral("Lorimek"));
    writePng(target, marker);
}

bool ThumbnailCache::matches(const QImage& image, const Source& source)
{
    bool number = false;
    // A missing or non-numeric mtime fails the match even when the URI agrees.
    const qint64 mtime = image.text(mtimeKey).toLongLong(&number);
    return image.text(uriKey) == source.uri && number && mtime == source.mtime;
}
