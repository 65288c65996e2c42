#pragma once

#include <QString>
#include <optional>

// The paths the simulator serves, one per feed Nimbrel reads.
enum class FeedSimEndpoint : int {
    primaryADSB,   // /v2/point/{lat}/{lon}/{nm}
    secondaryADSB, // /api/v2/lat/{lat}/lon/{lon}/dist/{nm}
    zoneFeed,      // /zones/fcgi/feed.js?bounds=n,s,w,e&...
    flightDetails, // /clickhandler/?version=1.5&flight=KEY
    ipWhoIs,       // /
    ipInfo,        // /json
    geoJS,         // /v1/ip/geo.json
};

inline constexpr int feedSimEndpointCount = 7;

namespace FeedSimEndpoints {

// Command-line names: "primary", "secondary", "zone", "details", "ipwhois",
// "ipinfo", "geojs".
QString name(FeedSimEndpoint endpoint);
std::optional<FeedSimEndpoint> fromName(const QString &name);

} // namespace FeedSimEndpoints
