/*
 * Turns a healthy feed body into one of the hostile variants by editing its JSON text, never by
 * parsing it. Members are spliced in after the first opening brace, records are put at the front
 * of a named array, and single values after a known key are replaced. apply() picks the editor by
 * endpoint. The aggregator and zone editors place extra aircraft relative to the asked area:
 * markers a few miles out from the centre, crowds just inside its edge. The sizes of long texts,
 * crowds and padding come from HostileSizes.
 */
#include "HostileBodies.h"

#include "JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace HostileBodies {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double goldenAngle = 2.39996322972865332; // radians
// As JSON text, twoTo64 exceeds every 64-bit integer and beyondDouble lies outside the range of
// double.
constexpr const char *twoTo64 = "18446744073709551616";
constexpr const char *beyondDouble = "1e400";

// "UAL1" with, in order: a right-to-left override (U+202E), a left-to-right
// isolate (U+2066), a bell (U+0007, escaped as JSON requires), a line
// separator (U+2028), a C1 control (U+0085), a paragraph separator (U+2029)
// and a pop isolate (U+2069).
constexpr const char *controlCallsign = "\"\xE2\x80\xAEUAL\xE2\x81\xA6\\u0007\xE2\x80\xA8"
                                        "1\xC2\x85\xE2\x80\xA9\xE2\x81\xA9\"";
// Valid characters around two bytes that begin no UTF-8 sequence.
constexpr const char *badUtf8Text = "\"BAD\xFF\xFE"
                                    "1\"";

// The letter is repeated bytes times inside quotes, and at least once, so the JSON string is never
// empty.
std::string quotedLongText(qint64 bytes, char letter)
{
    std::string text;
    text.reserve(size_t(bytes) + 2);
    text.push_back('"');
    text.append(size_t(std::max<qint64>(bytes, 1)), letter);
    text.push_back('"');
    return text;
}

// Fixed decimals, or an exponent for values no position has (-1e300).
std::string number(double value, int decimals)
{
    // The negated comparison also sends NaN and infinities to std::to_chars. Finite values under
    // 1e9 in magnitude go through JsonWriter::fixed instead.
    if (!(std::abs(value) < 1e9)) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }
    std::string out;
    JsonWriter(out).fixed(value, decimals);
    return out;
}

// A point `miles` from the centre on `bearing` (radians), flat-Earth, which is
// close enough at the distances of one scope.
void offset(const AskedArea &area, double miles, double bearing, double &lat, double &lon)
{
    // Uses 69.05 miles per degree of latitude and 69.172 times cos(lat) miles per degree of
    // longitude, with the cosine floored at 0.08 near the poles. At latitude 60, one degree of
    // longitude is about 34.6 miles.
    lat = area.lat + miles * std::cos(bearing) / 69.05;
    const double perDegree = 69.172 * std::max(std::cos(area.lat * pi / 180.0), 0.08);
    lon = area.lon + miles * std::sin(bearing) / perDegree;
    // The result is clamped, not wrapped, so a point past the antimeridian stays at ±180.
    lat = std::clamp(lat, -89.9, 89.9);
    lon = std::clamp(lon, -180.0, 180.0);
}

// Where the i-th crowd aircraft is: between 90 % and 96 % of the asked
// radius, spread round the circle.
void crowdPosition(const AskedArea &area, int i, double &lat, double &lon)
{
    // The fractional part of i times the inverse golden ratio spreads the fractions out. i = 1
    // gives 0.90 + 0.06 × 0.618 ≈ 0.937 of the radius, at a bearing of about 2.40 rad.
    const double fraction = 0.90 + 0.06 * std::fmod(double(i) * 0.6180339887, 1.0);
    offset(area, area.miles * fraction, double(i) * goldenAngle, lat, lon);
}

// Near the centre, one step north per added record.
void markerPosition(const AskedArea &area, int index, double &lat, double &lon)
{
    // Index 1 lands 3.5 miles out and index 2 lands 5 miles out, both on a bearing of 0.3 rad, so
    // the markers of one body never coincide.
    offset(area, 2.0 + 1.5 * index, 0.3, lat, lon);
}

std::string digits7(int i)
{
    char buffer[16];
    // Zero-pads to seven digits, so 42 gives "0000042".
    std::snprintf(buffer, sizeof buffer, "%07d", i);
    return buffer;
}

