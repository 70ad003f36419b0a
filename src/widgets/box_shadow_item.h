#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

// A soft box shadow painted in software, so that it shows with every scene graph backend. The
// item covers the shadow's whole extent: place it `margin` outside the box it belongs to (the
// QML BoxShadow does this).
class BoxShadowItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY shapeChanged)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY shapeChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal margin READ margin NOTIFY shapeChanged)

public:
    explicit BoxShadowItem(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal spread() const { return m_spread; }
    void setSpread(qreal spread);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    // How far the shadow reaches beyond the box.
    qreal margin() const;

    // The shadow of a rounded box as an image of `size`: the box sits `margin - spread` inside
    // the image's edges (the layout the item uses).
    static QImage render(const QSize& size, const QColor& color, qreal blur, qreal spread,
                         qreal radius);
    // A blur radius as a Gaussian's standard deviation.
    static qreal sigmaFor(qreal blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

    void paint(QPainter* painter) override;

signals:
    void shapeChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void invalidate();

    QColor m_color = QColor(0, 0, 0, 40);
    qreal m_blur = 8;
    qreal m_spread = 0;
    qreal m_radius = 0;
    QImage m_cache;
};
