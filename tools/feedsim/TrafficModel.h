#pragma once

#include "AirportRecord.h"

#include <QtGlobal>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What a simulated aircraft is doing, which decides how it moves and how the
// feeds report it.
enum class SimAircraftKind : int {
    departure,      // an airliner taking off from a nearby airport and climbing out
    arrival,        // an airliner descending to land on a nearby airport's runway
    overflight,     // an airliner level at a cruise flight level
    lightAircraft,  // a light aircraft, low and slow
    helicopter,     // low and slow, sometimes hovering
    glider,         // circling in a thermal
    groundAircraft, // taxiing at an airport: the feeds say it is on the ground
    groundVehicle,  // an airport vehicle or a tower transmitter
    tisb,           // a target relayed with a non-ICAO ("~") address
};

// One breakpoint of a speed and altitude schedule; values between two
// breakpoints are linear in time.
struct SimProfilePoint
{
    double tau = 0; // seconds relative to the flight's reference time
    double speedKts = 0;
    double altitudeFt = 0;
};

// One simulated flight: who it is, when it exists and how it moves. Immutable
// once built; its state at any time is a pure function of that time.
struct SimFlight
{
    SimAircraftKind kind = SimAircraftKind::overflight;

    std::string hex;       // six lower-case hex digits, or "~" and six for a non-ICAO target
    std::string flightKey; // zone-feed key, eight lower-case hex digits
    std::string callsign;  // as transmitted (upper case, no padding)
    std::string flightNumber;
    std::string airlineIcao;
    std::string airlineIata;
    std::string airlineName;
    std::string registration;
    std::string typeCode; // ICAO designator; empty for vehicles and non-ICAO targets
    std::string category; // ADS-B emitter category, may be empty
    std::string squawk;
    std::string originCode; // IATA codes of the route, empty without a route
    std::string destinationCode;
    std::string radar; // the zone feed's receiver name

    double startTime = 0; // appears (seconds of the simulator clock)
    double endTime = 0;   // leaves

    bool inADSB = true;         // the ADS-B aggregators report it
    bool inZone = true;         // the zone feed reports it
    bool zoneHasAddress = true; // the zone feed's record carries the ICAO address

    // Culling: every position over the flight's life lies within reachMiles
    // of the anchor.
    double anchorLat = 0;
    double anchorLon = 0;
    double reachMiles = 0;
    double reachLatDeg = 0; // reachMiles as degrees of latitude and of longitude at the anchor
    double reachLonDeg = 0;
    double lonDegPerMile = 0;       // at the anchor
    double distanceAtReference = 0; // of the profile, nautical miles
    double windKts = 0;

    // Motion. A path flight follows a straight leg, a turn and a second
    // straight leg in a local plane around the origin; an orbiting one circles
    // the origin (drifting with the wind).
    bool orbit = false;
    bool reversed = false; // arrival: flies the path towards its origin
    double originLat = 0;
    double originLon = 0;
    double firstHeadingDeg = 0;
    double firstLegNm = std::numeric_limits<double>::infinity();
    double secondHeadingDeg = 0;
    double turnRadiusNm = 2;
    double orbitRadiusNm = 1;
    double orbitPhaseRad = 0;
    double orbitSign = 1; // +1 clockwise
    double windEastKts = 0;
    double windNorthKts = 0;

    double referenceTime = 0; // tau 0: start of the take-off roll, touchdown, mid-point
    std::vector<SimProfilePoint> profile;
    double groundBeforeTau = -std::numeric_limits<double>::infinity(); // on the ground before
    double groundAfterTau = std::numeric_limits<double>::infinity();   // on the ground after
};

// One aircraft at one moment, as the feeds report it.
struct SimAircraftState
{
    std::shared_ptr<const SimFlight> flight;
    double lat = 0;
    double lon = 0;
    double altitudeFt = 0;
    double groundSpeedKts = 0;
    double trackDeg = 0;
    double verticalRateFpm = 0;
    bool onGround = false;
};

// Deterministic traffic around any point of the earth, generated lazily per
// one-degree cell and ten-minute slot from the seed, so that every place has
// traffic and the same seed always gives the same sky. Flights appear and
// leave over time; between those moments they move continuously. Safe to use
// from several threads.
class TrafficModel
{
public:
    struct Settings
    {
        quint64 seed = 1;
        // Expected number of aircraft (airborne or not) within 100 statute
        // miles of any point; the density scales with it.
        double aircraftPer100Miles = 120;
    };

    explicit TrafficModel(Settings settings);

    const Settings &settings() const { return m_settings; }

    // Every flight alive at `time` whose position is within `radiusMiles` of
    // the centre (great-circle distance), ground traffic included.
    // With `ageOf`, each flight is placed where it was `ageOf(flight)` seconds
    // before `time` (the age of its last report), and chosen by that place.
    std::vector<SimAircraftState>
    aircraftNear(double centerLat, double centerLon, double radiusMiles, double time,
                 const std::function<double(const SimFlight &)> &ageOf = {}) const;

    // Every flight alive at `time` inside the box (edges in degrees, inclusive).
    std::vector<SimAircraftState> aircraftInBox(double north, double south, double west,
                                                double east, double time) const;

    // The flight behind a zone-feed key, when the key names one that has
    // started by `time` (it may have left already).
    std::shared_ptr<const SimFlight> flightByKey(std::string_view key, double time) const;

    static SimAircraftState stateAt(const std::shared_ptr<const SimFlight> &flight, double time);

    // How far any flight may get from its cell; queries look this far around.
    static constexpr double maxReachMiles = 240;
    static constexpr double slotSeconds = 600;
    static constexpr double maxLifeSeconds = 2700;

private:
    // What the culling reads of each flight, packed so that a query scans
    // contiguous memory and touches a flight only when it may be in view.
    struct CullEntry
    {
        double startTime;
        double endTime;
        double anchorLat;
        double anchorLon;
        double reachLatDeg;
        double reachLonDeg;
    };
    struct FlightList
    {
        std::vector<std::shared_ptr<const SimFlight>> flights;
        std::vector<CullEntry> cull;
    };

    template<typename Accept>
    std::vector<SimAircraftState>
    collect(double north, double south, double west, double east, double time, Accept &&accept,
            const std::function<double(const SimFlight &)> &ageOf) const;
    std::shared_ptr<const FlightList> flightsOf(int cellX, int cellY, qint64 slot) const;
    std::vector<std::shared_ptr<const SimFlight>> generate(int cellX, int cellY, qint64 slot) const;
    std::shared_ptr<const std::vector<AirportRecord>> airportsOf(int cellX, int cellY) const;

    Settings m_settings;
    mutable std::mutex m_mutex;
    mutable std::unordered_map<quint64, std::shared_ptr<const FlightList>> m_cache;
    mutable size_t m_cachedFlights = 0;
    mutable std::unordered_map<int, std::shared_ptr<const std::vector<AirportRecord>>> m_airports;
};
