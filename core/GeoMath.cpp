/*
 * Spherical geometry for the scope: great-circle distance in miles, initial bearing, an
 * eight-point compass word for a bearing, and a latitude-longitude box around a point, which
 * airportsNear uses as a cheap prefilter before the exact distance.
 */
#include "GeoMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace GeoMath {

namespace {
constexpr std::array<const char16_t *, 8> compassNames{u"N", u"NE", u"E", u"SE",
                                                       u"S", u"SW", u"W", u"NW"};
} // namespace

double distanceMiles(double lat1, double lon1, double lat2, double lon2)
{
    const double phi1 = lat1 * radiansPerDegree;
    const double phi2 = lat2 * radiansPerDegree;
    const double dPhi = (lat2 - lat1) * radiansPerDegree;
    const double dLambda = (lon2 - lon1) * radiansPerDegree;
    const double sinHalfPhi = std::sin(dPhi / 2);
    const double sinHalfLambda = std::sin(dLambda / 2);
    const double a =
        sinHalfPhi * sinHalfPhi + std::cos(phi1) * std::cos(phi2) * sinHalfLambda * sinHalfLambda;
    // Haversine formula. Clamping keeps both square roots defined when rounding pushes a just
    // outside 0-1 for nearly identical or antipodal points.
    const double c = 2 * std::atan2(std::sqrt(std::max(a, 0.0)), std::sqrt(std::max(1 - a, 0.0)));
    return c * earthRadiusMiles;
}

double bearingRadians(double lat1, double lon1, double lat2, double lon2)
{
    const double phi1 = lat1 * radiansPerDegree;
    const double phi2 = lat2 * radiansPerDegree;
    const double dLambda = (lon2 - lon1) * radiansPerDegree;
    const double y = std::sin(dLambda) * std::cos(phi2);
    const double x =
        std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
    const double theta = std::atan2(y, x);
    // atan2 gives -π to π. Shifting it yields 0 to 2π measured clockwise from north, so a point
    // due east gives π/2.
    return theta < 0 ? theta + 2 * std::numbers::pi : theta;
}

QString compassCardinal(double radians)
{
    // fmod keeps the sign. For example, -30° gives floor(-7.5 / 45) = -1, which the wrap below
    // maps to index 7, "NW".
    const double d = std::fmod(radians * 180.0 / std::numbers::pi, 360.0);
    const double k = std::floor((d + 22.5) / 45.0);
    // A NaN or infinite bearing gives no finite sector and falls back to "N".
    if (!std::isfinite(k))
        return QString::fromUtf16(compassNames[0]);
    const int index = ((static_cast<int>(k) % 8) + 8) % 8;
    return QString::fromUtf16(compassNames[index]);
}

BoundingBox boundingBox(double lat, double lon, double miles)
{
    const double c = std::cos(lat * radiansPerDegree);
    // Degrees of longitude shrink with the cosine of latitude. Below 0.08 (about 85.4°), the fixed
    // 5.53376 (69.172 × 0.08) avoids dividing by a tiny width.
    const double milesPerDegLon = c >= 0.08 ? 69.172 * c : 5.53376;
    const double dLat = miles / 69.05;
    const double dLon = miles / milesPerDegLon;
    BoundingBox box;
    // The box is clamped at ±89.9° and ±180°, not wrapped, so a box near 180° stops at that
    // meridian.
    box.north = lat + dLat >= 89.9 ? 89.9 : lat + dLat;
    box.south = std::max(lat - dLat, -89.9);
    box.east = lon + dLon >= 180.0 ? 180.0 : lon + dLon;
    box.west = std::max(lon - dLon, -180.0);
    return box;
}

} // namespace GeoMath
