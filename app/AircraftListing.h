#pragma once

#include "LocationPoint.h"
#include "NearbyAirport.h"
#include "PositionedAircraft.h"
#include "SpeedUnit.h"

#include <QList>
#include <QString>

// What `--list` prints: the aircraft inside the circle after one poll, as an
// aligned table or as one JSON object. Pure: values in, text out. Every text
// that came from a feed is printed without control characters (C0, DEL, C1),
// so an answer from a server can never drive the terminal.
namespace AircraftListing {

struct Snapshot
{
    LocationPoint center;
    double radiusMiles = 0;
    QString sourceLabel;
    QList<PositionedAircraft> aircraft; // nearest the centre first
    QList<NearbyAirport> airports;      // nearest first
};

// The name a row is known by: callsign, else flight number, else
// registration, else the aircraft id.
QString displayName(const AircraftState &aircraft);

// The table's ALERT cell: the emergency in capitals ("GENERAL"), else "WATCH"
// for a watched aircraft, else "-".
QString alertText(const PositionedAircraft &positioned);

// One header line and one line per aircraft, columns padded to line up, every
// line ending in a line feed.
QString table(const Snapshot &snapshot, SpeedUnit speedUnit);

// One JSON object followed by a line feed: center, radiusMiles, source,
// aircraft (nearest first) and airports (nearest first). Non-finite numbers
// are null; numbers always use '.' as decimal separator.
QString json(const Snapshot &snapshot);

} // namespace AircraftListing
