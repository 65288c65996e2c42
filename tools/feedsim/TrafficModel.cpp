#include "TrafficModel.h"

#include "GeoMath.h"
#include "SimAirports.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double radToDeg = 180.0 / std::numbers::pi;
constexpr double nmToMiles = 1.150779448;
constexpr double milesPerDegLat = 69.05;
constexpr double milesPerDegLonAtEquator = 69.172;

// ---- Hashing and the deterministic random stream -------------------------

constexpr quint64 mix64(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

quint64 hashOf(std::initializer_list<quint64> values)
{
    quint64 h = 0x243F6A8885A308D3ull;
    for (quint64 v : values)
        h = mix64(h ^ v);
    return h;
}

quint64 hashText(std::string_view text)
{
    quint64 h = 1469598103934665603ull;
    for (char c : text)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

class Rng
{
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint64 next() { return mix64(m_state += 0x9E3779B97F4A7C15ull); }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double range(double low, double high) { return low + (high - low) * uniform(); }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<quint64>(n)); }
    bool chance(double p) { return uniform() < p; }
    template<typename T, size_t N> const T &pick(const std::array<T, N> &items)
    {
        return items[static_cast<size_t>(below(N))];
    }

private:
    quint64 m_state;
};

// ---- Bijective address and key mixing ------------------------------------

constexpr quint32 inverseOdd(quint32 a)
{
    quint32 x = a; // Newton iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i)
        x *= 2u - a * x;
    return x;
}

constexpr quint32 keyMul1 = 0x9E3779B1u;
constexpr quint32 keyMul2 = 0x85EBCA6Bu;

quint32 mixKey(quint32 v, quint32 salt)
{
    v ^= salt;
    v *= keyMul1;
    v ^= v >> 16;
    v *= keyMul2;
    v ^= v >> 16;
    return v;
}

quint32 unmixKey(quint32 v, quint32 salt)
{
    v ^= v >> 16;
    v *= inverseOdd(keyMul2);
    v ^= v >> 16;
    v *= inverseOdd(keyMul1);
    return v ^ salt;
}

quint32 mixAddress(quint32 v, quint32 salt)
{
    constexpr quint32 mask = 0xFFFFFFu;
    v = (v ^ salt) & mask;
    v = (v * 0x2C1B3Du) & mask; // odd multipliers and right shifts of at least half
    v ^= v >> 12;               // the width keep the map one-to-one on 24 bits
    v = (v * 0x7FEB35u) & mask;
    v ^= v >> 12;
    return v;
}

std::string hexText(quint32 value, int digits)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<size_t>(i)] = hex[value & 0xF];
        value >>= 4;
    }
    return text;
}

// ---- Geometry in a local plane (east, north in nautical miles) ------------

struct Vec
{
    double east = 0;
    double north = 0;
};

Vec unit(double headingDeg)
{
    return {std::sin(headingDeg * GeoMath::radiansPerDegree),
            std::cos(headingDeg * GeoMath::radiansPerDegree)};
}

double normalizeDeg(double deg)
{
    double d = std::fmod(deg, 360.0);
    return d < 0 ? d + 360.0 : d;
}

double normalizeLon(double lon)
{
    double l = std::fmod(lon + 180.0, 360.0);
    if (l < 0)
        l += 360.0;
    return l - 180.0;
}

double signedDelta(double fromDeg, double toDeg)
{
    double d = normalizeDeg(toDeg - fromDeg);
    return d > 180.0 ? d - 360.0 : d;
}

struct PathPoint
{
    Vec position;
    double headingDeg = 0;
};

// The path: a first straight leg, a turn of the given radius onto the second
// heading, then the second straight leg without end. A negative distance
// extends the first leg backwards.
PathPoint pathAt(const SimFlight &f, double s)
{
    const Vec u1 = unit(f.firstHeadingDeg);
    if (s <= f.firstLegNm)
        return {{u1.east * s, u1.north * s}, f.firstHeadingDeg};

    const Vec p1{u1.east * f.firstLegNm, u1.north * f.firstLegNm};
    const double delta = signedDelta(f.firstHeadingDeg, f.secondHeadingDeg);
    const double side = delta >= 0 ? 1.0 : -1.0;
    const double r = f.turnRadiusNm;
    const double arcNm = r * std::abs(delta) * GeoMath::radiansPerDegree;
    const Vec toCenter = unit(f.firstHeadingDeg + 90.0 * side);
    const Vec center{p1.east + r * toCenter.east, p1.north + r * toCenter.north};
    const auto onArc = [&](double heading) {
        const Vec out = unit(heading - 90.0 * side);
        return Vec{center.east + r * out.east, center.north + r * out.north};
    };
    if (s <= f.firstLegNm + arcNm) {
        const double turned = (s - f.firstLegNm) / r * radToDeg;
        const double heading = f.firstHeadingDeg + side * turned;
        return {onArc(heading), normalizeDeg(heading)};
    }
    const Vec p2 = onArc(f.firstHeadingDeg + delta);
    const Vec u2 = unit(f.secondHeadingDeg);
    const double rest = s - f.firstLegNm - arcNm;
    return {{p2.east + u2.east * rest, p2.north + u2.north * rest}, f.secondHeadingDeg};
}

