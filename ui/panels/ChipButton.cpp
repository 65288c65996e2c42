/*
 * Implements the chip. The look's font and padding decide the size hint, and painting fills the
 * rounded background and then centres the text in the whole widget.
 */
#include "ChipButton.h"

#include "PanelStyle.h"

#include <QPainter>
#include <cmath>

ChipButton::ChipButton(const QString &text, const Look &look, QWidget *parent)
    : QAbstractButton(parent), m_look(look)
{
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    // A fixed policy in both directions keeps the chip at its size hint, so the text is never
    // squeezed.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChipButton::setLook(const Look &look)
{
    // Only font and padding change the size hint, so only they ask the layout to recompute. Colour
    // changes just repaint.
    const bool resized = look.font != m_look.font || look.paddingX != m_look.paddingX ||
                         look.paddingY != m_look.paddingY;
    m_look = look;
    if (resized)
        updateGeometry();
    update();
}

QSize ChipButton::sizeHint() const
{
    const double width = PanelStyle::textWidth(m_look.font, text()) + 2 * m_look.paddingX;
    const double height = PanelStyle::lineHeight(m_look.font) + 2 * m_look.paddingY;
    // Rounds up so a fractional text width never clips the last pixel; for example, 41.2 becomes
    // 42.
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void ChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PanelStyle::fillRoundedRect(painter, QRectF(rect()), m_look.cornerRadius, m_look.fillColor);
    painter.setFont(m_look.font);
    painter.setPen(m_look.textColor);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
}
