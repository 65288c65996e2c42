#pragma once

#include "GeoMath.h"

#include <QPointF>
#include <QSizeF>
#include <algorithm>
#include <cmath>

// Geographic points onto the north-up scope: distance and bearing from the
// effective centre, scaled so that radiusMiles lands on the rim. Canvas
// coordinates are logical pixels, y down.
struct RadarProjection
{
    double centerLat = 0;
    double centerLon = 0;
    double radiusMiles = 25;
    QPointF centerPt;
    double radiusPx = 60;

    QPointF project(double lat, double lon) const
    {
        const double d = GeoMath::distanceMiles(centerLat, centerLon, lat, lon);
        const double b = GeoMath::bearingRadians(centerLat, centerLon, lat, lon);
        const double k = d / std::max(radiusMiles, 0.5) * radiusPx;
        return {centerPt.x() + k * std::sin(b), centerPt.y() - k * std::cos(b)};
    }
};

// Where the scope disc sits in a region of the given size: centred, with 34
// points of margin on the shorter side for the compass labels, never smaller
// than a radius of 60.
struct ScopeGeometry
{
    QPointF centerPt;
    double radiusPx = 60;

    static ScopeGeometry forSize(QSizeF size)
    {
        const double m = std::min(size.width(), size.height()) - 68;
        return {QPointF(size.width() / 2, size.height() / 2), m >= 120 ? m / 2 : 60.0};
    }
};