// ---- The speed and altitude schedule --------------------------------------

struct ProfileSample
{
    double speedKts = 0;
    double altitudeFt = 0;
    double verticalRateFpm = 0;
};

ProfileSample profileAt(const std::vector<SimProfilePoint> &p, double tau)
{
    if (p.empty())
        return {};
    if (tau <= p.front().tau)
        return {p.front().speedKts, p.front().altitudeFt, 0};
    if (tau >= p.back().tau)
        return {p.back().speedKts, p.back().altitudeFt, 0};
    const auto it = std::upper_bound(p.begin(), p.end(), tau,
                                     [](double t, const SimProfilePoint &q) { return t < q.tau; });
    const SimProfilePoint &b = *it;
    const SimProfilePoint &a = *(it - 1);
    const double span = b.tau - a.tau;
    const double k = span > 0 ? (tau - a.tau) / span : 0;
    const double rate = span > 0 ? (b.altitudeFt - a.altitudeFt) / span * 60.0 : 0;
    return {a.speedKts + k * (b.speedKts - a.speedKts),
            a.altitudeFt + k * (b.altitudeFt - a.altitudeFt), rate};
}

// Distance flown (nautical miles) from the first breakpoint to tau; speeds
// are linear between breakpoints and constant outside them.
double distanceAt(const std::vector<SimProfilePoint> &p, double tau)
{
    if (p.empty())
        return 0;
    if (tau <= p.front().tau)
        return (tau - p.front().tau) * p.front().speedKts / 3600.0;
    double total = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const SimProfilePoint &a = p[i];
        const SimProfilePoint &b = p[i + 1];
        if (tau <= b.tau) {
            const double span = b.tau - a.tau;
            const double v = span > 0
                                 ? a.speedKts + (tau - a.tau) / span * (b.speedKts - a.speedKts)
                                 : a.speedKts;
            return total + (a.speedKts + v) / 2.0 * (tau - a.tau) / 3600.0;
        }
        total += (a.speedKts + b.speedKts) / 2.0 * (b.tau - a.tau) / 3600.0;
    }
    return total + (tau - p.back().tau) * p.back().speedKts / 3600.0;
}

// ---- Operators, types and registrations -----------------------------------

enum class Region { northAmerica, southAmerica, europe, africaMiddleEast, asia, oceania };

Region regionOf(double lat, double lon)
{
    if (lon < -30)
        return lat > 12 ? Region::northAmerica : Region::southAmerica;
    if (lon < 45 && lat >= 35)
        return Region::europe;
    if (lon < 65 && lat < 35)
        return Region::africaMiddleEast;
    if (lon >= 100 && lat < -10)
        return Region::oceania;
    return Region::asia;
}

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

