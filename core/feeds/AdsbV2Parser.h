#pragma once

#include "FeedStop.h"
#include "LiveAircraftObservation.h"

#include <QByteArrayView>
#include <QList>

namespace Feeds {

// An ADS-B aggregator's version-2 answer: the airborne aircraft of its "ac"
// (else "aircraft") list, in the answer's order, stamped `now` minus the age
// of each position. Empty when the body is not a JSON object. Safe on any thread.
// Once `stop` asks, it returns what it has read so far.
QList<LiveAircraftObservation> parseADSBv2JSON(QByteArrayView data, double now,
                                               const StopToken &stop = {});

} // namespace Feeds
