#pragma once

#include <QtGlobal>

// What one answer of a feed may cost, whatever a server sends. The text
// limits apply when an answer is read, so nothing downstream ever sees a
// longer text; no real value comes near them.
namespace Feeds {

// Callsigns, flight numbers, registrations, type designators, squawks,
// airport and airline codes, emitter categories (UTF-16 units).
constexpr qsizetype maxCodeChars = 16;
// Descriptions, model, airline and airport names, status texts, geolocation
// city and region (UTF-16 units).
constexpr qsizetype maxNameChars = 128;
// Aircraft address texts and zone-feed flight keys (bytes): a record whose
// address or key is longer is dropped, since either is its identity.
constexpr qsizetype maxKeyBytes = 64;

// Aircraft kept from one answer (and from one merged poll): the nearest the
// centre of the poll. A busy real circle holds about 2,000.
constexpr qsizetype maxAircraftPerAnswer = 20000;

// A thread's JSON parser keeps the capacity of bodies up to this size
// between answers; after a larger one it gives everything back. Bodies larger
// than this are also parsed one at a time, so at most one parser is large.
constexpr qsizetype keptParserBodyBytes = 2 * 1024 * 1024;

// Whether a latitude and longitude in degrees name a place on Earth.
constexpr bool isValidPosition(double lat, double lon)
{
    // Written so that not-a-number fails.
    return lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0;
}

} // namespace Feeds
