// The ADS-B v2 point answer, then the merge with itself as both sources.

#include "AdsbV2Parser.h"
#include "FuzzCheck.h"
#include "LiveAircraftMerge.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto adsb = Feeds::parseADSBv2JSON(body, 1000.0);
    FuzzCheck::observations(adsb);
    if (!adsb.isEmpty()) {
        const auto merged =
            Feeds::mergeFeeds(adsb, adsb, adsb.front().lat, adsb.front().lon, 280.0);
        FuzzCheck::observations(merged);
        FuzzCheck::require(merged.size() <= adsb.size(), "merge grew the list");
    }
    return 0;
}
