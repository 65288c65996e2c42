#pragma once

#include "AirportRecord.h"
#include "TrafficModel.h"
#include "TrafficOperators.h"
#include "TrafficRandom.h"

#include <vector>

// The flights of one cell and slot, built one kind at a time: identity, route,
// path, schedule and which feeds report them.
namespace SimTraffic {

// The one-degree cell and ten-minute slot a flight is built for.
struct CellContext
{
    quint64 seed = 0;
    int cellX = 0;
    int cellY = 0;
    qint64 slot = 0;
    double south = 0;
    double west = 0;
    Region region = Region::northAmerica;
    const std::vector<AirportRecord> *airports = nullptr; // inside the cell
    std::vector<const AirportRecord *> airlinerAirports;  // tier 2 or better
};

// Each fills `f` for a flight appearing at `appearAt` (seconds of the
// simulator clock), drawing from `rng` only.
void buildDeparture(SimFlight &f, Rng &rng, const CellContext &ctx, const AirportRecord &airport,
                    double appearAt);
void buildArrival(SimFlight &f, Rng &rng, const CellContext &ctx, const AirportRecord &airport,
                  double appearAt);
void buildOverflight(SimFlight &f, Rng &rng, const CellContext &ctx, double appearAt);
void buildLightAircraft(SimFlight &f, Rng &rng, const CellContext &ctx, double appearAt);
void buildHelicopter(SimFlight &f, Rng &rng, const CellContext &ctx, double appearAt);
void buildGlider(SimFlight &f, Rng &rng, const CellContext &ctx, double appearAt);
void buildGroundAircraft(SimFlight &f, Rng &rng, const CellContext &ctx,
                         const AirportRecord &airport, double appearAt);
void buildGroundVehicle(SimFlight &f, Rng &rng, const CellContext &ctx,
                        const AirportRecord &airport, double appearAt);
void buildTisb(SimFlight &f, Rng &rng, const CellContext &ctx, double appearAt);

// Which feeds report the flight, and whether the zone feed carries its address.
void assignVisibility(SimFlight &f, Rng &rng);

// The culling reach around the anchor over the flight's whole life, and the
// values derived from it.
void setReach(SimFlight &f);

} // namespace SimTraffic