// After the opening brace of the top-level object: `members` (each ending in
// a comma). The healthy bodies are never empty objects.
void insertMembers(std::string &body, const std::string &members)
{
    // Splices the text in after the first '{'; a body without one is left unchanged.
    const size_t brace = body.find('{');
    if (brace != std::string::npos)
        body.insert(brace + 1, members);
}

// At the front of the array that is the value of the first `"key":[`.
void insertIntoArray(std::string &body, std::string_view key, const std::string &elements)
{
    if (elements.empty())
        return;
    const std::string opening = "\"" + std::string(key) + "\":[";
    const size_t at = body.find(opening);
    if (at == std::string::npos)
        return;
    const size_t after = at + opening.size();
    // An empty array takes the elements without a trailing comma. A missing key or an empty
    // elements string leaves the body as it is.
    const bool empty = after < body.size() && body[after] == ']';
    body.insert(after, empty ? elements : elements + ",");
}

// The end of the JSON value starting at `from` (a string, or a scalar).
size_t valueEnd(const std::string &body, size_t from)
{
    // A string value ends at its unescaped closing quote, skipping the character after each
    // backslash; an unterminated string runs to the end of the body. Any other value runs to the
    // next comma, '}' or ']'.
    if (from < body.size() && body[from] == '"') {
        for (size_t i = from + 1; i < body.size(); ++i) {
            if (body[i] == '\\')
                ++i;
            else if (body[i] == '"')
                return i + 1;
        }
        return body.size();
    }
    const size_t end = body.find_first_of(",}]", from);
    return end == std::string::npos ? body.size() : end;
}

// Replaces the value after the first `"key":` found by the first of the
// keys that occurs; false when none does.
bool replaceValue(std::string &body, std::initializer_list<std::string_view> keys,
                  const std::string &json)
{
    for (const std::string_view key : keys) {
        // Keys are passed with their quotes and may include a parent key. With "airline":{"name",
        // for example, only that nested name matches.
        const std::string prefix = std::string(key) + ":";
        const size_t at = body.find(prefix);
        if (at == std::string::npos)
            continue;
        const size_t from = at + prefix.size();
        body.replace(from, valueEnd(body, from) - from, json);
        return true;
    }
    return false;
}

// An unread member of small numbers bringing the body to `total` bytes.
void padTo(std::string &body, qint64 total)
{
    const std::string head = "\"padding\":[";
    // Room is what is left after the head, the closing "]," and one spare byte. Each element takes
    // two bytes except the first, which takes one. With a 100-byte body and a total of 130, room
    // is 16, eight zeros take 15 bytes, and the body grows to 128. Room below 2 adds nothing.
    const qint64 room = total - qint64(body.size()) - qint64(head.size()) - 3;
    if (room < 2)
        return;
    std::string pad = head;
    pad.reserve(size_t(total) - body.size() + 4);
    for (qint64 i = 0; i + 2 <= room; i += 2)
        pad.append(i == 0 ? "0" : ",0");
    pad.append("],");
    insertMembers(body, pad);
}

// One aircraft as the aggregators write it; `extra` goes in as written.
std::string adsbAircraft(const std::string &hex, double lat, double lon, const std::string &extra,
                         const std::string &altitude = "24000")
{
    // Builds one aircraft with fixed speed, track and position age around the given hex and
    // position. The altitude goes in as raw JSON text, so it can be an oversized number.
    return "{\"hex\":\"" + hex + "\",\"type\":\"adsb_icao\",\"alt_baro\":" + altitude +
           ",\"gs\":310.5," + "\"track\":90.0,\"lat\":" + number(lat, 6) +
           ",\"lon\":" + number(lon, 6) + ",\"seen_pos\":0.4" + (extra.empty() ? "" : "," + extra) +
           "}";
}

