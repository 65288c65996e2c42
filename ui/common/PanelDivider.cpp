/*
 * Builds a one-pixel divider widget. The constructor fixes its thickness and sets which direction
 * stretches, and each paint fills the whole widget with the palette's border colour.
 */
#include "PanelDivider.h"

#include "RadarPalette.h"

#include <QPainter>

PanelDivider::PanelDivider(Qt::Orientation orientation, int fixedLength, QWidget *parent)
    : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        // A positive length pins the height; otherwise the vertical divider stretches with its
        // layout like the horizontal one does across.
        if (fixedLength > 0)
            setFixedHeight(fixedLength);
        else
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void PanelDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), RadarPalette::border);
}
