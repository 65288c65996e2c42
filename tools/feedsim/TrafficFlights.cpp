/*
 * Builds one simulated flight of a given kind into a SimFlight, covering airliner departures,
 * arrivals and overflights, light aircraft, helicopters, gliders, ground aircraft, ground vehicles
 * and TIS-B targets, drawing every random value from the caller's Rng. Because values come from
 * the Rng in a fixed order, changing the order or number of draws in any builder changes every
 * value drawn after it. The airliner builders share airlinerIdentity for operator, number, type
 * and category, and farAirport chooses the far end of the route among the major airports within a
 * range set by that category. Motion is a profile of points (time relative to referenceTime,
 * speed, altitude) plus headings, an orbit or wind, with startTime, referenceTime and endTime
 * bounding the life. setReach reads the profile, times, orbit, wind and anchorLat, so it can only
 * give a correct reach once a builder has set them; assignVisibility then decides which feeds
 * report the flight.
 */
#include "TrafficFlights.h"

#include "GeoMath.h"
#include "SimAirports.h"
#include "TrafficMotion.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace SimTraffic {

namespace {

// How far an airliner of this class plausibly flies: regional types stay
// within a short hop, narrowbodies within a continent, heavies go anywhere.
double routeRangeMiles(const SimFlight &f)
{
    if (f.category == "A2")
        return 900;
    if (f.category == "A5")
        return 8000;
    // Any category other than A2 and A5 gets the 2800-mile range.
    return 2800;
}

// A major airport more than 250 miles away and within `maxMiles` when the
// draws find one; otherwise the nearest qualifying one drawn.
const AirportRecord &farAirport(Rng &rng, double lat, double lon, std::string_view notCode,
                                double maxMiles)
{
    // The list must hold at least one airport, since both the draw and the fallback index into it.
    const auto &majors = SimAirports::majorAirports();
    const AirportRecord *nearest = nullptr;
    double nearestMiles = 0;
    // The 32 draws are with replacement. Example with maxMiles 900: draws at 120 (skipped as too
    // close), 1500 (kept as nearest), 1100 (replaces it) and then 600 return the 600-mile airport
    // at once.
    for (int attempt = 0; attempt < 32; ++attempt) {
        const AirportRecord &a =
            majors[static_cast<size_t>(rng.below(static_cast<int>(majors.size())))];
        // Overflights pass an empty code; this skip applies only when an airport's code matches
        // notCode.
        if (a.code.toStdString() == notCode)
            continue;
        const double miles = GeoMath::distanceMiles(lat, lon, a.lat, a.lon);
        if (miles <= 250)
            continue;
        if (miles <= maxMiles)
            return a;
        if (!nearest || miles < nearestMiles) {
            nearest = &a;
            nearestMiles = miles;
        }
    }
    // When every draw was rejected, the first major airport is returned regardless of its distance
    // or code.
    return nearest ? *nearest : majors.front();
}

// Gives the takeoff direction at this airport for the current hour, in degrees.
double runwayHeading(const CellContext &ctx, const AirportRecord &airport)
{
    // Without a stored heading, the ICAO hash gives a multiple of ten from 0 to 350. For example,
    // a hash remainder of 27 gives 270.
    const double base = airport.runwayHeadingDeg
                            ? *airport.runwayHeadingDeg
                            : 10.0 * static_cast<double>(hashText(airport.icao.toStdString()) % 36);
    // The runway in use turns around now and then (the wind changes), the
    // same for every flight of that airport and hour.
    const qint64 hour = ctx.slot >= 0 ? ctx.slot / 6 : (ctx.slot - 5) / 6;
    // The low bit of the hash, seeded by the simulation seed, the airport and the hour, decides
    // the reversal.
    const bool reverse =
        hashOf({ctx.seed, hashText(airport.icao.toStdString()), static_cast<quint64>(hour)}) & 1u;
    return normalizeDeg(base + (reverse ? 180.0 : 0.0));
}

} // namespace

