#pragma once

#include <QList>

// One point of a flown or live trail.
struct TrailPoint
{
    double lat = 0;
    double lon = 0;
    double altitudeFt = 0;
    double timestamp = 0; // seconds

    friend bool operator==(const TrailPoint &, const TrailPoint &) = default;
};

// Trails are shared copy-on-write, so handing out copies of records is cheap.
using Trail = QList<TrailPoint>;
