#pragma once

#include "FeedStop.h"
#include "LiveAircraftObservation.h"

#include <QByteArrayView>
#include <QList>

namespace Feeds {

// A zone-feed answer: one observation per airborne flight member, in no
// particular order, each stamped `now` and carrying its flight key. Empty
// when the body is not a JSON object. Safe on any thread. Once `stop` asks,
// it returns what it has read so far.
QList<LiveAircraftObservation> parseFR24FeedJSON(QByteArrayView data, double now,
                                                 const StopToken &stop = {});

} // namespace Feeds
