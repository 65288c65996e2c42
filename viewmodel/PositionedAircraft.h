#pragma once

#include "SmoothedAircraft.h"

// A copy of a tracked aircraft placed relative to the effective centre and to
// the user's location: the unit of every aircraft list the window shows.
// (Also reachable as RadarViewModel::PositionedAircraft.)
struct PositionedAircraft
{
    SmoothedAircraft aircraft;
    double distanceFromCenterMiles = 0;
    double bearingFromCenterRad = 0;
    double distanceFromUserMiles = 0;
    double bearingFromUserRad = 0;
    bool watched = false; // matches the watch list of the command line

    const QString &id() const { return aircraft.id; }
};
