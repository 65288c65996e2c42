#pragma once

// A view model with every outside part under the test's control: a clock, a
// feed that records each request with its arguments and answers only when the
// test does, the scheduler's timers, and a small airport table of its own.
// For the view model's own tests.

#include "AirportDatabase.h"
#include "ManualMediaClock.h"
#include "RadarViewModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using OptString = std::optional<QString>;
Q_DECLARE_METATYPE(OptString)

// A feed whose answers the test gives by hand, in any order.
class TestFeed final : public FlightFeed
{
public:
    struct LiveRequest
    {
        double lat;
        double lon;
        double radiusMiles;
        double now;
        std::shared_ptr<QPromise<LiveFeedResult>> promise;
    };
    struct DetailRequest
    {
        QString fr24Id;
        std::shared_ptr<QPromise<std::optional<FollowedFlightDetails>>> promise;
    };

    QFuture<LiveFeedResult> fetchLiveAircraft(double centerLat, double centerLon,
                                              double radiusMiles, double now) override
    {
        auto promise = std::make_shared<QPromise<LiveFeedResult>>();
        promise->start();
        live.append(LiveRequest{centerLat, centerLon, radiusMiles, now, promise});
        return promise->future();
    }
    QFuture<std::optional<FollowedFlightDetails>>
    fetchFollowedFlightDetails(const QString &fr24Id) override
    {
        auto promise = std::make_shared<QPromise<std::optional<FollowedFlightDetails>>>();
        promise->start();
        details.append(DetailRequest{fr24Id, promise});
        return promise->future();
    }
    QFuture<LocationPoint> resolveUserLocation() override
    {
        auto promise = std::make_shared<QPromise<LocationPoint>>();
        promise->start();
        locations.append(promise);
        return promise->future();
    }

    template<typename T> static void answer(QPromise<T> &promise, const T &value)
    {
        promise.addResult(value);
        promise.finish();
    }
    void answerLive(qsizetype index, const QList<LiveAircraftObservation> &observations,
                    const QString &label = QStringLiteral("ADS-B"))
    {
        answer(*live[index].promise, LiveFeedResult{observations, label});
    }
    void answerDetails(qsizetype index, const std::optional<FollowedFlightDetails> &value)
    {
        answer(*details[index].promise, value);
    }
    void answerLocation(qsizetype index, const LocationPoint &point)
    {
        answer(*locations[index], point);
    }

    QList<LiveRequest> live;
    QList<DetailRequest> details;
    QList<std::shared_ptr<QPromise<LocationPoint>>> locations;
};

// The airports of this test: a small table written in initTestCase.
inline AirportDatabase &testAirports()
{
    static AirportDatabase database{AirportFileLocations{}};
    return database;
}

// Writes a small airport table of our own into `dir` and loads it, so the
// tests do not depend on the shipped data. Called from initTestCase.
inline void loadTestAirports(const QTemporaryDir &dir)
{
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("airports.tsv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("tier\tcode\ticao\tname\tcity\tcountry\tlat\tlon\televation\trunway\n"
               "1\tSJC\tKSJC\tNorman Y. Mineta San Jose International Airport\tSan Jose\tUS\t"
               "37.3626\t-121.929\t62\t120\n"
               "1\tSFO\tKSFO\tSan Francisco International Airport\tSan Francisco\tUS\t"
               "37.6188\t-122.375\t13\t280\n"
               "2\tXNC\tKXNC\tNocity Field\t\tUS\t36.5\t-120.5\t100\t\n"
               "3\tRHV\tKRHV\tReid-Hillview Airport\tSan Jose\tUS\t37.3329\t-121.8198\t135\t130\n");
    file.close();
    testAirports().loadBundledAirports(path);
    QVERIFY(testAirports().lookup(QStringLiteral("SJC")).has_value());
}

inline RadarCLIOptions coordinateOptions(double lat = 37.3394, double lon = -121.895,
                                         double miles = 30)
{
    RadarCLIOptions options;
    options.customLat = lat;
    options.customLon = lon;
    options.initialMiles = miles;
    return options;
}

// One view model with every outside part under the test's control. The feed
// outlives the view model, so answers can still arrive after it is gone.
struct Harness
{
    explicit Harness(const RadarCLIOptions &options = coordinateOptions())
    {
        vm = std::make_unique<RadarViewModel>(options, feed, testAirports(), clock, scheduler,
                                              [this](const QString &line) { lines.append(line); });
    }
    // Lets the start-up task run and answers its poll with `observations`.
    void start(const QList<LiveAircraftObservation> &observations = {})
    {
        QCoreApplication::processEvents();
        QCOMPARE(feed.live.size(), 1);
        feed.answerLive(0, observations);
    }
    const SmoothedAircraft *tracked(const QString &id) const
    {
        const auto &all = vm->kinematics().aircraftByID();
        const auto it = all.constFind(id);
        return it == all.cend() ? nullptr : &it.value();
    }

    TestFeed feed;
    ManualMediaClock clock;
    ManualRadarScheduler scheduler;
    QStringList lines;
    std::unique_ptr<RadarViewModel> vm;
};

inline LiveAircraftObservation observation(const QString &id, double lat, double lon,
                                           const std::optional<QString> &fr24Id = std::nullopt,
                                           const QString &typeCode = QStringLiteral("A320"))
{
    LiveAircraftObservation o;
    o.id = id;
    o.fr24Id = fr24Id;
    o.lat = lat;
    o.lon = lon;
    o.altitudeFt = 12000;
    o.groundSpeedKts = 320;
    o.trackDeg = 45;
    o.typeCode = typeCode;
    o.callsign = QStringLiteral("TST") + id.left(3);
    return o;
}

inline FollowedFlightDetails detailsFor(const QString &model, const QString &origin,
                                        const QString &destination)
{
    FollowedFlightDetails d;
    d.fullModelName = model;
    d.originCode = origin;
    d.destinationCode = destination;
    d.statusText = QStringLiteral("Estimated- 13:05");
    return d;
}

// Near the default centre (37.3394, -121.895).
inline const QList<LiveAircraftObservation> twoAircraft{
    observation(QStringLiteral("A1B2C3"), 37.40, -121.90, QStringLiteral("fa")),
    observation(QStringLiteral("D4E5F6"), 37.30, -121.80, QStringLiteral("fb")),
};
