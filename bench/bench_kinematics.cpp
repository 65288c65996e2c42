// Per-call cost of the kinematics engine at the scale of a busy 250-mile scope:
// one poll's ingest of 1,500 observations and one frame's step over 1,500
// aircraft, beside the compute floor of a frame over the same 1,500 positions
// (distances, bearings, a sort; BenchFloor.h). Read the engine's times as
// multiples of the floor. Copying the 1,500 records' states, as the view model
// does every frame, is shown beside it as a cost, not a floor. The ingest rows
// also run at 10,000 aircraft, with and without the views holding last
// frame's states, and with the batch made ready beforehand (as the poll makes
// it where the feeds answer).
#include "BenchFloor.h"
#include "RadarKinematicsEngine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int aircraftCount = 1500; // the rows without an aircraft argument
constexpr double pollSeconds = 2.6;
constexpr double frameSeconds = 1.0 / 60;

const std::array<const char *, 8> typeCodes{"B738", "A320", "B77W", "E75L",
                                            "AT76", "C172", "R44",  ""};

// One poll's batch: every aircraft moved about 0.2 miles along its track
// since the previous poll, so every live trail gets a point.
QList<LiveAircraftObservation> batch(int poll, int count)
{
    QList<LiveAircraftObservation> observations;
    observations.reserve(count);
    for (int i = 0; i < count; ++i) {
        LiveAircraftObservation o;
        o.id = QString::number(0x400000 + i * 37, 16).toUpper();
        o.lat = 30.0 + (i % 50) * 0.1 + poll * 0.003;
        o.lon = -100.0 + (i / 50) * 0.1;
        o.altitudeFt = 1000.0 + (i % 40) * 900;
        o.groundSpeedKts = 120.0 + (i % 30) * 12 + (poll % 3);
        o.trackDeg = (i * 7) % 360;
        o.verticalRateFpm = (i % 5 - 2) * 640.0;
        o.typeCode = QString::fromLatin1(typeCodes[i % typeCodes.size()]);
        if (o.typeCode.isEmpty())
            o.adsbCategory = QStringLiteral("A3");
        o.callsign = QStringLiteral("TST%1").arg(i);
        o.squawk = QStringLiteral("7000");
        observations.append(o);
    }
    return observations;
}

// An engine whose trails are full, as after ten minutes of polling.
struct SteadyEngine
{
    RadarKinematicsEngine engine;
    std::array<QList<LiveAircraftObservation>, 2> batches;
    int poll = 0;
    double now = 1000.0;

    explicit SteadyEngine(int count = aircraftCount) : batches{batch(0, count), batch(1, count)}
    {
        for (int i = 0; i < 240; ++i)
            ingestNext();
    }
    void ingestNext()
    {
        // Alternating two positions would stop the trails growing; a fresh
        // offset every poll keeps every aircraft appending.
        ++poll;
        for (LiveAircraftObservation &o : batches[poll % 2]) {
            o.lat += 0.006;
        }
        now += pollSeconds;
        engine.ingest(batches[poll % 2], now);
    }
};

void BM_ComputeFloor(benchmark::State &state)
{
    SteadyEngine steady;
    ComputeFloor floor{.centerLat = 32.0, .centerLon = -98.5};
    for (const SmoothedAircraft &a : steady.engine.aircraftByID())
        floor.points.push_back({a.renderLat, a.renderLon});
    for (auto _ : state)
        benchmark::DoNotOptimize(floor.run());
    state.SetItemsProcessed(state.iterations() * aircraftCount);
}
BENCHMARK(BM_ComputeFloor)->Unit(benchmark::kMicrosecond);

void BM_BaselineCopyRecords(benchmark::State &state)
{
    SteadyEngine steady;
    QList<AircraftState> copies;
    copies.reserve(aircraftCount);
    for (auto _ : state) {
        copies.clear();
        for (const SmoothedAircraft &a : steady.engine.aircraftByID())
            copies.append(a);
        benchmark::DoNotOptimize(copies.data());
    }
    state.SetItemsProcessed(state.iterations() * aircraftCount);
}
BENCHMARK(BM_BaselineCopyRecords)->Unit(benchmark::kMicrosecond);

