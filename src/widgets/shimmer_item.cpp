/*
 * Draws the loading shimmer as a mesh of coloured vertices shaped like a rounded box. meshPoints
 * lays out columns of points between the box's curved upper and lower edges. updatePaintNode
 * builds the vertex and index buffers only when size or radius change. On every update it
 * recolours each vertex with colorAt, which finds the vertex's place across a diagonal band moved
 * by progress and interpolates the stop table.
 */
#include "widgets/shimmer_item.h"

#include "app/theme/app_colors.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int cornerColumns = 8; // intervals along each rounded corner
constexpr int middleColumns = 32;

QColor over(QRgb base, QRgb top, qreal alpha)
{
    const QColor b = AppColors::color(base);
    const QColor t = AppColors::color(top);
    return QColor::fromRgbF(float(b.redF() * (1 - alpha) + t.redF() * alpha),
                            float(b.greenF() * (1 - alpha) + t.greenF() * alpha),
                            float(b.blueF() * (1 - alpha) + t.blueF() * alpha));
}

struct Stop {
    qreal at;
    QColor color;
};

// The band's stops as they show over chip grey.
const std::array<Stop, 4>& stops()
{
    // Built on the first call. Both ends are plain chip grey, so everything outside the band shows
    // the box's grey; the tints peak at 0.35 and 0.55.
    static const std::array<Stop, 4> table = {{
        {0.0, AppColors::color(AppColors::chipGrey)},
        {0.35, over(AppColors::chipGrey, AppColors::primaryBlue, 0.20)},
        {0.55, over(AppColors::chipGrey, AppColors::lightBlue, 0.15)},
        {1.0, AppColors::color(AppColors::chipGrey)},
    }};
    return table;
}

// How far the box's edge lies below its top at `x`, where the corners round it off.
qreal edgeInset(qreal x, qreal width, qreal radius)
{
    // `into` is how far x reaches into a corner's span, and 0 on the straight middle. Example:
    // radius 10 at x = 2 gives into 8 and an inset of 10 - 6 = 4; at x = 0 the inset is the full
    // radius.
    const qreal into = x < radius ? radius - x : x > width - radius ? x - (width - radius) : 0;
    return radius - std::sqrt(std::max<qreal>(0, radius * radius - into * into));
}

} // namespace

ShimmerItem::ShimmerItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void ShimmerItem::setProgress(qreal progress)
{
    if (qFuzzyCompare(progress, m_progress)) {
        return;
    }
    m_progress = progress;
    emit progressChanged();
    update();
}

void ShimmerItem::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius)) {
        return;
    }
    m_radius = radius;
    // Radius changes the mesh's shape, not just its colours, so the mesh is rebuilt at the next
    // sync.
    m_meshDirty = true;
    emit radiusChanged();
    update();
}

void ShimmerItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        m_meshDirty = true;
        update();
    }
}

QColor ShimmerItem::colorAt(const QPointF& point, const QSizeF& size, qreal progress)
{
    if (size.isEmpty()) {
        return stops().front().color;
    }
    // From the box's centre in half-widths and half-heights, the band at progress t runs from
    // (3.6 t - 1.8, -0.2) to (3.6 t - 0.8, 0.2).
    const qreal u = (point.x() - size.width() / 2) / (size.width() / 2);
    const qreal v = (point.y() - size.height() / 2) / (size.height() / 2);
    const qreal along =
        std::clamp(((u - (3.6 * progress - 1.8)) + 0.4 * (v + 0.2)) / 1.16, 0.0, 1.0);
    const auto& table = stops();
    // Finds the first stop at or beyond `along` and interpolates from the stop before it. For
    // example, 0.45 lies halfway between the stops at 0.35 and 0.55.
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (along <= table[i].at) {
            const Stop& a = table[i - 1];
            const Stop& b = table[i];
            const float f = float((along - a.at) / (b.at - a.at));
            return QColor::fromRgbF(a.color.redF() + (b.color.redF() - a.color.redF()) * f,
                                    a.color.greenF() + (b.color.greenF() - a.color.greenF()) * f,
                                    a.color.blueF() + (b.color.blueF() - a.color.blueF()) * f);
        }
    }
    return table.back().color;
}

