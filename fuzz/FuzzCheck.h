#pragma once

// What every fuzz target shares: a check that stops the run (and so reports
// the input) when a reader hands back something its callers cannot trust.

#include "LiveAircraftObservation.h"

#include <QList>
#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace FuzzCheck {

inline void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline bool finite(double value)
{
    return std::isfinite(value);
}

// What the merge, the engine and the scope take for granted of every record.
inline void observations(const QList<LiveAircraftObservation> &list)
{
    for (const LiveAircraftObservation &obs : list) {
        require(!obs.id.isEmpty(), "observation without an id");
        require(finite(obs.lat) && finite(obs.lon), "observation position not finite");
        require(finite(obs.altitudeFt) && obs.altitudeFt >= 0, "altitude not finite or negative");
        require(finite(obs.groundSpeedKts) && obs.groundSpeedKts >= 0,
                "speed not finite or negative");
        require(finite(obs.trackDeg) && finite(obs.verticalRateFpm), "motion not finite");
        require(finite(obs.observedAt), "time not finite");
    }
}

} // namespace FuzzCheck