std::string adsbBody(FaultKind kind, std::string body, const AskedArea &area,
                     const HostileSizes &sizes)
{
    // Uses whichever list name the body starts with, "aircraft" or "ac", so the records go into
    // the array the endpoint actually uses.
    const std::string list = body.find("{\"aircraft\":[") == 0 ? "aircraft" : "ac";
    double lat = 0, lon = 0;
    std::string added;
    const auto marker = [&](int index, const std::string &extra,
                            const std::string &altitude = "24000") {
        markerPosition(area, index, lat, lon);
        // Marker hex codes are "bad00" followed by the index, for example "bad001".
        const std::string hex = "bad00" + std::to_string(index);
        added += (added.empty() ? "" : ",") + adsbAircraft(hex, lat, lon, extra, altitude);
    };
    switch (kind) {
    case FaultKind::hugeNumbers:
        // The top-level counters get out-of-range values. Marker 1 carries them as a message
        // count, a signal strength and a negative integer. Marker 2 carries one as its altitude,
        // and a third record has a latitude beyond double.
        insertMembers(body, std::string("\"total_bytes\":") + twoTo64 +
                                ",\"ctime_ns\":" + beyondDouble + ",");
        marker(1, std::string("\"flight\":\"BIG1    \",\"messages\":") + twoTo64 +
                      ",\"rssi\":" + beyondDouble + ",\"nic_baro\":-" + twoTo64);
        marker(2, "\"flight\":\"BIG2\"", twoTo64);
        markerPosition(area, 3, lat, lon);
        added += ",{\"hex\":\"bad003\",\"lat\":" + std::string(beyondDouble) +
                 ",\"lon\":" + number(lon, 6) + ",\"alt_baro\":9000}";
        break;
    case FaultKind::longTexts:
        marker(1, "\"flight\":" + quotedLongText(sizes.longTextBytes, 'L') +
                      ",\"r\":" + quotedLongText(sizes.longTextBytes, 'R') +
                      ",\"t\":" + quotedLongText(sizes.longTextBytes, 'T'));
        break;
    case FaultKind::badUtf8:
        marker(1, std::string("\"flight\":") + badUtf8Text);
        break;
    case FaultKind::controlText:
        marker(1, std::string("\"flight\":") + controlCallsign);
        break;
    case FaultKind::offEarth:
        markerPosition(area, 1, lat, lon);
        // Adds one record with latitude 397.6 and one with longitude -1e300; both are otherwise
        // well formed.
        added = adsbAircraft("bad001", 397.6, lon, "\"flight\":\"OFF1\"");
        markerPosition(area, 2, lat, lon);
        added += "," + adsbAircraft("bad002", lat, -1e300, "\"flight\":\"OFF2\"");
        break;
    case FaultKind::crowd:
        added.reserve(size_t(sizes.crowdRecords) * 96);
        for (int i = 0; i < sizes.crowdRecords; ++i) {
            crowdPosition(area, i, lat, lon);
            // Hex codes are "zq" followed by seven digits. Altitudes cycle from 8000 to 37900 in
            // steps of 100 every 300 records, and tracks cycle through the degrees.
            added += (i == 0 ? "{\"hex\":\"zq" : ",{\"hex\":\"zq") + digits7(i) +
                     "\",\"alt_baro\":" + std::to_string(8000 + (i % 300) * 100) +
                     ",\"gs\":250,\"track\":" + std::to_string(i % 360) +
                     ",\"lat\":" + number(lat, 5) + ",\"lon\":" + number(lon, 5) + "}";
        }
        break;
    case FaultKind::nearCap:
        // Only padding is added and no records, so insertIntoArray below does nothing.
        padTo(body, sizes.nearCapBytes);
        break;
    default:
        break;
    }
    // All added records go at the front of the list, ahead of the healthy aircraft.
    insertIntoArray(body, list, added);
    return body;
}

// One zone-feed member: key, then the 19 elements and `extra` (elements
// nobody reads); `callsign` and `registration` as JSON.
std::string zoneRecord(const std::string &key, const std::string &hex, double lat, double lon,
                       long long stamp, const std::string &callsign,
                       const std::string &registration, const std::string &altitude = "24000",
                       const std::string &extra = {})
{
    // Builds the array element by element, hex first; extra must start with a comma, because it
    // follows the 19th element directly.
    return "\"" + key + "\":[\"" + hex + "\"," + number(lat, 4) + "," + number(lon, 4) + ",90," +
           altitude + ",310,\"\",\"F-BAD1\",\"A320\"," + registration + "," +
           std::to_string(stamp) + ",\"SEA\",\"SFO\",\"\",0,0," + callsign + ",0,\"\"" + extra +
           "]";
}

