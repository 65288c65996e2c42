/*
 * Turns one snapshot of positioned aircraft and nearby airports into either a padded text table or
 * a hand-built JSON document, keeping no state between calls. Every feed text passes through clean
 * before it is measured, escaped or printed. On the JSON path, jsonNumber, jsonString and jsonText
 * make value texts, and JsonObject collects "key: value" members in the order they are added.
 * jsonArray and JsonObject::toString then lay the members out one per line, two spaces deeper than
 * the given indent. The table path first builds every row, header included, then measures each
 * column's widest cell, and only then pads.
 */
#include "AircraftListing.h"

#include "GeoMath.h"
#include "RadarViewModel.h"

#include <QStringList>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace AircraftListing {
namespace {

// The single place where feed texts lose their control characters; both the table and the JSON go
// through it.
QString clean(const QString &text)
{
    return RadarViewModel::withoutControlCharacters(text);
}

constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

// Rounded half away from zero, or nothing when the value cannot be shown.
std::optional<qint64> rounded(double value)
{
    // NaN and infinities give nothing, and the 9.2e18 bound keeps the rounded value inside
    // qint64's range so the conversion cannot overflow.
    if (!std::isfinite(value) || std::abs(value) >= 9.2e18)
        return std::nullopt;
    return qint64(std::round(value));
}

QString trackText(double trackDeg)
{
    const auto track = rounded(trackDeg);
    if (!track)
        return QStringLiteral("--");
    // C++ % keeps the dividend's sign, so -10 % 360 is -10; adding 360 and taking % again gives
    // 350, while 370 gives 10, and 5 prints as "005°".
    const qint64 normalized = ((*track % 360) + 360) % 360;
    return QStringLiteral("%1\u00B0").arg(normalized, 3, 10, QLatin1Char('0'));
}

QString distanceText(double miles, double bearingRad)
{
    // For example, 12.34 miles gives "12.3 mi " followed by the compass point; a non-finite part
    // becomes "--" independently of the other.
    const QString value =
        std::isfinite(miles) ? QString::number(miles, 'f', 1) : QStringLiteral("--");
    const QString point =
        std::isfinite(bearingRad) ? GeoMath::compassCardinal(bearingRad) : QStringLiteral("--");
    return value + QStringLiteral(" mi ") + point;
}

// The shortest text that reads back as the same double, '.' as separator.
QString jsonNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("null");
    std::array<char, 64> buffer{};
    // Without a format argument to_chars writes the shortest round-tripping form with no locale,
    // e.g. 0.1 as "0.1"; result.ptr marks the end, so no terminator is needed.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

QString jsonString(const QString &text)
{
    QString out;
    // Two extra slots hold the quotes; escapes grow the string beyond this.
    out.reserve(text.size() + 2);
    out.append(u'"');
    for (const QChar c : text) {
        // Only the quote and the backslash get two-character escapes; everything else is decided
        // in the default branch.
        switch (c.unicode()) {
        case u'"':
            out.append(QStringLiteral("\\\""));
            break;
        case u'\\':
            out.append(QStringLiteral("\\\\"));
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0x2028 ||
                c.unicode() == 0x2029 || c.isSurrogate()) {
                // Control characters never get here (they are removed first);
                // lone surrogates would not be valid UTF-8, so they are escaped.
                out.append(QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')));
            } else {
                out.append(c);
            }
        }
    }
    out.append(u'"');
    return out;
}

QString jsonText(const QString &feedText)
{
    return jsonString(clean(feedText));
}

// A flat JSON object with its members in the order they are added.
class JsonObject
{
public:
    // valueText must already be JSON text; only the key is escaped here. Returning *this lets
    // calls be chained.
    JsonObject &raw(QStringView key, const QString &valueText)
    {
        m_members.append(jsonString(key.toString()) + QStringLiteral(": ") + valueText);
        return *this;
    }
    JsonObject &text(QStringView key, const QString &value) { return raw(key, jsonText(value)); }
    JsonObject &number(QStringView key, double value) { return raw(key, jsonNumber(value)); }

