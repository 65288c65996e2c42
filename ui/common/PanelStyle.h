#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QString>

class QLabel;
class QLineEdit;
class QPaintDevice;
class QPainter;
class QWidget;

// Fonts at their design sizes and small drawing helpers shared by the scope
// and the panels. Sizes are logical pixels: a font of size 12 is 12 logical
// pixels high.
namespace PanelStyle {

// The system font (or its monospaced design) at `size` logical pixels.
// Whole sizes use pixel sizes; fractional ones a point size for `logicalDpi`.
QFont font(double size, QFont::Weight weight, bool monospaced = false, double logicalDpi = 96.0);
// The same, for the logical DPI of `device` (a widget, an image; 96 without one).
QFont font(const QPaintDevice *device, double size, QFont::Weight weight, bool monospaced = false);

// Sets one colour of a widget's palette; the others stay inherited.
void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);
// A widget that fills its background with `color`.
void fillBackground(QWidget *widget, const QColor &color);
// A plain-text label in `font` and `color`.
QLabel *makeLabel(QWidget *parent, const QString &text, const QFont &font, const QColor &color,
                  const QString &objectName = {});

// A text field without a frame: a rounded card-coloured box, primary text,
// muted placeholder.
void styleTextField(QLineEdit *field);

// A rounded rectangle filled with `color`; nothing for a transparent colour.
void fillRoundedRect(QPainter &painter, const QRectF &rect, double radius, const QColor &color);

// Draws one line of text with its top-left at `topLeft`, elided at the right
// when it is wider than `maxWidth` (no limit when maxWidth is negative).
void drawLine(QPainter &painter, const QPointF &topLeft, const QString &text,
              double maxWidth = -1.0);

// Line height of a font as the panels lay it out.
double lineHeight(const QFont &font);
double textWidth(const QFont &font, const QString &text);

} // namespace PanelStyle
