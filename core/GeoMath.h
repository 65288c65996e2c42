#pragma once

#include <QString>
#include <algorithm>
#include <cmath>

// Spherical geometry on a mean-radius earth: statute miles and radians
// clockwise from true north. Stateless, pure and thread-safe.
namespace GeoMath {

inline constexpr double earthRadiusMiles = 3958.7613;
inline constexpr double statuteMilesToNauticalMiles = 0.86897624;
// pi / 180: degrees to radians, the one conversion constant of the project.
inline constexpr double radiansPerDegree = 0.017453292519943295;

struct BoundingBox
{
    double north = 0;
    double south = 0;
    double west = 0;
    double east = 0;
};

// Great-circle (haversine) distance in statute miles, never negative.
double distanceMiles(double lat1, double lon1, double lat2, double lon2);

// Initial bearing from point 1 to point 2, radians in [0, 2π).
double bearingRadians(double lat1, double lon1, double lat2, double lon2);

// One of "N", "NE", "E", "SE", "S", "SW", "W", "NW".
QString compassCardinal(double radians);

// A box of half-size `miles` around a centre, clipped at ±89.9° and ±180°.
BoundingBox boundingBox(double lat, double lon, double miles);

// Distance and bearing from one fixed point to many others, with the fixed
// point's terms worked out once (the scope projects every aircraft this way on
// every frame). The same haversine distance and initial bearing as
// distanceMiles and bearingRadians; the bearing comes as its sine and cosine,
// straight from its two atan2 arguments, which is what drawing needs.
class Origin
{
public:
    struct Offset
    {
        double distanceMiles = 0;
        double sinBearing = 0; // east component
        double cosBearing = 1; // north component
    };

    Origin(double lat, double lon)
        : m_lat(lat), m_lon(lon), m_sinPhi(std::sin(lat * radiansPerDegree)),
          m_cosPhi(std::cos(lat * radiansPerDegree))
    {}

    Offset offsetTo(double lat, double lon) const
    {
        const double phi2 = lat * radiansPerDegree;
        const double halfDPhi = (lat - m_lat) * radiansPerDegree / 2;
        const double halfDLambda = (lon - m_lon) * radiansPerDegree / 2;
        const double sinHalfPhi = std::sin(halfDPhi);
        const double sinHalfLambda = std::sin(halfDLambda);
        const double cosHalfLambda = std::cos(halfDLambda);
        const double sinPhi2 = std::sin(phi2);
        const double cosPhi2 = std::cos(phi2);

        const double a =
            sinHalfPhi * sinHalfPhi + m_cosPhi * cosPhi2 * sinHalfLambda * sinHalfLambda;
        const double c =
            2 * std::atan2(std::sqrt(std::max(a, 0.0)), std::sqrt(std::max(1 - a, 0.0)));

        const double sinDLambda = 2 * sinHalfLambda * cosHalfLambda;
        const double cosDLambda = 1 - 2 * sinHalfLambda * sinHalfLambda;
        const double y = sinDLambda * cosPhi2;
        const double x = m_cosPhi * sinPhi2 - m_sinPhi * cosPhi2 * cosDLambda;
        const double h = std::sqrt(x * x + y * y);
        // atan2(0, 0) is north: the point is the origin itself (or its antipode).
        const double sinB = h > 0 ? y / h : 0.0;
        const double cosB = h > 0 ? x / h : (std::isnan(h) ? h : 1.0);
        return {c * earthRadiusMiles, sinB, cosB};
    }

private:
    double m_lat;
    double m_lon;
    double m_sinPhi;
    double m_cosPhi;
};

} // namespace GeoMath
