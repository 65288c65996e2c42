#pragma once

#include "FaultPlan.h"
#include "FeedSimEndpoint.h"

#include <QtGlobal>
#include <optional>
#include <string>

// Sizes of the hostile bodies.
struct HostileSizes
{
    qint64 longTextBytes = 1024 * 1024; // each long text
    int crowdRecords = 100000;          // records of a crowd answer
    // A padded answer: just under Nimbrel's 32 MiB body cap.
    qint64 nearCapBytes = 32ll * 1024 * 1024 - 256 * 1024;
};

// The circle a live request asked for: the aggregators' point and radius, or
// the middle and half-height of the zone feed's box. Statute miles.
struct AskedArea
{
    double lat = 0;
    double lon = 0;
    double miles = 0;
};

// Healthy answers made hostile without breaking their JSON: the records and
// members they held are all still there, so a reader that handles the hostile
// part record by record loses nothing else. The additions:
//
// ADS-B answers and the zone feed (added records near the centre, their
// addresses or keys starting "bad", listed per kind):
//   hugenumber   top-level members 2^64 and 1e400 nobody reads; BAD001 whole
//                but with 2^64 and 1e400 in members nobody reads; BAD002 with
//                2^64 as its altitude; BAD003 with 1e400 as its latitude
//   longtext     BAD001 with a callsign (ADS-B: also registration and type)
//                of longTextBytes
//   badutf8      BAD001 with a callsign holding bytes that are not UTF-8
//   controltext  BAD001 with the callsign "UAL1" broken up by bidi overrides,
//                isolates, line and paragraph separators and control
//                characters (the zone feed also in its registration)
//   offearth     BAD001 at latitude 397.6, BAD002 at longitude -1e300
//   crowd        crowdRecords aircraft between 90 % and 96 % of the asked
//                radius from the centre (ADS-B: addresses "zq" + 7 digits;
//                zone feed: no address, keys "zk" + 7 digits, every other one
//                beside an aircraft of the ADS-B crowd)
//   nearcap      an unread member padding the answer to nearCapBytes
// Flight details: hugenumber (2^64 and 1e400 unread, a trail point with a
// latitude of 1e400), longtext (airline or owner name), badutf8 and
// controltext (in that name), offearth (trail points at +-1e300), crowd
// (crowdRecords trail points), nearcap.
// Geolocation: hugenumber (latitude 1e400), longtext (city), badutf8 and
// controltext (in the city), offearth (latitude 1e308), crowd (crowdRecords
// unread objects), nearcap.
namespace HostileBodies {

// The hostile form of `healthy`, an answer of `endpoint`; `area` is needed
// by the live endpoints (no area: nothing is added near a centre). Kinds that
// are not hostile bodies return `healthy` unchanged.
std::string apply(FaultKind kind, FeedSimEndpoint endpoint, std::string healthy,
                  const std::optional<AskedArea> &area, double time, const HostileSizes &sizes);

// Whether `kind` is one of the hostile bodies (rather than a transport fault).
bool isHostileBody(FaultKind kind);

} // namespace HostileBodies