    QString toString(const QString &indent) const
    {
        if (m_members.isEmpty())
            return QStringLiteral("{}");
        // Nested values are formatted with their own indent beforehand. Prefixing each member with
        // inner therefore only places its first line, and the value's own closing bracket already
        // sits at inner.
        const QString inner = indent + QStringLiteral("  ");
        return QStringLiteral("{\n") + inner + m_members.join(QStringLiteral(",\n") + inner) +
               u'\n' + indent + u'}';
    }

private:
    QStringList m_members;
};

// Same layout as JsonObject::toString: items one per line at indent plus two spaces, and the
// closing bracket at indent.
QString jsonArray(const QStringList &items, const QString &indent)
{
    if (items.isEmpty())
        return QStringLiteral("[]");
    const QString inner = indent + QStringLiteral("  ");
    return QStringLiteral("[\n") + inner + items.join(QStringLiteral(",\n") + inner) + u'\n' +
           indent + u']';
}

QString aircraftJson(const PositionedAircraft &positioned, const QString &indent)
{
    const AircraftState &a = positioned.aircraft;
    JsonObject object;
    // Keys come out in this fixed order. fr24Id is null when absent and emergency is null when
    // empty, while other empty texts stay as "". bearingDeg converts the radians kept on
    // PositionedAircraft.
    object.text(u"id", a.id())
        .raw(u"fr24Id", a.texts->fr24Id ? jsonText(*a.texts->fr24Id) : QStringLiteral("null"))
        .text(u"callsign", a.texts->callsign)
        .text(u"flightNumber", a.texts->flightNumber)
        .text(u"registration", a.texts->registration)
        .text(u"typeCode", a.texts->typeCode)
        .text(u"modelName", a.texts->modelName)
        .text(u"silhouette", a.silhouette.rawValue())
        .number(u"altitudeFt", a.obsAltFt)
        .number(u"groundSpeedKts", a.obsSpeedKts)
        .number(u"trackDeg", a.obsTrackDeg)
        .number(u"verticalRateFpm", a.obsVRateFpm)
        .text(u"originIATA", a.texts->originIATA)
        .text(u"destinationIATA", a.texts->destinationIATA)
        .text(u"airlineCode", a.texts->airlineCode)
        .text(u"squawk", a.texts->squawk)
        .raw(u"emergency",
             a.texts->emergency.isEmpty() ? QStringLiteral("null") : jsonText(a.texts->emergency))
        .raw(u"watched", positioned.watched ? QStringLiteral("true") : QStringLiteral("false"))
        .number(u"lat", a.obsLat)
        .number(u"lon", a.obsLon)
        .number(u"distanceMiles", positioned.distanceFromCenterMiles)
        .number(u"bearingDeg", positioned.bearingFromCenterRad * degreesPerRadian);
    return object.toString(indent);
}

QString airportJson(const NearbyAirport &nearby, const QString &indent)
{
    JsonObject object;
    // Only these four members are written for an airport, with distanceMiles null when it is not
    // finite.
    object.text(u"code", nearby.airport.code)
        .text(u"icao", nearby.airport.icao)
        .text(u"name", nearby.airport.name)
        .number(u"distanceMiles", nearby.distanceMiles);
    return object.toString(indent);
}

} // namespace

QString alertText(const PositionedAircraft &positioned)
{
    // Emptiness is tested after cleaning, so an emergency made only of control characters falls
    // back to WATCH or "-".
    const QString emergency = clean(positioned.aircraft.texts->emergency).toUpper();
    if (!emergency.isEmpty())
        return emergency;
    return positioned.watched ? QStringLiteral("WATCH") : QStringLiteral("-");
}

