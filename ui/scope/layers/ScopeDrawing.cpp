/*
 * Small drawing helpers shared by the scope's layers: pens with a fixed miter limit, text placed
 * through the font's baselineFor(), the disc path, the bounds of a straight stroke and a
 * finiteness test for points. They keep no state; the text helpers set the painter's font and pen
 * and leave them set.
 */
#include "ScopeDrawing.h"

#include "ScopeScene.h"

#include <QPainter>
#include <cmath>

namespace ScopeDrawing {

QPen strokePen(const QColor &color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    QPen pen(color, width, Qt::SolidLine, cap, join);
    pen.setMiterLimit(10);
    return pen;
}

void drawLeading(QPainter &painter, const ScopeFont &font, const QColor &color, QPointF at,
                 const QString &text)
{
    painter.setFont(font.font);
    painter.setPen(color);
    // baselineFor() turns the wanted vertical centre into the baseline drawText() needs.
    painter.drawText(QPointF(at.x(), font.baselineFor(at.y())), text);
}

void drawCentred(QPainter &painter, const ScopeFont &font, const QColor &color, QPointF at,
                 const QString &text)
{
    painter.setFont(font.font);
    painter.setPen(color);
    const double width = font.metrics.horizontalAdvance(text);
    // Shifted left by half the text's advance to centre it horizontally.
    painter.drawText(QPointF(at.x() - width / 2, font.baselineFor(at.y())), text);
}

QPainterPath discPath(QPointF center, double radius)
{
    QPainterPath path;
    path.addEllipse(center, radius, radius);
    return path;
}

QRectF strokeBounds(QPointF a, QPointF b, double width)
{
    // Half the pen width plus one pixel for the antialiased fringe: a 2-wide stroke grows the box
    // by 2 on each side.
    const double grow = width / 2 + 1;
    // normalized() lets a and b come in any order.
    return QRectF(a, b).normalized().adjusted(-grow, -grow, grow, grow);
}

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace ScopeDrawing
