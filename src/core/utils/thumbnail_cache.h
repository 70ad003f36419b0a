#pragma once

#include "core/utils/image_encoding.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <optional>

// Card-sized images of screenshot files through the freedesktop thumbnail cache
// ($XDG_CACHE_HOME/thumbnails): a stored "x-large" (or, for small requests, "large") thumbnail
// whose Thumb::URI and Thumb::MTime match the file is used as it is; otherwise the file is
// decoded once at the thumbnail size and the result is stored following the standard (PNG with
// the Thumb:: keys, written to a temporary file and renamed, owner-only permissions). A file
// that cannot be decoded is recorded under fail/, so it is not decoded again until it changes.
// The image files themselves are only ever read. Safe to use from any thread.
class ThumbnailCache {
public:
    static constexpr int largeSize = 256;
    static constexpr int xLargeSize = 512;
    // Files declaring more pixels than this are never decoded.
    static constexpr qint64 maxSourcePixels = ImageEncoding::kMaxSourcePixels;

    explicit ThumbnailCache(QString root = defaultRoot());

    // $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails.
    static QString defaultRoot();
    // The file's canonical address: "file://" and the absolute path, percent-encoded.
    static QString uriFor(const QString& path);
    // Where the thumbnail of that address lives in a size folder ("large", "x-large", ...).
    QString thumbnailPath(const QString& uri, const QString& sizeFolder) const;
    QString failurePath(const QString& uri) const;

    // An image of the file at most `width` wide (and, for the standard, at most as high), or a
    // null image when it cannot be read or decoded.
    QImage load(const QString& path, int width = xLargeSize) const;

    // How many files have been decoded in full since start (thumbnails read from the cache do
    // not count).
    static int fullDecodes() { return s_fullDecodes.load(); }

private:
    struct Source {
        QString path;
        QString uri;
        qint64 mtime = 0;
        qint64 size = 0;
    };
    // The stored image (a thumbnail, or a failure marker) of the file as it is now, if any.
    std::optional<QImage> readValid(const Source& source, const QString& sizeFolder) const;
    void store(const Source& source, QImage thumbnail, const QSize& original,
               const QString& sizeFolder) const;
    void recordFailure(const Source& source) const;
    // Whether a stored image names this file as it is now (Thumb::URI and Thumb::MTime).
    static bool matches(const QImage& image, const Source& source);

    QString m_root;
    static std::atomic<int> s_fullDecodes;
};
