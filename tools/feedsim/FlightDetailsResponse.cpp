/*
 * Builds the flight-details JSON for one simulated flight at a given time, written through a
 * JsonWriter into a string. Identification and aircraft fields come straight from the SimFlight,
 * with stable pseudo-random numbers hashed from its key and registration. The status text and the
 * event time are derived from the flight kind and its computed state, and both airports are looked
 * up by code. The trail is sampled backwards from the request time with TrafficModel::stateAt.
 */
#include "AircraftCatalog.h"
#include "FeedResponses.h"
#include "GeoMath.h"
#include "JsonWriter.h"
#include "SimAirports.h"
#include "TrafficRandom.h"

#include <algorithm>
#include <cmath>

// The flight-details answer: identification, status line, aircraft, airline,
// route with both airports, and the flown trail.
namespace FeedResponses {

using SimTraffic::hashText;

namespace {

// "HH:MM" of a time in seconds since the epoch (UTC).
std::string clockText(double time)
{
    // Floors to whole minutes and wraps into one day, negative times included. 3725 s gives 62
    // minutes, which is "01:02", and -60 s gives minute 1439, which is "23:59".
    const long long minutes = static_cast<long long>(std::floor(time / 60.0));
    const long long dayMinutes = ((minutes % 1440) + 1440) % 1440;
    const int h = static_cast<int>(dayMinutes / 60);
    const int m = static_cast<int>(dayMinutes % 60);
    // A fixed template is filled digit by digit, so hours and minutes always have two digits each.
    std::string text = "00:00";
    text[0] = static_cast<char>('0' + h / 10);
    text[1] = static_cast<char>('0' + h % 10);
    text[3] = static_cast<char>('0' + m / 10);
    text[4] = static_cast<char>('0' + m % 10);
    return text;
}

void writeAirport(JsonWriter &w, const std::string &code)
{
    // An empty or unknown code writes null in place of the whole airport object.
    const auto airport =
        code.empty() ? std::nullopt : SimAirports::byCode(QString::fromStdString(code));
    if (!airport) {
        w.null();
        return;
    }
    w.beginObject();
    w.key("name");
    w.string(airport->name.toStdString());
    w.key("code");
    w.beginObject();
    w.key("iata");
    w.string(airport->code.toStdString());
    w.key("icao");
    w.string(airport->icao.toStdString());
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
    // Both the name and the code carry the catalogue's single country text.
    w.string(airport->country.toStdString());
    w.key("code");
    w.string(airport->country.toStdString());
    w.endObject();
    w.key("region");
    w.beginObject();
    w.key("city");
    w.string(airport->city.toStdString());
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

std::string clickhandlerBody(const std::shared_ptr<const SimFlight> &flight, double time)
{
    // The flight must not be null, because it is dereferenced here without a check.
    const SimFlight &f = *flight;
    // The flight stays live until its end time; the icon and the generic status text both follow
    // this flag.
    const bool live = time < f.endTime;
    // A flight with an airline ICAO code counts as an airliner. Airliners get an airline object
    // and a null owner, and all other flights get the reverse.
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
    // A stable row number taken from the key's hash, in the range 5000000000 to 5899999999.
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
    // A flight that is not an arrival and is not an airliner with a destination keeps "Unknown",
    // with the request time as its event time.
    double eventTime = time;
    if (f.kind == SimAircraftKind::arrival) {
        eventTime = f.referenceTime;
        // Arrivals report their reference time: "Landed" once the clock has reached it, and
        // "Estimated-" before that.
        status = (time >= f.referenceTime ? "Landed " : "Estimated- ") + clockText(eventTime);
    } else if (airliner && !f.destinationCode.empty()) {
        const auto destination = SimAirports::byCode(QString::fromStdString(f.destinationCode));
        // For a flight that is already over, the state is taken at its end time, so the estimate
        // uses its last position.
        const SimAircraftState now = TrafficModel::stateAt(flight, std::min(time, f.endTime));
        // Below 50 kts ground speed, or when the destination code is unknown, the status becomes
        // "Scheduled".
        if (destination && now.groundSpeedKts > 50) {
            const double nm =
                GeoMath::distanceMiles(now.lat, now.lon, destination->lat, destination->lon) *
                GeoMath::statuteMilesToNauticalMiles;
            // Adds the distance flown at 460 nm per hour plus 900 seconds. A flight 230 nm from
            // its destination gets 1800 + 900 = 2700 s after now.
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
    // The utc and local fields carry the same truncated seconds.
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
    w.string(AircraftCatalog::resolve(QString::fromStdString(f.typeCode),
                                      QString::fromStdString(f.category))
                 .fullName.toStdString());
    w.endObject();
    w.key("countryId");
    // A stable number from 0 to 239, hashed from the registration.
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
    // For overflights and arrivals, the trail starts no later than 5400 s before now, even before
    // the flight's own start time. Other kinds start at their start time.
    const double first = cameFromAfar ? std::min(f.startTime, time - 5400.0) : f.startTime;
    // Stops a millisecond before the end, so the newest point of a finished flight lies before
    // endTime, where live is already false.
    const double last = std::min(time, f.endTime - 0.001);
    w.key("trail");
    w.beginArray();
    // If no point qualifies, firstTimestamp stays at the floored last time.
    long long firstStamp = static_cast<long long>(std::floor(last));
    // Steps back 20 s at a time from the floored last time while the stamp is not before first. A
    // departure that started at 950 and is asked at 1000 gets points at 1000, 980 and 960, with
    // firstTimestamp 960.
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
        // A track that rounds to 360 is written as 0.
        w.integer(std::llround(p.trackDeg) % 360);
        w.endObject();
        firstStamp = ts;
    }
    w.endArray();
    w.key("firstTimestamp");
    w.integer(firstStamp);
    w.key("s");
    // The s field is the flight key followed by the hex code.
    w.string(f.flightKey + f.hex);
    w.endObject();
    return out;
}

} // namespace FeedResponses
