#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
struct ScopeFont;

// Small drawing steps the scope's layers share.
namespace ScopeDrawing {

// A solid pen with the given caps and joins (miter limit 10).
QPen strokePen(const QColor &color, double width, Qt::PenCapStyle cap = Qt::FlatCap,
               Qt::PenJoinStyle join = Qt::MiterJoin);

// A text anchored at its leading edge, vertically centred on at.y().
void drawLeading(QPainter &painter, const ScopeFont &font, const QColor &color, QPointF at,
                 const QString &text);
// A text centred on `at` both ways.
void drawCentred(QPainter &painter, const ScopeFont &font, const QColor &color, QPointF at,
                 const QString &text);

QPainterPath discPath(QPointF center, double radius);

// The area a straight stroke between two points may touch.
QRectF strokeBounds(QPointF a, QPointF b, double width);

bool finite(QPointF p);

} // namespace ScopeDrawing
