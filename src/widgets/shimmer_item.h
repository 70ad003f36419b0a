#pragma once

#include <QQuickPaintedItem>

// The loading placeholder's band as it stands at the start of a sweep, painted once for its
// size: a strip 2.8 box widths long whose right end is the box at the start of the sweep.
// ShimmerBox moves the strip across the box (1.8 box widths per sweep) instead of painting
// each frame.
class ShimmerItem : public QQuickPaintedItem {
    Q_OBJECT

public:
    explicit ShimmerItem(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;
};
