// The zone feed's answer: one member per flight, each an array read by index.

#include "ZoneFeedParser.h"

#include "AircraftAddress.h"
#include "AircraftCatalog.h"
#include "AircraftEmergency.h"
#include "FeedJson.h"
#include "FeedLimits.h"

#include <algorithm>
#include <array>

using FeedJson::doubleValue;
using FeedJson::intValue;
using FeedJson::text;
using FeedJson::upperTrimmed;
using simdjson::dom::array;
using simdjson::dom::element;

namespace {

std::optional<LiveAircraftObservation> readFR24Flight(std::string_view key, array flight,
                                                      double now)
{
    // Elements past index 18 are never read.
    constexpr size_t readable = 19;
    // Keeps lookups for the first 19 elements and counts all of them. Slots past the array's end
    // stay out-of-bounds lookups, so reading them gives no value.
    std::array<FeedJson::Lookup, readable> e;
    e.fill(FeedJson::Lookup(simdjson::INDEX_OUT_OF_BOUNDS));
    size_t count = 0;
    for (element item : flight) {
        if (count < readable)
            e[count] = FeedJson::lookup(item);
        ++count;
    }
    // Indices 0 to 13 are required, so shorter arrays are dropped. Later fields are read only when
    // the array reaches them.
    if (count < 14)
        return std::nullopt;

    const auto lat = doubleValue(e[1]);
    const auto lon = doubleValue(e[2]);
    if (!lat || !lon || !Feeds::isValidPosition(*lat, *lon))
        return std::nullopt;

    const QString hex = upperTrimmed(e[0]);
    // Track, altitude and speed default to 0 when absent.
    const double track = doubleValue(e[3]).value_or(0);
    const double altitude = doubleValue(e[4]).value_or(0);
    const double speed = doubleValue(e[5]).value_or(0);
    // A squawk that cappedString gives no value for becomes empty.
    const QString squawk = FeedJson::cappedString(e[6], Feeds::maxCodeChars).value_or(QString());
    const QString typeCode = upperTrimmed(e[8]);
    const QString registration = upperTrimmed(e[9]);
    const QString origin = upperTrimmed(e[11]);
    const QString destination = upperTrimmed(e[12]);
    const QString flightNumber = upperTrimmed(e[13]);

    bool airborne = true;
    if (count >= 15) {
        const auto onGround = intValue(e[14]);
        // Airborne unless index 14 is an integer other than 0; a missing or non-integer flag
        // counts as airborne.
        airborne = !onGround || *onGround == 0;
    }
    const double verticalRate = count >= 16 ? doubleValue(e[15]).value_or(0) : 0;
    QString callsign = count >= 17 ? upperTrimmed(e[16]) : QString();
    const QString airline = count >= 19 ? upperTrimmed(e[18]) : QString();

    if (typeCode == u"GRND" || typeCode == u"VEH" || typeCode == u"TWR")
        return std::nullopt;

    // Kept when airborne above 25 ft, or moving at 40 kt or more. A slower, lower airborne record
    // survives only as a helicopter. A record on the ground at 30 kt is dropped; one airborne at
    // 10 ft and 20 kt is kept only if it is a helicopter.
    bool keep = (airborne && altitude > 25) || speed >= 40;
    if (!keep && airborne)
        keep = AircraftCatalog::resolve(typeCode).silhouette == AircraftSilhouette::helicopter;
    if (!keep)
        return std::nullopt;

    const QString flightKey = QString::fromUtf8(key.data(), qsizetype(key.size()));
    if (callsign.isEmpty())
        callsign = flightNumber;

    LiveAircraftObservation obs;
    // normalizeHex is given "FR-" plus the member key as the alternative id; ids of that form are
    // the ones mergeFeeds folds by distance. fr24Id is the key in every case.
    obs.id = Feeds::normalizeHex(hex, QStringLiteral("FR-") + flightKey);
    obs.fr24Id = flightKey;
    obs.lat = *lat;
    obs.lon = *lon;
    // Negative altitude and speed become 0, which fuseObservation then treats as missing.
    obs.altitudeFt = std::max(altitude, 0.0);
    obs.groundSpeedKts = std::max(speed, 0.0);
    obs.trackDeg = track;
    obs.verticalRateFpm = verticalRate;
    obs.typeCode = typeCode;
    obs.callsign = callsign;
    obs.flightNumber = flightNumber;
    obs.registration = registration;
    obs.originIATA = origin;
    obs.destinationIATA = destination;
    obs.airlineCode = airline;
    obs.squawk = squawk;
    // The emergency is derived from the squawk alone.
    obs.emergency = AircraftEmergency::fromReport(std::nullopt, squawk);
    obs.observedAt = now;
    return obs;
}

} // namespace

QList<LiveAircraftObservation> Feeds::parseFR24FeedJSON(QByteArrayView data, double now,
                                                        const StopToken &stop)
{
    // Returns an empty list at once when already stopped, before any parsing.
    if (stop.stopRequested())
        return {};
    return FeedJson::readRootObject(data, [now, &stop](const FeedJson::Lookup &root) {
        QList<LiveAircraftObservation> result;
        simdjson::dom::object flights;
        // A root that is not an object gives an empty list. The reserve below also counts the
        // metadata members.
        if (root.get_object().get(flights))
            return result;
        result.reserve(qsizetype(flights.size()));
        qsizetype read = 0;
        for (const auto member : flights) {
            // Once stopped, returns the flights read so far.
            if (stop.stopRequestedEvery(read))
                break;
            const std::string_view key = member.key;
            if (key == "full_count" || key == "version" || key == "stats" ||
                key == "selected-aircraft")
                continue;
            // The key is the flight's identity: no real one is this long.
            if (key.size() > size_t(Feeds::maxKeyBytes))
                continue;
            array flight;
            if (member.value.get_array().get(flight))
                continue;
            if (auto obs = readFR24Flight(key, flight, now))
                result.append(std::move(*obs));
        }
        return result;
    });
}
