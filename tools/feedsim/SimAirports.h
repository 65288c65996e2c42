#pragma once

#include "AirportRecord.h"

#include <optional>
#include <vector>

// Where the simulated airliners depart and land: the application's airport
// table (airports.tsv through AirportDatabase), or a small built-in list of
// major airports when no table can be found, so there is always somewhere to fly.
namespace SimAirports {

// Airports of tier `maxTier` or better inside one one-degree cell (cellX =
// floor(lon) + 180, cellY = floor(lat) + 90), in table order.
std::vector<AirportRecord> inCell(int cellX, int cellY, int maxTier);

// The airport with this code (IATA) or indicator (ICAO), the most prominent
// one when several share it.
std::optional<AirportRecord> byCode(const QString &code);

// The most prominent airports anywhere: the far ends of routes.
const std::vector<AirportRecord> &majorAirports();

} // namespace SimAirports
