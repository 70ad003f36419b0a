#pragma once

#include "core/utils/thumbnail_cache.h"

#include <QQuickAsyncImageProvider>
#include <QQuickImageProvider>
#include <QThreadPool>

// "image://thumbnail/<path>": a card's image through the thumbnail cache, at most 512 wide, or
// as wide as the requested width when that is less (the cache keeps the 512 one; a card holds
// only the pixels it shows).
// "image://screenshot/<path>": the viewer's image at full resolution (at most 8192 on its longer
// side, the largest texture graphics drivers reliably take), refused above 100 megapixels.
// Neither decodes on the interface thread; a file that cannot be read gives an error, which the
// views draw as a broken image. The path is percent-encoded in the address; a query part (a
// version) is ignored.
// A page of cards asks for dozens of thumbnails at once, each a full decode on a first visit:
// they decode on every core (the toolkit's own image thread is one), and a card that leaves
// before its turn costs nothing.
class ThumbnailImageProvider : public QQuickAsyncImageProvider {
public:
    explicit ThumbnailImageProvider(ThumbnailCache cache = ThumbnailCache());
    ~ThumbnailImageProvider() override;
    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;

    // The card's image for an address, at the width the card asks for.
    QImage load(const QString& id, const QSize& requestedSize) const;
    // The thumbnail narrowed to the requested width (never widened), its shape kept.
    static QImage fitted(const QImage& thumbnail, const QSize& requestedSize);

private:
    const ThumbnailCache m_cache;
    QThreadPool m_pool;
};

class ScreenshotImageProvider : public QQuickImageProvider {
public:
    static constexpr int maxSide = 8192;

    ScreenshotImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The file's image at the viewer's resolution, or a null image.
    static QImage decode(const QString& path);
};

// "image://shadow/<blur>/<spread>/<radius>/<AARRGGBB>": a box shadow as a small nine-patch
// image for BorderImage, so that many shadows share one texture and nothing is blurred per
// item. ShadowImages tells QML the address and the patch border.
// "image://shadow/<blur>/<spread>/<radius>/<AARRGGBB>/<width>/<height>": the shadow of a box of
// that height, as high as the shadow and stretching only sideways (width 0), or, for a box too
// narrow to stretch, of exactly that width: for boxes whose corners take their whole height.
class ShadowImageProvider : public QQuickImageProvider {
public:
    ShadowImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

class ShadowImages : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // How far the shadow reaches beyond the box.
    Q_INVOKABLE static int margin(qreal blur, qreal spread);
    // The nine-patch's border: the corners that must not stretch, margin included.
    Q_INVOKABLE static int border(qreal blur, qreal spread, qreal radius);
    Q_INVOKABLE static QString source(const QColor& color, qreal blur, qreal spread, qreal radius);
    // The sideways patch border of strip(): border(), or 0 when the box is too narrow to
    // stretch (its image then has the box's exact width).
    Q_INVOKABLE static int stripBorder(qreal blur, qreal spread, qreal radius, qreal boxWidth);
    // The address of the shadow of a box of `boxWidth` by `boxHeight`, which stretches sideways.
    Q_INVOKABLE static QString strip(const QColor& color, qreal blur, qreal spread, qreal radius,
                                     qreal boxWidth, qreal boxHeight);
    // The image such an address names (`boxWidth` 0: the narrowest that stretches).
    static QImage render(const QColor& color, qreal blur, qreal spread, qreal radius,
                         int boxWidth = -1, int boxHeight = -1);
};

namespace ImageAddress {
// The file path an "image://…/<id>" address names.
QString pathOf(const QString& id);
} // namespace ImageAddress
