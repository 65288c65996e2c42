#pragma once

#include <QString>
#include <optional>

// One aircraft as a feed reports it at one poll. No equality is defined.
struct LiveAircraftObservation
{
    QString id; // six upper-case hex digits, "TISB-…" or "FR-…"
    std::optional<QString> fr24Id;
    double lat = 0;
    double lon = 0;
    double altitudeFt = 0;
    double groundSpeedKts = 0;
    double trackDeg = 0;
    double verticalRateFpm = 0;
    QString typeCode;
    std::optional<QString> adsbCategory;
    std::optional<QString> modelDescription;
    QString callsign;
    QString flightNumber;
    QString registration;
    QString originIATA;
    QString destinationIATA;
    QString airlineCode;
    QString squawk;
    QString emergency; // "general", "nordo", ... or empty: see AircraftEmergency
    double observedAt = 0; // seconds of the monotonic clock
};
