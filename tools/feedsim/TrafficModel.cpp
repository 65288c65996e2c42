/*
 * Generates simulated traffic for each one-degree cell and ten-minute slot, caches it, and answers
 * area and key queries by culling the cached flights and placing the ones that remain.
 * aircraftNear and aircraftInBox both go through collect. collect walks the cells and slots that
 * could hold a visible flight, gets each list from flightsOf, filters on the packed cull records
 * and positions each survivor with stateAt. flightsOf either returns a cached list or builds one
 * with generate, which reads airports through airportsOf. flightByKey inverts the key packing done
 * in generate to reach the same list. The flight cache, its flight count and the airport cache are
 * shared by all threads and guarded by m_mutex, which only flightsOf takes.
 */
#include "TrafficModel.h"

#include "GeoMath.h"
#include "SimAirports.h"
#include "TrafficFlights.h"
#include "TrafficMotion.h"
#include "TrafficOperators.h"
#include "TrafficRandom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The model: flights generated per cell and slot (TrafficFlights), cached,
// culled and placed at the asked time (TrafficMotion).
using namespace SimTraffic;

TrafficModel::TrafficModel(Settings settings) : m_settings(settings) {}

// Places a flight at a clock time. Time is turned into tau against the reference time, the speed
// and altitude schedule is sampled at tau, and the flight counts as on the ground outside the
// window between groundBeforeTau and groundAfterTau.
SimAircraftState TrafficModel::stateAt(const std::shared_ptr<const SimFlight> &flight, double time)
{
    const SimFlight &f = *flight;
    SimAircraftState s;
    s.flight = flight;
    const double tau = time - f.referenceTime;
    const ProfileSample sample = profileAt(f.profile, tau);
    s.altitudeFt = sample.altitudeFt;
    s.verticalRateFpm = sample.verticalRateFpm;
    s.onGround = tau < f.groundBeforeTau || tau > f.groundAfterTau;

    Vec offset;
    if (f.orbit) {
        // The orbit angle is arc length over radius. For example, 60 kts for one minute on a 1 nm
        // radius covers 1 nm, which is 1 radian. The radius is floored at 0.01 nm so the division
        // never uses zero. Wind drift accumulates linearly on top of the circle.
        const double elapsedH = (time - f.startTime) / 3600.0;
        const double r = std::max(f.orbitRadiusNm, 0.01);
        const double theta = f.orbitPhaseRad + f.orbitSign * sample.speedKts * elapsedH / r;
        offset = {r * std::sin(theta) + f.windEastKts * elapsedH,
                  r * std::cos(theta) + f.windNorthKts * elapsedH};
        // The velocity is the time derivative of the offset above plus the wind. atan2(east,
        // north) gives a compass bearing, measured clockwise from north.
        const double ve = f.orbitSign * sample.speedKts * std::cos(theta) + f.windEastKts;
        const double vn = -f.orbitSign * sample.speedKts * std::sin(theta) + f.windNorthKts;
        s.groundSpeedKts = std::hypot(ve, vn);
        s.trackDeg = normalizeDeg(std::atan2(ve, vn) * radToDeg);
    } else {
        // Distance is measured from tau 0, so the flight sits at the origin at its reference time
        // and behind it before then. A reversed arrival walks the path backwards, so its heading
        // is turned by 180 degrees.
        const double flown = distanceAt(f.profile, tau) - distanceAt(f.profile, 0);
        const PathPoint p = pathAt(f, f.reversed ? -flown : flown);
        offset = p.position;
        s.groundSpeedKts = sample.speedKts;
        s.trackDeg = normalizeDeg(p.headingDeg + (f.reversed ? 180.0 : 0.0));
    }
    // Converts the local plane from nautical miles to degrees: 60 nm per degree of latitude, and
    // longitude divided by the cosine of the origin latitude. At 60 degrees, 30 nm east gives 1
    // degree. The cosine is floored at 0.02 near the poles.
    s.lat = std::clamp(f.originLat + offset.north / 60.0, -89.99, 89.99);
    const double c = std::max(std::cos(f.originLat * GeoMath::radiansPerDegree), 0.02);
    s.lon = normalizeLon(f.originLon + offset.east / (60.0 * c));
    return s;
}

