#include "FeedResponses.h"

#include "AircraftCatalog.h"
#include "GeoMath.h"
#include "JsonWriter.h"
#include "SimAirports.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace FeedResponses {

namespace {

constexpr double radToDeg = 180.0 / std::numbers::pi;

quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

quint64 hashText(std::string_view text)
{
    quint64 h = 1469598103934665603ull;
    for (char c : text)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

long long roundTo(double value, double step)
{
    return static_cast<long long>(std::llround(value / step)) * static_cast<long long>(step);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

bool isVehicle(const SimFlight &f)
{
    return f.kind == SimAircraftKind::groundVehicle;
}

// "HH:MM" of a time in seconds since the epoch (UTC).
std::string clockText(double time)
{
    const long long minutes = static_cast<long long>(std::floor(time / 60.0));
    const long long dayMinutes = ((minutes % 1440) + 1440) % 1440;
    const int h = static_cast<int>(dayMinutes / 60);
    const int m = static_cast<int>(dayMinutes % 60);
    std::string text = "00:00";
    text[0] = static_cast<char>('0' + h / 10);
    text[1] = static_cast<char>('0' + h % 10);
    text[3] = static_cast<char>('0' + m / 10);
    text[4] = static_cast<char>('0' + m % 10);
    return text;
}

void writeAdsbAircraft(JsonWriter &w, const SimAircraftState &s, double centerLat, double centerLon,
                       double age)
{
    const SimFlight &f = *s.flight;
    const quint64 h = hashText(f.hex);
    w.beginObject();
    w.key("hex");
    w.string(f.hex);
    w.key("type");
    w.string(f.kind == SimAircraftKind::tisb ? "tisb_other"
             : isVehicle(f)                  ? "adsr_icao"
             : (h % 17) == 3                 ? "mlat"
                                             : "adsb_icao");
    if (!f.callsign.empty()) {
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
    w.integer(static_cast<long long>(1000 + h % 90000));
    w.key("seen");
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

void writeAirport(JsonWriter &w, const std::string &code)
{
    const auto airport =
        code.empty() ? std::nullopt : SimAirports::byCode(QString::fromStdString(code));
    if (!airport) {
        w.null();
        return;
    }
    w.beginObject();
    w.key("name");
    w.string(utf8(airport->name));
    w.key("code");
    w.beginObject();
    w.key("iata");
    w.string(utf8(airport->code));
    w.key("icao");
    w.string(utf8(airport->icao));
    w.endObject();
    w.key("position");
    w.beginObject();
    w.key("latitude");
    w.number(airport->lat, 6);
    w.key("longitude");
    w.number(airport->lon, 6);
    w.key("altitude");
    w.integer(airport->elevationFt);
    w.key("country");
    w.beginObject();
    w.key("name");
    w.string(utf8(airport->country));
    w.key("code");
    w.string(utf8(airport->country));
    w.endObject();
    w.key("region");
    w.beginObject();
    w.key("city");
    w.string(utf8(airport->city));
    w.endObject();
    w.endObject();
    w.key("visible");
    w.boolean(true);
    w.key("website");
    w.null();
    w.key("info");
    w.beginObject();
    w.key("terminal");
    w.null();
    w.key("baggage");
    w.null();
    w.key("gate");
    w.null();
    w.endObject();
    w.endObject();
}

} // namespace

double positionAgeSeconds(const SimFlight &flight, double time)
{
    const quint64 h = mix(hashText(flight.hex) ^ static_cast<quint64>(std::floor(time * 2.0)));
    const double age = static_cast<double>(h % 1000) / 1000.0 * 1.2;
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
        if (!f.inADSB)
            continue;
        writeAdsbAircraft(w, state, centerLat, centerLon, positionAgeSeconds(f, time));
        ++total;
    }
    w.endArray();
    const long long nowMs = static_cast<long long>(std::floor(time * 1000.0));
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
        w.key(f.flightKey);
        w.beginArray();
        w.string(f.zoneHasAddress ? std::string_view(f.hex) : std::string_view());
        w.fixed(s.lat, 4);
        w.fixed(s.lon, 4);
        w.integer(std::llround(s.trackDeg) % 360);
        w.integer(s.onGround ? 0 : roundTo(s.altitudeFt, 25));
        w.integer(std::llround(s.groundSpeedKts));
        w.string(f.squawk);
        w.string(f.radar);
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

std::string clickhandlerBody(const std::shared_ptr<const SimFlight> &flight, double time)
{
    const SimFlight &f = *flight;
    const bool live = time < f.endTime;
    const bool airliner = !f.airlineIcao.empty();
    std::string out;
    out.reserve(4096 + 80 * 300);
    JsonWriter w(out);
    w.beginObject();

    w.key("identification");
    w.beginObject();
    w.key("id");
    w.string(f.flightKey);
    w.key("row");
    w.integer(static_cast<long long>(5000000000ll + (hashText(f.flightKey) % 900000000ll)));
    w.key("number");
    w.beginObject();
    w.key("default");
    if (f.flightNumber.empty())
        w.null();
    else
        w.string(f.flightNumber);
    w.key("alternative");
    w.null();
    w.endObject();
    w.key("callsign");
    if (f.callsign.empty())
        w.null();
    else
        w.string(f.callsign);
    w.endObject();

    // The status line as the service words it.
    std::string status = "Unknown";
    double eventTime = time;
    if (f.kind == SimAircraftKind::arrival) {
        eventTime = f.referenceTime;
        status = (time >= f.referenceTime ? "Landed " : "Estimated- ") + clockText(eventTime);
    } else if (airliner && !f.destinationCode.empty()) {
        const auto destination = SimAirports::byCode(QString::fromStdString(f.destinationCode));
        const SimAircraftState now = TrafficModel::stateAt(flight, std::min(time, f.endTime));
        if (destination && now.groundSpeedKts > 50) {
            const double nm =
                GeoMath::distanceMiles(now.lat, now.lon, destination->lat, destination->lon) *
                GeoMath::statuteMilesToNauticalMiles;
            eventTime = time + nm / 460.0 * 3600.0 + 900.0;
            status = "Estimated- " + clockText(eventTime);
        } else {
            status = "Scheduled";
        }
    }
    w.key("status");
    w.beginObject();
    w.key("live");
    w.boolean(live);
    w.key("text");
    w.string(status);
    w.key("icon");
    w.string(live ? "green" : "gray");
    w.key("estimated");
    w.null();
    w.key("ambiguous");
    w.boolean(false);
    w.key("generic");
    w.beginObject();
    w.key("status");
    w.beginObject();
    w.key("text");
    w.string(live ? "estimated" : "landed");
    w.key("color");
    w.string(live ? "green" : "gray");
    w.key("type");
    w.string("arrival");
    w.endObject();
    w.key("eventTime");
    w.beginObject();
    w.key("utc");
    w.integer(static_cast<long long>(eventTime));
    w.key("local");
    w.integer(static_cast<long long>(eventTime));
    w.endObject();
    w.endObject();
    w.endObject();

    w.key("level");
    w.string("limited");
    w.key("promote");
    w.boolean(false);

    w.key("aircraft");
    w.beginObject();
    w.key("model");
    w.beginObject();
    w.key("code");
    w.string(f.typeCode);
    w.key("text");
    w.string(utf8(AircraftCatalog::resolve(QString::fromStdString(f.typeCode),
                                           QString::fromStdString(f.category))
                      .fullName));
    w.endObject();
    w.key("countryId");
    w.integer(static_cast<long long>(hashText(f.registration) % 240));
    w.key("registration");
    w.string(f.registration);
    w.key("age");
    w.null();
    w.key("msn");
    w.null();
    w.key("images");
    w.null();
    w.endObject();

    w.key("airline");
    if (airliner) {
        w.beginObject();
        w.key("name");
        w.string(f.airlineName);
        w.key("short");
        w.string(f.airlineName);
        w.key("code");
        w.beginObject();
        w.key("iata");
        w.string(f.airlineIata);
        w.key("icao");
        w.string(f.airlineIcao);
        w.endObject();
        w.key("url");
        w.string(f.airlineIcao);
        w.endObject();
    } else {
        w.null();
    }
    w.key("owner");
    if (airliner) {
        w.null();
    } else {
        w.beginObject();
        w.key("name");
        w.string(f.kind == SimAircraftKind::helicopter ? "Air Services" : "Private");
        w.key("code");
        w.beginObject();
        w.key("iata");
        w.string("");
        w.key("icao");
        w.string("");
        w.endObject();
        w.endObject();
    }
    w.key("airspace");
    w.null();

    w.key("airport");
    w.beginObject();
    w.key("origin");
    writeAirport(w, f.originCode);
    w.key("destination");
    writeAirport(w, f.destinationCode);
    w.key("real");
    w.null();
    w.endObject();

    w.key("flightHistory");
    w.raw("{\"aircraft\":[]}");
    w.key("ems");
    w.null();
    w.key("availability");
    w.raw("[\"AGE\",\"MSN\"]");

    // The flown trail, newest point first, every 20 seconds. Flights that were
    // already cruising when they appeared bring the last 90 minutes with them.
    const bool cameFromAfar =
        f.kind == SimAircraftKind::overflight || f.kind == SimAircraftKind::arrival;
    const double first = cameFromAfar ? std::min(f.startTime, time - 5400.0) : f.startTime;
    const double last = std::min(time, f.endTime - 0.001);
    w.key("trail");
    w.beginArray();
    long long firstStamp = static_cast<long long>(std::floor(last));
    for (long long ts = static_cast<long long>(std::floor(last)); static_cast<double>(ts) >= first;
         ts -= 20) {
        const SimAircraftState p = TrafficModel::stateAt(flight, static_cast<double>(ts));
        w.beginObject();
        w.key("lat");
        w.fixed(p.lat, 6);
        w.key("lng");
        w.fixed(p.lon, 6);
        w.key("alt");
        w.integer(p.onGround ? 0 : roundTo(p.altitudeFt, 25));
        w.key("spd");
        w.integer(std::llround(p.groundSpeedKts));
        w.key("ts");
        w.integer(ts);
        w.key("hd");
        w.integer(std::llround(p.trackDeg) % 360);
        w.endObject();
        firstStamp = ts;
    }
    w.endArray();
    w.key("firstTimestamp");
    w.integer(firstStamp);
    w.key("s");
    w.string(f.flightKey + f.hex);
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
    w.string(utf8(where.country));
    w.key("country_code");
    w.string(utf8(where.countryCode));
    w.key("region");
    w.string(utf8(where.region));
    w.key("region_code");
    w.string(utf8(where.regionCode));
    w.key("city");
    w.string(utf8(where.city));
    w.key("latitude");
    w.number(where.lat, 7);
    w.key("longitude");
    w.number(where.lon, 7);
    w.key("is_eu");
    w.boolean(false);
    w.key("connection");
    w.raw("{\"asn\":64496,\"org\":\"Example Net\",\"isp\":\"Example "
          "Net\",\"domain\":\"example.net\"}");
    w.endObject();
    return out;
}

std::string ipInfoBody(const SimGeoLocation &where)
{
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
    w.string(utf8(where.city));
    w.key("region");
    w.string(utf8(where.region));
    w.key("country");
    w.string(utf8(where.countryCode));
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
    JsonWriter(lat).fixed(where.lat, 4);
    std::string lon;
    JsonWriter(lon).fixed(where.lon, 4);

    std::string out;
    JsonWriter w(out);
    w.beginObject();
    w.key("city");
    w.string(utf8(where.city));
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
    w.string(utf8(where.countryCode));
    w.key("country");
    w.string(utf8(where.country));
    w.key("region");
    w.string(utf8(where.region));
    w.key("latitude");
    w.string(lat);
    w.endObject();
    return out;
}

} // namespace FeedResponses
