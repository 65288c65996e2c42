#pragma once

#include "AircraftSilhouette.h"
#include "SpeedUnit.h"
#include "TrailPoint.h"
#include "UnfollowedPlaneReadout.h"

#include <QString>
#include <optional>

// Per-aircraft motion state kept by the kinematics engine: the last observed
// state (obs…) beside the rendered state (render…) that is smoothed per frame.
struct SmoothedAircraft
{
    QString id;
    std::optional<QString> fr24Id;
    double obsLat = 0;
    double obsLon = 0;
    double obsAltFt = 0;
    double obsSpeedKts = 0;
    double obsTrackDeg = 0;
    double obsVRateFpm = 0;
    double obsAccelKtsPerSec = 0;
    double lastPacketTime = 0;
    double renderLat = 0;
    double renderLon = 0;
    double renderAltFt = 0;
    double renderSpeedKts = 0;
    double renderTrackDeg = 0;
    double rotorPhase = 0;
    AircraftSilhouette silhouette = AircraftSilhouette::narrowbody;
    QString typeCode;
    QString modelName;
    QString callsign;
    QString flightNumber;
    QString registration;
    QString originIATA;
    QString destinationIATA;
    QString airlineCode;
    QString squawk;
    QString emergency; // "general", "nordo", ... or empty: see AircraftEmergency
    Trail liveTrail;   // oldest first; copies share the points

    // Type badge, model name, "35,000 ft" and "450 kt" / "518 mph" from the
    // rendered state, rounded half away from zero; a value that is not finite
    // or beyond 64 bits reads "--".
    UnfollowedPlaneReadout unfollowedReadout(SpeedUnit speedUnit) const;

    // Decimal digits with a comma between groups of three: 1,234,567.
    static QString formatNumber(qint64 value);
};
