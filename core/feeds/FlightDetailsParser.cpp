// The flight-details answer of a followed flight.

#include "FlightDetailsParser.h"

#include "FeedJson.h"
#include "FeedLimits.h"

#include <algorithm>

using FeedJson::doubleValue;
using FeedJson::stringValue;
using FeedJson::text;
using simdjson::dom::element;

namespace {

// The airport code of "origin" or "destination": "iata" when it is a string
// (even an empty one), else "icao".
QString airportCode(const FeedJson::Lookup &airport)
{
    const auto code = airport["code"];
    // Both candidates are capped at Feeds::maxCodeChars; icao is only consulted when the iata
    // member is missing or not a string.
    if (const auto iata = FeedJson::cappedString(code["iata"], Feeds::maxCodeChars))
        return *iata;
    return FeedJson::cappedString(code["icao"], Feeds::maxCodeChars).value_or(QString());
}

Trail readTrail(const FeedJson::Lookup &value)
{
    Trail trail;
    const auto points = FeedJson::arrayOfObjects(value);
    if (!points)
        return trail;
    qsizetype index = 0;
    for (element item : *points) {
        // The limit counts elements read, dropped ones included: of an answer with 300 points only
        // the first 260 are looked at, even when some of those are skipped below.
        if (index++ >= Feeds::maxDetailsTrailPoints)
            break;
        const FeedJson::Lookup point = FeedJson::lookup(item);
        const auto lat = doubleValue(point["lat"]);
        const auto lng = doubleValue(point["lng"]);
        // A point lacking either coordinate, or outside the latitude and longitude ranges, is
        // dropped; a missing altitude or timestamp reads as 0 instead.
        if (!lat || !lng || !Feeds::isValidPosition(*lat, *lng))
            continue;
        trail.append(TrailPoint{*lat, *lng, doubleValue(point["alt"]).value_or(0),
                                doubleValue(point["ts"]).value_or(0)});
    }
    // A stable sort keeps points with equal timestamps, including all those that defaulted to 0,
    // in the answer's order; zero-stamped points end up first.
    std::stable_sort(trail.begin(), trail.end(), [](const TrailPoint &a, const TrailPoint &b) {
        return a.timestamp < b.timestamp;
    });
    return trail;
}

} // namespace

std::optional<FollowedFlightDetails> Feeds::parseFR24ClickhandlerJSON(QByteArrayView data)
{
    return FeedJson::readRootObject(
        data, [](const FeedJson::Lookup &r) -> std::optional<FollowedFlightDetails> {
            FollowedFlightDetails details;
            details.fullModelName = text(r["aircraft"]["model"]["text"]);
            // The owner's name is used only when airline.name is not a string; an empty airline
            // string is kept as it is.
            if (const auto airline = stringValue(r["airline"]["name"]))
                details.airlineName = *airline;
            else
                details.airlineName = text(r["owner"]["name"]);
            const auto origin = r["airport"]["origin"];
            const auto destination = r["airport"]["destination"];
            details.originCode = airportCode(origin);
            details.originName = text(origin["name"]);
            details.destinationCode = airportCode(destination);
            details.destinationName = text(destination["name"]);
            details.statusText = text(r["status"]["text"]);
            details.trail = readTrail(r["trail"]);
            return details;
        });
}
