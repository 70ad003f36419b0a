#pragma once

#include <QQuickPaintedItem>

#include <array>

// One part of the search field's ring: a disc filled with the sweep of blues, painted once for
// its size. The ring turns by rotating the disc in the scene graph and pulses by fading the
// pulse part in and out, so no frame of either animation paints anything.
//  - Base: the calm sweep, at full strength (the ring fades it to half when unfocused).
//  - Pulse: what the pulse adds at its peak, drawn over the base part.
class SearchRingItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(Part part READ part WRITE setPart NOTIFY partChanged)

public:
    enum class Part { Base, Pulse };
    Q_ENUM(Part)

    explicit SearchRingItem(QQuickItem* parent = nullptr);

    Part part() const { return m_part; }
    void setPart(Part part);

    // Opacity of each of the five colour stops (at 0, 0.25, 0.5, 0.75 and 1 of the sweep).
    static std::array<qreal, 5> stopOpacities(Part part);

    void paint(QPainter* painter) override;

signals:
    void partChanged();

private:
    Part m_part = Part::Base;
};