// The key cellY * 360 + cellX is unique for cells 0..359 by 0..179. Airport lists are kept for the
// model's lifetime and never evicted.
std::shared_ptr<const std::vector<AirportRecord>> TrafficModel::airportsOf(int cellX,
                                                                           int cellY) const
{
    // Called with m_mutex held.
    const int key = cellY * 360 + cellX;
    const auto it = m_airports.find(key);
    if (it != m_airports.end())
        return it->second;
    auto airports =
        std::make_shared<const std::vector<AirportRecord>>(SimAirports::inCell(cellX, cellY, 4));
    m_airports.emplace(key, airports);
    return airports;
}

std::vector<std::shared_ptr<const SimFlight>> TrafficModel::generate(int cellX, int cellY,
                                                                     qint64 slot) const
{
    // The cell spans [south, south+1) by [west, west+1) in degrees, and its region is taken at the
    // cell centre. Airline departures and arrivals only use airports of tier 1 or lower that have
    // a code. The stored pointers stay valid because `airports` holds the list alive.
    CellContext ctx;
    ctx.seed = m_settings.seed;
    ctx.cellX = cellX;
    ctx.cellY = cellY;
    ctx.slot = slot;
    ctx.south = cellY - 90.0;
    ctx.west = cellX - 180.0;
    ctx.region = regionOf(ctx.south + 0.5, ctx.west + 0.5);
    const auto airports = airportsOf(cellX, cellY);
    ctx.airports = airports.get();
    for (const AirportRecord &a : *airports) {
        if (a.tier <= 1 && !a.code.isEmpty())
            ctx.airlinerAirports.push_back(&a);
    }

    // Expected aircraft alive in this cell at any moment, turned into flights
    // per slot through their mean life (about 20 minutes).
    const double cellAreaSqMi =
        milesPerDegLat * milesPerDegLonAtEquator *
        std::max(std::cos((ctx.south + 0.5) * GeoMath::radiansPerDegree), 0.0);
    // Scales the density per 100-mile circle (area pi * 100^2) to the cell area. At the equator
    // the cell covers about 4776 sq mi, so a density of 120 gives about 18.2 aircraft alive at
    // once. Over a 600 s slot with a 1250 s mean life, that is about 8.75 new flights.
    const double alive = m_settings.aircraftPer100Miles * cellAreaSqMi / (std::numbers::pi * 1e4);
    const double perSlot = alive * slotSeconds / 1250.0;
    // The count has its own generator, so the flights' own draws do not depend on how many flights
    // there are.
    Rng countRng(hashOf({m_settings.seed, 0xC0u, static_cast<quint64>(cellX),
                         static_cast<quint64>(cellY), static_cast<quint64>(slot)}));
    // Adding a uniform draw before flooring rounds randomly with the right mean: 8.75 gives 9 a
    // quarter of the time. The cap of 4095 keeps the index within the 12 bits the key reserves for
    // it.
    const int count = std::min(static_cast<int>(std::floor(perSlot + countRng.uniform())), 4095);

    // Must match the salt in flightByKey, or keys would not unmix back to this flight.
    const quint32 salt32 = static_cast<quint32>(mix64(m_settings.seed ^ 0x5EEDull));
    std::vector<std::shared_ptr<const SimFlight>> flights;
    flights.reserve(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index) {
        // Each flight's generator is seeded only by the seed, cell, slot and index, so one flight
        // can be rebuilt on its own and always comes out the same.
        Rng rng(hashOf({m_settings.seed, static_cast<quint64>(cellX), static_cast<quint64>(cellY),
                        static_cast<quint64>(slot), static_cast<quint64>(index)}));
        auto f = std::make_shared<SimFlight>();
        const quint32 slotBits = static_cast<quint32>(slot & 7);
        // Key layout: cellX in bits 0..8 (below 512), cellY in bits 9..16 (below 256), the slot's
        // low 3 bits in 17..19, and the index from bit 20. flightByKey undoes this layout, and
        // because only the slot modulo 8 is kept, a key resolves only within eight slots.
        const quint32 packedKey = static_cast<quint32>(cellX) | static_cast<quint32>(cellY) << 9 |
                                  slotBits << 17 | static_cast<quint32>(index) << 20;
        f->flightKey = hexText(mixKey(packedKey, salt32), 8);
        // Uses the low bits of the cell and slot, and the index from bit 12, so with an index
        // below 4096 the value fits in 24 bits, which is six hex digits.
        const quint32 packedAddress = (static_cast<quint32>(cellX) & 31) |
                                      (static_cast<quint32>(cellY) & 15) << 5 | slotBits << 9 |
                                      static_cast<quint32>(index) << 12;
        f->hex = hexText(mixAddress(packedAddress, salt32), 6);

        const double appearAt =
            static_cast<double>(slot) * slotSeconds + rng.uniform() * slotSeconds;
        const bool airliners = !ctx.airlinerAirports.empty();
        const bool anyAirport = !airports->empty();
        const double u = rng.uniform();
        // These lambdas draw from rng only when a branch calls them, so each kind consumes its own
        // sequence of draws.
        const auto airlinerAirport = [&]() -> const AirportRecord & {
            return *ctx.airlinerAirports[static_cast<size_t>(
                rng.below(static_cast<int>(ctx.airlinerAirports.size())))];
        };
        const auto anyAirportPick = [&]() -> const AirportRecord & {
            return (*airports)[static_cast<size_t>(rng.below(static_cast<int>(airports->size())))];
        };
        // The mix: airliners at airports with airline service, ground traffic
        // at any airport, the rest anywhere. Missing kinds become overflights.
        const double departure = airliners ? 0.18 : 0.0;
        const double arrival = departure + (airliners ? 0.18 : 0.0);
        const double ground = anyAirport ? 0.13 : 0.0;
        const double vehicles = anyAirport ? 0.06 : 0.0;
        // With airline airports present the shares are departure 0.18, arrival 0.18, overflight
        // 0.22, light 0.12, helicopter 0.06, glider 0.03, ground 0.13, vehicle 0.06 and TIS-B the
        // last 0.02. Without any airport, the overflight share grows to 0.77.
        const double overflight =
            1.0 - departure - (arrival - departure) - ground - vehicles - 0.12 - 0.06 - 0.03 - 0.02;
        // `edge` accumulates the shares, so each test compares u against a running cumulative
        // threshold.
        double edge = 0;
        if (u < (edge += departure))
            buildDeparture(*f, rng, ctx, airlinerAirport(), appearAt);
        else if (u < (edge += arrival - departure))
            buildArrival(*f, rng, ctx, airlinerAirport(), appearAt);
        else if (u < (edge += overflight))
            buildOverflight(*f, rng, ctx, appearAt);
        else if (u < (edge += 0.12))
            buildLightAircraft(*f, rng, ctx, appearAt);
        else if (u < (edge += 0.06))
            buildHelicopter(*f, rng, ctx, appearAt);
        else if (u < (edge += 0.03))
            buildGlider(*f, rng, ctx, appearAt);
        else if (u < (edge += ground))
            buildGroundAircraft(*f, rng, ctx, anyAirportPick(), appearAt);
        else if (u < (edge += vehicles))
            buildGroundVehicle(*f, rng, ctx, anyAirportPick(), appearAt);
        else
            buildTisb(*f, rng, ctx, appearAt);

        if (f->kind == SimAircraftKind::tisb)
            f->hex = "~" + f->hex;
        assignVisibility(*f, rng);

        // Keep every flight within the reach the queries look around.
        f->endTime = std::min(f->endTime, f->startTime + maxLifeSeconds);
        setReach(*f);
        // Shortens the life a minute at a time until the reach fits within maxReachMiles or only
        // 120 s remain. Arrivals lose time at the start, because their path ends at touchdown;
        // every other kind loses time at the end.
        while (f->reachMiles > maxReachMiles && f->endTime - f->startTime > 120) {
            if (f->kind == SimAircraftKind::arrival)
                f->startTime += 60;
            else
                f->endTime -= 60;
            setReach(*f);
        }
        flights.push_back(std::move(f));
    }
    return flights;
}

