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
    // out once, for projecting many points in one frame. Same haversine
    // distance and initial bearing as GeoMath::distanceMiles and
    // GeoMath::bearingRadians; the bearing's sine and cosine come straight
    // from its two atan2 arguments instead of going through the angle.
    class Prepared
    {
    public:
        explicit Prepared(const RadarProjection &p)
            : m_lat1(p.centerLat), m_lon1(p.centerLon), m_sinPhi1(std::sin(p.centerLat * degToRad)),
              m_cosPhi1(std::cos(p.centerLat * degToRad)),
              m_pxPerRadian(GeoMath::earthRadiusMiles / std::max(p.radiusMiles, 0.5) * p.radiusPx),
              m_cx(p.centerPt.x()), m_cy(p.centerPt.y())
        {}

        QPointF project(double lat, double lon) const
        {
            const double phi2 = lat * degToRad;
            const double halfDPhi = (lat - m_lat1) * degToRad / 2;
            const double halfDLambda = (lon - m_lon1) * degToRad / 2;
            const double sinHalfPhi = std::sin(halfDPhi);
            const double sinHalfLambda = std::sin(halfDLambda);
            const double cosHalfLambda = std::cos(halfDLambda);
            const double sinPhi2 = std::sin(phi2);
            const double cosPhi2 = std::cos(phi2);

            // Distance (haversine), as an angle.
            const double a =
                sinHalfPhi * sinHalfPhi + m_cosPhi1 * cosPhi2 * sinHalfLambda * sinHalfLambda;
            const double c =
                2 * std::atan2(std::sqrt(std::max(a, 0.0)), std::sqrt(std::max(1 - a, 0.0)));

            // Initial bearing: atan2(y, x), clockwise from north.
            const double sinDLambda = 2 * sinHalfLambda * cosHalfLambda;
            const double cosDLambda = 1 - 2 * sinHalfLambda * sinHalfLambda;
            const double y = sinDLambda * cosPhi2;
            const double x = m_cosPhi1 * sinPhi2 - m_sinPhi1 * cosPhi2 * cosDLambda;
            const double h = std::sqrt(x * x + y * y);
            // atan2(0, 0) is north; the point is then the centre itself (or its antipode).
            const double sinB = h > 0 ? y / h : 0.0;
            const double cosB = h > 0 ? x / h : (std::isnan(h) ? h : 1.0);

            const double k = c * m_pxPerRadian;
            return {m_cx + k * sinB, m_cy - k * cosB};
        }

    private:
        static constexpr double degToRad = 0.017453292519943295;
        double m_lat1;
        double m_lon1;
        double m_sinPhi1;
        double m_cosPhi1;
        double m_pxPerRadian;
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
};
