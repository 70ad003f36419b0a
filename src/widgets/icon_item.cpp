#include "widgets/icon_item.h"

#include "widgets/icon_set.h"

#include <QPainter>
#include <QSvgRenderer>

IconItem::IconItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

void IconItem::setName(const QString& name)
{
    if (name == m_name) {
        return;
    }
    m_name = name;
    emit nameChanged();
    update();
}

void IconItem::setColor(const QColor& color)
{
    if (color == m_color) {
        return;
    }
    m_color = color;
    emit colorChanged();
    update();
}

void IconItem::setBrandGradient(bool on)
{
    if (on == m_brandGradient) {
        return;
    }
    m_brandGradient = on;
    emit brandGradientChanged();
    update();
}

void IconItem::paint(QPainter* painter)
{
    const QByteArray svg = IconSet::svg(m_name, m_color, m_brandGradient);
    if (svg.isEmpty() || width() <= 0 || height() <= 0) {
        return;
    }
    QSvgRenderer renderer(svg);
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    renderer.render(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}
