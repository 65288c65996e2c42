/*
 * Paints a location label followed by a small Change chip whose size comes from its font and fixed
 * padding. The size hints reserve the chip at full width and let only the label shrink. Painting
 * elides the label to the space left and draws the chip right after the visible text.
 */
#include "LocationReadoutButton.h"

#include "PanelStyle.h"
#include "RadarPalette.h"

#include <QPainter>
#include <cmath>

namespace {
const QString changeText = QStringLiteral("Change");
constexpr double chipPaddingX = 5.5;
constexpr double chipPaddingY = 2;
} // namespace

LocationReadoutButton::LocationReadoutButton(QWidget *parent)
    : QAbstractButton(parent), m_labelFont(PanelStyle::font(this, 12, QFont::Medium)),
      m_chipFont(PanelStyle::font(this, 10, QFont::Medium))
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSizeF LocationReadoutButton::chipSize() const
{
    return {PanelStyle::textWidth(m_chipFont, changeText) + 2 * chipPaddingX,
            PanelStyle::lineHeight(m_chipFont) + 2 * chipPaddingY};
}

QSize LocationReadoutButton::sizeHint() const
{
    const QSizeF chip = chipSize();
    // The preferred width is the whole label, the spacing and the chip; the height is the taller
    // of the label line and the chip.
    const double width = PanelStyle::textWidth(m_labelFont, text()) + spacing + chip.width();
    const double height = std::max(PanelStyle::lineHeight(m_labelFont), chip.height());
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize LocationReadoutButton::minimumSizeHint() const
{
    // The label may be elided; the chip never is.
    const QSizeF chip = chipSize();
    // At minimum the chip, the spacing and 24 pixels of elided label must fit.
    return QSize(int(std::ceil(chip.width() + spacing + 24)), sizeHint().height());
}

void LocationReadoutButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QSizeF chip = chipSize();
    // The width left for the label once the chip and spacing are taken; it is never negative on a
    // narrow button.
    const double labelWidth = std::max(0.0, width() - spacing - chip.width());

    painter.setFont(m_labelFont);
    painter.setPen(RadarPalette::textPrimary);
    const double labelTop = (height() - PanelStyle::lineHeight(m_labelFont)) / 2;
    PanelStyle::drawLine(painter, QPointF(0, labelTop), text(), labelWidth);

    // The chip follows the label's shown width. A short label pulls the chip left; an elided one
    // leaves it at the right edge, since labelWidth plus spacing plus the chip equals the widget
    // width.
    const double labelShown = std::min(labelWidth, PanelStyle::textWidth(m_labelFont, text()));
    const QRectF chipRect(labelShown + spacing, (height() - chip.height()) / 2, chip.width(),
                          chip.height());
    PanelStyle::fillRoundedRect(painter, chipRect, 3, RadarPalette::white(0.06));
    painter.setFont(m_chipFont);
    painter.setPen(RadarPalette::textSecond);
    painter.drawText(chipRect, Qt::AlignCenter | Qt::TextSingleLine, changeText);
}