void BM_Step(benchmark::State &state)
{
    SteadyEngine steady;
    double now = steady.now;
    for (auto _ : state) {
        now += frameSeconds;
        steady.engine.step(now, frameSeconds);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * aircraftCount);
}
BENCHMARK(BM_Step)->Unit(benchmark::kMicrosecond);

// A step while a reader still holds a copy of the whole table: the table is
// detached (every record copied, trails still shared). Readers should copy
// records, not keep the table.
void BM_StepWhileTableHeld(benchmark::State &state)
{
    SteadyEngine steady;
    double now = steady.now;
    QHash<QString, SmoothedAircraft> held;
    for (auto _ : state) {
        state.PauseTiming();
        held = steady.engine.aircraftByID();
        state.ResumeTiming();
        now += frameSeconds;
        steady.engine.step(now, frameSeconds);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * aircraftCount);
}
BENCHMARK(BM_StepWhileTableHeld)->Unit(benchmark::kMicrosecond);

// One frame as the view model runs it: step, then copy every record's state
// into a list that stays alive until the next frame.
void BM_StepThenCopyRecords(benchmark::State &state)
{
    SteadyEngine steady;
    double now = steady.now;
    QList<AircraftState> copies;
    copies.reserve(aircraftCount);
    for (auto _ : state) {
        now += frameSeconds;
        steady.engine.step(now, frameSeconds);
        copies.clear();
        for (const SmoothedAircraft &a : steady.engine.aircraftByID())
            copies.append(a);
        benchmark::DoNotOptimize(copies.data());
    }
    state.SetItemsProcessed(state.iterations() * aircraftCount);
}
BENCHMARK(BM_StepThenCopyRecords)->Unit(benchmark::kMicrosecond);

// One poll with no reader holding records: trails append in place.
void BM_Ingest(benchmark::State &state)
{
    const int count = int(state.range(0));
    SteadyEngine steady(count);
    for (auto _ : state)
        steady.ingestNext();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Ingest)->ArgName("aircraft")->Arg(1500)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One poll while the views still hold last frame's states (what the visible
// list hands them): texts stay shared, trails are the engine's alone.
void BM_IngestWhileRecordsHeld(benchmark::State &state)
{
    const int count = int(state.range(0));
    SteadyEngine steady(count);
    QList<AircraftState> copies;
    copies.reserve(count);
    for (auto _ : state) {
        state.PauseTiming();
        copies.clear();
        for (const SmoothedAircraft &a : steady.engine.aircraftByID())
            copies.append(a);
        state.ResumeTiming();
        steady.ingestNext();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_IngestWhileRecordsHeld)
    ->ArgName("aircraft")
    ->Arg(1500)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// One poll while a reader holds a copy of every whole record, trails
// included (no view does: only the followed aircraft's record is copied).
// Every trail that must move to a larger block gets a new one.
void BM_IngestWhileTrailsHeld(benchmark::State &state)
{
    SteadyEngine steady;
    QList<SmoothedAircraft> copies;
    copies.reserve(aircraftCount);
    for (auto _ : state) {
        state.PauseTiming();
        copies = steady.engine.aircraftByID().values();
        state.ResumeTiming();
        steady.ingestNext();
    }
    state.SetItemsProcessed(state.iterations() * aircraftCount);
}
BENCHMARK(BM_IngestWhileTrailsHeld)->Unit(benchmark::kMicrosecond);

// One poll's part on the main thread when the batch was made ready where the
// feeds answered (not timed): texts filtered and compared with the batch
// before, so only the measures and the trails are left to apply.
void BM_IngestPrepared(benchmark::State &state)
{
    const int count = int(state.range(0));
    SteadyEngine steady(count);
    std::shared_ptr<const PreparedReports> last;
    quint64 serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++steady.poll;
        for (LiveAircraftObservation &o : steady.batches[steady.poll % 2])
            o.lat += 0.006;
        steady.now += pollSeconds;
        last = std::make_shared<const PreparedReports>(steady.batches[steady.poll % 2], last.get(),
                                                       ++serial);
        state.ResumeTiming();
        steady.engine.ingest(*last, steady.now, qQNaN(), qQNaN());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_IngestPrepared)
    ->ArgName("aircraft")
    ->Arg(1500)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