// Gives the farthest the flight can get from its anchor. For an orbit this is the radius plus the
// wind drift over the whole life; for example, a 4 nm radius with 10 kt of wind over 1800 s gives
// 4 + 5 = 9 nm. Otherwise it is the larger profile distance from tau 0 to either end of the life.
void setReach(SimFlight &f)
{
    double nm = 0;
    if (f.orbit) {
        const double life = f.endTime - f.startTime;
        nm = f.orbitRadiusNm + std::hypot(f.windEastKts, f.windNorthKts) * life / 3600.0;
    } else {
        const double d0 = distanceAt(f.profile, 0);
        nm = std::max(std::abs(distanceAt(f.profile, f.startTime - f.referenceTime) - d0),
                      std::abs(distanceAt(f.profile, f.endTime - f.referenceTime) - d0));
    }
    f.windKts = std::hypot(f.windEastKts, f.windNorthKts);
    f.distanceAtReference = distanceAt(f.profile, 0);
    // The cosine is clamped at 0.02 so that cells near the poles do not divide by nearly zero.
    f.lonDegPerMile = 1.0 / (milesPerDegLonAtEquator *
                             std::max(std::cos(f.anchorLat * GeoMath::radiansPerDegree), 0.02));
    // The result is converted to miles with a two-mile margin.
    f.reachMiles = nm * nmToMiles + 2.0;
    f.reachLatDeg = f.reachMiles / milesPerDegLat;
    const double c = std::max(std::cos(f.anchorLat * GeoMath::radiansPerDegree), 0.02);
    // Capped at 360 because a wider span would already cover every longitude.
    f.reachLonDeg = std::min(f.reachMiles / (milesPerDegLonAtEquator * c), 360.0);
}

namespace {

void airlinerIdentity(SimFlight &f, Rng &rng, Region region)
{
    const Airline &airline = pickAirline(rng, region);
    // Sixty percent of flights get numbers from 1 to 999 and the rest from 1000 to 9998. Every
    // number is below 10000, so the callsign keeps it whole.
    const int number = rng.chance(0.6) ? 1 + rng.below(999) : 1000 + rng.below(8999);
    f.airlineIcao = airline.icao;
    f.airlineIata = airline.iata;
    f.airlineName = airline.name;
    f.flightNumber = std::string(airline.iata) + std::to_string(number);
    f.callsign = std::string(airline.icao) + std::to_string(number % 10000);
    // For short callsigns only, 15 percent swap to the last two digits plus two letters. For
    // example, XYZ42 can become XYZ42 followed by two drawn letters.
    if (rng.chance(0.15) && f.callsign.size() <= 6)
        f.callsign = std::string(airline.icao) + std::to_string(number % 100) + letters(rng, 2);
    // Every airline's type list must hold at least five entries.
    f.typeCode = airline.types[static_cast<size_t>(rng.below(5))];
    f.category = categoryForAirliner(f.typeCode, airline.regional);
    f.registration = registrationFor(rng, airline.registrationPrefix);
    f.squawk = squawkCode(rng);
}

// Levels come in whole thousands of feet: 22000 to 30000 for A2, 34000 to 41000 for A5 and 30000
// to 38000 otherwise. below(n) is read as 0 to n-1, as its use as an index elsewhere requires.
double cruiseLevel(Rng &rng, const SimFlight &f)
{
    if (f.category == "A2")
        return 1000.0 * (22 + rng.below(9));
    if (f.category == "A5")
        return 1000.0 * (34 + rng.below(8));
    return 1000.0 * (30 + rng.below(9));
}

double cruiseSpeed(Rng &rng, const SimFlight &f)
{
    if (f.category == "A2")
        return rng.range(330, 420);
    return rng.range(430, 505);
}

} // namespace