// The cell index is at most 64799, below 65536, so slot and cell pack into one key without
// overlap.
std::shared_ptr<const TrafficModel::FlightList> TrafficModel::flightsOf(int cellX, int cellY,
                                                                        qint64 slot) const
{
    const quint64 key =
        static_cast<quint64>(slot) * 65536u + static_cast<quint64>(cellY * 360 + cellX);
    // The lock is held through generate and airportsOf, so a list is built once and both caches
    // are changed only under the lock.
    std::lock_guard lock(m_mutex);
    const auto it = m_cache.find(key);
    if (it != m_cache.end())
        return it->second;
    // When more than 400000 flights are cached, the whole cache is dropped. Lists already handed
    // out stay alive through their shared pointers.
    if (m_cachedFlights > 400000) {
        m_cache.clear();
        m_cachedFlights = 0;
    }
    FlightList list;
    list.flights = generate(cellX, cellY, slot);
    list.cull.reserve(list.flights.size());
    // cull[i] mirrors flights[i]; collect relies on that matching index.
    for (const auto &f : list.flights)
        list.cull.push_back(
            {f->startTime, f->endTime, f->anchorLat, f->anchorLon, f->reachLatDeg, f->reachLonDeg});
    auto flights = std::make_shared<const FlightList>(std::move(list));
    m_cachedFlights += flights->flights.size();
    m_cache.emplace(key, flights);
    return flights;
}

