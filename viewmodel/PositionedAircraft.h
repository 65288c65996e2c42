#pragma once

#include "SmoothedAircraft.h"

// A tracked aircraft as one frame shows it, placed relative to the effective
// centre and to the user's location: the unit of every aircraft list the
// window shows. Its state is a copy of measures and one shared pointer to the
// texts; the trail stays with the engine's record.
// (Also reachable as RadarViewModel::PositionedAircraft.)
struct PositionedAircraft
{
    AircraftState aircraft;
    double distanceFromCenterMiles = 0;
    double bearingFromCenterRad = 0;
    double distanceFromUserMiles = 0;
    double bearingFromUserRad = 0;
    bool watched = false; // matches the watch list of the command line

    const QString &id() const { return aircraft.id(); }
};