// The profile holds on the ground until tau 0 and rolls for 35 s to 150 kt. It then climbs at 2500
// fpm to 10000 ft at 250 kt, spends 150 s gaining 5000 ft while speeding up to 310 kt, and finally
// climbs at 1700 fpm to cruise. For a field at 500 ft, the climb to 10000 ft takes 9500/2500*60 =
// 228 s.
void buildDeparture(SimFlight &f, Rng &rng, const CellContext &ctx, const AirportRecord &airport,
                    double appearAt)
{
    f.kind = SimAircraftKind::departure;
    airlinerIdentity(f, rng, ctx.region);
    const AirportRecord &destination =
        farAirport(rng, airport.lat, airport.lon, airport.code.toStdString(), routeRangeMiles(f));
    f.originCode = airport.code.toStdString();
    f.destinationCode = destination.code.toStdString();

    const double elev = airport.elevationFt;
    // Cruise is kept at least 9000 ft above the field so that the climb segments stay in order at
    // high airports.
    const double cruise = std::max(cruiseLevel(rng, f), elev + 9000.0);
    const double hold = rng.range(30, 150);
    const double toTenK = std::max(10000.0 - elev, 500.0) / 2500.0 * 60.0;
    // At fields above 9500 ft, this point sits 500 ft above the field instead of at 10000 ft.
    const double tenK = std::max(10000.0, elev + 500.0);
    f.profile = {{-hold, 0, elev},
                 {0, 0, elev},
                 {35, 150, elev},
                 {35 + toTenK, 250, tenK},
                 {35 + toTenK + 150, 310, tenK + 5000},
                 {35 + toTenK + 150 + std::max(cruise - tenK - 5000, 0.0) / 1700.0 * 60.0,
                  cruiseSpeed(rng, f), std::max(cruise, tenK + 5000)}};
    // The first 35 s after tau 0, which is the takeoff roll, still count as on the ground.
    f.groundBeforeTau = 35;

    f.originLat = airport.lat;
    f.originLon = airport.lon;
    // The flight first flies 3 to 8 nm along the runway in use, then turns on a 1.5 to 3 nm radius
    // toward the destination.
    f.firstHeadingDeg = runwayHeading(ctx, airport);
    f.firstLegNm = rng.range(3, 8);
    f.secondHeadingDeg =
        GeoMath::bearingRadians(airport.lat, airport.lon, destination.lat, destination.lon) *
        radToDeg;
    f.turnRadiusNm = rng.range(1.5, 3.0);

    f.startTime = appearAt;
    // Tau 0, the start of the roll, comes after the random hold. The flight is dropped 12 to 30
    // minutes after that.
    f.referenceTime = appearAt + hold;
    f.endTime = f.referenceTime + rng.range(12, 30) * 60.0;
    f.anchorLat = airport.lat;
    f.anchorLon = airport.lon;
    f.radar = "T-" + airport.icao.toStdString() + "1";
}

// The profile is built backwards from touchdown at tau 0. At sea level with a 36000 ft cruise, the
// gate falls at -240 s (3000 ft at 750 fpm), 10000 ft at -240 - 7000/1500*60 = -520 s, and top of
// descent at about -520 - 26000/2200*60 = -1229 s.
void buildArrival(SimFlight &f, Rng &rng, const CellContext &ctx, const AirportRecord &airport,
                  double appearAt)
{
    f.kind = SimAircraftKind::arrival;
    airlinerIdentity(f, rng, ctx.region);
    const AirportRecord &origin =
        farAirport(rng, airport.lat, airport.lon, airport.code.toStdString(), routeRangeMiles(f));
    f.originCode = origin.code.toStdString();
    f.destinationCode = airport.code.toStdString();

    const double elev = airport.elevationFt;
    // Cruise level is always at least 22000 ft and at least 12000 ft above the field, so it stays
    // above tenK and the descent times run in order.
    const double cruise = std::max(cruiseLevel(rng, f), elev + 12000.0);
    // Backwards from the touchdown: a three-degree final from 3000 ft above
    // the field, the descent to 10000 ft at 250 kt, the descent from cruise.
    const double gate = elev + 3000.0;
    const double tenK = std::max(10000.0, gate + 1000.0);
    const double tauGate = -3000.0 / 750.0 * 60.0;
    const double tauTenK = tauGate - (tenK - gate) / 1500.0 * 60.0;
    const double tauTop = tauTenK - (cruise - tenK) / 2200.0 * 60.0;
    const double taxi = rng.range(40, 180);
    f.profile = {{tauTop, cruiseSpeed(rng, f), cruise},
                 {tauTenK, 250, tenK},
                 {tauGate, 165, gate},
                 {0, 135, elev},
                 {35, 20, elev},
                 {40, 14, elev},
                 {40 + taxi, 14, elev}};
    // Touchdown at tau 0 is the moment the flight counts as on the ground.
    f.groundAfterTau = 0;

    // The path is laid out from the airport outward, first opposite the runway in use and then
    // toward the origin, and is flagged as reversed.
    f.reversed = true;
    f.originLat = airport.lat;
    f.originLon = airport.lon;
    f.firstHeadingDeg = normalizeDeg(runwayHeading(ctx, airport) + 180.0);
    f.firstLegNm = rng.range(8, 14);
    f.secondHeadingDeg =
        GeoMath::bearingRadians(airport.lat, airport.lon, origin.lat, origin.lon) * radToDeg;
    f.turnRadiusNm = rng.range(2.0, 3.5);

    f.startTime = appearAt;
    f.referenceTime = appearAt + rng.range(12, 26) * 60.0;
    // The end falls on the last profile point, after the rollout and taxi.
    f.endTime = f.referenceTime + 40 + taxi;
    f.anchorLat = airport.lat;
    f.anchorLon = airport.lon;
    f.radar = "T-" + airport.icao.toStdString() + "1";
}