QString displayName(const AircraftState &aircraft)
{
    // Candidates are tried in order and the first that is non-empty after cleaning and trimming
    // wins. The id fallback is cleaned but not trimmed.
    for (const QString *candidate : {&aircraft.texts->callsign, &aircraft.texts->flightNumber,
                                     &aircraft.texts->registration}) {
        const QString name = clean(*candidate).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return clean(aircraft.id());
}

QString table(const Snapshot &snapshot, SpeedUnit speedUnit)
{
    enum Align { left, right };
    // The four text columns are left-aligned and the four measured ones right-aligned, so their
    // digits line up.
    const std::array<Align, 8> align{left, left, left, left, right, right, right, right};
    QList<std::array<QString, 8>> rows;
    // The header is row 0, so column widths also cover the header words.
    rows.append({QStringLiteral("FLIGHT"), QStringLiteral("ALERT"), QStringLiteral("TYPE"),
                 QStringLiteral("MODEL"), QStringLiteral("ALTITUDE"), QStringLiteral("SPEED"),
                 QStringLiteral("TRACK"), QStringLiteral("DISTANCE")});
    for (const PositionedAircraft &positioned : snapshot.aircraft) {
        const AircraftState &a = positioned.aircraft;
        // The readout supplies the altitude and speed texts in the chosen unit; the track comes
        // from renderTrackDeg instead.
        const UnfollowedPlaneReadout readout = a.unfollowedReadout(speedUnit);
        const QString type = clean(readout.typeBadge);
        const QString model = clean(readout.modelName);
        rows.append(
            {displayName(a), alertText(positioned), type.isEmpty() ? QStringLiteral("--") : type,
             model.isEmpty() ? QStringLiteral("--") : model, readout.altitudeText,
             readout.speedText, trackText(a.renderTrackDeg),
             distanceText(positioned.distanceFromCenterMiles, positioned.bearingFromCenterRad)});
    }

    // Widths count UTF-16 units (QString::size), the same units leftJustified and rightJustified
    // pad by.
    std::array<qsizetype, 8> widths{};
    for (const auto &row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }

    QString out;
    for (const auto &row : rows) {
        QString line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            if (column > 0)
                line.append(QStringLiteral("  "));
            // Each width is at least every cell's length, so justification only pads and never
            // truncates.
            const int width = int(widths[column]);
            line.append(align[column] == left ? row[column].leftJustified(width)
                                              : row[column].rightJustified(width));
        }
        // Padding of the last left-aligned cells would only leave trailing blanks.
        while (line.endsWith(u' '))
            line.chop(1);
        out.append(line);
        out.append(u'\n');
    }
    return out;
}

QString json(const Snapshot &snapshot)
{
    // Layout depth: aircraft and airport members sit at four spaces, the center members and array
    // items at two, and the root members at two with the closing brace at column 0.
    const QString itemIndent = QStringLiteral("    ");
    QStringList aircraft;
    aircraft.reserve(snapshot.aircraft.size());
    for (const PositionedAircraft &positioned : snapshot.aircraft)
        aircraft.append(aircraftJson(positioned, itemIndent));
    QStringList airports;
    airports.reserve(snapshot.airports.size());
    for (const NearbyAirport &nearby : snapshot.airports)
        airports.append(airportJson(nearby, itemIndent));

    JsonObject center;
    center.number(u"lat", snapshot.center.lat)
        .number(u"lon", snapshot.center.lon)
        .text(u"label", snapshot.center.label);

    const QString indent = QStringLiteral("  ");
    JsonObject root;
    // The center is formatted with indent "  " because it becomes a member of the root, whose
    // members sit at that depth.
    root.raw(u"center", center.toString(indent))
        .number(u"radiusMiles", snapshot.radiusMiles)
        .text(u"source", snapshot.sourceLabel)
        .raw(u"aircraft", jsonArray(aircraft, indent))
        .raw(u"airports", jsonArray(airports, indent));
    // The root uses an empty indent, so its closing brace starts the last line, and the final line
    // feed ends the output.
    return root.toString(QString()) + u'\n';
}

} // namespace AircraftListing
