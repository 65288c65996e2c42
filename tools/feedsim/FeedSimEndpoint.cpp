/*
 * Maps each FeedSimEndpoint to its command-line name through one table indexed by the enum's
 * value, and maps a name back by a linear search that ignores surrounding spaces and letter case.
 */
#include "FeedSimEndpoint.h"

#include <array>

namespace FeedSimEndpoints {

namespace {
// The order must match the enum, because name() indexes this table by the enum value and
// fromName() casts the index back to it.
constexpr std::array<const char16_t *, feedSimEndpointCount> names{
    u"primary", u"secondary", u"zone", u"details", u"ipwhois", u"ipinfo", u"geojs"};
}

QString name(FeedSimEndpoint endpoint)
{
    return QString::fromUtf16(names[static_cast<size_t>(endpoint)]);
}

std::optional<FeedSimEndpoint> fromName(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    for (int i = 0; i < feedSimEndpointCount; ++i) {
        if (lower == QString::fromUtf16(names[static_cast<size_t>(i)]))
            return static_cast<FeedSimEndpoint>(i);
    }
    return std::nullopt;
}

} // namespace FeedSimEndpoints
