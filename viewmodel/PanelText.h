#pragma once

#include "AircraftSilhouette.h"
#include "AirportRecord.h"
#include "SpeedUnit.h"
#include "UnfollowedPlaneReadout.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// The texts the window panels show, as pure functions of the values behind them.
// Numbers use a point as decimal separator whatever the process locale.
namespace PanelText {

// Shown where a number cannot be rounded or is not finite.
inline constexpr QLatin1StringView unknownNumber("--");

// "30 mi": the radius rounded to whole miles.
QString radiusReadout(double radiusMiles);
// "No matching aircraft in 13 mi circle".
QString noMatchingAircraft(double radiusMiles);
// A preset is lit while the radius is within 0.6 miles of it.
bool isPresetActive(double radiusMiles, double presetMiles);
// "5", "10", … as whole numbers.
QString presetLabel(double presetMiles);
// "KT" or "MPH".
QString speedUnitChipText(SpeedUnit unit);

// The radius slider works on whole positions: miles times this.
inline constexpr int sliderPositionsPerMile = 100;
int sliderPosition(double radiusMiles);
double sliderMiles(int position);

// Aircraft row: the type badge, with " · Helicopter" for helicopters.
QString aircraftBadgeLine(const UnfollowedPlaneReadout &readout, AircraftSilhouette silhouette);

// Airport row: "City · ICAO" or the ICAO indicator alone when the city is empty.
QString airportSecondLine(const AirportRecord &airport);
// Airport row: "12.3 mi".
QString airportDistance(double distanceMiles);

// Followed card: "Level", "+1 fpm", "-900 fpm".
QString verticalRateText(double verticalRateFpm);
// Followed card: "000°" … "359°" from a track in degrees.
QString headingText(double trackDeg);
// Followed card: "12,300 ft".
QString altitudeValue(double altitudeFt);
// Followed card: "250.0 kt" / "287.7 mph" in the selected unit.
QString groundSpeedValue(double speedKts, SpeedUnit unit);
// Followed card: the other unit without decimals, "288 mph" / "250 kt".
QString groundSpeedSubline(double speedKts, SpeedUnit unit);
// Followed card: "12.3 mi NE".
QString distanceText(double distanceMiles, double bearingRad);

} // namespace PanelText