constexpr std::array<Airline, 52> airlines{{
    {"AAL",
     "AA",
     "American Airlines",
     "N",
     Region::northAmerica,
     false,
     {"A321", "B738", "A319", "B38M", "B772"}},
    {"UAL",
     "UA",
     "United Airlines",
     "N",
     Region::northAmerica,
     false,
     {"B739", "A320", "B38M", "B789", "B772"}},
    {"DAL",
     "DL",
     "Delta Air Lines",
     "N",
     Region::northAmerica,
     false,
     {"A321", "B739", "BCS3", "A333", "B752"}},
    {"SWA",
     "WN",
     "Southwest Airlines",
     "N",
     Region::northAmerica,
     false,
     {"B737", "B38M", "B737", "B38M", "B737"}},
    {"ASA",
     "AS",
     "Alaska Airlines",
     "N",
     Region::northAmerica,
     false,
     {"B739", "B38M", "B738", "B39M", "B739"}},
    {"JBU",
     "B6",
     "JetBlue Airways",
     "N",
     Region::northAmerica,
     false,
     {"A320", "A321", "A21N", "BCS3", "A320"}},
    {"ACA",
     "AC",
     "Air Canada",
     "C-",
     Region::northAmerica,
     false,
     {"A320", "B38M", "B789", "A333", "A321"}},
    {"WJA",
     "WS",
     "WestJet",
     "C-",
     Region::northAmerica,
     false,
     {"B737", "B38M", "B738", "B789", "B736"}},
    {"SKW",
     "OO",
     "SkyWest Airlines",
     "N",
     Region::northAmerica,
     true,
     {"CRJ9", "E75L", "CRJ2", "CRJ7", "E75L"}},
    {"FFT",
     "F9",
     "Frontier Airlines",
     "N",
     Region::northAmerica,
     false,
     {"A20N", "A21N", "A320", "A321", "A20N"}},
    {"AMX",
     "AM",
     "Aeromexico",
     "XA-",
     Region::northAmerica,
     false,
     {"B38M", "B738", "B788", "E190", "B789"}},
    {"BAW",
     "BA",
     "British Airways",
     "G-",
     Region::europe,
     false,
     {"A320", "A319", "A20N", "B77W", "A35K"}},
    {"DLH",
     "LH",
     "Lufthansa",
     "D-",
     Region::europe,
     false,
     {"A320", "A321", "A359", "B748", "A20N"}},
    {"AFR",
     "AF",
     "Air France",
     "F-",
     Region::europe,
     false,
     {"A320", "A319", "A359", "B77W", "BCS3"}},
    {"KLM",
     "KL",
     "KLM Royal Dutch Airlines",
     "PH-",
     Region::europe,
     false,
     {"B738", "B739", "E190", "B789", "E295"}},
    {"RYR",
     "FR",
     "Ryanair",
     "EI-",
     Region::europe,
     false,
     {"B738", "B38M", "B738", "B738", "B38M"}},
    {"EZY", "U2", "easyJet", "G-", Region::europe, false, {"A319", "A320", "A20N", "A21N", "A320"}},
    {"IBE", "IB", "Iberia", "EC-", Region::europe, false, {"A320", "A321", "A359", "A20N", "A333"}},
    {"SAS",
     "SK",
     "Scandinavian Airlines",
     "SE-",
     Region::europe,
     false,
     {"A20N", "A320", "CRJ9", "A333", "A21N"}},
    {"SWR",
     "LX",
     "Swiss International Air Lines",
     "HB-",
     Region::europe,
     false,
     {"BCS3", "A320", "A333", "B77W", "BCS1"}},
    {"AUA",
     "OS",
     "Austrian Airlines",
     "OE-",
     Region::europe,
     false,
     {"A320", "E195", "B763", "A321", "DH8D"}},
    {"THY",
     "TK",
     "Turkish Airlines",
     "TC-",
     Region::europe,
     false,
     {"A321", "B38M", "A333", "B77W", "A21N"}},
    {"WZZ",
     "W6",
     "Wizz Air",
     "HA-",
     Region::europe,
     false,
     {"A21N", "A321", "A20N", "A320", "A21N"}},
    {"LOT",
     "LO",
     "LOT Polish Airlines",
     "SP-",
     Region::europe,
     false,
     {"B738", "E195", "B789", "E175", "B38M"}},
    {"TAP",
     "TP",
     "TAP Air Portugal",
     "CS-",
     Region::europe,
     false,
     {"A20N", "A21N", "A339", "A320", "E190"}},
    {"FIN",
     "AY",
     "Finnair",
     "OH-",
     Region::europe,
     false,
     {"A321", "A359", "A320", "AT76", "A319"}},
    {"EIN",
     "EI",
     "Aer Lingus",
     "EI-",
     Region::europe,
     false,
     {"A320", "A21N", "A333", "A20N", "A320"}},
    {"VLG",
     "VY",
     "Vueling",
     "EC-",
     Region::europe,
     false,
     {"A320", "A321", "A20N", "A319", "A320"}},
    {"BEE", "BE", "Loganair", "G-", Region::europe, true, {"AT72", "E145", "DH8D", "SF34", "AT76"}},
    {"UAE",
     "EK",
     "Emirates",
     "A6-",
     Region::africaMiddleEast,
     false,
     {"A388", "B77W", "A388", "B77W", "B77L"}},
    {"QTR",
     "QR",
     "Qatar Airways",
     "A7-",
     Region::africaMiddleEast,
     false,
     {"A359", "B77W", "A320", "B788", "A35K"}},
    {"ETD",
     "EY",
     "Etihad Airways",
     "A6-",
     Region::africaMiddleEast,
     false,
     {"B789", "B78X", "A320", "B77W", "A21N"}},
    {"ETH",
     "ET",
     "Ethiopian Airlines",
     "ET-",
     Region::africaMiddleEast,
     false,
     {"B38M", "B788", "A359", "DH8D", "B77W"}},
    {"MSR",
     "MS",
     "EgyptAir",
     "SU-",
     Region::africaMiddleEast,
     false,
     {"A20N", "B738", "B789", "A333", "A21N"}},
    {"SAA",
     "SA",
     "South African Airways",
     "ZS-",
     Region::africaMiddleEast,
     false,
     {"A320", "A333", "A359", "A20N", "A320"}},
    {"KQA",
     "KQ",
     "Kenya Airways",
     "5Y-",
     Region::africaMiddleEast,
     false,
     {"B738", "B788", "E190", "B738", "B788"}},
    {"SIA",
     "SQ",
     "Singapore Airlines",
     "9V-",
     Region::asia,
     false,
     {"A359", "B77W", "A388", "B78X", "B38M"}},
    {"CPA",
     "CX",
     "Cathay Pacific",
     "B-",
     Region::asia,
     false,
     {"A35K", "A333", "B77W", "A359", "A21N"}},
    {"ANA",
     "NH",
     "All Nippon Airways",
     "JA",
     Region::asia,
     false,
     {"B788", "B763", "A320", "B77W", "B789"}},
    {"JAL",
     "JL",
     "Japan Airlines",
     "JA",
     Region::asia,
     false,
     {"B788", "B763", "A359", "B738", "B789"}},
    {"KAL",
     "KE",
     "Korean Air",
     "HL",
     Region::asia,
     false,
     {"B77W", "B739", "A333", "B789", "A21N"}},
    {"CES",
     "MU",
     "China Eastern Airlines",
     "B-",
     Region::asia,
     false,
     {"A320", "A333", "B738", "A359", "A21N"}},
    {"CCA", "CA", "Air China", "B-", Region::asia, false, {"A321", "B77W", "A333", "B738", "A20N"}},
    {"AIC",
     "AI",
     "Air India",
     "VT-",
     Region::asia,
     false,
     {"A20N", "B77W", "A21N", "B788", "A319"}},
    {"IGO", "6E", "IndiGo", "VT-", Region::asia, false, {"A20N", "A21N", "AT76", "A20N", "A21N"}},
    {"AXM", "AK", "AirAsia", "9M-", Region::asia, false, {"A320", "A20N", "A320", "A21N", "A20N"}},
    {"QFA",
     "QF",
     "Qantas",
     "VH-",
     Region::oceania,
     false,
     {"B738", "A332", "B789", "A388", "BCS3"}},
    {"VOZ",
     "VA",
     "Virgin Australia",
     "VH-",
     Region::oceania,
     false,
     {"B738", "B38M", "E190", "B738", "B38M"}},
    {"JST",
     "JQ",
     "Jetstar Airways",
     "VH-",
     Region::oceania,
     false,
     {"A320", "A21N", "A321", "B788", "A320"}},
    {"ANZ",
     "NZ",
     "Air New Zealand",
     "ZK-",
     Region::oceania,
     false,
     {"A320", "B789", "AT76", "A21N", "B77W"}},
    {"TAM",
     "LA",
     "LATAM Airlines",
     "PR-",
     Region::southAmerica,
     false,
     {"A320", "A321", "B789", "A20N", "B763"}},
    {"GLO",
     "G3",
     "Gol Linhas Aereas",
     "PR-",
     Region::southAmerica,
     false,
     {"B738", "B38M", "B737", "B738", "B38M"}},
}};

