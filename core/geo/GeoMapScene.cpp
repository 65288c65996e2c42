#include "GeoMapScene.h"

#include "GeoMath.h"

#include <algorithm>
#include <cmath>

GeoWindow GeoWindow::around(double lat, double lon, double radiusMiles)
{
    const double angle = (std::max(radiusMiles, 0.0) * 1.1 + 1) / GeoMath::earthRadiusMiles;
    const double angleDeg = angle / GeoMath::radiansPerDegree;
    GeoWindow window;
    window.minLat = lat - angleDeg;
    window.maxLat = lat + angleDeg;
    if (window.maxLat >= 90 || window.minLat <= -90) {
        // The circle takes in a pole: every longitude, up to the pole.
        window.minLat = std::max(window.minLat, -90.0);
        window.maxLat = std::min(window.maxLat, 90.0);
        window.allLongitudes = true;
        return window;
    }
    // The widest longitude a small circle reaches: sin(Δλ) = sin(d) / cos(φ).
    const double s = std::sin(angle) / std::cos(lat * GeoMath::radiansPerDegree);
    if (!(s < 1)) {
        window.allLongitudes = true;
        return window;
    }
    const double halfWidth = std::asin(s) / GeoMath::radiansPerDegree;
    window.minLon = lon - halfWidth;
    window.maxLon = lon + halfWidth;
    return window;
}

bool GeoWindow::meets(const GeoMap::Chunk &chunk, double quantaPerDegree) const
{
    const double south = chunk.minLat / quantaPerDegree, north = chunk.maxLat / quantaPerDegree;
    if (north < minLat || south > maxLat)
        return false;
    if (allLongitudes)
        return true;
    const double west = chunk.minLon / quantaPerDegree, east = chunk.maxLon / quantaPerDegree;
    for (const double shift : {0.0, 360.0, -360.0}) {
        if (east + shift >= minLon && west + shift <= maxLon)
            return true;
    }
    return false;
}
