#pragma once

#include "GeoMath.h"
#include "TrafficModel.h"

#include <cmath>
#include <vector>

// How a simulated flight moves: a local plane around its origin (east, north
// in nautical miles), its path through it and its speed and altitude schedule.
namespace SimTraffic {

inline constexpr double radToDeg = 1.0 / GeoMath::radiansPerDegree;
inline constexpr double nmToMiles = 1.150779448;
inline constexpr double milesPerDegLat = 69.05;
inline constexpr double milesPerDegLonAtEquator = 69.172;

struct Vec
{
    double east = 0;
    double north = 0;
};

inline Vec unit(double headingDeg)
{
    return {std::sin(headingDeg * GeoMath::radiansPerDegree),
            std::cos(headingDeg * GeoMath::radiansPerDegree)};
}

inline double normalizeDeg(double deg)
{
    double d = std::fmod(deg, 360.0);
    return d < 0 ? d + 360.0 : d;
}

inline double normalizeLon(double lon)
{
    double l = std::fmod(lon + 180.0, 360.0);
    if (l < 0)
        l += 360.0;
    return l - 180.0;
}

inline double signedDelta(double fromDeg, double toDeg)
{
    double d = normalizeDeg(toDeg - fromDeg);
    return d > 180.0 ? d - 360.0 : d;
}

struct PathPoint
{
    Vec position;
    double headingDeg = 0;
};

// The path: a first straight leg, a turn of the given radius onto the second
// heading, then the second straight leg without end. A negative distance
// extends the first leg backwards.
PathPoint pathAt(const SimFlight &f, double s);

struct ProfileSample
{
    double speedKts = 0;
    double altitudeFt = 0;
    double verticalRateFpm = 0;
};

// The schedule at tau (seconds from the reference time); constant outside it.
ProfileSample profileAt(const std::vector<SimProfilePoint> &p, double tau);

// Distance flown (nautical miles) from the first breakpoint to tau; speeds
// are linear between breakpoints and constant outside them.
double distanceAt(const std::vector<SimProfilePoint> &p, double tau);

} // namespace SimTraffic
