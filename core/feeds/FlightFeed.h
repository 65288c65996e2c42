#pragma once

#include "FollowedFlightDetails.h"
#include "LiveAircraftObservation.h"
#include "LocationPoint.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

// One merged poll: the observations and the label naming the sources that answered.
struct LiveFeedResult
{
    QList<LiveAircraftObservation> observations;
    QString sourceLabel;
};

// What the view model needs of the feeds. The futures may finish on any thread
// (callers come back to theirs with `.then(context, …)`) and never carry an
// error: every failure is an empty list, no value or a fixed fallback.
// Cancelling the future of a live poll gives it up: its work still to come
// stops soon and it ends without a result.
class FlightFeed
{
public:
    virtual ~FlightFeed() = default;

    virtual QFuture<LiveFeedResult> fetchLiveAircraft(double centerLat, double centerLon,
                                                      double radiusMiles, double now) = 0;
    virtual QFuture<std::optional<FollowedFlightDetails>>
    fetchFollowedFlightDetails(const QString &fr24Id) = 0;
    virtual QFuture<LocationPoint> resolveUserLocation() = 0;
};
