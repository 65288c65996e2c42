#pragma once

#include <QString>

// Spherical geometry on a mean-radius earth: statute miles and radians
// clockwise from true north. Stateless, pure and thread-safe.
namespace GeoMath {

inline constexpr double earthRadiusMiles = 3958.7613;
inline constexpr double statuteMilesToNauticalMiles = 0.86897624;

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

} // namespace GeoMath
