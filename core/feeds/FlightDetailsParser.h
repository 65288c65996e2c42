#pragma once

#include "FollowedFlightDetails.h"

#include <QByteArrayView>
#include <QtGlobal>
#include <optional>

namespace Feeds {

// A details trail keeps at most this many of the answer's first points.
constexpr qsizetype maxDetailsTrailPoints = 260;

// A flight-details answer: model, operator, route, status and the flown trail
// sorted by time. No value exactly when the body is not a JSON object; missing
// or mistyped members read as empty. Safe on any thread.
std::optional<FollowedFlightDetails> parseFR24ClickhandlerJSON(QByteArrayView data);

} // namespace Feeds
