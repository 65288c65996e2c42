// The cost the watch list and emergencies add to a frame: 1,500 tracked
// aircraft inside a 250-mile circle, a 20-pattern watch list (about 340 of
// them match), against the same frame without a watch list measured in the
// same run. A frame here is what runs per frame for them: the view model's
// visibleAircraft() (which marks the watched aircraft) and the notifier's
// update over that list.
//
// BM_FrameWithWatchList - BM_FrameWithoutWatchList is the added cost per
// frame (target: under 0.2 ms). BM_FrameWithUnmemoisedMatching shows what
// asking every pattern about every aircraft each frame would cost instead.

#include "AircraftMatcher.h"
#include "AirportDatabase.h"
#include "BenchTraffic.h"
#include "RadarViewModel.h"
#include "WatchNotifier.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int aircraftCount = 1500;
constexpr double centerLat = 40.64;
constexpr double centerLon = -73.78;

const QString twentyPatterns = QStringLiteral(
    "TST14*, N9*, UAL*, DAL*, SWA*, B74*, A38*, N123TS, TS77, A00ABC, C17, TST99, N5*, AAL*, "
    "JBU*, ASA*, FFT*, NKS*, SKW*, ENY*");

class FixedClock final : public MediaClock
{
public:
    double now() const override { return 100.0; }
};

class SilentNotifier final : public AlertNotifier
{
public:
    void notify(const QString &, const QString &) override { ++posted; }
    int posted = 0;
};

struct Fixture
{
    explicit Fixture(const QString &watch)
    {
        RadarCLIOptions options;
        options.customLat = centerLat;
        options.customLon = centerLon;
        options.initialMiles = 250;
        options.watchPatterns = watch;
        vm = std::make_unique<RadarViewModel>(options, feed, airports, clock, scheduler, nullptr);
        auto observations =
            SyntheticTraffic{.centerLat = centerLat, .centerLon = centerLon, .count = aircraftCount}
                .observations();
        // A few emergencies, as on a busy day.
        for (int i = 0; i < aircraftCount; i += 500)
            observations[i].emergency = QStringLiteral("general");
        vm->kinematics().ingest(observations, 100.0);
    }
    NeverAnsweringFeed feed;
    const AirportDatabase airports;
    FixedClock clock;
    ManualRadarScheduler scheduler;
    std::unique_ptr<RadarViewModel> vm;
};

Fixture &withoutWatch()
{
    static Fixture f{QString()};
    return f;
}

Fixture &withWatch()
{
    static Fixture f{twentyPatterns};
    return f;
}

void BM_FrameWithoutWatchList(benchmark::State &state)
{
    const RadarViewModel &vm = *withoutWatch().vm;
    SilentNotifier sink;
    WatchNotifier notifier(sink, withoutWatch().clock);
    for (auto _ : state) {
        const QList<PositionedAircraft> list = vm.visibleAircraft();
        notifier.update(list);
        benchmark::DoNotOptimize(list.constData());
    }
}
BENCHMARK(BM_FrameWithoutWatchList)->Unit(benchmark::kMicrosecond);

void BM_FrameWithWatchList(benchmark::State &state)
{
    const RadarViewModel &vm = *withWatch().vm;
    SilentNotifier sink;
    WatchNotifier notifier(sink, withWatch().clock);
    qsizetype watched = 0;
    for (auto _ : state) {
        const QList<PositionedAircraft> list = vm.visibleAircraft();
        notifier.update(list);
        watched = std::count_if(list.cbegin(), list.cend(),
                                [](const PositionedAircraft &a) { return a.watched; });
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["watched"] = double(watched);
    state.counters["visible"] = double(vm.visibleAircraft().size());
}
BENCHMARK(BM_FrameWithWatchList)->Unit(benchmark::kMicrosecond);

void BM_FrameWithUnmemoisedMatching(benchmark::State &state)
{
    const RadarViewModel &vm = *withoutWatch().vm;
    const AircraftMatcher matcher(twentyPatterns, AircraftMatcher::Mode::wholeField);
    SilentNotifier sink;
    WatchNotifier notifier(sink, withoutWatch().clock);
    for (auto _ : state) {
        QList<PositionedAircraft> list = vm.visibleAircraft();
        for (PositionedAircraft &entry : list)
            entry.watched = matcher.matches(entry.aircraft);
        notifier.update(list);
        benchmark::DoNotOptimize(list.constData());
    }
}
BENCHMARK(BM_FrameWithUnmemoisedMatching)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
