/*
 * Shows another item's texture cropped to cover this item and rounded at the corners. Setters
 * store state and call update(). updatePaintNode follows the source's texture provider and builds
 * either an image node under the software renderer or a textured triangle fan otherwise. It
 * refills the fan's positions and texture coordinates only when m_geometryDirty reports a new
 * size, radius, node or texture. coverRect supplies the crop for both paths.
 */
#include "widgets/rounded_image_item.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>

#include <algorithm>
#include <cmath>

namespace {
// Arc intervals per quarter circle. Each corner adds segmentsPerCorner + 1 rim points, so the rim
// has 36 points and the fan has 36 triangles.
constexpr int segmentsPerCorner = 8;
} // namespace

RoundedImageItem::RoundedImageItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void RoundedImageItem::setSource(QQuickItem* source)
{
    if (source == m_source) {
        return;
    }
    m_source = source;
    emit sourceChanged();
    update();
}

void RoundedImageItem::setRadius(qreal radius)
{
    // Negative radii become 0. Adding 1 to both sides keeps qFuzzyCompare usable near zero, where
    // it would otherwise treat 0 as equal only to exactly 0.
    radius = std::max<qreal>(0, radius);
    if (qFuzzyCompare(radius + 1, m_radius + 1)) {
        return;
    }
    m_radius = radius;
    m_geometryDirty = true;
    emit radiusChanged();
    update();
}

void RoundedImageItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone leaves the vertices unchanged, because they are in item coordinates.
    if (newGeometry.size() != oldGeometry.size()) {
        m_geometryDirty = true;
        update();
    }
}

QRectF RoundedImageItem::coverRect(const QSizeF& textureSize, const QSizeF& boxSize)
{
    if (textureSize.isEmpty() || boxSize.isEmpty()) {
        return QRectF(0, 0, 1, 1);
    }
    const qreal textureAspect = textureSize.width() / textureSize.height();
    const qreal boxAspect = boxSize.width() / boxSize.height();
    if (textureAspect > boxAspect) {
        const qreal w = boxAspect / textureAspect;
        return QRectF((1 - w) / 2, 0, w, 1);
    }
    const qreal h = textureAspect / boxAspect;
    return QRectF(0, (1 - h) / 2, 1, h);
}

QSGNode* RoundedImageItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // Read again on every sync, because the source may have changed, been deleted (QPointer then
    // gives null) or stopped being a texture provider.
    QSGTextureProvider* provider =
        m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (provider != m_provider) {
        if (m_provider) {
            // Stops the previous provider's texture changes from scheduling updates of this item.
            disconnect(m_provider, nullptr, this, nullptr);
        }
        m_provider = provider;
        if (provider) {
            // Emitted on the render thread; the item is updated on its own.
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update,
                    Qt::QueuedConnection);
        }
    }
    QSGTexture* texture = provider ? provider->texture() : nullptr;
    // Deleting the old node and returning null removes the drawing until a texture, a size and a
    // window are all present.
    if (!texture || width() <= 0 || height() <= 0 || !window()) {
        delete old;
        return nullptr;
    }
    const QSizeF textureSize = texture->textureSize();
    const QRectF cover = coverRect(textureSize, size());

    // The software renderer draws image nodes but no custom geometry, so this path shows the crop
    // through an image node and the corners stay square.
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto* node = dynamic_cast<QSGImageNode*>(old);
        if (!node) {
            delete old;
            node = window()->createImageNode();
        }
        node->setTexture(texture);
        node->setOwnsTexture(false);
        node->setFiltering(QSGTexture::Linear);
        node->setRect(boundingRect());
        // Converts the normalized crop to pixels: for a 200 by 100 texture the crop above becomes
        // (50, 0, 100, 100).
        node->setSourceRect(
            QRectF(cover.x() * textureSize.width(), cover.y() * textureSize.height(),
                   cover.width() * textureSize.width(), cover.height() * textureSize.height()));
        return node;
    }

    // A node left over from the software path is an image node and is replaced; any other old node
    // is this item's geometry node.
    auto* node =
        old && !dynamic_cast<QSGImageNode*>(old) ? static_cast<QSGGeometryNode*>(old) : nullptr;
    if (!node) {
        delete old;
        node = new QSGGeometryNode();
        // A fan from the centre, as indexed triangles (the graphics layer draws no fans).
        const int rim = 4 * (segmentsPerCorner + 1);
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 1 + rim,
                                         3 * rim, QSGGeometry::UnsignedShortType);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        quint16* indices = geometry->indexDataAsUShort();
        // Triangle i joins the centre to rim points i and i + 1, and the last one wraps to point
        // 1. This also closes the fan across the straight edges between corners.
        for (int i = 0; i < rim; ++i) {
            indices[3 * i] = 0;
            indices[3 * i + 1] = quint16(1 + i);
            indices[3 * i + 2] = quint16(1 + (i + 1) % rim);
        }
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        auto* material = new QSGTextureMaterial();
        node->setMaterial(material);
        node->setFlag(QSGNode::OwnsMaterial);
        // A new node has no vertex data yet, so positions must be filled below.
        m_geometryDirty = true;
    }
    auto* material = static_cast<QSGTextureMaterial*>(node->material());
    if (material->texture() != texture) {
        material->setTexture(texture);
        material->setFiltering(QSGTexture::Linear);
        material->setMipmapFiltering(QSGTexture::None);
        // Blending is needed only when the texture has an alpha channel.
        material->setFlag(QSGMaterial::Blending, texture->hasAlphaChannel());
        node->markDirty(QSGNode::DirtyMaterial);
        m_geometryDirty = true; // another size or place in the atlas
    }
    if (m_geometryDirty) {
        const qreal w = width();
        const qreal h = height();
        // Clamping to half the smaller side keeps opposite arcs from crossing. A radius of 0 puts
        // all points of a corner on that corner.
        const qreal r = std::min({m_radius, w / 2, h / 2});
        // texel maps an item point into the cover crop and then into the texture's sub-rectangle,
        // which covers only part of the texture when it sits in an atlas.
        const QRectF sub = texture->normalizedTextureSubRect();
        auto texel = [&](qreal x, qreal y) {
            return QPointF(sub.x() + (cover.x() + x / w * cover.width()) * sub.width(),
                           sub.y() + (cover.y() + y / h * cover.height()) * sub.height());
        };
        QSGGeometry::TexturedPoint2D* points = node->geometry()->vertexDataAsTexturedPoint2D();
        int at = 0;
        auto put = [&](qreal x, qreal y) {
            const QPointF t = texel(x, y);
            points[at++].set(float(x), float(y), float(t.x()), float(t.y()));
        };
        put(w / 2, h / 2);
        const QPointF centres[4] = {{r, r}, {w - r, r}, {w - r, h - r}, {r, h - r}};
        for (int corner = 0; corner < 4; ++corner) {
            // Corner 0 sweeps from pi to 3pi/2, from its left point up to its top point, and each
            // later corner starts a quarter turn further. With y pointing down, the rim runs
            // clockwise on screen: top left, top right, bottom right, bottom left.
            const qreal start = M_PI + corner * M_PI / 2;
            for (int s = 0; s <= segmentsPerCorner; ++s) {
                const qreal angle = start + s * (M_PI / 2) / segmentsPerCorner;
                put(centres[corner].x() + r * std::cos(angle),
                    centres[corner].y() + r * std::sin(angle));
            }
        }
        node->markDirty(QSGNode::DirtyGeometry);
        m_geometryDirty = false;
    }
    return node;
}
