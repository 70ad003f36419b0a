#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickItem>

// The loading placeholder's band: chip grey with a faint blue band sweeping across it
// diagonally, in a rounded box. Drawn as one mesh whose vertex colours follow the band, so a
// placeholder costs neither a texture nor an offscreen layer and moving the band only
// recolours the mesh. The software renderer draws no such mesh: put a plain box below.
class ShimmerItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit ShimmerItem(QQuickItem* parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    // The colour at `point` of a box of `size` when the sweep is at `progress` (0 to 1).
    static QColor colorAt(const QPointF& point, const QSizeF& size, qreal progress);
    // The mesh's points: columns across the box (denser along the rounded corners), each cut
    // into equal rows between the box's upper and lower edge at that column.
    static QList<QPointF> meshPoints(const QSizeF& size, qreal radius);
    static constexpr int meshRows = 6;

signals:
    void progressChanged();
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    qreal m_progress = 0;
    qreal m_radius = 0;
    bool m_meshDirty = true;
};
