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

    // The projection with everything that depends on the centre alone worked
    // out once, for projecting many points in one frame.
    class Prepared
    {
    public:
        explicit Prepared(const RadarProjection &p)
            : m_origin(p.centerLat, p.centerLon),
              m_pxPerMile(p.radiusPx / std::max(p.radiusMiles, 0.5)), m_cx(p.centerPt.x()),
              m_cy(p.centerPt.y())
        {}

        QPointF project(double lat, double lon) const
        {
            const GeoMath::Origin::Offset offset = m_origin.offsetTo(lat, lon);
            const double k = offset.distanceMiles * m_pxPerMile;
            return {m_cx + k * offset.sinBearing, m_cy - k * offset.cosBearing};
        }

    private:
        GeoMath::Origin m_origin;
        double m_pxPerMile;
        double m_cx;
        double m_cy;
    };

    Prepared prepared() const { return Prepared(*this); }

    QPointF project(double lat, double lon) const { return Prepared(*this).project(lat, lon); }

    friend bool operator==(const RadarProjection &, const RadarProjection &) = default;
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

    // The squared distance from `center` to the farthest corner of a box:
    // the box lies within a circle around `center` when this is no more than
    // the radius squared.
    static double farthestCornerSquared(double left, double top, double right, double bottom,
                                        QPointF center)
    {
        const double dx = std::max(std::abs(left - center.x()), std::abs(right - center.x()));
        const double dy = std::max(std::abs(top - center.y()), std::abs(bottom - center.y()));
        return dx * dx + dy * dy;
    }
};
