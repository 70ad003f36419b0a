#pragma once

#include <QPointer>
#include <QQuickItem>

class QSGTextureProvider;

// Draws the texture of another item (an Image, kept at opacity 0 so that it still loads and
// uploads) scaled to cover this item, clipped to a rounded rectangle: one textured triangle fan
// per item, no offscreen layer. With the software renderer, which draws no custom geometry, the
// corners stay square.
class RoundedImageItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit RoundedImageItem(QQuickItem* parent = nullptr);

    QQuickItem* source() const { return m_source; }
    void setSource(QQuickItem* source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    // The part of a texture of `textureSize` that covers a box of `boxSize` (centred crop), in
    // texture coordinates from 0 to 1.
    static QRectF coverRect(const QSizeF& textureSize, const QSizeF& boxSize);

signals:
    void sourceChanged();
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QPointer<QQuickItem> m_source;
    QPointer<QSGTextureProvider> m_provider;
    qreal m_radius = 0;
    bool m_geometryDirty = true;
};
