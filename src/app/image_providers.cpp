#include "app/image_providers.h"

#include "widgets/box_shadow_item.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRunnable>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace ImageAddress {
QString pathOf(const QString& id)
{
    QString encoded = id;
    const qsizetype query = encoded.lastIndexOf(QLatin1Char('?'));
    if (query >= 0) {
        encoded.truncate(query);
    }
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}
} // namespace ImageAddress

QImage ThumbnailImageProvider::fitted(const QImage& thumbnail, const QSize& requestedSize)
{
    const int width = requestedSize.width();
    if (thumbnail.isNull() || width <= 0 || width >= thumbnail.width()) {
        return thumbnail;
    }
    return thumbnail.scaledToWidth(width, Qt::SmoothTransformation);
}

namespace {

// Decoding yields to the window's own thread: on a machine with few cores, decoders at the same
// priority take the core the window needs to build and draw the next frame while scrolling. A
// lower priority costs the decoders nothing when the cores are otherwise idle.
void yieldToTheWindow()
{
#ifdef Q_OS_LINUX
    constexpr int decoderNiceness = 5;
    thread_local bool lowered = false;
    if (!lowered) {
        // Per thread on Linux: the pool's threads are the pool's alone.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), decoderNiceness);
        lowered = true;
    }
#endif
}

// The work of one response on a pool thread. It hands its image over by a signal, so a
// response that is gone by then (its view torn down) is never touched.
class ImageJob : public QObject, public QRunnable {
    Q_OBJECT
public:
    ImageJob(std::function<QImage()> work, std::shared_ptr<std::atomic<bool>> cancelled)
        : m_work(std::move(work))
        , m_cancelled(std::move(cancelled))
    {
    }

    void run() override
    {
        yieldToTheWindow();
        // A card that left before its turn: nothing to decode, but the response still ends.
        emit done(m_cancelled->load() ? QImage() : m_work());
    }

signals:
    void done(const QImage& image);

private:
    const std::function<QImage()> m_work;
    const std::shared_ptr<std::atomic<bool>> m_cancelled;
};

class ThumbnailResponse : public QQuickImageResponse {
public:
    ThumbnailResponse(QThreadPool& pool, std::function<QImage()> work)
    {
        auto* job = new ImageJob(std::move(work), m_cancelled); // the pool deletes it
        connect(job, &ImageJob::done, this, [this](const QImage& image) {
            m_image = image;
            if (image.isNull() && !m_cancelled->load()) {
                m_error = QStringLiteral("The image cannot be read");
            }
            emit finished();
        });
        pool.start(job);
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }
    void cancel() override { m_cancelled->store(true); }

private:
    const std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>();
    QImage m_image;
    QString m_error;
};

} // namespace

ThumbnailImageProvider::ThumbnailImageProvider(ThumbnailCache cache)
    : m_cache(std::move(cache))
{
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

ThumbnailImageProvider::~ThumbnailImageProvider()
{
    // Images still waiting are no longer wanted by anyone.
    m_pool.clear();
    m_pool.waitForDone();
}

QQuickImageResponse* ThumbnailImageProvider::requestImageResponse(const QString& id,
                                                                  const QSize& requestedSize)
{
    return new ThumbnailResponse(m_pool,
                                 [this, id, requestedSize]() { return load(id, requestedSize); });
}

QImage ThumbnailImageProvider::load(const QString& id, const QSize& requestedSize) const
{
    const int width = requestedSize.width() > 0
                          ? std::min(requestedSize.width(), int(ThumbnailCache::xLargeSize))
                          : ThumbnailCache::xLargeSize;
    return fitted(m_cache.load(ImageAddress::pathOf(id), width), requestedSize);
}

ScreenshotImageProvider::ScreenshotImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image,
                          QQmlImageProviderBase::ForceAsynchronousImageLoading)
{
}

QImage ScreenshotImageProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    const QImage image = decode(ImageAddress::pathOf(id));
    if (size) {
        *size = image.size();
    }
    return image;
}

QImage ScreenshotImageProvider::decode(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        return {};
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (original.isValid()) {
        if (qint64(original.width()) * original.height() > ThumbnailCache::maxSourcePixels) {
            return {};
        }
        if (original.width() > maxSide || original.height() > maxSide) {
            reader.setScaledSize(original.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
        }
    }
    return reader.read();
}

ShadowImageProvider::ShadowImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage ShadowImageProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 4 && parts.size() != 6) {
        return {};
    }
    const qreal blur = std::clamp(parts.at(0).toDouble(), 0.0, 64.0);
    const qreal spread = std::clamp(parts.at(1).toDouble(), -64.0, 64.0);
    const qreal radius = std::clamp(parts.at(2).toDouble(), 0.0, 64.0);
    const QColor color = QColor::fromRgba(parts.at(3).toUInt(nullptr, 16));
    const int boxWidth = parts.size() == 6 ? std::clamp(parts.at(4).toInt(), 0, 8192) : -1;
    const int boxHeight = parts.size() == 6 ? std::clamp(parts.at(5).toInt(), 0, 8192) : -1;
    const QImage image = ShadowImages::render(color, blur, spread, radius, boxWidth, boxHeight);
    if (size) {
        *size = image.size();
    }
    return image;
}

int ShadowImages::margin(qreal blur, qreal spread)
{
    return int(std::ceil(3 * BoxShadowItem::sigmaFor(blur) + std::max<qreal>(0, spread)));
}

int ShadowImages::border(qreal blur, qreal spread, qreal radius)
{
    // Far enough in that the stretched middle lies beyond the blur of either corner.
    return margin(blur, spread) + int(std::ceil(std::max<qreal>(0, radius + spread))) +
           int(std::ceil(3 * BoxShadowItem::sigmaFor(blur)));
}

QImage ShadowImages::render(const QColor& color, qreal blur, qreal spread, qreal radius,
                            int boxWidth, int boxHeight)
{
    // Corners, then one line that stretches: the blur of a long straight edge.
    const int side = 2 * border(blur, spread, radius) + 1;
    const int extra = 2 * margin(blur, spread);
    const QSize size(boxWidth > 0 ? boxWidth + extra : side,
                     boxHeight >= 0 ? boxHeight + extra : side);
    return BoxShadowItem::render(size, color, blur, spread, radius);
}

int ShadowImages::stripBorder(qreal blur, qreal spread, qreal radius, qreal boxWidth)
{
    // Stretching needs room for both corners and the line between them.
    const int width = int(std::ceil(std::max<qreal>(0, boxWidth)));
    const int patch = border(blur, spread, radius);
    return width + 2 * margin(blur, spread) >= 2 * patch + 1 ? patch : 0;
}

QString ShadowImages::strip(const QColor& color, qreal blur, qreal spread, qreal radius,
                            qreal boxWidth, qreal boxHeight)
{
    const bool stretches = stripBorder(blur, spread, radius, boxWidth) > 0;
    const int width = int(std::ceil(std::max<qreal>(0, boxWidth)));
    return source(color, blur, spread, radius) +
           QStringLiteral("/%1/%2")
               .arg(stretches ? 0 : std::max(1, width))
               .arg(int(std::ceil(std::max<qreal>(0, boxHeight))));
}

QString ShadowImages::source(const QColor& color, qreal blur, qreal spread, qreal radius)
{
    return QStringLiteral("image://shadow/%1/%2/%3/%4")
        .arg(blur)
        .arg(spread)
        .arg(radius)
        .arg(color.rgba(), 8, 16, QLatin1Char('0'));
}

#include "image_providers.moc"
