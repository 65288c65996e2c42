// The followed flight's details answer.

#include "FlightDetailsParser.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto details = Feeds::parseFR24ClickhandlerJSON(body);
    // A rejected answer gives no details, so there is nothing to check.
    if (!details)
        return 0;
    const Trail &trail = details->trail;
    // The trail must respect the parser's point limit, whatever the input holds.
    FuzzCheck::require(trail.size() <= Feeds::maxDetailsTrailPoints, "trail longer than its limit");
    for (qsizetype i = 0; i < trail.size(); ++i) {
        const TrailPoint &point = trail.at(i);
        FuzzCheck::require(FuzzCheck::finite(point.lat) && FuzzCheck::finite(point.lon) &&
                               FuzzCheck::finite(point.altitudeFt) &&
                               FuzzCheck::finite(point.timestamp),
                           "trail point not finite");
        // Each point's timestamp must be no earlier than the one before; equal times pass.
        if (i > 0)
            FuzzCheck::require(trail.at(i - 1).timestamp <= point.timestamp,
                               "trail out of time order");
    }
    return 0;
}
