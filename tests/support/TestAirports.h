#pragma once

#include "AirportDatabase.h"

namespace TestAirports {

// The airport table compiled into every binary that links the core, loaded
// once per test process (tests only read it).
inline const AirportDatabase &bundled()
{
    static const AirportDatabase database(
        AirportFileLocations{QStringLiteral(":/airports.tsv"), {}, {}});
    return database;
}

} // namespace TestAirports