const Airline &pickAirline(Rng &rng, Region region)
{
    if (rng.chance(0.7)) {
        int count = 0;
        for (const Airline &a : airlines)
            count += a.region == region ? 1 : 0;
        if (count > 0) {
            int n = rng.below(count);
            for (const Airline &a : airlines) {
                if (a.region == region && n-- == 0)
                    return a;
            }
        }
    }
    return airlines[static_cast<size_t>(rng.below(static_cast<int>(airlines.size())))];
}

std::string letters(Rng &rng, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text.push_back(static_cast<char>('A' + rng.below(26)));
    return text;
}

std::string digits(Rng &rng, int n, bool leadingNonZero = true)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text.push_back(
            static_cast<char>('0' + (i == 0 && leadingNonZero ? 1 + rng.below(9) : rng.below(10))));
    return text;
}

std::string registrationFor(Rng &rng, std::string_view prefix)
{
    if (prefix == "N")
        return "N" + digits(rng, 3) + letters(rng, 2);
    if (prefix == "JA")
        return "JA" + digits(rng, 3) + letters(rng, 1);
    if (prefix == "HL")
        return "HL" + digits(rng, 4);
    if (prefix == "B-")
        return "B-" + digits(rng, 4);
    if (prefix == "C-")
        return "C-F" + letters(rng, 3);
    if (prefix == "G-" || prefix == "D-" || prefix == "F-")
        return std::string(prefix) + letters(rng, 4);
    return std::string(prefix) + letters(rng, 3);
}

