// The three geolocation answers: one input goes to each reader.

#include "FuzzCheck.h"
#include "GeolocationParsers.h"

#include <cstddef>
#include <cstdint>

namespace {

// An empty result passes; a parsed one must have finite coordinates and a non-empty label.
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
    // The view points at the fuzzer's bytes without copying them, and all three parsers read that
    // same body.
    const QByteArrayView body(reinterpret_cast<const char *>(data), qsizetype(size));
    check(Feeds::parseIPWhoIsJSON(body));
    check(Feeds::parseIPInfoJSON(body));
    check(Feeds::parseGeoJSJSON(body));
    // Always 0, as libFuzzer expects; failures surface through FuzzCheck::require.
    return 0;
}
