// The answers of the three IP-geolocation providers.

#include "GeolocationParsers.h"

#include "FeedJson.h"
#include "FeedLimits.h"
#include "NumberText.h"

#include <QStringList>
#include <array>

using FeedJson::doubleValue;
using FeedJson::stringValue;
using FeedJson::text;

namespace {

// No point when the coordinates name no place on Earth.
std::optional<LocationPoint> labelledPoint(double lat, double lon, const QString &city,
                                           const QString &region)
{
    // The label is city and region joined by a comma, or either alone when the other is empty,
    // e.g. "Austin" and "TX" give "Austin, TX". With neither, the label is the coordinates to
    // three places.
    if (!Feeds::isValidPosition(lat, lon))
        return std::nullopt;
    QStringList parts;
    if (!city.isEmpty())
        parts.append(city);
    if (!region.isEmpty())
        parts.append(region);
    const QLatin1StringView separator(", ");
    QString label = parts.join(separator);
    if (label.isEmpty())
        label = NumberText::fixed(lat, 3) + separator + NumberText::fixed(lon, 3);
    return LocationPoint{lat, lon, label};
}

} // namespace

std::optional<LocationPoint> Feeds::parseIPWhoIsJSON(QByteArrayView data)
{
    return FeedJson::readRootObject(
        data, [](const FeedJson::Lookup &r) -> std::optional<LocationPoint> {
            bool success = true;
            // Gives no point only when "success" is present as a boolean and false. A missing or
            // non-boolean field leaves it true, and the answer is read on.
            if (!r["success"].get_bool().get(success) && !success)
                return std::nullopt;
            const auto lat = doubleValue(r["latitude"]);
            const auto lon = doubleValue(r["longitude"]);
            if (!lat || !lon)
                return std::nullopt;
            const QString city = text(r["city"]);
            // The region code wins; the region name is used when no code string is given.
            const QString region = stringValue(r["region_code"]).value_or(text(r["region"]));
            return labelledPoint(*lat, *lon, city, region);
        });
}

std::optional<LocationPoint> Feeds::parseIPInfoJSON(QByteArrayView data)
{
    return FeedJson::readRootObject(
        data, [](const FeedJson::Lookup &r) -> std::optional<LocationPoint> {
            std::string_view loc;
            // No pair of coordinates is written in more than a few dozen bytes.
            if (r["loc"].get_string().get(loc) || loc.size() > 256)
                return std::nullopt;
            std::array<std::string_view, 2> pieces;
            size_t found = 0;
            size_t start = 0;
            // Splits on commas, skipping empty pieces and giving up on a third piece.
            // "37.3,-121.9" and ",37.3,,-121.9," both give two pieces, while "1,2,3" gives no
            // point. An empty string yields no pieces.
            while (start <= loc.size()) {
                size_t comma = loc.find(',', start);
                if (comma == std::string_view::npos)
                    comma = loc.size();
                if (comma > start) {
                    if (found == pieces.size())
                        return std::nullopt;
                    pieces[found++] = loc.substr(start, comma - start);
                }
                start = comma + 1;
            }
            if (found != 2)
                return std::nullopt;
            // If either piece is not a decimal number, there is no point.
            const auto lat = FeedJson::decimalNumber(pieces[0]);
            const auto lon = FeedJson::decimalNumber(pieces[1]);
            if (!lat || !lon)
                return std::nullopt;
            return labelledPoint(*lat, *lon, text(r["city"]), text(r["region"]));
        });
}

std::optional<LocationPoint> Feeds::parseGeoJSJSON(QByteArrayView data)
{
    return FeedJson::readRootObject(
        data, [](const FeedJson::Lookup &r) -> std::optional<LocationPoint> {
            const auto lat = doubleValue(r["latitude"]);
            const auto lon = doubleValue(r["longitude"]);
            if (!lat || !lon)
                return std::nullopt;
            return labelledPoint(*lat, *lon, text(r["city"]), text(r["region"]));
        });
}

LocationPoint Feeds::fallbackLocation()
{
    return LocationPoint{37.3394, -121.895, QStringLiteral("San Jose, CA")};
}
