// visibleAircraft over 1,500 tracked aircraft, against the compute floor
// measured in the same run: the distance and bearing of each of the same
// 1,500 points and a sort by distance, on plain arrays (BenchFloor.h).
//
// visibleAircraft / floor is what the list costs beyond the positioning it
// cannot avoid. Copying the 1,500 records is shown beside them: it is a cost
// of handing out whole records, not part of the floor.
//
// BM_VisibleAircraftRatio/aircraft:N (1,500 and 10,000) runs frames as the
// window does: the engine steps (not timed), the list is built while the
// views still hold the previous frame's, and the floor runs on the same
// positions in the same loop; frame_ms, floor_ms and their ratio.

#include "AirportDatabase.h"
#include "BenchClock.h"
#include "BenchFloor.h"
#include "BenchTraffic.h"
#include "RadarViewModel.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int aircraftCount = 1500;
constexpr double centerLat = 40.64;
constexpr double centerLon = -73.78;

class FixedClock final : public MediaClock
{
public:
    double now() const override { return 100.0; }
};

struct Fixture
{
    explicit Fixture(int count)
    {
        RadarCLIOptions options;
        options.customLat = centerLat;
        options.customLon = centerLon;
        options.initialMiles = 250;
        vm = std::make_unique<RadarViewModel>(options, feed, airports, clock, scheduler, nullptr);
        // 220 reports spaced enough to grow every trail to its bound.
        for (int k = 0; k < 220; ++k)
            vm->kinematics().ingest(SyntheticTraffic{.centerLat = centerLat,
                                                     .centerLon = centerLon,
                                                     .count = count,
                                                     .shiftDeg = 0.001 * k}
                                        .observations(),
                                    100.0);
    }
    NeverAnsweringFeed feed;
    const AirportDatabase airports;
    FixedClock clock;
    ManualRadarScheduler scheduler;
    std::unique_ptr<RadarViewModel> vm;
};

Fixture &fixture(int count = aircraftCount)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    std::unique_ptr<Fixture> &f = fixtures[count];
    if (!f)
        f = std::make_unique<Fixture>(count);
    return *f;
}

void BM_ComputeFloor(benchmark::State &state)
{
    ComputeFloor floor{.centerLat = centerLat, .centerLon = centerLon};
    for (const SmoothedAircraft &a : fixture().vm->kinematics().aircraftByID())
        floor.points.push_back({a.renderLat, a.renderLon});
    for (auto _ : state)
        benchmark::DoNotOptimize(floor.run());
    state.counters["aircraft"] = double(floor.points.size());
}
BENCHMARK(BM_ComputeFloor)->Unit(benchmark::kMicrosecond);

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

void BM_VisibleAircraftRatio(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    RadarViewModel &vm = *f.vm;
    ComputeFloor floor{.centerLat = centerLat, .centerLon = centerLon};
    floor.points.resize(size_t(vm.kinematics().aircraftByID().size()));
    QList<PositionedAircraft> held = vm.visibleAircraft(); // the views' copy of the last frame
    double now = 100.0;
    double frameTotal = 0;
    double floorTotal = 0;
    for (auto _ : state) {
        now += 1.0 / 60;
        vm.kinematics().step(now, 1.0 / 60);
        size_t i = 0;
        for (const SmoothedAircraft &a : vm.kinematics().aircraftByID())
            floor.points[i++] = {a.renderLat, a.renderLon};

        auto start = std::chrono::steady_clock::now();
        QList<PositionedAircraft> list = vm.visibleAircraft();
        frameTotal += millisecondsSince(start);
        held = std::move(list);

        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(floor.run());
        floorTotal += millisecondsSince(start);
    }
    const double n = double(state.iterations());
    state.counters["frame_ms"] = frameTotal / n;
    state.counters["floor_ms"] = floorTotal / n;
    state.counters["ratio"] = frameTotal / floorTotal;
    state.counters["visible"] = double(held.size());
}
BENCHMARK(BM_VisibleAircraftRatio)
    ->ArgName("aircraft")
    ->Arg(aircraftCount)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
