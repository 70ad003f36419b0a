/*
 * Paints text in one pass with a pen whose brush is a linear gradient between two theme colours,
 * laid over the text's own box so the colours run from its start to its end at any width. Text and
 * font setters recompute the implicit size from font metrics before repainting; an alignment
 * change only repaints.
 */
#include "widgets/gradient_text_item.h"

#include "app/theme/app_colors.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

GradientTextItem::GradientTextItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void GradientTextItem::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    emit textChanged();
    updateImplicitSize();
    update();
}

void GradientTextItem::setFont(const QFont& font)
{
    if (font == m_font) {
        return;
    }
    m_font = font;
    emit fontChanged();
    updateImplicitSize();
    update();
}

void GradientTextItem::setHorizontalAlignment(int alignment)
{
    if (alignment == m_alignment) {
        return;
    }
    m_alignment = alignment;
    emit horizontalAlignmentChanged();
    update();
}

void GradientTextItem::updateImplicitSize()
{
    const QFontMetricsF metrics(m_font);
    // The implicit size is the unelided text's advance and the font's line height, both rounded up
    // to whole pixels.
    setImplicitSize(std::ceil(metrics.horizontalAdvance(m_text)), std::ceil(metrics.height()));
}

void GradientTextItem::paint(QPainter* painter)
{
    if (m_text.isEmpty()) {
        return;
    }
    const QFontMetricsF metrics(m_font);
    // Text wider than the item is cut with an ellipsis on the right, and the gradient then spans
    // only the shown part.
    const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width());
    const qreal textWidth = metrics.horizontalAdvance(shown);
    qreal x = 0;
    // Centre is tested before right, and any other flag leaves x at 0. Example: width 100 and text
    // width 60 give x = 20 when centred and 40 when right-aligned.
    if (m_alignment & Qt::AlignHCenter) {
        x = (width() - textWidth) / 2;
    } else if (m_alignment & Qt::AlignRight) {
        x = width() - textWidth;
    }
    const qreal top = (height() - metrics.height()) / 2;
    const QRectF box(x, top, textWidth, metrics.height());
    // The gradient runs from the left edge a quarter down to the right edge three quarters down, a
    // slight diagonal across the text box.
    QLinearGradient gradient(box.left(), box.top() + box.height() * 0.25, box.right(),
                             box.top() + box.height() * 0.75);
    gradient.setColorAt(0, AppColors::color(AppColors::primaryBlue));
    gradient.setColorAt(1, AppColors::color(AppColors::lightBlue));
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(m_font);
    painter->setPen(QPen(QBrush(gradient), 1));
    // The baseline sits at top plus ascent, which centres the font's line box vertically in the
    // item.
    painter->drawText(QPointF(x, top + metrics.ascent()), shown);
}