// Returns the states accepted by `accept` for flights that may be in the box, and an empty result
// for a non-finite input or an inverted box.
template<typename Accept>
std::vector<SimAircraftState>
TrafficModel::collect(double north, double south, double west, double east, double time,
                      Accept &&accept, const std::function<double(const SimFlight &)> &ageOf) const
{
    std::vector<SimAircraftState> result;
    if (!std::isfinite(north) || !std::isfinite(south) || !std::isfinite(west) ||
        !std::isfinite(east) || !std::isfinite(time) || north < south || east < west)
        return result;

    // Cells are widened by the largest reach: 240 miles is about 3.48 degrees of latitude. The
    // longitude reach is taken at the box's most poleward latitude, capped at 89 degrees. A box at
    // 50..51 N gives about 54.5 degrees and a reach of about 6 degrees.
    const double reachLat = maxReachMiles / milesPerDegLat;
    const int firstY = std::max(static_cast<int>(std::floor(south - reachLat)) + 90, 0);
    const int lastY = std::min(static_cast<int>(std::floor(north + reachLat)) + 90, 179);
    const double widestLat = std::min(std::max(std::abs(south), std::abs(north)) + reachLat, 89.0);
    const double reachLon =
        maxReachMiles / (milesPerDegLonAtEquator * std::cos(widestLat * GeoMath::radiansPerDegree));
    const int firstX = static_cast<int>(std::floor(west - reachLon));
    const int lastX = static_cast<int>(std::floor(east + reachLon));
    // When the widened span covers the globe, each column is scanned once instead of being
    // repeated.
    const bool allColumns = lastX - firstX >= 359;

    const double boxMidLon = (west + east) / 2.0;
    const double boxHalfLon = (east - west) / 2.0;
    const qint64 lastSlot = static_cast<qint64>(std::floor(time / slotSeconds));
    // Slots run from the one that could still hold a flight of maximum life, plus one more, up to
    // the current slot. For example, time 6000 gives slots 4 to 10.
    const qint64 firstSlot =
        static_cast<qint64>(std::floor((time - maxLifeSeconds) / slotSeconds)) - 1;

    for (int cy = firstY; cy <= lastY; ++cy) {
        for (int x = allColumns ? 0 : firstX; x <= (allColumns ? 359 : lastX); ++x) {
            // Wraps a column number (possibly negative or above 359) onto the cell index 0..359.
            const int cx = ((x + 180) % 360 + 360) % 360;
            for (qint64 slot = firstSlot; slot <= lastSlot; ++slot) {
                const auto list = flightsOf(cx, cy, slot);
                for (size_t i = 0; i < list->cull.size(); ++i) {
                    const CullEntry &c = list->cull[i];
                    if (time < c.startTime || time >= c.endTime)
                        continue;
                    if (c.anchorLat + c.reachLatDeg < south || c.anchorLat - c.reachLatDeg > north)
                        continue;
                    // Longitude distance from the box middle, rewrapped when the two sides lie
                    // across the antimeridian.
                    double dLon = std::abs(c.anchorLon - boxMidLon);
                    if (dLon > 180.0)
                        dLon = std::abs(normalizeLon(c.anchorLon - boxMidLon));
                    if (dLon > boxHalfLon + c.reachLonDeg)
                        continue;
                    const auto &flight = list->flights[i];
                    const SimFlight &f = *flight;
                    // How far the flight can be from its anchor now: no farther
                    // than it has flown (cheap, no trigonometry).
                    const double nmNow =
                        f.orbit ? f.orbitRadiusNm + f.windKts * (time - f.startTime) / 3600.0
                                : std::abs(distanceAt(f.profile, time - f.referenceTime) -
                                           f.distanceAtReference);
                    // Adds a one-mile margin to the distance already flown, for a tighter
                    // per-flight test before the more costly stateAt.
                    const double milesNow = nmNow * nmToMiles + 1.0;
                    if (f.anchorLat + milesNow / milesPerDegLat < south ||
                        f.anchorLat - milesNow / milesPerDegLat > north ||
                        dLon > boxHalfLon + milesNow * f.lonDegPerMile)
                        continue;
                    SimAircraftState state = stateAt(flight, ageOf ? time - ageOf(f) : time);
                    if (accept(state))
                        result.push_back(std::move(state));
                }
            }
        }
    }
    return result;
}

