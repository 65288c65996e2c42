// Airport database: loading the shipped airports.tsv and the nearby search at
// the largest radius. Each nearby search is reported per call and as a ratio
// to a plain distance scan over every row, measured in the same run.
#include "AirportDatabase.h"
#include "GeoMath.h"

#include <QFile>
#include <QString>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// The path is built at compile time from the source directory macro, so the benchmarks read the
// file in the source tree.
const QString shippedFile = QStringLiteral(NIMBREL_SOURCE_DIR "/Resources/airports.tsv");

struct Centre
{
    double lat;
    double lon;
};

// Busy and empty skies alike: San Jose, New York, London, Frankfurt, Tokyo, mid-Pacific.
constexpr std::array<Centre, 6> centres{{{37.3625, -121.9292},
                                         {40.6394, -73.7793},
                                         {51.4707, -0.4599},
                                         {50.0333, 8.5706},
                                         {35.5523, 139.7798},
                                         {10.0, -150.0}}};

// Built on the first call and never deleted, so every benchmark after the first reuses the same
// loaded database.
const AirportDatabase &shippedDatabase()
{
    static const AirportDatabase *db = [] {
        auto *loaded = new AirportDatabase(AirportFileLocations{});
        loaded->loadBundledAirports(shippedFile);
        return loaded;
    }();
    return *db;
}

// The baseline: the distance of every row, nothing else.
int linearScan(const QList<AirportRecord> &airports, const Centre &c, double radiusMiles)
{
    int inside = 0;
    for (const AirportRecord &a : airports)
        inside += GeoMath::distanceMiles(c.lat, c.lon, a.lat, a.lon) <= radiusMiles;
    return inside;
}

// Returns the mean time per call: 600 calls taking 3 ms give 5000 ns. The index goes to the
// callback so it can rotate the centres.
template<typename F> double nanosecondsPerCall(F &&call, int calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        call(i);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / calls;
}

double baselineNanoseconds(double radiusMiles)
{
    const QList<AirportRecord> &airports = shippedDatabase().allAirports();
    return nanosecondsPerCall(
        [&](int i) {
            // i % 6 cycles through the centres, so 600 calls give each centre 100 scans;
            // DoNotOptimize keeps each result from being discarded.
            benchmark::DoNotOptimize(
                linearScan(airports, centres[i % centres.size()], radiusMiles));
        },
        600);
}

void BM_LoadShippedFile(benchmark::State &state)
{
    // Declared outside the loop so the counter reports the row count of the last load.
    qsizetype rows = 0;
    for (auto _ : state) {
        // A fresh database on each iteration, so every load starts from empty.
        AirportDatabase db{AirportFileLocations{}};
        db.loadBundledAirports(shippedFile);
        rows = db.allAirports().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LoadShippedFile)->Unit(benchmark::kMillisecond);

void BM_ParseShippedText(benchmark::State &state)
{
    QFile file(shippedFile);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("airports.tsv not found");
        return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    for (auto _ : state)
        benchmark::DoNotOptimize(AirportDatabase::parse(text));
    // QString stores UTF-16, so its length is doubled to get the bytes processed per pass.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ParseShippedText)->Unit(benchmark::kMillisecond);

void BM_LinearDistanceScan(benchmark::State &state)
{
    const double radiusMiles = static_cast<double>(state.range(0));
    const QList<AirportRecord> &airports = shippedDatabase().allAirports();
    // It rotates the centres in the same order as the baseline, so both see the same mix of busy
    // and empty skies.
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(linearScan(airports, centres[i++ % centres.size()], radiusMiles));
}
BENCHMARK(BM_LinearDistanceScan)->Arg(250)->Unit(benchmark::kMicrosecond);

void BM_AirportsNear(benchmark::State &state)
{
    const double radiusMiles = static_cast<double>(state.range(0));
    const AirportDatabase &db = shippedDatabase();
    // The baseline runs before the timed loop and uses the same radius; it is measured again each
    // time the library calls this function.
    const double baseline = baselineNanoseconds(radiusMiles);

    std::size_t i = 0;
    qsizetype found = 0;
    // A separate clock around the whole loop makes the per-call figure comparable to the baseline
    // measured the same way.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const Centre &c = centres[i++ % centres.size()];
        const QList<NearbyAirport> near = db.airportsNear(c.lat, c.lon, radiusMiles, 40);
        found += near.size();
        benchmark::DoNotOptimize(near.constData());
    }
    const double perCall =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["ns_per_call"] = perCall;
    state.counters["baseline_ns_per_call"] = baseline;
    // Below 1 the search beats the full scan: 2000 ns against 8000 ns gives 0.25.
    state.counters["ratio_to_linear_scan"] = perCall / baseline;
    state.counters["airports_per_call"] = static_cast<double>(found) / state.iterations();
}
// Three radii, largest first; each one gets its own baseline.
BENCHMARK(BM_AirportsNear)->Arg(250)->Arg(50)->Arg(10)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