constexpr std::array<const char *, 12> gaPrefixesEurope{"G-",  "D-",  "F-",  "HB-", "OE-", "PH-",
                                                        "SE-", "OO-", "EI-", "SP-", "OK-", "D-"};

std::string generalAviationRegistration(Rng &rng, Region region)
{
    switch (region) {
    case Region::northAmerica:
        return rng.chance(0.85) ? "N" + digits(rng, rng.chance(0.5) ? 4 : 3) + letters(rng, 1)
                                : "C-G" + letters(rng, 3);
    case Region::southAmerica:
        return "PP-" + letters(rng, 3);
    case Region::europe:
        return registrationFor(rng, rng.pick(gaPrefixesEurope));
    case Region::africaMiddleEast:
        return "ZS-" + letters(rng, 3);
    case Region::asia:
        return "JA" + digits(rng, 4);
    case Region::oceania:
        return "VH-" + letters(rng, 3);
    }
    return "N" + digits(rng, 4);
}

std::string withoutDash(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

std::string squawkCode(Rng &rng)
{
    for (;;) {
        std::string code;
        for (int i = 0; i < 4; ++i)
            code.push_back(static_cast<char>('0' + rng.below(8)));
        if (code != "7500" && code != "7600" && code != "7700" && code != "1200" &&
            code != "7000" && code != "2000")
            return code;
    }
}

bool isWide(std::string_view type)
{
    static constexpr std::array<std::string_view, 20> wide{
        "B772", "B77W", "B77L", "B788", "B789", "B78X", "B763", "A332", "A333", "A339",
        "A359", "A35K", "A388", "B748", "A343", "B744", "MD11", "A310", "A306", "B764"};
    return std::find(wide.begin(), wide.end(), type) != wide.end();
}

std::string categoryForAirliner(std::string_view type, bool regional)
{
    if (isWide(type))
        return "A5";
    return regional ? "A2" : "A3";
}

// ---- Building the flights of one cell and slot ----------------------------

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

// How far an airliner of this class plausibly flies: regional types stay
// within a short hop, narrowbodies within a continent, heavies go anywhere.
double routeRangeMiles(const SimFlight &f)
{
    if (f.category == "A2")
        return 900;
    if (f.category == "A5")
        return 8000;
    return 2800;
}

// A major airport more than 250 miles away and within `maxMiles` when the
// draws find one; otherwise the nearest qualifying one drawn.
const AirportRecord &farAirport(Rng &rng, double lat, double lon, std::string_view notCode,
                                double maxMiles)
{
    const auto &majors = SimAirports::majorAirports();
    const AirportRecord *nearest = nullptr;
    double nearestMiles = 0;
    for (int attempt = 0; attempt < 32; ++attempt) {
        const AirportRecord &a =
            majors[static_cast<size_t>(rng.below(static_cast<int>(majors.size())))];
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
    return nearest ? *nearest : majors.front();
}

double runwayHeading(const CellContext &ctx, const AirportRecord &airport)
{
    const double base = airport.runwayHeadingDeg
                            ? *airport.runwayHeadingDeg
                            : 10.0 * static_cast<double>(hashText(airport.icao.toStdString()) % 36);
    // The runway in use turns around now and then (the wind changes), the
    // same for every flight of that airport and hour.
    const qint64 hour = ctx.slot >= 0 ? ctx.slot / 6 : (ctx.slot - 5) / 6;
    const bool reverse =
        hashOf({ctx.seed, hashText(airport.icao.toStdString()), static_cast<quint64>(hour)}) & 1u;
    return normalizeDeg(base + (reverse ? 180.0 : 0.0));
}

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
    f.lonDegPerMile = 1.0 / (milesPerDegLonAtEquator *
                             std::max(std::cos(f.anchorLat * GeoMath::radiansPerDegree), 0.02));
    f.reachMiles = nm * nmToMiles + 2.0;
    f.reachLatDeg = f.reachMiles / milesPerDegLat;
    const double c = std::max(std::cos(f.anchorLat * GeoMath::radiansPerDegree), 0.02);
    f.reachLonDeg = std::min(f.reachMiles / (milesPerDegLonAtEquator * c), 360.0);
}

void airlinerIdentity(SimFlight &f, Rng &rng, Region region)
{
    const Airline &airline = pickAirline(rng, region);
    const int number = rng.chance(0.6) ? 1 + rng.below(999) : 1000 + rng.below(8999);
    f.airlineIcao = airline.icao;
    f.airlineIata = airline.iata;
    f.airlineName = airline.name;
    f.flightNumber = std::string(airline.iata) + std::to_string(number);
    f.callsign = std::string(airline.icao) + std::to_string(number % 10000);
    if (rng.chance(0.15) && f.callsign.size() <= 6)
        f.callsign = std::string(airline.icao) + std::to_string(number % 100) + letters(rng, 2);
    f.typeCode = airline.types[static_cast<size_t>(rng.below(5))];
    f.category = categoryForAirliner(f.typeCode, airline.regional);
    f.registration = registrationFor(rng, airline.registrationPrefix);
    f.squawk = squawkCode(rng);
}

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
    const double cruise = std::max(cruiseLevel(rng, f), elev + 9000.0);
    const double hold = rng.range(30, 150);
    const double toTenK = std::max(10000.0 - elev, 500.0) / 2500.0 * 60.0;
    const double tenK = std::max(10000.0, elev + 500.0);
    f.profile = {{-hold, 0, elev},
                 {0, 0, elev},
                 {35, 150, elev},
                 {35 + toTenK, 250, tenK},
                 {35 + toTenK + 150, 310, tenK + 5000},
                 {35 + toTenK + 150 + std::max(cruise - tenK - 5000, 0.0) / 1700.0 * 60.0,
                  cruiseSpeed(rng, f), std::max(cruise, tenK + 5000)}};
    f.groundBeforeTau = 35;

    f.originLat = airport.lat;
    f.originLon = airport.lon;
    f.firstHeadingDeg = runwayHeading(ctx, airport);
    f.firstLegNm = rng.range(3, 8);
    f.secondHeadingDeg =
        GeoMath::bearingRadians(airport.lat, airport.lon, destination.lat, destination.lon) *
        radToDeg;
    f.turnRadiusNm = rng.range(1.5, 3.0);

    f.startTime = appearAt;
    f.referenceTime = appearAt + hold;
    f.endTime = f.referenceTime + rng.range(12, 30) * 60.0;
    f.anchorLat = airport.lat;
    f.anchorLon = airport.lon;
    f.radar = "T-" + airport.icao.toStdString() + "1";
}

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
    f.groundAfterTau = 0;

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
    f.endTime = f.referenceTime + 40 + taxi;
    f.anchorLat = airport.lat;
    f.anchorLon = airport.lon;
    f.radar = "T-" + airport.icao.toStdString() + "1";
}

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
    const double level = cruiseLevel(rng, f) + (rng.chance(0.5) ? 1000.0 : 0.0);
    f.profile = {{0, cruiseSpeed(rng, f), level}};
    f.originLat = lat;
    f.originLon = lon;
    f.firstHeadingDeg = course;
    const double life = rng.range(10, 28) * 60.0;
    f.startTime = appearAt;
    f.endTime = appearAt + life;
    f.referenceTime = appearAt + life / 2.0;
    f.anchorLat = lat;
    f.anchorLon = lon;
    f.radar = "F-" + hexText(static_cast<quint32>(ctx.cellX * 180 + ctx.cellY), 4) + "1";
}

