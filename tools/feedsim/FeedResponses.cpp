/*
 * Writes the JSON bodies the simulator serves, from a list of simulated aircraft states and a
 * time. The ADS-B writer takes per-aircraft quirks (message type, heading field, missing category,
 * message count, signal level) from a hash of the hex address, so an aircraft looks the same in
 * every answer, and positionAgeSeconds ties the reported age to the hex and the half-second. The
 * zone writer emits a fixed-order array per flight keyed by its flight key, and the three
 * geolocation writers place the caller at a SimGeoLocation. Each body is built by one JsonWriter
 * appending to the returned string.
 */
#include "FeedResponses.h"

#include "GeoMath.h"
#include "JsonWriter.h"
#include "TrafficMotion.h"
#include "TrafficRandom.h"

#include <algorithm>
#include <cmath>

namespace FeedResponses {

using SimTraffic::hashText;
using SimTraffic::mix64;
using SimTraffic::radToDeg;

// Divides, rounds half away from zero and multiplies back: 12340 ft at step 25 gives 493.6, then
// 494, then 12350.
long long roundTo(double value, double step)
{
    return static_cast<long long>(std::llround(value / step)) * static_cast<long long>(step);
}

namespace {

bool isVehicle(const SimFlight &f)
{
    return f.kind == SimAircraftKind::groundVehicle;
}

// One aircraft object of the version-2 answer; age is the report age in seconds, and dst and dir
// give nautical miles and degrees from the given centre.
void writeAdsbAircraft(JsonWriter &w, const SimAircraftState &s, double centerLat, double centerLon,
                       double age)
{
    const SimFlight &f = *s.flight;
    // Every per-aircraft choice below that the flight does not carry comes from this hash, so it
    // stays fixed from answer to answer.
    const quint64 h = hashText(f.hex);
    w.beginObject();
    w.key("hex");
    w.string(f.hex);
    w.key("type");
    // TIS-B traffic and ground vehicles get their own type strings; of the rest, hashes leaving 3
    // mod 17 report as mlat.
    w.string(f.kind == SimAircraftKind::tisb ? "tisb_other"
             : isVehicle(f)                  ? "adsr_icao"
             : (h % 17) == 3                 ? "mlat"
                                             : "adsb_icao");
    if (!f.callsign.empty()) {
        // Short callsigns are padded with spaces to 8 characters; longer ones go out unchanged.
        std::string padded = f.callsign;
        if (padded.size() < 8)
            padded.resize(8, ' ');
        w.key("flight");
        w.string(padded);
    }
    if (!f.registration.empty()) {
        w.key("r");
        w.string(f.registration);
    }
    if (!f.typeCode.empty()) {
        w.key("t");
        w.string(f.typeCode);
    }
    w.key("alt_baro");
    // On the ground the barometric altitude is the text "ground" and alt_geom is left out; in the
    // air alt_geom is the altitude plus 150 ft plus 0 to 699 ft from the hash, rounded to 25.
    if (s.onGround) {
        w.string("ground");
    } else {
        w.integer(roundTo(s.altitudeFt, 25));
        w.key("alt_geom");
        w.integer(roundTo(s.altitudeFt + 150.0 + static_cast<double>(h % 700), 25));
    }
    w.key("gs");
    w.number(s.groundSpeedKts, 1);
    if (h % 10 == 7 && !s.onGround) { // some transponders send only the heading
        w.key("true_heading");
        w.number(s.trackDeg, 2);
    } else {
        w.key("track");
        w.number(s.trackDeg, 2);
    }
    if (!s.onGround) {
        w.key("baro_rate");
        w.integer(roundTo(s.verticalRateFpm, 64));
    }
    if (!f.squawk.empty()) {
        w.key("squawk");
        w.string(f.squawk);
    }
    w.key("emergency");
    w.string("none");
    // Hashes leaving 5 mod 29 drop the category even when the flight has one.
    if (!f.category.empty() && (h % 29) != 5) {
        w.key("category");
        w.string(f.category);
    }
    w.key("lat");
    w.fixed(s.lat, 6);
    w.key("lon");
    w.fixed(s.lon, 6);
    w.key("nic");
    w.integer(8);
    w.key("rc");
    w.integer(186);
    w.key("seen_pos");
    w.fixed(age, 3);
    w.key("version");
    w.integer(2);
    w.key("nac_p");
    w.integer(9);
    w.key("sil");
    w.integer(3);
    w.key("alert");
    w.integer(0);
    w.key("spi");
    w.integer(0);
    w.key("mlat");
    w.raw("[]");
    w.key("tisb");
    w.raw("[]");
    w.key("messages");
    // Message count from 1000 to 90999 and rssi from -5.0 down to -29.9, both from the hash.
    w.integer(static_cast<long long>(1000 + h % 90000));
    w.key("seen");
    // Floored to tenths, so an age of 0.87 shows as seen 0.8 while seen_pos keeps 0.870.
    w.fixed(std::floor(age * 10.0) / 10.0, 1);
    w.key("rssi");
    w.number(-5.0 - static_cast<double>(h % 250) / 10.0, 1);
    w.key("dst");
    w.fixed(GeoMath::distanceMiles(centerLat, centerLon, s.lat, s.lon) *
                GeoMath::statuteMilesToNauticalMiles,
            3);
    w.key("dir");
    w.fixed(GeoMath::bearingRadians(centerLat, centerLon, s.lat, s.lon) * radToDeg, 1);
    w.endObject();
}

} // namespace

double positionAgeSeconds(const SimFlight &flight, double time)
{
    // floor(time * 2) counts half-seconds, so times 10.3 and 10.4 both use 20 and get the same
    // age.
    const quint64 h = mix64(hashText(flight.hex) ^ static_cast<quint64>(std::floor(time * 2.0)));
    // h % 1000 spread over 0 to 1.2 s in steps of 0.0012 s.
    const double age = static_cast<double>(h % 1000) / 1000.0 * 1.2;
    // Never older than the flight: a flight started 0.3 s ago reports at most 0.3, and a start
    // still ahead clamps to 0.
    return std::clamp(std::min(age, time - flight.startTime), 0.0, 1.2);
}

std::string adsbBody(const std::vector<SimAircraftState> &aircraft, double centerLat,
                     double centerLon, double time, bool secondary)
{
    std::string out;
    out.reserve(64 + aircraft.size() * 560);
    JsonWriter w(out);
    w.beginObject();
    w.key(secondary ? "aircraft" : "ac");
    w.beginArray();
    long long total = 0;
    for (const SimAircraftState &state : aircraft) {
        const SimFlight &f = *state.flight;
        // Aircraft the aggregators do not hear are neither written nor counted in total.
        if (!f.inADSB)
            continue;
        writeAdsbAircraft(w, state, centerLat, centerLon, positionAgeSeconds(f, time));
        ++total;
    }
    w.endArray();
    const long long nowMs = static_cast<long long>(std::floor(time * 1000.0));
    // The secondary answer carries now, resultCount and ptime; the primary adds msg, total and
    // ctime, with ctime equal to now.
    if (secondary) {
        w.key("now");
        w.integer(nowMs);
        w.key("resultCount");
        w.integer(total);
        w.key("ptime");
        w.integer(0);
    } else {
        w.key("msg");
        w.string("No error");
        w.key("now");
        w.integer(nowMs);
        w.key("total");
        w.integer(total);
        w.key("ctime");
        w.integer(nowMs);
        w.key("ptime");
        w.integer(0);
    }
    w.endObject();
    return out;
}

std::string zoneBody(const std::vector<SimAircraftState> &aircraft, double time)
{
    std::string out;
    out.reserve(128 + aircraft.size() * 160);
    JsonWriter w(out);
    w.beginObject();
    w.key("full_count");
    // full_count is the number of states given plus 11000; apart from visible ads-b, the stats
    // below are fixed numbers too.
    w.integer(static_cast<long long>(11000 + aircraft.size()));
    w.key("version");
    w.integer(4);
    long long visible = 0;
    const long long stamp = static_cast<long long>(std::floor(time));
    for (const SimAircraftState &s : aircraft) {
        const SimFlight &f = *s.flight;
        if (!f.inZone)
            continue;
        ++visible;
        // Each flight is a member keyed by its flight key, its 19 elements always in this order.
        w.key(f.flightKey);
        w.beginArray();
        // Flights flagged without an address get an empty first element.
        w.string(f.zoneHasAddress ? std::string_view(f.hex) : std::string_view());
        w.fixed(s.lat, 4);
        w.fixed(s.lon, 4);
        // Track rounded to whole degrees, so 359.6 gives 360 and then 0.
        w.integer(std::llround(s.trackDeg) % 360);
        w.integer(s.onGround ? 0 : roundTo(s.altitudeFt, 25));
        w.integer(std::llround(s.groundSpeedKts));
        w.string(f.squawk);
        w.string(f.radar);
        // Ground vehicles lacking a type code report GRND.
        w.string(isVehicle(f) && f.typeCode.empty() ? std::string_view("GRND")
                                                    : std::string_view(f.typeCode));
        w.string(f.registration);
        w.integer(stamp);
        w.string(f.originCode);
        w.string(f.destinationCode);
        w.string(f.flightNumber);
        w.integer(s.onGround ? 1 : 0);
        w.integer(s.onGround ? 0 : roundTo(s.verticalRateFpm, 64));
        w.string(f.callsign);
        w.integer(0);
        w.string(f.airlineIcao);
        w.endArray();
    }
    w.key("stats");
    w.beginObject();
    w.key("total");
    w.beginObject();
    w.key("ads-b");
    w.integer(9800);
    w.key("mlat");
    w.integer(1200);
    w.key("faa");
    w.integer(900);
    w.key("flarm");
    w.integer(40);
    w.key("estimated");
    w.integer(600);
    w.endObject();
    w.key("visible");
    w.beginObject();
    w.key("ads-b");
    w.integer(visible);
    w.key("mlat");
    w.integer(0);
    w.key("faa");
    w.integer(0);
    w.key("flarm");
    w.integer(0);
    w.key("estimated");
    w.integer(0);
    w.endObject();
    w.endObject();
    w.endObject();
    return out;
}

std::string ipWhoIsBody(const SimGeoLocation &where)
{
    std::string out;
    JsonWriter w(out);
    w.beginObject();
    w.key("ip");
    w.string("203.0.113.7");
    w.key("success");
    w.boolean(true);
    w.key("type");
    w.string("IPv4");
    w.key("country");
    w.string(where.country.toStdString());
    w.key("country_code");
    w.string(where.countryCode.toStdString());
    w.key("region");
    w.string(where.region.toStdString());
    w.key("region_code");
    w.string(where.regionCode.toStdString());
    w.key("city");
    w.string(where.city.toStdString());
    w.key("latitude");
    w.number(where.lat, 7);
    w.key("longitude");
    w.number(where.lon, 7);
    w.key("is_eu");
    w.boolean(false);
    w.key("connection");
    // Written raw, so JsonWriter passes this fixed literal through as it stands.
    w.raw("{\"asn\":64496,\"org\":\"Example Net\",\"isp\":\"Example "
          "Net\",\"domain\":\"example.net\"}");
    w.endObject();
    return out;
}

std::string ipInfoBody(const SimGeoLocation &where)
{
    // loc is "lat,lon" with four decimals each, written afterwards as one JSON string.
    std::string loc;
    JsonWriter l(loc);
    l.fixed(where.lat, 4);
    loc.push_back(',');
    JsonWriter l2(loc);
    l2.fixed(where.lon, 4);

    std::string out;
    JsonWriter w(out);
    w.beginObject();
    w.key("ip");
    w.string("203.0.113.7");
    w.key("city");
    w.string(where.city.toStdString());
    w.key("region");
    w.string(where.region.toStdString());
    w.key("country");
    w.string(where.countryCode.toStdString());
    w.key("loc");
    w.string(loc);
    w.key("org");
    w.string("AS64496 Example Net");
    w.key("timezone");
    w.string("UTC");
    w.key("readme");
    w.string("https://ipinfo.io/missingauth");
    w.endObject();
    return out;
}

std::string geoJSBody(const SimGeoLocation &where)
{
    std::string lat;
    // Both coordinates are formatted to four decimals first so they can go out as strings.
    JsonWriter(lat).fixed(where.lat, 4);
    std::string lon;
    JsonWriter(lon).fixed(where.lon, 4);

    std::string out;
    JsonWriter w(out);
    w.beginObject();
    w.key("city");
    w.string(where.city.toStdString());
    w.key("accuracy");
    w.integer(20);
    w.key("timezone");
    w.string("UTC");
    w.key("longitude");
    w.string(lon); // the real service sends both coordinates as strings
    w.key("organization");
    w.string("AS64496 Example Net");
    w.key("asn");
    w.integer(64496);
    w.key("ip");
    w.string("203.0.113.7");
    w.key("country_code");
    w.string(where.countryCode.toStdString());
    w.key("country");
    w.string(where.country.toStdString());
    w.key("region");
    w.string(where.region.toStdString());
    w.key("latitude");
    w.string(lat);
    w.endObject();
    return out;
}

} // namespace FeedResponses
