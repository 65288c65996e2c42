#pragma once

// The compute floor of a frame's positioning: the distance and bearing of
// every point from the centre and a sort of the points by distance, on plain
// arrays, with nothing copied but two doubles and an index per point. The view
// model's visible list and the engine's step are read as multiples of it.

#include "GeoMath.h"

#include <algorithm>
#include <vector>

struct ComputeFloor
{
    struct Point
    {
        double lat = 0;
        double lon = 0;
    };
    struct Placed
    {
        double miles = 0;
        double bearing = 0;
        int index = 0;
    };

    double centerLat = 0;
    double centerLon = 0;
    std::vector<Point> points;
    std::vector<Placed> placed;

    // One frame's worth: returns the nearest point's index so nothing is optimised away.
    int run()
    {
        placed.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            const Point &p = points[i];
            placed[i] = Placed{GeoMath::distanceMiles(centerLat, centerLon, p.lat, p.lon),
                               GeoMath::bearingRadians(centerLat, centerLon, p.lat, p.lon), int(i)};
        }
        std::sort(placed.begin(), placed.end(),
                  [](const Placed &a, const Placed &b) { return a.miles < b.miles; });
        return placed.empty() ? -1 : placed.front().index;
    }
};
