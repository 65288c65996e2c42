// visibleAircraft over 1,500 tracked aircraft, against the bare cost of copying
// 1,500 SmoothedAircraft records measured in the same run.
//
// The ratio visibleAircraft / copy tells how much the positioning (four
// spherical computations per aircraft, one sort) adds on top of the copies the
// list must hand out anyway.

#include "RadarViewModel.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

constexpr int aircraftCount = 1500;
constexpr double centerLat = 40.64;
constexpr double centerLon = -73.78;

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

class FixedClock final : public MediaClock
{
public:
    double now() const override { return 100.0; }
};

// 1,500 aircraft spread over a 250-mile circle, each with a 220-point trail.
QList<LiveAircraftObservation> observations(double shift)
{
    QList<LiveAircraftObservation> list;
    list.reserve(aircraftCount);
    for (int i = 0; i < aircraftCount; ++i) {
        LiveAircraftObservation o;
        o.id = QString::number(0xA00000 + i, 16).toUpper();
        o.fr24Id = QString::number(0x3000000 + i, 16);
        const double ring = 3.4 * std::sqrt((i + 0.5) / aircraftCount); // degrees
        const double angle = i * 2.399963;                              // golden angle
        o.lat = centerLat + ring * std::cos(angle) + shift;
        o.lon = centerLon + ring * std::sin(angle) * 1.3 + shift;
        o.altitudeFt = 1000 + (i * 37) % 39000;
        o.groundSpeedKts = 120 + i % 380;
        o.trackDeg = (i * 13) % 360;
        o.typeCode = (i % 11 == 0) ? QStringLiteral("B738") : QStringLiteral("A320");
        o.callsign = QStringLiteral("TST%1").arg(i);
        o.flightNumber = QStringLiteral("TS%1").arg(i);
        o.registration = QStringLiteral("N%1TS").arg(i);
        o.originIATA = QStringLiteral("JFK");
        o.destinationIATA = QStringLiteral("LAX");
        o.airlineCode = QStringLiteral("TST");
        o.squawk = QStringLiteral("1200");
        list.append(o);
    }
    return list;
}

struct Fixture
{
    Fixture()
    {
        RadarCLIOptions options;
        options.customLat = centerLat;
        options.customLon = centerLon;
        options.initialMiles = 250;
        vm = std::make_unique<RadarViewModel>(options, feed, clock, scheduler, nullptr);
        // 220 reports spaced enough to grow every trail to its bound.
        for (int k = 0; k < 220; ++k)
            vm->kinematics().ingest(observations(0.001 * k), 100.0);
    }
    NeverAnsweringFeed feed;
    FixedClock clock;
    ManualRadarScheduler scheduler;
    std::unique_ptr<RadarViewModel> vm;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_CopySmoothedAircraft(benchmark::State &state)
{
    const auto &tracked = fixture().vm->kinematics().aircraftByID();
    for (auto _ : state) {
        std::vector<SmoothedAircraft> copies;
        copies.reserve(size_t(tracked.size()));
        for (const SmoothedAircraft &a : tracked)
            copies.push_back(a);
        benchmark::DoNotOptimize(copies.data());
    }
    state.counters["aircraft"] = double(tracked.size());
}
BENCHMARK(BM_CopySmoothedAircraft)->Unit(benchmark::kMicrosecond);

void BM_VisibleAircraft(benchmark::State &state)
{
    const RadarViewModel &vm = *fixture().vm;
    qsizetype visible = 0;
    for (auto _ : state) {
        const QList<PositionedAircraft> list = vm.visibleAircraft();
        visible = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["visible"] = double(visible);
    state.counters["trailPoints"] =
        double(fixture().vm->kinematics().aircraftByID().cbegin()->liveTrail.size());
}
BENCHMARK(BM_VisibleAircraft)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
