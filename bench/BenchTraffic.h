#pragma once

// Shared inputs of the benchmarks that drive the view model: a feed that never
// answers (the benchmark feeds the engine itself) and synthetic traffic.

#include "FlightFeed.h"
#include "LiveAircraftObservation.h"

#include <QList>
#include <QString>
#include <cmath>

class NeverAnsweringFeed final : public FlightFeed
{
public:
    QFuture<LiveFeedResult> fetchLiveAircraft(double, double, double, double) override
    {
        return {};
    }
    QFuture<std::optional<FollowedFlightDetails>>
    fetchFollowedFlightDetails(const QString &) override
    {
        return {};
    }
    QFuture<LocationPoint> resolveUserLocation() override { return {}; }
};

struct SyntheticTraffic
{
    double centerLat = 40.64;
    double centerLon = -73.78;
    int count = 1500;
    double spreadDeg = 3.4; // radius of the disc the aircraft fill, in degrees of latitude
    QString otherType = QStringLiteral("B738"); // every eleventh aircraft
    double shiftDeg = 0; // moves every aircraft north-east, for successive polls

    // Aircraft spread evenly over a disc (golden-angle spiral), mostly A320s.
    QList<LiveAircraftObservation> observations() const
    {
        QList<LiveAircraftObservation> list;
        list.reserve(count);
        for (int i = 0; i < count; ++i) {
            LiveAircraftObservation o;
            o.id = QString::number(0xA00000 + i, 16).toUpper();
            o.fr24Id = QString::number(0x3000000 + i, 16);
            const double ring = spreadDeg * std::sqrt((i + 0.5) / count);
            const double angle = i * 2.399963; // golden angle
            o.lat = centerLat + ring * std::cos(angle) + shiftDeg;
            o.lon = centerLon + ring * std::sin(angle) * 1.3 + shiftDeg;
            o.altitudeFt = 1000 + (i * 37) % 39000;
            o.groundSpeedKts = 120 + i % 380;
            o.trackDeg = (i * 13) % 360;
            o.typeCode = (i % 11 == 0) ? otherType : QStringLiteral("A320");
            o.callsign = QStringLiteral("TST%1").arg(i);
            o.flightNumber = QStringLiteral("TS%1").arg(i);
            o.registration = QStringLiteral("N%1TS").arg(i);
            o.originIATA = QStringLiteral("JFK");
            o.destinationIATA = QStringLiteral("LAX");
            o.airlineCode = QStringLiteral("TST");
            o.squawk = QStringLiteral("1200");
            o.observedAt = 100.0;
            list.append(o);
        }
        return list;
    }
};