constexpr std::array<const char *, 16> lightTypes{"C172", "C152", "C182", "P28A", "PA28", "SR22",
                                                  "SR20", "DA40", "BE36", "C208", "PC12", "M20P",
                                                  "RV7",  "DA42", "C206", "HUSK"};
constexpr std::array<const char *, 12> helicopterTypes{
    "R44", "R22", "EC35", "AS50", "B407", "EC45", "A139", "S76", "B06", "EC30", "A109", "H60"};
constexpr std::array<const char *, 7> gliderTypes{"GLID", "DISC", "VENT", "DUOD",
                                                  "ASK2", "ASW2", "DG80"};
constexpr std::array<const char *, 6> helicopterCallsigns{"MEDIC", "LIFE",  "POLICE",
                                                          "NEWS",  "COAST", "AIRMED"};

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

void buildLightAircraft(SimFlight &f, Rng &rng, const CellContext &ctx, double appearAt)
{
    f.kind = SimAircraftKind::lightAircraft;
    localFlightBasics(f, rng, ctx, appearAt, 10, 35);
    f.typeCode = rng.pick(lightTypes);
    f.category = "A1";
    const bool fast = f.typeCode == "C208" || f.typeCode == "PC12";
    const double speed = fast ? rng.range(150, 200) : rng.range(85, 145);
    const double alt = 100.0 * std::round(rng.range(15, 75));
    f.profile = {{0, speed, alt}};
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
    f.profile = {{-life / 2.0, rng.range(42, 58), base},
                 {life / 2.0, rng.range(42, 58), base + rng.range(800, 2500)}};
    f.orbit = true;
    f.orbitRadiusNm = rng.range(0.15, 0.35);
    f.orbitPhaseRad = rng.range(0, 2 * std::numbers::pi);
    f.orbitSign = rng.chance(0.5) ? 1.0 : -1.0;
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
    f.originLat = airport.lat + offset.north * offsetNm / 60.0;
    f.originLon = airport.lon +
                  offset.east * offsetNm /
                      (60.0 * std::max(std::cos(airport.lat * GeoMath::radiansPerDegree), 0.05));
    f.firstHeadingDeg = rng.range(0, 360);
    f.profile = {
        {0, rng.chance(0.4) ? 0.0 : rng.range(5, 22), static_cast<double>(airport.elevationFt)}};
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

} // namespace

