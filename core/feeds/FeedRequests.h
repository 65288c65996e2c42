#pragma once

#include "GeoMath.h"

#include <QList>

// What the live sources are asked for, from the poll's centre and query size.
namespace Feeds {

// The aggregators' radius: queryMiles in nautical miles rounded up, held in [8, 250].
int adsbRadiusNm(double queryMiles);

// The zone-feed rectangles: the clipped bounding box, split at its midpoint
// into NW, NE, SW, SE tiles when queryMiles is above 55.
QList<GeoMath::BoundingBox> zoneTiles(double centerLat, double centerLon, double queryMiles);

} // namespace Feeds