std::string zoneBody(FaultKind kind, std::string body, const AskedArea &area, double time,
                     const HostileSizes &sizes)
{
    const long long stamp = static_cast<long long>(std::floor(time));
    double lat = 0, lon = 0;
    std::string added;
    const auto marker = [&](int index, const std::string &callsign,
                            const std::string &registration = "\"N1BAD\"",
                            const std::string &altitude = "24000", const std::string &extra = {}) {
        markerPosition(area, index, lat, lon);
        // Unlike the aggregators, zone aircraft are top-level members. They are keyed "bad0000"
        // followed by the index, and each ends in a comma for insertMembers().
        added += zoneRecord("bad0000" + std::to_string(index), "bad00" + std::to_string(index), lat,
                            lon, stamp, callsign, registration, altitude, extra) +
                 ",";
    };
    switch (kind) {
    case FaultKind::hugeNumbers:
        added = std::string("\"total_bytes\":") + twoTo64 + ",\"ctime_ns\":" + beyondDouble + ",";
        // Marker 1 carries the oversized numbers as two elements past the 19th. Marker 2 carries
        // one as its altitude.
        marker(1, "\"BIG1\"", "\"N1BAD\"", "24000",
               std::string(",") + twoTo64 + "," + beyondDouble);
        marker(2, "\"BIG2\"", "\"N2BAD\"", twoTo64);
        break;
    case FaultKind::longTexts:
        marker(1, quotedLongText(sizes.longTextBytes, 'L'),
               quotedLongText(sizes.longTextBytes, 'R'));
        break;
    case FaultKind::badUtf8:
        marker(1, badUtf8Text);
        break;
    case FaultKind::controlText:
        marker(1, controlCallsign, controlCallsign);
        break;
    case FaultKind::offEarth:
        markerPosition(area, 1, lat, lon);
        // Adds a record with latitude 397.6 and one with longitude -1e300, each with its own key
        // and registration.
        added = zoneRecord("bad00001", "bad001", 397.6, lon, stamp, "\"OFF1\"", "\"N1OFF\"") + ",";
        markerPosition(area, 2, lat, lon);
        added +=
            zoneRecord("bad00002", "bad002", lat, -1e300, stamp, "\"OFF2\"", "\"N2OFF\"") + ",";
        break;
    case FaultKind::crowd: {
        added.reserve(size_t(sizes.crowdRecords) * 110);
        for (int i = 0; i < sizes.crowdRecords; ++i) {
            // Every other one beside an aircraft of the ADS-B crowd.
            crowdPosition(area, i % 2 == 0 ? i : i + 50000, lat, lon);
            // Keys are "zk" followed by seven digits, with an empty hex. Odd records use index i +
            // 50000, which lands them elsewhere on the same ring between 90 % and 96 % of the
            // radius.
            added += "\"zk" + digits7(i) + "\":[\"\"," + number(lat, 4) + "," + number(lon, 4) +
                     "," + std::to_string(i % 360) + "," + std::to_string(8000 + (i % 300) * 100) +
                     ",250,\"\",\"F-ZK\",\"A320\",\"\"," + std::to_string(stamp) +
                     ",\"\",\"\",\"\",0,0,\"\",0,\"\"],";
        }
        break;
    }
    case FaultKind::nearCap:
        padTo(body, sizes.nearCapBytes);
        break;
    default:
        break;
    }
    // Everything added is top-level members ending in commas, including the hugeNumbers counters,
    // and all of it goes in right after the opening brace.
    insertMembers(body, added);
    return body;
}

std::string trailPoint(const std::string &lat, const std::string &lng, long long ts)
{
    return "{\"lat\":" + lat + ",\"lng\":" + lng +
           ",\"alt\":12000,\"spd\":280,\"ts\":" + std::to_string(ts) + ",\"hd\":90}";
}

std::string detailsBody(FaultKind kind, std::string body, double time, const HostileSizes &sizes)
{
    const long long stamp = static_cast<long long>(std::floor(time));
    // Replaces the airline name. For a non-airliner, whose airline is null, the owner name is
    // replaced instead.
    const auto replaceName = [&body](const std::string &json) {
        replaceValue(body, {"\"airline\":{\"name\"", "\"owner\":{\"name\""}, json);
    };
    switch (kind) {
    case FaultKind::hugeNumbers:
        insertMembers(body, std::string("\"total_bytes\":") + twoTo64 +
                                ",\"ctime_ns\":" + beyondDouble + ",");
        // Puts a point with a latitude beyond double at the newest end of the trail, stamped one
        // second before now.
        insertIntoArray(body, "trail", trailPoint(beyondDouble, "-122.3", stamp - 1));
        break;
    case FaultKind::longTexts:
        replaceName(quotedLongText(sizes.longTextBytes, 'A'));
        break;
    case FaultKind::badUtf8:
        replaceName(badUtf8Text);
        break;
    case FaultKind::controlText:
        replaceName(controlCallsign);
        break;
    case FaultKind::offEarth:
        insertIntoArray(body, "trail",
                        trailPoint("1e300", "1e300", stamp - 1) + "," +
                            trailPoint("-1e300", "-1e300", stamp - 2) + "," +
                            trailPoint("47.6", "1e300", stamp - 3));
        break;
    case FaultKind::crowd: {
        std::string points;
        points.reserve(size_t(sizes.crowdRecords) * 80);
        for (int i = 0; i < sizes.crowdRecords; ++i)
            points += (i == 0 ? "" : ",") +
                      trailPoint(number(47.0 + (i % 1000) * 0.001, 4), "-122.0", stamp - 30 - i);
        insertIntoArray(body, "trail", points);
        break;
    }
    case FaultKind::nearCap:
        padTo(body, sizes.nearCapBytes);
        break;
    default:
        break;
    }
    return body;
}