QList<QPointF> ShimmerItem::meshPoints(const QSizeF& size, qreal radius)
{
    QList<QPointF> points;
    if (size.isEmpty()) {
        return points;
    }
    const qreal w = size.width();
    const qreal h = size.height();
    // A box 40 high with radius 30 uses a radius of 20.
    const qreal r = std::clamp<qreal>(radius, 0, std::min(w, h) / 2);
    QList<qreal> columns;
    if (r > 0) {
        for (int k = 0; k < cornerColumns; ++k) {
            // Spacing by 1 - cos crowds the corner columns near the box's side, where the edge
            // curves fastest. k stops short of cornerColumns because the middle columns start at
            // exactly r.
            columns.append(r * (1 - std::cos(k * std::numbers::pi / 2 / cornerColumns)));
        }
    }
    for (int k = 0; k <= middleColumns; ++k) {
        // 33 evenly spaced columns from r to w - r. With r = 0 these are the only columns, running
        // from 0 to w.
        columns.append(r + (w - 2 * r) * k / middleColumns);
    }
    if (r > 0) {
        for (int k = cornerColumns - 1; k >= 0; --k) {
            columns.append(w - r * (1 - std::cos(k * std::numbers::pi / 2 / cornerColumns)));
        }
    }
    // Points are stored column by column, meshRows + 1 per column. The index buffer in
    // updatePaintNode depends on this order.
    points.reserve(columns.size() * (meshRows + 1));
    for (const qreal x : columns) {
        const qreal top = edgeInset(x, w, r);
        const qreal bottom = h - top;
        for (int j = 0; j <= meshRows; ++j) {
            // At x = 0 with radius r, the column runs from r to h - r.
            points.append(QPointF(x, top + (bottom - top) * j / meshRows));
        }
    }
    return points;
}

QSGNode* ShimmerItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // This item only ever returns a geometry node, so the old node can be cast directly.
    auto* node = static_cast<QSGGeometryNode*>(old);
    if (width() <= 0 || height() <= 0) {
        delete node;
        // The next non-empty size starts from a new node, which needs a new mesh.
        m_meshDirty = true;
        return nullptr;
    }
    if (!node) {
        node = new QSGGeometryNode();
        auto* material = new QSGVertexColorMaterial();
        node->setMaterial(material);
        node->setFlag(QSGNode::OwnsMaterial);
        m_meshDirty = true;
    }
    if (m_meshDirty) {
        const QList<QPointF> points = meshPoints(size(), m_radius);
        // Example with a radius: 49 columns (8 + 33 + 8) of 7 points give 343 vertices, 288 quads
        // and 1728 indices, well within 16-bit indices.
        const int columns = int(points.size()) / (meshRows + 1);
        const int quads = (columns - 1) * meshRows;
        auto* geometry =
            new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), int(points.size()),
                            quads * 6, QSGGeometry::UnsignedShortType);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        QSGGeometry::ColoredPoint2D* vertices = geometry->vertexDataAsColoredPoint2D();
        for (qsizetype i = 0; i < points.size(); ++i) {
            vertices[i].x = float(points[i].x());
            vertices[i].y = float(points[i].y());
        }
        quint16* indices = geometry->indexDataAsUShort();
        for (int c = 0; c + 1 < columns; ++c) {
            for (int j = 0; j < meshRows; ++j) {
                // Index of a point in the column-by-column layout.
                const auto at = [](int column, int row) {
                    return quint16(column * (meshRows + 1) + row);
                };
                *indices++ = at(c, j);
                *indices++ = at(c + 1, j);
                *indices++ = at(c + 1, j + 1);
                *indices++ = at(c, j);
                *indices++ = at(c + 1, j + 1);
                *indices++ = at(c, j + 1);
            }
        }
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        m_meshDirty = false;
    }
    QSGGeometry* geometry = node->geometry();
    QSGGeometry::ColoredPoint2D* vertices = geometry->vertexDataAsColoredPoint2D();
    // Runs on every update, not only after a rebuild, because a progress change only calls
    // update(). Positions are read back from the vertex buffer itself.
    for (int i = 0; i < geometry->vertexCount(); ++i) {
        const QColor c = colorAt(QPointF(vertices[i].x, vertices[i].y), size(), m_progress);
        vertices[i].r = uchar(c.red());
        vertices[i].g = uchar(c.green());
        vertices[i].b = uchar(c.blue());
        // Always opaque: the stops are already blended over chip grey.
        vertices[i].a = 255;
    }
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
