// The pure half of FlightFeedService: the JSON readers of every feed format
// and the value coercions they share. Bytes in, records out; safe on any
// thread (each thread has its own JSON parser).

#include "AircraftCatalog.h"
#include "FeedJson.h"
#include "FlightFeedService.h"
#include "NumberText.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

namespace FeedJson {

namespace {

// One parser and one padded copy buffer per thread: simdjson reads up to
// SIMDJSON_PADDING bytes past the end, which a QByteArrayView does not promise.
struct ThreadParser
{
    // Reused for every body parsed on this thread, so it keeps the capacity of the largest one
    // parsed so far.
    simdjson::dom::parser parser;
    // Holds a copy of the current body followed by SIMDJSON_PADDING zero bytes; it is reassigned
    // by every parse on this thread.
    std::string buffer;
};

ThreadParser &threadParser()
{
    // thread_local gives each thread its own parser and buffer, so concurrent parses never share
    // one; the state is built on first use in a thread.
    thread_local ThreadParser state;
    return state;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Trims like QString::trimmed (white space and line breaks, Unicode-aware) and
// hands back UTF-8 bytes.
QByteArray trimmedUtf8(std::string_view raw)
{
    // Goes through QString because QString::trimmed also strips Unicode spaces, which a byte-level
    // trim would miss.
    return QString::fromUtf8(raw.data(), qsizetype(raw.size())).trimmed().toUtf8();
}

} // namespace

// Parses a body into this thread's parser and returns its root when it is an object; a parse error
// and a non-object root both give no value. The element points into the parser's storage, so it
// stays usable only until the next parseObject call on the same thread.
std::optional<Element> parseObject(QByteArrayView body)
{
    ThreadParser &state = threadParser();
    const auto size = size_t(body.size());
    state.buffer.assign(body.data(), size);
    // The padding lets the parser read past the body's last byte; the size passed below excludes
    // it.
    state.buffer.append(simdjson::SIMDJSON_PADDING, '\0');
    element root;
    // false tells the parser not to copy the input again, since the buffer already carries its
    // padding.
    if (state.parser.parse(state.buffer.data(), size, false).get(root))
        return std::nullopt;
    if (!root.is_object())
        return std::nullopt;
    return root;
}

std::optional<double> decimalNumber(std::string_view text)
{
    // Check the grammar first: strtod alone would also take blanks in front,
    // "inf", "nan" and hexadecimal forms.
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // digits counts integer and fraction digits together, so ".5" and "5." pass while a lone "."
    // or a bare sign does not.
    size_t digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    // An exponent marker needs at least one digit after its optional sign: "1e" and "1e+" are
    // refused.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Any byte left over, white space included, rejects the text; callers that want trimming do it
    // beforehand.
    if (i != n)
        return std::nullopt;

    // An input such as "1e999" gives no value, whether the conversion refuses it or yields
    // infinity.
    const std::optional<double> value = NumberText::parseDouble(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<qint64> integerText(std::string_view text)
{
    size_t start = 0;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        start = 1;
    }
    // An empty text or a bare sign has no digits and gives no value.
    if (start == text.size())
        return std::nullopt;
    for (size_t i = start; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
    }
    // from_chars reads a leading '-' itself but never a '+'.
    const char *first = text.data() + (negative ? 0 : start);
    const char *last = text.data() + text.size();
    qint64 value = 0;
    // A magnitude past 64 signed bits, such as "9223372036854775808", makes from_chars report out
    // of range and gives no value; "-9223372036854775808" still fits.
    const auto [ptr, ec] = std::from_chars(first, last, value, 10);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return value;
}

std::optional<double> doubleValue(const Lookup &value)
{
    element e;
    // A failed lookup (missing member, wrong container) gives no value before the type is
    // examined.
    if (value.get(e))
        return std::nullopt;
    switch (e.type()) {
    case element_type::INT64: {
        int64_t v = 0;
        if (e.get_int64().get(v))
            return std::nullopt;
        // Integers beyond 2^53 in magnitude may lose precision in the conversion to double.
        return double(v);
    }
    case element_type::UINT64: {
        uint64_t v = 0;
        if (e.get_uint64().get(v))
            return std::nullopt;
        return double(v);
    }
    case element_type::DOUBLE: {
        double v = 0;
        if (e.get_double().get(v) || !std::isfinite(v))
            return std::nullopt;
        return v;
    }
    // The string is trimmed first, so " 12.5 " reads as 12.5, while "12.5 ft" gives no value.
    case element_type::STRING: {
        std::string_view raw;
        if (e.get_string().get(raw))
            return std::nullopt;
        const QByteArray trimmed = trimmedUtf8(raw);
        return decimalNumber(std::string_view(trimmed.constData(), size_t(trimmed.size())));
    }
    // Booleans, null, arrays and objects give no value.
    default:
        return std::nullopt;
    }
}

std::optional<qint64> intValue(const Lookup &value)
{
    element e;
    if (value.get(e))
        return std::nullopt;
    switch (e.type()) {
    case element_type::INT64: {
        int64_t v = 0;
        if (e.get_int64().get(v))
            return std::nullopt;
        return qint64(v);
    }
    case element_type::UINT64: // only produced above INT64_MAX
        return std::nullopt;
    case element_type::DOUBLE: {
        double v = 0;
        if (e.get_double().get(v))
            return std::nullopt;
        // The fraction is dropped toward zero: 3.9 gives 3 and -3.9 gives -3.
        const double truncated = std::trunc(v);
        // -2^63 is exact in a double; 2^63 is the first value that no longer fits.
        constexpr double limit = 9223372036854775808.0;
        if (!std::isfinite(truncated) || truncated < -limit || truncated >= limit)
            return std::nullopt;
        return qint64(truncated);
    }
    case element_type::STRING: {
        std::string_view raw;
        if (e.get_string().get(raw))
            return std::nullopt;
        // Strings must be pure integers after trimming: " 42 " gives 42, while "42.0" gives no
        // value.
        const QByteArray trimmed = trimmedUtf8(raw);
        return integerText(std::string_view(trimmed.constData(), size_t(trimmed.size())));
    }
    default:
        return std::nullopt;
    }
}

// Returns the string as it stands, untrimmed; a failed lookup or any other kind gives no value.
std::optional<QString> stringValue(const Lookup &value)
{
    std::string_view raw;
    if (value.get_string().get(raw))
        return std::nullopt;
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

std::optional<array> arrayOfObjects(const Lookup &value)
{
    array list;
    if (value.get_array().get(list))
        return std::nullopt;
    // Every element must be an object: an empty array passes, while [{}, 1] gives no value as a
    // whole.
    for (element item : list) {
        if (!item.is_object())
            return std::nullopt;
    }
    return list;
}

} // namespace FeedJson

using FeedJson::doubleValue;
using FeedJson::intValue;
using FeedJson::stringValue;
using FeedJson::text;

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

// Space plus the control range tab through carriage return, which covers tab, line feed, vertical
// tab, form feed and carriage return.
bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A JSON string trimmed like QString::trimmed, and upper-cased when asked;
// the empty string for any other kind. Plain ASCII, nearly every feed text,
// takes one allocation instead of three.
QString trimmedText(const FeedJson::Lookup &value, bool upper)
{
    std::string_view raw;
    if (value.get_string().get(raw))
        return QString();
    // Any byte of 0x80 or above sends the text through QString so that Unicode spaces and case
    // mapping are handled; pure ASCII stays on the byte path below.
    if (std::any_of(raw.begin(), raw.end(), [](char c) { return uchar(c) >= 0x80; })) {
        const QString trimmed = QString::fromUtf8(raw.data(), qsizetype(raw.size())).trimmed();
        return upper ? trimmed.toUpper() : trimmed;
    }
    while (!raw.empty() && isAsciiSpace(raw.front()))
        raw.remove_prefix(1);
    while (!raw.empty() && isAsciiSpace(raw.back()))
        raw.remove_suffix(1);
    if (raw.empty())
        return QString();
    // Each remaining byte is one character, so the result has exactly raw.size() units and is
    // filled in place; " abc " becomes "ABC" when upper is set.
    QString result(qsizetype(raw.size()), Qt::Uninitialized);
    QChar *out = result.data();
    for (const char c : raw)
        *out++ = QLatin1Char(upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    return result;
}

QString upperTrimmed(const FeedJson::Lookup &value)
{
    return trimmedText(value, true);
}

// Maps the empty string to no value, so optional fields of a record stay unset rather than holding
// "".
std::optional<QString> nonEmpty(QString value)
{
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// The members of one ADS-B aircraft object the parser reads, found in one
// pass over the object (a member named twice counts the first time).
struct ADSBMembers
{
    // Each enumerator indexes slots; count must stay last so that it equals the number of slots.
    enum Slot {
        lat,
        lon,
        altBaro,
        altGeom,
        gs,
        track,
        trueHeading,
        magHeading,
        baroRate,
        geomRate,
        category,
        t,
        desc,
        hex,
        flight,
        r,
        squawk,
        seenPos,
        seen,
        count
    };

    std::array<FeedJson::Lookup, count> slots;

    // Every slot starts as NO_SUCH_FIELD, so a member the object lacks reads exactly like a
    // missing key.
    ADSBMembers() { slots.fill(FeedJson::Lookup(simdjson::NO_SUCH_FIELD)); }

    const FeedJson::Lookup &operator[](Slot slot) const { return slots[slot]; }

    static int slotOf(std::string_view key)
    {
        // Switching on the key length first means a key is compared with at most four names;
        // unknown keys give -1 and are ignored.
        switch (key.size()) {
        case 1:
            return key == "t" ? t : key == "r" ? r : -1;
        case 2:
            return key == "gs" ? gs : -1;
        case 3:
            return key == "lat" ? lat : key == "lon" ? lon : key == "hex" ? hex : -1;
        case 4:
            return key == "desc" ? desc : key == "seen" ? seen : -1;
        case 5:
            return key == "track" ? track : -1;
        case 6:
            return key == "flight" ? flight : key == "squawk" ? squawk : -1;
        case 8:
            return key == "alt_baro"   ? altBaro
                   : key == "alt_geom" ? altGeom
                   : key == "category" ? category
                   : key == "seen_pos" ? seenPos
                                       : -1;
        case 9:
            return key == "baro_rate" ? baroRate : key == "geom_rate" ? geomRate : -1;
        case 11:
            return key == "mag_heading" ? magHeading : -1;
        case 12:
            return key == "true_heading" ? trueHeading : -1;
        default:
            return -1;
        }
    }

    explicit ADSBMembers(object aircraft) : ADSBMembers()
    {
        // seenSlot keeps a later duplicate from overwriting: for {"lat":1,"lat":2} the lat slot
        // holds 1.
        std::array<bool, count> seenSlot{};
        for (const auto field : aircraft) {
            const int slot = slotOf(field.key);
            if (slot >= 0 && !seenSlot[size_t(slot)]) {
                seenSlot[size_t(slot)] = true;
                slots[size_t(slot)] = FeedJson::lookup(field.value);
            }
        }
    }
};

// Candidates are tried in order, so a later member is used only when every earlier one is missing
// or not readable as a number.
std::optional<double> firstDouble(std::initializer_list<const FeedJson::Lookup *> candidates)
{
    for (const FeedJson::Lookup *candidate : candidates) {
        if (const auto value = doubleValue(*candidate))
            return value;
    }
    return std::nullopt;
}

std::optional<LiveAircraftObservation> readADSBAircraft(object aircraft, double now)
{
    using S = ADSBMembers;
    const ADSBMembers m(aircraft);

    // The record is dropped unless both lat and lon read as numbers, numeric strings included.
    const auto lat = doubleValue(m[S::lat]);
    const auto lon = doubleValue(m[S::lon]);
    if (!lat || !lon)
        return std::nullopt;

    // An alt_baro string equal to "ground" in any case drops the record before anything else is
    // read.
    if (const auto altBaroText = stringValue(m[S::altBaro]);
        altBaroText && altBaroText->compare(u"ground", Qt::CaseInsensitive) == 0)
        return std::nullopt;

    const QString category = upperTrimmed(m[S::category]);
    // Any category beginning with 'C' drops the record, before altitude or speed are looked at.
    if (category.startsWith(u'C'))
        return std::nullopt;

    // Altitude falls back from alt_baro to alt_geom and to 0 when neither reads as a number.
    const double altitude = firstDouble({&m[S::altBaro], &m[S::altGeom]}).value_or(0);
    const double speed = doubleValue(m[S::gs]).value_or(0);
    const QString typeCode = upperTrimmed(m[S::t]);
    const std::optional<QString> rawDescription = stringValue(m[S::desc]);

    // Only a slow aircraft near zero altitude needs its type to decide.
    if (altitude <= 25 && speed < 35) {
        // Example: at 0 ft and 20 kts the record is kept only when the catalog resolves its type
        // to a helicopter; at 30 ft, or at 35 kts, the catalog is not consulted at all.
        const AircraftTypeInfo info = AircraftCatalog::resolve(typeCode, category, rawDescription);
        if (info.silhouette != AircraftSilhouette::helicopter)
            return std::nullopt;
    }

    // Track falls back from track to true_heading to mag_heading, and to 0 when none reads.
    const double track =
        firstDouble({&m[S::track], &m[S::trueHeading], &m[S::magHeading]}).value_or(0);
    const double verticalRate = firstDouble({&m[S::baroRate], &m[S::geomRate]}).value_or(0);

    const QString hex = trimmedText(m[S::hex], false);
    // An empty or missing address drops the record, since it becomes the record's identity.
    if (hex.isEmpty())
        return std::nullopt;

    // The age comes from seen_pos, else seen; negative values are ignored and larger ones capped
    // at 10, so seen_pos 42 gives observedAt now - 10.
    double age = 0;
    if (const auto reported = firstDouble({&m[S::seenPos], &m[S::seen]});
        reported && *reported >= 0)
        age = std::min(*reported, 10.0);

    LiveAircraftObservation obs;
    // The fallback is the trimmed, upper-cased address itself, so "abc-1", which has only four hex
    // digits, still yields the id "ABC-1".
    obs.id = FlightFeedService::normalizeHex(hex, hex.toUpper());
    obs.lat = *lat;
    obs.lon = *lon;
    // Negative altitude and speed are clamped to 0; track and vertical rate pass through as read.
    obs.altitudeFt = std::max(altitude, 0.0);
    obs.groundSpeedKts = std::max(speed, 0.0);
    obs.trackDeg = track;
    obs.verticalRateFpm = verticalRate;
    obs.typeCode = typeCode;
    obs.adsbCategory = nonEmpty(category);
    obs.modelDescription = nonEmpty(rawDescription.value_or(QString()).trimmed());
    obs.callsign = upperTrimmed(m[S::flight]);
    obs.registration = upperTrimmed(m[S::r]);
    obs.squawk = trimmedText(m[S::squawk], false);
    obs.observedAt = now - age;
    return obs;
}

std::optional<LiveAircraftObservation> readFR24Flight(std::string_view key, array flight,
                                                      double now)
{
    // Elements past index 18 are never read.
    constexpr size_t readable = 19;
    // Slots past the array's length keep INDEX_OUT_OF_BOUNDS and read as absent, while count keeps
    // counting every element, those beyond index 18 included.
    std::array<FeedJson::Lookup, readable> e;
    e.fill(FeedJson::Lookup(simdjson::INDEX_OUT_OF_BOUNDS));
    size_t count = 0;
    for (element item : flight) {
        if (count < readable)
            e[count] = FeedJson::lookup(item);
        ++count;
    }
    // Fewer than 14 elements drops the flight: index 13 is the last one always read.
    if (count < 14)
        return std::nullopt;

    const auto lat = doubleValue(e[1]);
    const auto lon = doubleValue(e[2]);
    if (!lat || !lon)
        return std::nullopt;

    const QString hex = upperTrimmed(e[0]);
    const double track = doubleValue(e[3]).value_or(0);
    const double altitude = doubleValue(e[4]).value_or(0);
    const double speed = doubleValue(e[5]).value_or(0);
    const QString squawk = text(e[6]);
    const QString typeCode = upperTrimmed(e[8]);
    const QString registration = upperTrimmed(e[9]);
    const QString origin = upperTrimmed(e[11]);
    const QString destination = upperTrimmed(e[12]);
    const QString flightNumber = upperTrimmed(e[13]);

    bool airborne = true;
    if (count >= 15) {
        // Index 14 is read as an integer: missing, non-numeric or 0 means airborne; any other
        // integer, including the string "1", means on the ground.
        const auto onGround = intValue(e[14]);
        airborne = !onGround || *onGround == 0;
    }
    const double verticalRate = count >= 16 ? doubleValue(e[15]).value_or(0) : 0;
    QString callsign = count >= 17 ? upperTrimmed(e[16]) : QString();
    const QString airline = count >= 19 ? upperTrimmed(e[18]) : QString();

    // These three type codes drop the record whatever its motion.
    if (typeCode == u"GRND" || typeCode == u"VEH" || typeCode == u"TWR")
        return std::nullopt;

    // Kept when airborne above 25 ft or moving at 40 kts or more; an airborne record failing both
    // is kept only when its type resolves to a helicopter. On the ground at 10 kts the record is
    // dropped without a catalog lookup; on the ground at 45 kts it is kept.
    bool keep = (airborne && altitude > 25) || speed >= 40;
    if (!keep && airborne)
        keep = AircraftCatalog::resolve(typeCode).silhouette == AircraftSilhouette::helicopter;
    if (!keep)
        return std::nullopt;

    const QString flightKey = QString::fromUtf8(key.data(), qsizetype(key.size()));
    // An empty callsign takes the flight number, so the record still carries a name.
    if (callsign.isEmpty())
        callsign = flightNumber;

    LiveAircraftObservation obs;
    // Without a valid six-digit address, the id is "FR-" followed by the member's key.
    obs.id = FlightFeedService::normalizeHex(hex, QStringLiteral("FR-") + flightKey);
    obs.fr24Id = flightKey;
    obs.lat = *lat;
    obs.lon = *lon;
    obs.altitudeFt = std::max(altitude, 0.0);
    obs.groundSpeedKts = std::max(speed, 0.0);
    obs.trackDeg = track;
    obs.verticalRateFpm = verticalRate;
    obs.typeCode = typeCode;
    obs.callsign = callsign;
    obs.flightNumber = flightNumber;
    obs.registration = registration;
    obs.originIATA = origin;
    obs.destinationIATA = destination;
    obs.airlineCode = airline;
    obs.squawk = squawk;
    // Records of this format carry no age, so each is stamped with now.
    obs.observedAt = now;
    return obs;
}

// The airport code of "origin" or "destination": "iata" when it is a string
// (even an empty one), else "icao".
QString airportCode(const FeedJson::Lookup &airport)
{
    const auto code = airport["code"];
    // A missing airport, code object or member each reads as absent through the chained lookups,
    // ending in the empty string.
    if (const auto iata = stringValue(code["iata"]))
        return *iata;
    return text(code["icao"]);
}

Trail readTrail(const FeedJson::Lookup &value)
{
    Trail trail;
    const auto points = FeedJson::arrayOfObjects(value);
    if (!points)
        return trail;
    qsizetype index = 0;
    for (element item : *points) {
        // The limit counts points read, dropped ones included; once maxDetailsTrailPoints elements
        // have been read the loop stops.
        if (index++ >= FlightFeedService::maxDetailsTrailPoints)
            break;
        const FeedJson::Lookup point = FeedJson::lookup(item);
        const auto lat = doubleValue(point["lat"]);
        const auto lng = doubleValue(point["lng"]);
        // A point lacking either coordinate is skipped; a missing altitude or timestamp reads as
        // 0.
        if (!lat || !lng)
            continue;
        trail.append(TrailPoint{*lat, *lng, doubleValue(point["alt"]).value_or(0),
                                doubleValue(point["ts"]).value_or(0)});
    }
    // A stable sort keeps points with equal timestamps, such as all those defaulted to 0, in the
    // answer's order.
    std::stable_sort(trail.begin(), trail.end(), [](const TrailPoint &a, const TrailPoint &b) {
        return a.timestamp < b.timestamp;
    });
    return trail;
}

LocationPoint labelledPoint(double lat, double lon, const QString &city, const QString &region)
{
    QStringList parts;
    if (!city.isEmpty())
        parts.append(city);
    if (!region.isEmpty())
        parts.append(region);
    const QLatin1StringView separator(", ");
    QString label = parts.join(separator);
    // The label is "city, region", either part alone ("Lyon" when the region is empty), or, when
    // both are empty, the two coordinates each formatted by NumberText::fixed with 3 digits.
    if (label.isEmpty())
        label = NumberText::fixed(lat, 3) + separator + NumberText::fixed(lon, 3);
    return LocationPoint{lat, lon, label};
}

} // namespace

QString FlightFeedService::normalizeHex(const QString &raw, const QString &fallback)
{
    const QString upper = raw.trimmed().toUpper();
    // A leading '~' keeps the whole rest after a "TISB-" prefix: "~1a2b" becomes "TISB-1A2B".
    if (upper.startsWith(u'~'))
        return QStringLiteral("TISB-") + upper.mid(1);
    QString digits;
    digits.reserve(6);
    // Non-hex characters are skipped and hex ones collected, and a seventh hex digit returns the
    // fallback at once: "4b-a1-c3" gives "4BA1C3", while "4ba1c3d" gives the fallback.
    for (const QChar c : upper) {
        if (isHexDigit(c)) {
            if (digits.size() == 6)
                return fallback;
            digits.append(c);
        }
    }
    return digits.size() == 6 ? digits : fallback;
}

QList<LiveAircraftObservation> FlightFeedService::parseADSBv2JSON(QByteArrayView data, double now)
{
    QList<LiveAircraftObservation> result;
    const auto root = FeedJson::parseObject(data);
    if (!root)
        return result;
    const FeedJson::Lookup rootValue = FeedJson::lookup(*root);
    // The list is looked for under "ac", then under "aircraft" when "ac" is missing or not an
    // array of objects.
    auto list = FeedJson::arrayOfObjects(rootValue["ac"]);
    if (!list)
        list = FeedJson::arrayOfObjects(rootValue["aircraft"]);
    if (!list)
        return result;
    // The reservation is the list's full length, an upper bound since filtered records leave room
    // unused.
    result.reserve(qsizetype(list->size()));
    for (element item : *list) {
        object aircraft;
        if (item.get_object().get(aircraft))
            continue;
        if (auto obs = readADSBAircraft(aircraft, now))
            result.append(std::move(*obs));
    }
    return result;
}

QList<LiveAircraftObservation> FlightFeedService::parseFR24FeedJSON(QByteArrayView data, double now)
{
    QList<LiveAircraftObservation> result;
    const auto root = FeedJson::parseObject(data);
    if (!root)
        return result;
    simdjson::dom::object flights;
    if (root->get_object().get(flights))
        return result;
    result.reserve(qsizetype(flights.size()));
    for (const auto member : flights) {
        const std::string_view key = member.key;
        // These member names are skipped; any other member whose value is an array is read as one
        // flight keyed by its name, and non-array members are ignored.
        if (key == "full_count" || key == "version" || key == "stats" || key == "selected-aircraft")
            continue;
        array flight;
        if (member.value.get_array().get(flight))
            continue;
        if (auto obs = readFR24Flight(key, flight, now))
            result.append(std::move(*obs));
    }
    return result;
}

std::optional<FollowedFlightDetails>
FlightFeedService::parseFR24ClickhandlerJSON(QByteArrayView data)
{
    // Only a body that is not an object gives no value; each missing or mistyped member reads as
    // empty instead.
    const auto root = FeedJson::parseObject(data);
    if (!root)
        return std::nullopt;
    const FeedJson::Lookup r = FeedJson::lookup(*root);

    FollowedFlightDetails details;
    details.fullModelName = text(r["aircraft"]["model"]["text"]);
    if (const auto airline = stringValue(r["airline"]["name"]))
        details.airlineName = *airline;
    else
        details.airlineName = text(r["owner"]["name"]);
    const auto origin = r["airport"]["origin"];
    const auto destination = r["airport"]["destination"];
    details.originCode = airportCode(origin);
    details.originName = text(origin["name"]);
    details.destinationCode = airportCode(destination);
    details.destinationName = text(destination["name"]);
    details.statusText = text(r["status"]["text"]);
    details.trail = readTrail(r["trail"]);
    return details;
}

std::optional<LocationPoint> FlightFeedService::parseIPWhoIsJSON(QByteArrayView data)
{
    const auto root = FeedJson::parseObject(data);
    if (!root)
        return std::nullopt;
    const FeedJson::Lookup r = FeedJson::lookup(*root);
    bool success = true;
    // Only an explicit success:false rejects the answer; a missing or non-boolean member leaves
    // success true.
    if (!r["success"].get_bool().get(success) && !success)
        return std::nullopt;
    const auto lat = doubleValue(r["latitude"]);
    const auto lon = doubleValue(r["longitude"]);
    if (!lat || !lon)
        return std::nullopt;
    const QString city = text(r["city"]);
    // region_code wins whenever it is a string, even an empty one; the region text is read either
    // way.
    const QString region = stringValue(r["region_code"]).value_or(text(r["region"]));
    return labelledPoint(*lat, *lon, city, region);
}

std::optional<LocationPoint> FlightFeedService::parseIPInfoJSON(QByteArrayView data)
{
    const auto root = FeedJson::parseObject(data);
    if (!root)
        return std::nullopt;
    const FeedJson::Lookup r = FeedJson::lookup(*root);
    std::string_view loc;
    if (r["loc"].get_string().get(loc))
        return std::nullopt;
    std::array<std::string_view, 2> pieces;
    size_t found = 0;
    size_t start = 0;
    // Splits loc at commas and skips empty pieces: "48.8,2.3" and "48.8,,2.3" both give two
    // pieces, while a third non-empty piece gives no value.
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
    // decimalNumber does not trim, so "48.8, 2.3" gives no value because of the space before the
    // second piece.
    const auto lat = FeedJson::decimalNumber(pieces[0]);
    const auto lon = FeedJson::decimalNumber(pieces[1]);
    if (!lat || !lon)
        return std::nullopt;
    return labelledPoint(*lat, *lon, text(r["city"]), text(r["region"]));
}

std::optional<LocationPoint> FlightFeedService::parseGeoJSJSON(QByteArrayView data)
{
    const auto root = FeedJson::parseObject(data);
    if (!root)
        return std::nullopt;
    const FeedJson::Lookup r = FeedJson::lookup(*root);
    // latitude and longitude may be numbers or numeric strings, since doubleValue takes both.
    const auto lat = doubleValue(r["latitude"]);
    const auto lon = doubleValue(r["longitude"]);
    if (!lat || !lon)
        return std::nullopt;
    return labelledPoint(*lat, *lon, text(r["city"]), text(r["region"]));
}

LocationPoint FlightFeedService::fallbackLocation()
{
    // The same fixed point and label on every call, needing no answer body.
    return LocationPoint{37.3394, -121.895, QStringLiteral("San Jose, CA")};
}
