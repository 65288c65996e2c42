// The ADS-B aggregators' version-2 answer.

#include "AdsbV2Parser.h"

#include "AircraftAddress.h"
#include "AircraftCatalog.h"
#include "AircraftEmergency.h"
#include "FeedJson.h"
#include "FeedLimits.h"

#include <algorithm>
#include <array>

using FeedJson::doubleValue;
using FeedJson::firstDouble;
using FeedJson::stringValue;
using FeedJson::trimmedText;
using FeedJson::upperTrimmed;
using simdjson::dom::element;
using simdjson::dom::object;

namespace {

// Turns an empty text into no value, so the observation's optional category and description stay
// unset rather than holding an empty string.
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
    // Each slot indexes the slots array, and count sizes both that array and the first-seen flags
    // below.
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
        emergency,
        count
    };

    std::array<FeedJson::Lookup, count> slots;

    // A member the object lacks keeps this NO_SUCH_FIELD lookup, so the readers treat absent and
    // unreadable members alike and yield no value.
    ADSBMembers() { slots.fill(FeedJson::Lookup(simdjson::NO_SUCH_FIELD)); }

    const FeedJson::Lookup &operator[](Slot slot) const { return slots[slot]; }

    // Branches on the key's length first, so each key is compared only with the names of that
    // length; for example "alt_geom" (8) is checked against four names. Returns -1 for any member
    // the parser does not read.
    static int slotOf(std::string_view key)
    {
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
            return key == "baro_rate"   ? baroRate
                   : key == "geom_rate" ? geomRate
                   : key == "emergency" ? emergency
                                        : -1;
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
        // Without these flags a key repeated later in the object would overwrite the first value.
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

// Yields no observation without a valid position, on a "ground" altitude, for a category starting
// with 'C', for a slow, near-zero aircraft that does not resolve to a helicopter, or for an empty
// or over-long hex address.
std::optional<LiveAircraftObservation> readADSBAircraft(object aircraft, double now)
{
    using S = ADSBMembers;
    const ADSBMembers m(aircraft);

    const auto lat = doubleValue(m[S::lat]);
    const auto lon = doubleValue(m[S::lon]);
    if (!lat || !lon || !Feeds::isValidPosition(*lat, *lon))
        return std::nullopt;

    if (const auto altBaroText = stringValue(m[S::altBaro]);
        altBaroText && altBaroText->compare(u"ground", Qt::CaseInsensitive) == 0)
        return std::nullopt;

    const QString category = upperTrimmed(m[S::category]);
    if (category.startsWith(u'C'))
        return std::nullopt;

    // A missing altitude or speed reads as 0. An object with neither therefore falls into the
    // slow, near-zero check below (0 <= 25 and 0 < 35), and only a helicopter type lets it
    // through.
    const double altitude = firstDouble({&m[S::altBaro], &m[S::altGeom]}).value_or(0);
    const double speed = doubleValue(m[S::gs]).value_or(0);
    const QString typeCode = upperTrimmed(m[S::t]);
    const std::optional<QString> rawDescription = stringValue(m[S::desc]);

    // Only a slow aircraft near zero altitude needs its type to decide.
    if (altitude <= 25 && speed < 35) {
        const AircraftTypeInfo info = AircraftCatalog::resolve(typeCode, category, rawDescription);
        if (info.silhouette != AircraftSilhouette::helicopter)
            return std::nullopt;
    }

    const double track =
        firstDouble({&m[S::track], &m[S::trueHeading], &m[S::magHeading]}).value_or(0);
    const double verticalRate = firstDouble({&m[S::baroRate], &m[S::geomRate]}).value_or(0);

    // The text is read one unit past the limit, so an address that is too long shows up as too
    // long and is dropped instead of being cut down to a key that fits.
    const QString hex = trimmedText(m[S::hex], false, Feeds::maxKeyBytes + 1);
    if (hex.isEmpty() || hex.size() > Feeds::maxKeyBytes)
        return std::nullopt;

    // seen_pos is taken ahead of seen, a negative age is ignored, and ages are capped at 10
    // seconds: seen_pos 42 gives observedAt = now - 10.
    double age = 0;
    if (const auto reported = firstDouble({&m[S::seenPos], &m[S::seen]});
        reported && *reported >= 0)
        age = std::min(*reported, 10.0);

    LiveAircraftObservation obs;
    // The upper-cased text is the fallback: "~abc123" becomes "TISB-ABC123", and "ABCDEF1" (seven
    // digits) stays "ABCDEF1".
    obs.id = Feeds::normalizeHex(hex, hex.toUpper());
    obs.lat = *lat;
    obs.lon = *lon;
    // The clamps come after the ground filter, which used the raw values, so a negative altitude
    // still counted as near zero there.
    obs.altitudeFt = std::max(altitude, 0.0);
    obs.groundSpeedKts = std::max(speed, 0.0);
    obs.trackDeg = track;
    obs.verticalRateFpm = verticalRate;
    obs.typeCode = typeCode;
    obs.adsbCategory = nonEmpty(category);
    obs.modelDescription = nonEmpty(rawDescription.value_or(QString()).trimmed());
    obs.callsign = upperTrimmed(m[S::flight]);
    obs.registration = upperTrimmed(m[S::r]);
    obs.squawk = trimmedText(m[S::squawk], false, Feeds::maxCodeChars);
    const std::optional<QString> emergency = stringValue(m[S::emergency]);
    obs.emergency = AircraftEmergency::fromReport(
        emergency ? std::optional<QStringView>(*emergency) : std::nullopt, obs.squawk);
    obs.observedAt = now - age;
    return obs;
}

} // namespace

QList<LiveAircraftObservation> Feeds::parseADSBv2JSON(QByteArrayView data, double now,
                                                      const StopToken &stop)
{
    // Checking before the parse means a request stopped early skips the copy and the parse
    // entirely.
    if (stop.stopRequested())
        return {};
    return FeedJson::readRootObject(data, [now, &stop](const FeedJson::Lookup &root) {
        QList<LiveAircraftObservation> result;
        // An empty "ac" array is accepted as a list, so "aircraft" is tried only when "ac" is
        // missing or holds no object at all.
        auto list = FeedJson::arrayOfObjects(root["ac"]);
        if (!list)
            list = FeedJson::arrayOfObjects(root["aircraft"]);
        if (!list)
            return result;
        // Reserves for every item, though skipped and filtered items leave the result shorter.
        result.reserve(qsizetype(list->size()));
        qsizetype read = 0;
        for (element item : *list) {
            if (stop.stopRequestedEvery(read))
                break;
            object aircraft;
            if (item.get_object().get(aircraft))
                continue;
            if (auto obs = readADSBAircraft(aircraft, now))
                result.append(std::move(*obs));
        }
        return result;
    });
}
