#pragma once

#include "FeedSimEndpoint.h"

#include <QList>
#include <QString>
#include <optional>

// What can go wrong with one answer.
enum class FaultKind : int {
    status204, // "204": an empty success that is not 200
    status404, // "404"
    status500, // "500"
    stall,     // "stall": no byte at all for the stall time, then the answer
    slowDrip,  // "drip": the answer a few bytes at a time over the drip time
    notJson,   // "notjson": an HTML page with status 200
    truncated, // "truncated": half the body, then the connection closes
    scalar,    // "scalar": a JSON number at the top level
    oversized, // "oversized": a valid JSON object larger than 32 MiB
    dropped,   // "drop": the connection closes before any byte of an answer

    // Well-formed JSON with hostile content; the healthy answer is still in
    // it, so everything else of the answer must survive. What each does to
    // each endpoint: HostileBodies.h.
    hugeNumbers, // "hugenumber": 2^64 and 1e400 in members read and unread
    longTexts,   // "longtext": texts of about a megabyte
    badUtf8,     // "badutf8": a text with bytes that are not UTF-8
    controlText, // "controltext": control, bidi override and separator characters in texts
    offEarth,    // "offearth": positions that name no place on Earth
    crowd,       // "crowd": a huge number of records
    nearCap,     // "nearcap": the answer padded to just under the body size cap
};

// The kinds that break the transport (status, timing, framing, size) come
// first; the hostile bodies follow.
inline constexpr int transportFaultKindCount = 10;
inline constexpr int faultKindCount = 17;

struct FaultRule
{
    FeedSimEndpoint endpoint = FeedSimEndpoint::primaryADSB;
    FaultKind kind = FaultKind::status500;
    double rate = 1.0; // probability per request, 0 to 1

    friend bool operator==(const FaultRule &, const FaultRule &) = default;
};

// Faults to inject, per endpoint and by rate. The choice for the n-th request
// of an endpoint depends only on the seed, the endpoint, n and the rules, so a
// run with the same seed and the same request order fails the same way.
class FaultPlan
{
public:
    QList<FaultRule> rules;

    // "ENDPOINT:KIND:RATE", for example "zone:500:0.25" or "primary:stall:1".
    // ENDPOINT is an endpoint name, "adsb" (both aggregators), "geo" (the three
    // geolocation providers) or "all"; KIND is one of faultKindName(); RATE is
    // a number from 0 to 1 (default 1 when left out). Adds the rules; false
    // (and nothing added) when the text does not parse.
    bool addFromText(const QString &text);

    std::optional<FaultKind> faultFor(FeedSimEndpoint endpoint, quint64 requestIndex,
                                      quint64 seed) const;

    static QString faultKindName(FaultKind kind);
    static std::optional<FaultKind> faultKindFromName(const QString &name);
};
