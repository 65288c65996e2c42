#pragma once

#include "TrafficRandom.h"

#include <array>
#include <string>
#include <string_view>

// Who flies the simulated aircraft: regions, airlines with their fleets, and
// registrations, callsigns and transponder codes in each region's style.
namespace SimTraffic {

enum class Region { northAmerica, southAmerica, europe, africaMiddleEast, asia, oceania };

Region regionOf(double lat, double lon);

struct Airline
{
    const char *icao;
    const char *iata;
    const char *name;
    const char *registrationPrefix;
    Region region;
    bool regional; // flies lower and slower
    std::array<const char *, 5> types;
};

// An airline of the region most of the time, else any.
const Airline &pickAirline(Rng &rng, Region region);

std::string letters(Rng &rng, int n);
// A registration of the nationality prefix ("N", "G-", "JA", ...).
std::string registrationFor(Rng &rng, std::string_view prefix);
std::string generalAviationRegistration(Rng &rng, Region region);
std::string withoutDash(std::string text);
// A code no emergency, VFR or conspicuity meaning is attached to.
std::string squawkCode(Rng &rng);
// The ADS-B emitter category of an airliner type: "A5" heavy, "A2" regional, else "A3".
std::string categoryForAirliner(std::string_view type, bool regional);

} // namespace SimTraffic