std::string geolocationBody(FaultKind kind, FeedSimEndpoint endpoint, std::string body,
                            const HostileSizes &sizes)
{
    // ipinfo.io sends "lat,lon" under "loc"; geojs sends strings.
    const auto latitude = [&](const std::string &value) {
        if (endpoint == FeedSimEndpoint::ipInfo) {
            // The "loc" value holds "lat,lon" in one string. The text from just after the opening
            // quote, 7 characters past the key's start, up to the first comma is replaced. Without
            // "loc" the body is left unchanged.
            const size_t at = body.find("\"loc\":\"");
            const size_t comma = at == std::string::npos ? at : body.find(',', at);
            if (comma != std::string::npos)
                body.replace(at + 7, comma - at - 7, value);
        } else if (endpoint == FeedSimEndpoint::geoJS) {
            replaceValue(body, {"\"latitude\""}, "\"" + value + "\"");
        } else {
            replaceValue(body, {"\"latitude\""}, value);
        }
    };
    switch (kind) {
    case FaultKind::hugeNumbers:
        // A latitude beyond double; the geoJS editor wraps it in quotes, as that provider sends
        // numbers as strings.
        latitude(beyondDouble);
        break;
    case FaultKind::longTexts:
        // The city field takes the long, malformed and control texts, while the latitude takes the
        // bad numbers.
        replaceValue(body, {"\"city\""}, quotedLongText(sizes.longTextBytes, 'C'));
        break;
    case FaultKind::badUtf8:
        replaceValue(body, {"\"city\""}, badUtf8Text);
        break;
    case FaultKind::controlText:
        replaceValue(body, {"\"city\""}, controlCallsign);
        break;
    case FaultKind::offEarth:
        // 1e308 is a finite double but lies far outside any latitude.
        latitude("1e308");
        break;
    case FaultKind::crowd: {
        // An unread top-level array holding crowdRecords small objects.
        std::string unread = "\"neighbours\":[";
        for (int i = 0; i < sizes.crowdRecords; ++i)
            unread += (i == 0 ? "{\"ip\":" : ",{\"ip\":") + std::to_string(i) + "}";
        insertMembers(body, unread + "],");
        break;
    }
    case FaultKind::nearCap:
        padTo(body, sizes.nearCapBytes);
        break;
    default:
        break;
    }
    return body;
}

} // namespace

bool isHostileBody(FaultKind kind)
{
    // Hostile kinds are numbered at or above transportFaultKindCount and below faultKindCount.
    // Transport kinds and any other values fall outside this range.
    return int(kind) >= transportFaultKindCount && int(kind) < faultKindCount;
}

std::string apply(FaultKind kind, FeedSimEndpoint endpoint, std::string healthy,
                  const std::optional<AskedArea> &area, double time, const HostileSizes &sizes)
{
    if (!isHostileBody(kind))
        return healthy;
    switch (endpoint) {
    case FeedSimEndpoint::primaryADSB:
    case FeedSimEndpoint::secondaryADSB:
        // The aggregator and zone editors need the asked area; without one the body is returned as
        // it came.
        return area ? adsbBody(kind, std::move(healthy), *area, sizes) : healthy;
    case FeedSimEndpoint::zoneFeed:
        return area ? zoneBody(kind, std::move(healthy), *area, time, sizes) : healthy;
    case FeedSimEndpoint::flightDetails:
        return detailsBody(kind, std::move(healthy), time, sizes);
    case FeedSimEndpoint::ipWhoIs:
    case FeedSimEndpoint::ipInfo:
    case FeedSimEndpoint::geoJS:
        return geolocationBody(kind, endpoint, std::move(healthy), sizes);
    }
    return healthy;
}

} // namespace HostileBodies