// Picks a random point in the cell, a destination ahead of it and, from eight farAirport results,
// the origin whose bearing lies closest to the reverse of the course. Each farAirport call draws
// from the Rng itself.
void buildOverflight(SimFlight &f, Rng &rng, const CellContext &ctx, double appearAt)
{
    f.kind = SimAircraftKind::overflight;
    airlinerIdentity(f, rng, ctx.region);
    const double lat = ctx.south + rng.uniform();
    const double lon = ctx.west + rng.uniform();
    const AirportRecord &destination = farAirport(rng, lat, lon, {}, routeRangeMiles(f));
    const double course =
        GeoMath::bearingRadians(lat, lon, destination.lat, destination.lon) * radToDeg;
    // The origin lies behind: the best aligned of a few far airports.
    const AirportRecord *origin = nullptr;
    double bestMisalignment = 360;
    for (int i = 0; i < 8; ++i) {
        const AirportRecord &candidate =
            farAirport(rng, lat, lon, destination.code.toStdString(), routeRangeMiles(f));
        const double back =
            GeoMath::bearingRadians(lat, lon, candidate.lat, candidate.lon) * radToDeg;
        const double misalignment = std::abs(signedDelta(course + 180.0, back));
        if (!origin || misalignment < bestMisalignment) {
            origin = &candidate;
            bestMisalignment = misalignment;
        }
    }
    f.originCode = origin->code.toStdString();
    f.destinationCode = destination.code.toStdString();
    // Half the flights are a thousand feet above a whole-thousand level.
    const double level = cruiseLevel(rng, f) + (rng.chance(0.5) ? 1000.0 : 0.0);
    f.profile = {{0, cruiseSpeed(rng, f), level}};
    f.originLat = lat;
    f.originLon = lon;
    f.firstHeadingDeg = course;
    const double life = rng.range(10, 28) * 60.0;
    f.startTime = appearAt;
    f.endTime = appearAt + life;
    // The reference is at mid-life, so the flight passes the drawn point halfway through its life.
    f.referenceTime = appearAt + life / 2.0;
    f.anchorLat = lat;
    f.anchorLon = lon;
    // The label is built from the cell number. For example, cellX 200 and cellY 130 give 36130;
    // the largest value, 64799, still fits four hex digits.
    f.radar = "F-" + hexText(static_cast<quint32>(ctx.cellX * 180 + ctx.cellY), 4) + "1";
}

namespace {

constexpr std::array<const char *, 16> lightTypes{"C172", "C152", "C182", "P28A", "PA28", "SR22",
                                                  "SR20", "DA40", "BE36", "C208", "PC12", "M20P",
                                                  "RV7",  "DA42", "C206", "HUSK"};
constexpr std::array<const char *, 12> helicopterTypes{
    "R44", "R22", "EC35", "AS50", "B407", "EC45", "A139", "S76", "B06", "EC30", "A109", "H60"};
constexpr std::array<const char *, 7> gliderTypes{"GLID", "DISC", "VENT", "DUOD",
                                                  "ASK2", "ASW2", "DG80"};
constexpr std::array<const char *, 6> helicopterCallsigns{"MEDIC", "LIFE",  "POLICE",
                                                          "NEWS",  "COAST", "AIRMED"};

// Shared setup for local traffic: a start point drawn inside the cell that also serves as anchor,
// a regional VFR squawk, and a reference at mid-life. The radar suffix 2 sets these apart from the
// airliner labels ending in 1.
void localFlightBasics(SimFlight &f, Rng &rng, const CellContext &ctx, double appearAt,
                       double lifeMinutesLow, double lifeMinutesHigh)
{
    f.registration = generalAviationRegistration(rng, ctx.region);
    f.callsign = withoutDash(f.registration);
    f.squawk = ctx.region == Region::northAmerica ? "1200" : "7000";
    f.originLat = ctx.south + rng.uniform();
    f.originLon = ctx.west + rng.uniform();
    f.anchorLat = f.originLat;
    f.anchorLon = f.originLon;
    const double life = rng.range(lifeMinutesLow, lifeMinutesHigh) * 60.0;
    f.startTime = appearAt;
    f.endTime = appearAt + life;
    f.referenceTime = appearAt + life / 2.0;
    f.radar = "F-" + hexText(static_cast<quint32>(ctx.cellX * 180 + ctx.cellY), 4) + "2";
}

} // namespace

