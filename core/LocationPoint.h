#pragma once

#include <QString>

// A named point on the earth: the user's position or a centre.
struct LocationPoint
{
    double lat = 0;
    double lon = 0;
    QString label;

    // Floating-point comparison: a point with a NaN coordinate equals nothing.
    friend bool operator==(const LocationPoint &, const LocationPoint &) = default;
};