// ---------------------------------------------------------------------------

TrafficModel::TrafficModel(Settings settings) : m_settings(settings) {}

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
        const double elapsedH = (time - f.startTime) / 3600.0;
        const double r = std::max(f.orbitRadiusNm, 0.01);
        const double theta = f.orbitPhaseRad + f.orbitSign * sample.speedKts * elapsedH / r;
        offset = {r * std::sin(theta) + f.windEastKts * elapsedH,
                  r * std::cos(theta) + f.windNorthKts * elapsedH};
        const double ve = f.orbitSign * sample.speedKts * std::cos(theta) + f.windEastKts;
        const double vn = -f.orbitSign * sample.speedKts * std::sin(theta) + f.windNorthKts;
        s.groundSpeedKts = std::hypot(ve, vn);
        s.trackDeg = normalizeDeg(std::atan2(ve, vn) * radToDeg);
    } else {
        const double flown = distanceAt(f.profile, tau) - distanceAt(f.profile, 0);
        const PathPoint p = pathAt(f, f.reversed ? -flown : flown);
        offset = p.position;
        s.groundSpeedKts = sample.speedKts;
        s.trackDeg = normalizeDeg(p.headingDeg + (f.reversed ? 180.0 : 0.0));
    }
    s.lat = std::clamp(f.originLat + offset.north / 60.0, -89.99, 89.99);
    const double c = std::max(std::cos(f.originLat * GeoMath::radiansPerDegree), 0.02);
    s.lon = normalizeLon(f.originLon + offset.east / (60.0 * c));
    return s;
}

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
    const double alive = m_settings.aircraftPer100Miles * cellAreaSqMi / (std::numbers::pi * 1e4);
    const double perSlot = alive * slotSeconds / 1250.0;
    Rng countRng(hashOf({m_settings.seed, 0xC0u, static_cast<quint64>(cellX),
                         static_cast<quint64>(cellY), static_cast<quint64>(slot)}));
    const int count = std::min(static_cast<int>(std::floor(perSlot + countRng.uniform())), 4095);

    const quint32 salt32 = static_cast<quint32>(mix64(m_settings.seed ^ 0x5EEDull));
    std::vector<std::shared_ptr<const SimFlight>> flights;
    flights.reserve(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index) {
        Rng rng(hashOf({m_settings.seed, static_cast<quint64>(cellX), static_cast<quint64>(cellY),
                        static_cast<quint64>(slot), static_cast<quint64>(index)}));
        auto f = std::make_shared<SimFlight>();
        const quint32 slotBits = static_cast<quint32>(slot & 7);
        const quint32 packedKey = static_cast<quint32>(cellX) | static_cast<quint32>(cellY) << 9 |
                                  slotBits << 17 | static_cast<quint32>(index) << 20;
        f->flightKey = hexText(mixKey(packedKey, salt32), 8);
        const quint32 packedAddress = (static_cast<quint32>(cellX) & 31) |
                                      (static_cast<quint32>(cellY) & 15) << 5 | slotBits << 9 |
                                      static_cast<quint32>(index) << 12;
        f->hex = hexText(mixAddress(packedAddress, salt32), 6);

        const double appearAt =
            static_cast<double>(slot) * slotSeconds + rng.uniform() * slotSeconds;
        const bool airliners = !ctx.airlinerAirports.empty();
        const bool anyAirport = !airports->empty();
        const double u = rng.uniform();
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
        const double overflight =
            1.0 - departure - (arrival - departure) - ground - vehicles - 0.12 - 0.06 - 0.03 - 0.02;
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

std::shared_ptr<const TrafficModel::FlightList> TrafficModel::flightsOf(int cellX, int cellY,
                                                                        qint64 slot) const
{
    const quint64 key =
        static_cast<quint64>(slot) * 65536u + static_cast<quint64>(cellY * 360 + cellX);
    std::lock_guard lock(m_mutex);
    const auto it = m_cache.find(key);
    if (it != m_cache.end())
        return it->second;
    if (m_cachedFlights > 400000) {
        m_cache.clear();
        m_cachedFlights = 0;
    }
    FlightList list;
    list.flights = generate(cellX, cellY, slot);
    list.cull.reserve(list.flights.size());
    for (const auto &f : list.flights)
        list.cull.push_back(
            {f->startTime, f->endTime, f->anchorLat, f->anchorLon, f->reachLatDeg, f->reachLonDeg});
    auto flights = std::make_shared<const FlightList>(std::move(list));
    m_cachedFlights += flights->flights.size();
    m_cache.emplace(key, flights);
    return flights;
}

template<typename Accept>
std::vector<SimAircraftState>
TrafficModel::collect(double north, double south, double west, double east, double time,
                      Accept &&accept, const std::function<double(const SimFlight &)> &ageOf) const
{
    std::vector<SimAircraftState> result;
    if (!std::isfinite(north) || !std::isfinite(south) || !std::isfinite(west) ||
        !std::isfinite(east) || !std::isfinite(time) || north < south || east < west)
        return result;

    const double reachLat = maxReachMiles / milesPerDegLat;
    const int firstY = std::max(static_cast<int>(std::floor(south - reachLat)) + 90, 0);
    const int lastY = std::min(static_cast<int>(std::floor(north + reachLat)) + 90, 179);
    const double widestLat = std::min(std::max(std::abs(south), std::abs(north)) + reachLat, 89.0);
    const double reachLon =
        maxReachMiles / (milesPerDegLonAtEquator * std::cos(widestLat * GeoMath::radiansPerDegree));
    const int firstX = static_cast<int>(std::floor(west - reachLon));
    const int lastX = static_cast<int>(std::floor(east + reachLon));
    const bool allColumns = lastX - firstX >= 359;

    const double boxMidLon = (west + east) / 2.0;
    const double boxHalfLon = (east - west) / 2.0;
    const qint64 lastSlot = static_cast<qint64>(std::floor(time / slotSeconds));
    const qint64 firstSlot =
        static_cast<qint64>(std::floor((time - maxLifeSeconds) / slotSeconds)) - 1;

    for (int cy = firstY; cy <= lastY; ++cy) {
        for (int x = allColumns ? 0 : firstX; x <= (allColumns ? 359 : lastX); ++x) {
            const int cx = ((x + 180) % 360 + 360) % 360;
            for (qint64 slot = firstSlot; slot <= lastSlot; ++slot) {
                const auto list = flightsOf(cx, cy, slot);
                for (size_t i = 0; i < list->cull.size(); ++i) {
                    const CullEntry &c = list->cull[i];
                    if (time < c.startTime || time >= c.endTime)
                        continue;
                    if (c.anchorLat + c.reachLatDeg < south || c.anchorLat - c.reachLatDeg > north)
                        continue;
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
    if (!std::isfinite(radiusMiles) || radiusMiles < 0 || !std::isfinite(centerLat) ||
        !std::isfinite(centerLon))
        return {};
    const double dLat = radiusMiles / milesPerDegLat;
    const double c = std::max(std::cos(centerLat * GeoMath::radiansPerDegree), 0.02);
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
    const quint32 packed = unmixKey(value, salt32);
    const int cellX = static_cast<int>(packed & 511u);
    const int cellY = static_cast<int>((packed >> 9) & 255u);
    const qint64 slotBits = (packed >> 17) & 7u;
    const size_t index = packed >> 20;
    if (cellX >= 360 || cellY >= 180)
        return nullptr;
    const qint64 current = static_cast<qint64>(std::floor(time / slotSeconds));
    const qint64 slot = current - (((current - slotBits) % 8) + 8) % 8;
    const auto list = flightsOf(cellX, cellY, slot);
    if (index >= list->flights.size())
        return nullptr;
    const auto &flight = list->flights[index];
    if (flight->startTime > time || flight->flightKey != lower)
        return nullptr;
    return flight;
}
