// The three geolocation answers: one input goes to each reader.

#include "FlightFeedService.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(const std::optional<LocationPoint> &point)
{
    if (!point)
        return;
    FuzzCheck::require(FuzzCheck::finite(point->lat) && FuzzCheck::finite(point->lon),
                       "location not finite");
    FuzzCheck::require(!point->label.isEmpty(), "location without a label");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char *>(data), qsizetype(size));
    check(FlightFeedService::parseIPWhoIsJSON(body));
    check(FlightFeedService::parseIPInfoJSON(body));
    check(FlightFeedService::parseGeoJSJSON(body));
    return 0;
}
