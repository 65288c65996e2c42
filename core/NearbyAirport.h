#pragma once

#include "AirportRecord.h"

// An airport with its distance and bearing from a query centre.
struct NearbyAirport
{
    AirportRecord airport;
    double distanceMiles = 0;
    double bearingRadians = 0;

    QString id() const { return airport.id(); }

    friend bool operator==(const NearbyAirport &, const NearbyAirport &) = default;
};
