/*
 * Implements the shared panel helpers: fonts built from the system font, single palette roles set
 * on a widget, a frameless style sheet for text fields, and painter helpers for rounded fills and
 * single elided text lines. The device overload of font feeds its logical DPI into the
 * fractional-size path. The width and height helpers measure with the same fonts the layouts later
 * draw with.
 */
#include "PanelStyle.h"

#include "RadarPalette.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace PanelStyle {

QFont font(double size, QFont::Weight weight, bool monospaced, double logicalDpi)
{
    QFont f = QFontDatabase::systemFont(monospaced ? QFontDatabase::FixedFont
                                                   : QFontDatabase::GeneralFont);
    // A whole size such as 12 becomes pixel size 12. A fractional size such as 9.5 is turned into
    // points so it is not rounded: at 96 DPI that is 9.5 * 72 / 96 = 7.125 pt. A non-positive DPI
    // falls back to 96.
    if (size == std::floor(size))
        f.setPixelSize(int(size));
    else
        f.setPointSizeF(size * 72.0 / (logicalDpi > 0 ? logicalDpi : 96.0));
    f.setWeight(weight);
    if (monospaced)
        f.setStyleHint(QFont::Monospace);
    return f;
}

QFont font(const QPaintDevice *device, double size, QFont::Weight weight, bool monospaced)
{
    // Without a device this passes 96, the same value the other overload falls back to.
    return font(size, weight, monospaced, device ? device->logicalDpiY() : 96.0);
}

void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

void fillBackground(QWidget *widget, const QColor &color)
{
    widget->setAutoFillBackground(true);
    setColor(widget, QPalette::Window, color);
}

QLabel *makeLabel(QWidget *parent, const QString &text, const QFont &font, const QColor &color,
                  const QString &objectName)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    setColor(label, QPalette::WindowText, color);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    return label;
}

void styleTextField(QLineEdit *field)
{
    // Channels are written as integers and alpha as the colour's fractional opacity with three
    // decimals.
    const auto rgba = [](const QColor &c) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(QString::number(c.alphaF(), 'f', 3));
    };
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; "
                                        "border-radius: 5px; padding: 3px 7px; }")
                             .arg(rgba(RadarPalette::cardBg), rgba(RadarPalette::textPrimary)));
    // The placeholder colour goes through the palette rather than the style sheet.
    setColor(field, QPalette::PlaceholderText, RadarPalette::textMuted);
}

void fillRoundedRect(QPainter &painter, const QRectF &rect, double radius, const QColor &color)
{
    // A fully transparent colour returns before touching the painter, so a chip with the default
    // transparent fill draws nothing here.
    if (color.alpha() == 0)
        return;
    // Save and restore leave the caller's pen, brush and antialiasing hint as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

void drawLine(QPainter &painter, const QPointF &topLeft, const QString &text, double maxWidth)
{
    // Measures against the painter's device so the widths match what drawText renders at that
    // device's DPI.
    const QFontMetricsF metrics(painter.font(), painter.device());
    QString shown = text;
    // Only overflowing text is elided, so text that fits is drawn as given. A negative maxWidth
    // skips the test entirely.
    if (maxWidth >= 0 && metrics.horizontalAdvance(text) > maxWidth)
        shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    // drawText takes a baseline point, so adding the ascent turns the top-left corner into the
    // baseline.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), shown);
}

double lineHeight(const QFont &font)
{
    // Measured without a paint device, unlike drawLine, which measures against the painter's
    // device.
    return QFontMetricsF(font).height();
}

double textWidth(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace PanelStyle
