/*
 * Supplies the identity details of simulated flights: airline choice by region, registrations,
 * squawk codes, emitter categories and the coarse region of a position. Every random function
 * draws only from the Rng passed in, so a given generator state always gives the same result. The
 * order of calls matters, because each call advances that shared generator. The airline table and
 * the wide-body and prefix lists are fixed compile-time data, searched linearly.
 */
#include "TrafficOperators.h"

#include <algorithm>

namespace SimTraffic {

namespace {

// Each entry holds an ICAO code, an IATA code, a name, a registration prefix, a region, a flag
// that is true only for two entries, and five aircraft type slots. A type listed twice fills two
// of the five slots.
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

// Draws one digit per character. With leadingNonZero set, the first digit comes from 1..9 instead
// of 0..9.
std::string digits(Rng &rng, int n, bool leadingNonZero = true)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text.push_back(
            static_cast<char>('0' + (i == 0 && leadingNonZero ? 1 + rng.below(9) : rng.below(10))));
    return text;
}

// Exact match against twenty ICAO type designators; any other string counts as not wide.
bool isWide(std::string_view type)
{
    static constexpr std::array<std::string_view, 20> wide{
        "B772", "B77W", "B77L", "B788", "B789", "B78X", "B763", "A332", "A333", "A339",
        "A359", "A35K", "A388", "B748", "A343", "B744", "MD11", "A310", "A306", "B764"};
    return std::find(wide.begin(), wide.end(), type) != wide.end();
}

// "D-" appears twice, so it fills two of the twelve slots.
constexpr std::array<const char *, 12> gaPrefixesEurope{"G-",  "D-",  "F-",  "HB-", "OE-", "PH-",
                                                        "SE-", "OO-", "EI-", "SP-", "OK-", "D-"};

} // namespace

// The tests run in order, so earlier ones win. West of -30 is split at 12 N. Europe is west of 45
// at 35 N or more. Africa and the Middle East are west of 65 below 35 N. Oceania is east of 100
// below -10. Everything else is Asia, including 45..65 east at 35 N or more.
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

const Airline &pickAirline(Rng &rng, Region region)
{
    // Seven times in ten the airline comes from the region: the matching entries are counted, then
    // the nth match is returned. Otherwise, or when the region has no airline, any of the 52
    // entries may be chosen.
    if (rng.chance(0.7)) {
        int count = 0;
        for (const Airline &a : airlines)
            count += a.region == region ? 1 : 0;
        if (count > 0) {
            int n = rng.below(count);
            for (const Airline &a : airlines) {
                // `n-- == 0` counts down over the matching entries only, stopping at the drawn
                // one.
                if (a.region == region && n-- == 0)
                    return a;
            }
        }
    }
    return airlines[static_cast<size_t>(rng.below(static_cast<int>(airlines.size())))];
}

// Upper-case letters A to Z, one draw each.
std::string letters(Rng &rng, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text.push_back(static_cast<char>('A' + rng.below(26)));
    return text;
}

// The shape depends on the prefix. "N" takes three digits and two letters, "JA" three digits and a
// letter, "HL" and "B-" four digits, and "C-" becomes "C-F" plus three letters. "G-", "D-" and
// "F-" take four letters, and any other prefix takes three.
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

std::string generalAviationRegistration(Rng &rng, Region region)
{
    switch (region) {
    case Region::northAmerica:
        // In North America, 85 percent are an N number with three or four digits and one letter,
        // and the rest are "C-G" plus three letters.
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
    // Reached only for a region value outside the cases listed.
    return "N" + digits(rng, 4);
}

std::string withoutDash(std::string text)
{
    // Removes every dash, so "G-" followed by four letters becomes five characters.
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

std::string squawkCode(Rng &rng)
{
    // Each digit is 0..7, as transponder codes are octal. A draw equal to one of the six listed
    // codes is discarded and drawn again. These include the emergency codes 7500, 7600 and 7700
    // and the common conspicuity codes 1200, 7000 and 2000.
    for (;;) {
        std::string code;
        for (int i = 0; i < 4; ++i)
            code.push_back(static_cast<char>('0' + rng.below(8)));
        if (code != "7500" && code != "7600" && code != "7700" && code != "1200" &&
            code != "7000" && code != "2000")
            return code;
    }
}

std::string categoryForAirliner(std::string_view type, bool regional)
{
    // Wide-body types get A5. Otherwise the regional flag chooses A2 over A3.
    if (isWide(type))
        return "A5";
    return regional ? "A2" : "A3";
}

} // namespace SimTraffic
