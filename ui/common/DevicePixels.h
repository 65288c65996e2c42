#pragma once

#include <QPainter>
#include <QPointF>
#include <cmath>

// Placing prerendered images on whole device pixels, so that drawing them is
// a plain copy and they look the same wherever they land. The painter's
// transform must be a plain translation; positions are in its coordinates.
namespace DevicePixels {

// The device pixel ratio the painter draws at.
inline double ratio(const QPainter &painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

// The translation of the painter's transform, for placing many images with
// one reading of it.
inline QPointF offset(const QPainter &painter)
{
    return painter.transform().map(QPointF(0, 0));
}

// The nearest corner to `topLeft` that lies on a device pixel.
inline QPointF snappedCorner(const QPainter &painter, QPointF topLeft, double dpr)
{
    const QPointF offset = DevicePixels::offset(painter);
    return {std::round((topLeft.x() + offset.x()) * dpr) / dpr - offset.x(),
            std::round((topLeft.y() + offset.y()) * dpr) / dpr - offset.y()};
}

// The corner of an image `halfDevice` device pixels either side of `center`,
// on a device pixel, for a painter translated by `offset`.
inline QPointF centredCorner(QPointF offset, QPointF center, double halfDevice, double dpr)
{
    return {std::round((center.x() + offset.x()) * dpr - halfDevice) / dpr - offset.x(),
            std::round((center.y() + offset.y()) * dpr - halfDevice) / dpr - offset.y()};
}

// The same for the painter's own translation.
inline QPointF centredCorner(const QPainter &painter, QPointF center, double halfDevice, double dpr)
{
    return centredCorner(offset(painter), center, halfDevice, dpr);
}

} // namespace DevicePixels
