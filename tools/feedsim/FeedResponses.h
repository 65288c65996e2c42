#pragma once

#include "TrafficModel.h"

#include <QString>
#include <string>
#include <vector>

// Where the geolocation answers put the caller.
struct SimGeoLocation
{
    double lat = 47.6062;
    double lon = -122.3321;
    QString city = QStringLiteral("Seattle");
    QString region = QStringLiteral("Washington");
    QString regionCode = QStringLiteral("WA");
    QString country = QStringLiteral("United States");
    QString countryCode = QStringLiteral("US");
};

// The bodies of every feed, written the way the real services write them.
// Pure: states and time in, JSON text out.
namespace FeedResponses {

// How old the last position of an ADS-B report is, seconds (0 to 1.2),
// fixed per aircraft and half-second so that answers are reproducible.
double positionAgeSeconds(const SimFlight &flight, double time);

// The aggregators' version-2 answer around a centre: the aircraft under "ac"
// (primary) or "aircraft" (secondary). Only aircraft the aggregators hear are
// written. The states are expected at their report's age
// (TrafficModel::aircraftNear with positionAgeSeconds).
std::string adsbBody(const std::vector<SimAircraftState> &aircraft, double centerLat,
                     double centerLon, double time, bool secondary);

// The zone feed's object of flight arrays (19 elements each).
std::string zoneBody(const std::vector<SimAircraftState> &aircraft, double time);

// The flight-details answer with its flown trail, newest point first.
std::string clickhandlerBody(const std::shared_ptr<const SimFlight> &flight, double time);

// A value rounded to a multiple of `step`, as the services report altitudes
// (25 ft) and vertical rates (64 ft/min).
long long roundTo(double value, double step);

std::string ipWhoIsBody(const SimGeoLocation &where);
std::string ipInfoBody(const SimGeoLocation &where);
std::string geoJSBody(const SimGeoLocation &where);

} // namespace FeedResponses