std::vector<SimAircraftState>
TrafficModel::aircraftNear(double centerLat, double centerLon, double radiusMiles, double time,
                           const std::function<double(const SimFlight &)> &ageOf) const
{
    // Returns nothing for a negative or non-finite radius or centre.
    if (!std::isfinite(radiusMiles) || radiusMiles < 0 || !std::isfinite(centerLat) ||
        !std::isfinite(centerLon))
        return {};
    const double dLat = radiusMiles / milesPerDegLat;
    const double c = std::max(std::cos(centerLat * GeoMath::radiansPerDegree), 0.02);
    // The longitude half-width is capped at 180 degrees, since a wider one would only repeat the
    // globe.
    const double dLon = std::min(radiusMiles / (milesPerDegLonAtEquator * c), 180.0);
    // The search box is deliberately a little larger; the distance decides.
    return collect(
        std::min(centerLat + dLat * 1.05, 90.0), std::max(centerLat - dLat * 1.05, -90.0),
        centerLon - dLon * 1.05, centerLon + dLon * 1.05, time,
        [&](const SimAircraftState &s) {
            return GeoMath::distanceMiles(centerLat, centerLon, s.lat, s.lon) <= radiusMiles;
        },
        ageOf);
}

std::vector<SimAircraftState> TrafficModel::aircraftInBox(double north, double south, double west,
                                                          double east, double time) const
{
    return collect(north, south, west, east, time,
                   [&](const SimAircraftState &s) {
                       return s.lat <= north && s.lat >= south && s.lon >= west && s.lon <= east;
                   },
                   {});
}

std::shared_ptr<const SimFlight> TrafficModel::flightByKey(std::string_view key, double time) const
{
    // Accepts only eight hex digits in either case. Because they are parsed directly, any other
    // character rejects the key.
    if (key.size() != 8 || !std::isfinite(time))
        return nullptr;
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    quint32 value = 0;
    for (char ch : key) {
        int d = -1;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        if (d < 0)
            return nullptr;
        value = value << 4 | static_cast<quint32>(d);
    }
    const quint32 salt32 = static_cast<quint32>(mix64(m_settings.seed ^ 0x5EEDull));
    // Reverses the mixing done in generate, then unpacks the fields with the same bit layout.
    const quint32 packed = unmixKey(value, salt32);
    const int cellX = static_cast<int>(packed & 511u);
    const int cellY = static_cast<int>((packed >> 9) & 255u);
    const qint64 slotBits = (packed >> 17) & 7u;
    const size_t index = packed >> 20;
    if (cellX >= 360 || cellY >= 180)
        return nullptr;
    const qint64 current = static_cast<qint64>(std::floor(time / slotSeconds));
    // Picks the latest slot at or before now whose low 3 bits match. For example, current 13 with
    // slotBits 3 gives 13 - 2 = 11.
    const qint64 slot = current - (((current - slotBits) % 8) + 8) % 8;
    const auto list = flightsOf(cellX, cellY, slot);
    if (index >= list->flights.size())
        return nullptr;
    const auto &flight = list->flights[index];
    // Comparing the full key also rejects values that unpack to an existing cell, slot and index
    // but were not generated as that flight's key.
    if (flight->startTime > time || flight->flightKey != lower)
        return nullptr;
    return flight;
}
