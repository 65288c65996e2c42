#pragma once

// A view model whose feed, clock and timers are all under the test's control,
// for widget tests of the window panels.

#include "LiveAircraftObservation.h"
#include "ManualMediaClock.h"
#include "RadarCLIOptions.h"
#include "RadarScheduler.h"
#include "RadarViewModel.h"
#include "RecordStrings.h"
#include "TestAirports.h"

#include <QCoreApplication>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <cmath>
#include <memory>

// A feed that records every request and answers only when the test does.
class ManualFlightFeed final : public FlightFeed
{
public:
    QFuture<LiveFeedResult> fetchLiveAircraft(double, double, double, double) override
    {
        return record(live);
    }
    QFuture<std::optional<FollowedFlightDetails>>
    fetchFollowedFlightDetails(const QString &) override
    {
        return record(details);
    }
    QFuture<LocationPoint> resolveUserLocation() override { return record(locations); }

    template<typename T> static void answer(QPromise<T> &promise, const T &value)
    {
        promise.addResult(value);
        promise.finish();
    }

    QList<std::shared_ptr<QPromise<LiveFeedResult>>> live;
    QList<std::shared_ptr<QPromise<std::optional<FollowedFlightDetails>>>> details;
    QList<std::shared_ptr<QPromise<LocationPoint>>> locations;

private:
    template<typename T> static QFuture<T> record(QList<std::shared_ptr<QPromise<T>>> &list)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        list.append(promise);
        return promise->future();
    }
};

// The view model, centred on coordinates, with the test doubles above. The
// feed outlives the view model.
struct ViewModelHarness
{
    explicit ViewModelHarness(double lat = 37.3394, double lon = -121.895, double miles = 30,
                              SpeedUnit unit = SpeedUnit::knots)
    {
        RadarCLIOptions options;
        options.customLat = lat;
        options.customLon = lon;
        options.initialMiles = miles;
        options.speedUnit = unit;
        model = std::make_unique<RadarViewModel>(options, feed, TestAirports::bundled(), clock,
                                                 scheduler, [](const QString &) {});
        QCoreApplication::processEvents(); // lets the start-up task run
    }

    // Puts aircraft straight into the engine, observed now.
    void track(const QList<LiveAircraftObservation> &observations)
    {
        model->kinematics().ingest(observations, clock.now());
    }
    // One frame of the frame loop.
    void frame()
    {
        clock.value += 1.0 / 60.0;
        scheduler.fire(RadarTimerKind::frame);
    }

    ManualFlightFeed feed;
    ManualMediaClock clock;
    ManualRadarScheduler scheduler;
    std::unique_ptr<RadarViewModel> model;
};

// An aircraft `northMiles` north and `eastMiles` east of (lat, lon), roughly.
inline LiveAircraftObservation testObservation(const QString &id, double lat, double lon,
                                               double northMiles, double eastMiles,
                                               const QString &typeCode = QStringLiteral("A320"))
{
    constexpr double milesPerDegree = 69.0934;
    LiveAircraftObservation o;
    o.id = id;
    o.lat = lat + northMiles / milesPerDegree;
    o.lon = lon + eastMiles / milesPerDegree / std::cos(lat * 0.017453292519943295);
    o.altitudeFt = 12000;
    o.groundSpeedKts = 300;
    o.trackDeg = 90;
    o.typeCode = typeCode;
    o.callsign = QStringLiteral("TST") + id.right(3);
    o.observedAt = 1000.0;
    return o;
}
