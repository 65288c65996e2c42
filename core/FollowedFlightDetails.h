#pragma once

#include "TrailPoint.h"

#include <QString>

// What the flight-details endpoint tells about the followed flight.
struct FollowedFlightDetails
{
    QString fullModelName;
    QString airlineName;
    QString originCode;
    QString originName;
    QString destinationCode;
    QString destinationName;
    QString statusText;
    Trail trail; // oldest point first

    friend bool operator==(const FollowedFlightDetails &, const FollowedFlightDetails &) = default;
};
