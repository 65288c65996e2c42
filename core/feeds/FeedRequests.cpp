/*
 * Turns a poll's centre and statute-mile query size into request parameters: a clamped
 * nautical-mile radius for the aggregators, and one or four zone-feed rectangles cut from the
 * GeoMath bounding box.
 */
#include "FeedRequests.h"

#include <cmath>

int Feeds::adsbRadiusNm(double queryMiles)
{
    const double nm = std::ceil(queryMiles * GeoMath::statuteMilesToNauticalMiles);
    // A non-finite radius is outside the contract; keep the conversion defined anyway.
    if (std::isnan(nm) || nm < 8)
        return 8;
    if (nm > 250)
        return 250;
    return int(nm);
}

QList<GeoMath::BoundingBox> Feeds::zoneTiles(double centerLat, double centerLon, double queryMiles)
{
    const GeoMath::BoundingBox box = GeoMath::boundingBox(centerLat, centerLon, queryMiles);
    // Written as a negated comparison so that a NaN query size also takes the single box.
    if (!(queryMiles > 55))
        return {box};
    const double midLat = (box.north + box.south) / 2;
    const double midLon = (box.west + box.east) / 2;
    return {
        {box.north, midLat, box.west, midLon},
        {box.north, midLat, midLon, box.east},
        {midLat, box.south, box.west, midLon},
        {midLat, box.south, midLon, box.east},
    };
}
