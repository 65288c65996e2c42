/*
 * Formats the panel texts: each function turns one value into the string a panel shows. Rounding
 * goes through NumberText, and unknownNumber stands in wherever a value cannot be rounded or is
 * not finite. The radius slider maps miles to whole positions and back, and the followed-card
 * functions supply the altitude, vertical rate, heading, speed and distance texts.
 */
#include "PanelText.h"

#include "GeoMath.h"
#include "NumberText.h"
#include "SmoothedAircraft.h"

#include <algorithm>
#include <cmath>

namespace PanelText {

using NumberText::roundedHalfAwayFromZero;

namespace {

// Rounds half away from zero, so 12.5 gives "13" and -12.5 gives "-13". When rounding yields no
// value, the text is unknownNumber.
QString wholeNumber(double value)
{
    const auto rounded = roundedHalfAwayFromZero(value);
    return rounded ? QString::number(*rounded) : QString(unknownNumber);
}

// Values that are not finite show unknownNumber and are never passed to NumberText::fixed.
QString fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString(unknownNumber);
    return NumberText::fixed(value, decimals);
}

} // namespace

QString radiusReadout(double radiusMiles)
{
    return wholeNumber(radiusMiles) + QStringLiteral(" mi");
}

QString noMatchingAircraft(double radiusMiles)
{
    return QStringLiteral("No matching aircraft in ") + wholeNumber(radiusMiles) +
           QStringLiteral(" mi circle");
}

bool isPresetActive(double radiusMiles, double presetMiles)
{
    // The test is strict: at a radius of 10.5 the preset 10 is lit, but at 10.7 it is not.
    return std::abs(radiusMiles - presetMiles) < 0.6;
}

QString presetLabel(double presetMiles)
{
    return wholeNumber(presetMiles);
}

QString speedUnitChipText(SpeedUnit unit)
{
    return unit.rawValue().toUpper();
}

int sliderPosition(double radiusMiles)
{
    // A radius that is not finite, including NaN, puts the slider at its top position, 25000.
    if (!std::isfinite(radiusMiles))
        return 250 * sliderPositionsPerMile;
    // For example, 30 mi gives 3000, 1 mi clamps to 2 and gives 200, and 300 mi clamps to 250 and
    // gives 25000.
    const double clamped = std::clamp(radiusMiles, 2.0, 250.0);
    return int(std::lround(clamped * sliderPositionsPerMile));
}

double sliderMiles(int position)
{
    // This is the inverse with no clamping: position 3000 is 30.0 mi.
    return double(position) / sliderPositionsPerMile;
}

QString aircraftBadgeLine(const UnfollowedPlaneReadout &readout, AircraftSilhouette silhouette)
{
    if (silhouette.isHelicopter())
        return readout.typeBadge + QStringLiteral(" \u00B7 Helicopter");
    return readout.typeBadge;
}

QString airportSecondLine(const AirportRecord &airport)
{
    if (airport.city.isEmpty())
        return airport.icao;
    return airport.city + QStringLiteral(" \u00B7 ") + airport.icao;
}

QString airportDistance(double distanceMiles)
{
    return fixed(distanceMiles, 1) + QStringLiteral(" mi");
}

QString verticalRateText(double verticalRateFpm)
{
    const auto rate = roundedHalfAwayFromZero(verticalRateFpm);
    if (!rate)
        return QString(unknownNumber);
    // Rounding decides "Level": -0.4 rounds to 0 and reads "Level", and 0.5 rounds to 1 and reads
    // "+1 fpm". Negative rates carry their own minus sign.
    if (*rate == 0)
        return QStringLiteral("Level");
    return (*rate > 0 ? QStringLiteral("+") : QString()) + QString::number(*rate) +
           QStringLiteral(" fpm");
}

QString headingText(double trackDeg)
{
    const auto rounded = roundedHalfAwayFromZero(trackDeg);
    if (!rounded)
        return QString(unknownNumber) + u'\u00B0';
    // Wraps negative and oversized tracks into 0 to 359: -10 gives 350, 360 gives 0 and 725 gives
    // 5, which is padded to "005".
    const qint64 degrees = ((*rounded % 360) + 360) % 360;
    return QStringLiteral("%1\u00B0").arg(degrees, 3, 10, QLatin1Char('0'));
}

QString altitudeValue(double altitudeFt)
{
    const auto rounded = roundedHalfAwayFromZero(altitudeFt);
    return (rounded ? SmoothedAircraft::formatNumber(*rounded) : QString(unknownNumber)) +
           QStringLiteral(" ft");
}

QString groundSpeedValue(double speedKts, SpeedUnit unit)
{
    // The knots are converted into the selected unit and shown to one decimal, followed by that
    // unit's raw value.
    return fixed(unit.convert(speedKts), 1) + u' ' + unit.rawValue();
}

QString groundSpeedSubline(double speedKts, SpeedUnit unit)
{
    // The subline always shows the other unit. When knots are selected, the mph figure is derived
    // through mphPerKnot; otherwise the raw knots are shown.
    if (unit == SpeedUnit::knots)
        return fixed(speedKts * SpeedUnit::mphPerKnot, 0) + QStringLiteral(" mph");
    return fixed(speedKts, 0) + QStringLiteral(" kt");
}

QString distanceText(double distanceMiles, double bearingRad)
{
    // The distance is shown to one decimal, followed by the compass point of the bearing from the
    // user.
    return fixed(distanceMiles, 1) + QStringLiteral(" mi ") + GeoMath::compassCardinal(bearingRad);
}

} // namespace PanelText
