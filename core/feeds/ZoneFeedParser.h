#pragma once

#include "LiveAircraftObservation.h"

#include <QByteArrayView>
#include <QList>

namespace Feeds {

// A zone-feed answer: one observation per airborne flight member, in no
// particular order, each stamped `now` and carrying its flight key. Empty
// when the body is not a JSON object. Safe on any thread.
QList<LiveAircraftObservation> parseFR24FeedJSON(QByteArrayView data, double now);

} // namespace Feeds
