/*
 * One parsed airport row, compared member by member.
 */
#pragma once

#include <QString>
#include <optional>

// One row of airports.tsv.
struct AirportRecord
{
    int tier = 0;
    QString code;
    QString icao;
    QString name;
    QString city;
    QString country;
    double lat = 0;
    double lon = 0;
    int elevationFt = 0;
    std::optional<double> runwayHeadingDeg;

    // For indicator "KSFO" and code "SFO" this gives "KSFO-SFO".
    QString id() const { return icao + QLatin1Char('-') + code; }

    friend bool operator==(const AirportRecord &, const AirportRecord &) = default;
};
