#pragma once

#include "AircraftSilhouette.h"
#include "AircraftTexts.h"
#include "SpeedUnit.h"
#include "TrailPoint.h"
#include "UnfollowedPlaneReadout.h"

#include <QString>
#include <memory>
#include <type_traits>

// The measures of a tracked aircraft: the last observed state (obs…) beside
// the rendered state (render…) that is smoothed per frame. Plain values only,
// so a frame's list can copy them as one block.
struct AircraftMeasures
{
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
};

// What a frame shows of a tracked aircraft: its measures and its texts. A
// copy is a few measures and one shared pointer, so the views get one per
// aircraft and frame.
struct AircraftState : AircraftMeasures
{
    // Never null, never written while shared: read through it, write through
    // editTexts().
    std::shared_ptr<const AircraftTexts> texts = AircraftTexts::none();

    const QString &id() const { return texts->id; }
    // The texts for writing: first a block of this record's own when another
    // record shares it (the others keep what they had).
    AircraftTexts &editTexts();

    // Type badge, model name, "35,000 ft" and "450 kt" / "518 mph" from the
    // rendered state, rounded half away from zero; a value that is not finite
    // or beyond 64 bits reads "--".
    UnfollowedPlaneReadout unfollowedReadout(SpeedUnit speedUnit) const;

    // Decimal digits with a comma between groups of three: 1,234,567.
    static QString formatNumber(qint64 value);
};

static_assert(std::is_trivially_copyable_v<AircraftMeasures>);

// The kinematics engine's record of an aircraft: its state and the live
// trail, which only the followed aircraft's views draw.
struct SmoothedAircraft : AircraftState
{
    Trail liveTrail; // oldest first; copies share the points
    // The serial of the prepared batch whose report last set or confirmed the
    // texts (0: none, or changed since by other means).
    quint64 textsBatch = 0;
};