void buildLightAircraft(SimFlight &f, Rng &rng, const CellContext &ctx, double appearAt)
{
    f.kind = SimAircraftKind::lightAircraft;
    localFlightBasics(f, rng, ctx, appearAt, 10, 35);
    f.typeCode = rng.pick(lightTypes);
    f.category = "A1";
    const bool fast = f.typeCode == "C208" || f.typeCode == "PC12";
    const double speed = fast ? rng.range(150, 200) : rng.range(85, 145);
    // Altitudes run from 1500 to 7500 ft in hundreds.
    const double alt = 100.0 * std::round(rng.range(15, 75));
    f.profile = {{0, speed, alt}};
    // Half the flights circle a fixed centre and the rest fly straight on a random heading.
    if (rng.chance(0.5)) {
        f.orbit = true;
        f.orbitRadiusNm = rng.range(2, 6);
        f.orbitPhaseRad = rng.range(0, 2 * std::numbers::pi);
        f.orbitSign = rng.chance(0.5) ? 1.0 : -1.0;
    } else {
        f.firstHeadingDeg = rng.range(0, 360);
    }
}

void buildHelicopter(SimFlight &f, Rng &rng, const CellContext &ctx, double appearAt)
{
    f.kind = SimAircraftKind::helicopter;
    localFlightBasics(f, rng, ctx, appearAt, 10, 30);
    f.typeCode = rng.pick(helicopterTypes);
    f.category = "A7";
    if (rng.chance(0.4))
        f.callsign = std::string(rng.pick(helicopterCallsigns)) + std::to_string(1 + rng.below(30));
    f.orbit = true;
    f.orbitPhaseRad = rng.range(0, 2 * std::numbers::pi);
    f.orbitSign = rng.chance(0.5) ? 1.0 : -1.0;
    // The hover orbit is 0.05 nm wide, at 0 to 4 kt and 150 to 500 ft in steps of 50.
    if (rng.chance(0.2)) { // hovering: slow and low, still a flying helicopter
        f.profile = {{0, rng.range(0, 4), 50.0 * std::round(rng.range(3, 10))}};
        f.orbitRadiusNm = 0.05;
    } else {
        f.profile = {{0, rng.range(60, 130), 100.0 * std::round(rng.range(5, 20))}};
        f.orbitRadiusNm = rng.range(1, 4);
    }
}

void buildGlider(SimFlight &f, Rng &rng, const CellContext &ctx, double appearAt)
{
    f.kind = SimAircraftKind::glider;
    localFlightBasics(f, rng, ctx, appearAt, 20, 40);
    f.typeCode = rng.pick(gliderTypes);
    f.category = "B1";
    f.squawk = "";
    const double base = 100.0 * std::round(rng.range(25, 50));
    const double life = f.endTime - f.startTime;
    // The profile spans the whole life and gains 800 to 2500 ft. For a 30-minute life it runs from
    // -900 s to +900 s.
    f.profile = {{-life / 2.0, rng.range(42, 58), base},
                 {life / 2.0, rng.range(42, 58), base + rng.range(800, 2500)}};
    f.orbit = true;
    f.orbitRadiusNm = rng.range(0.15, 0.35);
    f.orbitPhaseRad = rng.range(0, 2 * std::numbers::pi);
    f.orbitSign = rng.chance(0.5) ? 1.0 : -1.0;
    // The wind drifts the thermal circle, and setReach adds this drift to the orbit radius.
    const Vec wind = unit(rng.range(0, 360));
    const double windKts = rng.range(5, 15);
    f.windEastKts = wind.east * windKts;
    f.windNorthKts = wind.north * windKts;
}

