// The zone-feed answer, then the merge with itself as both sources.

#include "FuzzCheck.h"
#include "LiveAircraftMerge.h"
#include "ZoneFeedParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char *>(data), qsizetype(size));
    // A finite `now` is passed so every observation's time stamp can be checked for finiteness.
    const auto fr24 = Feeds::parseFR24FeedJSON(body, 1000.0);
    FuzzCheck::observations(fr24);
    for (const LiveAircraftObservation &obs : fr24)
        FuzzCheck::require(obs.fr24Id.has_value(), "zone-feed record without its key");
    if (!fr24.isEmpty()) {
        // Merging the list with itself around its first position must not add records.
        const auto merged =
            Feeds::mergeFeeds(fr24, fr24, fr24.front().lat, fr24.front().lon, 280.0);
        FuzzCheck::observations(merged);
        FuzzCheck::require(merged.size() <= fr24.size(), "merge grew the list");
    }
    return 0;
}