void buildGroundAircraft(SimFlight &f, Rng &rng, const CellContext &ctx,
                         const AirportRecord &airport, double appearAt)
{
    f.kind = SimAircraftKind::groundAircraft;
    airlinerIdentity(f, rng, ctx.region);
    f.originCode = airport.code.toStdString();
    f.destinationCode = farAirport(rng, airport.lat, airport.lon, f.originCode, routeRangeMiles(f))
                            .code.toStdString();
    const double offsetNm = rng.range(0.1, 1.0);
    const Vec offset = unit(rng.range(0, 360));
    // The flight is offset 0.1 to 1 nm from the airport point, with one nautical mile taken as
    // 1/60 degree of latitude. The longitude cosine is clamped at 0.05 near the poles.
    f.originLat = airport.lat + offset.north * offsetNm / 60.0;
    f.originLon = airport.lon +
                  offset.east * offsetNm /
                      (60.0 * std::max(std::cos(airport.lat * GeoMath::radiansPerDegree), 0.05));
    f.firstHeadingDeg = rng.range(0, 360);
    // Forty percent of ground aircraft stand still and the rest taxi at 5 to 22 kt.
    f.profile = {
        {0, rng.chance(0.4) ? 0.0 : rng.range(5, 22), static_cast<double>(airport.elevationFt)}};
    // This is infinite where a departure uses 35, the end of its roll, so no time lies past it.
    f.groundBeforeTau = std::numeric_limits<double>::infinity();
    const double life = rng.range(4, 15) * 60.0;
    f.startTime = appearAt;
    f.endTime = appearAt + life;
    f.referenceTime = appearAt + life / 2.0;
    f.anchorLat = f.originLat;
    f.anchorLon = f.originLon;
    f.radar = "T-" + airport.icao.toStdString() + "1";
}

constexpr std::array<const char *, 7> vehicleCallsigns{"FOLLOW", "OPS", "FIRE", "SNOW",
                                                       "RESCUE", "TUG", "SWEEP"};
constexpr std::array<const char *, 3> vehicleCategories{"C1", "C2", "C3"};

void buildGroundVehicle(SimFlight &f, Rng &rng, const CellContext &ctx,
                        const AirportRecord &airport, double appearAt)
{
    // The airliner draws still happen and are then cleared, so the Rng sequence matches
    // buildGroundAircraft up to this point.
    buildGroundAircraft(f, rng, ctx, airport, appearAt);
    f.kind = SimAircraftKind::groundVehicle;
    f.airlineIcao.clear();
    f.airlineIata.clear();
    f.airlineName.clear();
    f.flightNumber.clear();
    f.originCode.clear();
    f.destinationCode.clear();
    f.squawk.clear();
    if (rng.chance(0.15)) { // a fixed transmitter at the tower
        f.typeCode = "TWR";
        f.registration = "TWR";
        f.callsign.clear();
        f.category.clear();
        f.profile = {{0, 0, static_cast<double>(airport.elevationFt)}};
    } else {
        f.typeCode.clear(); // the zone feed names these "GRND"
        f.registration.clear();
        f.callsign = std::string(rng.pick(vehicleCallsigns)) + std::to_string(1 + rng.below(40));
        f.category = rng.pick(vehicleCategories);
        f.profile = {{0, rng.range(0, 28), static_cast<double>(airport.elevationFt)}};
    }
}

// A TIS-B target has no registration, callsign or squawk and flies straight on a random heading.
void buildTisb(SimFlight &f, Rng &rng, const CellContext &ctx, double appearAt)
{
    f.kind = SimAircraftKind::tisb;
    localFlightBasics(f, rng, ctx, appearAt, 8, 25);
    f.registration.clear();
    f.callsign.clear();
    f.squawk.clear();
    f.firstHeadingDeg = rng.range(0, 360);
    f.profile = {{0, rng.range(90, 240), 100.0 * std::round(rng.range(15, 90))}};
}

// Ground kinds keep their flags as they were, and TIS-B is never in the zone feed. For a glider,
// 55 percent leave ADS-B, and of those 85 percent keep the zone address.
void assignVisibility(SimFlight &f, Rng &rng)
{
    switch (f.kind) {
    case SimAircraftKind::tisb:
        f.inZone = false;
        return;
    case SimAircraftKind::groundAircraft:
    case SimAircraftKind::groundVehicle:
        return;
    case SimAircraftKind::glider:
        if (rng.chance(0.55)) { // gliders are mostly heard by the zone feed's own receivers
            f.inADSB = false;
            f.zoneHasAddress = rng.chance(0.85);
        }
        return;
    default:
        break;
    }
    // From the shared draw: 68 percent stay unchanged, 12 percent are ADS-B only, 8 percent are
    // zone only, 5 percent are zone only without an address, and 7 percent are in both feeds with
    // the zone address missing.
    const double u = rng.uniform();
    if (u < 0.68)
        return; // both sources, with the address
    if (u < 0.80) {
        f.inZone = false;
    } else if (u < 0.88) {
        f.inADSB = false;
    } else if (u < 0.93) {
        f.inADSB = false;
        f.zoneHasAddress = false;
    } else {
        f.zoneHasAddress = false; // both sources, but the zone record has lost its address
    }
}

} // namespace SimTraffic
