// The map under the scope. Rebuild: one frame that must renew the still
// backdrop (the radius nudged each time, as a camera locked on a moving
// aircraft renews it on every frame) with the map against the same frame
// without it, at 2, 50 and 250 miles over the Norwegian coast. Steady: an
// ordinary frame with 300 aircraft, map on against off (the map lives in the
// cached backdrop, so the ratio should be 1). Load: reading the compiled-in
// map. Frames are timed interleaved in one loop, so both sides of each ratio
// see the same machine.
#include "GeoMap.h"
#include "RadarPalette.h"
#include "RadarScopeCanvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QResource>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

RadarScene coastScene(double radiusMiles, int aircraftCount)
{
    RadarScene s;
    s.canvasSize = QSizeF(1120, 750);
    const ScopeGeometry geometry = ScopeGeometry::forSize(s.canvasSize);
    s.centerPt = geometry.centerPt;
    s.radiusPx = geometry.radiusPx;
    s.background = RadarPalette::windowBg;
    s.radiusMiles = radiusMiles;
    // Bergen, where the fjords make the densest coast of the map.
    s.effectiveCenter = LocationPoint{60.29, 5.22, QStringLiteral("BGO")};
    std::mt19937 random(99);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < aircraftCount; ++i) {
        PositionedAircraft entry;
        AircraftState &a = entry.aircraft;
        a.editTexts().id =
            QStringLiteral("%1").arg(0xB00000 + i, 6, 16, QLatin1Char('0')).toUpper();
        const double miles = radiusMiles * 0.98 * std::sqrt(unit(random));
        const double bearing = unit(random) * 2 * M_PI;
        a.renderLat = s.effectiveCenter.lat + miles * std::cos(bearing) / 69.09;
        a.renderLon =
            s.effectiveCenter.lon +
            miles * std::sin(bearing) / (69.09 * std::cos(s.effectiveCenter.lat * M_PI / 180));
        a.renderTrackDeg = unit(random) * 360;
        a.renderAltFt = 1000 + unit(random) * 38000;
        a.renderSpeedKts = 120 + unit(random) * 380;
        a.silhouette = AircraftSilhouette::narrowbody;
        a.editTexts().typeCode = QStringLiteral("B738");
        a.editTexts().callsign = QStringLiteral("NOR%1").arg(i);
        entry.distanceFromCenterMiles = miles;
        s.visible.append(entry);
    }
    return s;
}

double millisecondsOf(RadarScopeCanvas &canvas, QImage &target, const RadarScene &scene)
{
    const auto start = Clock::now();
    {
        QPainter painter(&target);
        canvas.drawRadarCanvas(painter, scene);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_MapRebuild(benchmark::State &state)
{
    RadarScene withMap = coastScene(double(state.range(0)), 0);
    withMap.showMap = true;
    RadarScene without = withMap;
    without.showMap = false;
    QImage target(1120, 750, QImage::Format_RGB32);
    RadarScopeCanvas mapCanvas, plainCanvas;
    GeoMap::builtIn(); // loaded once, as on the first frame
    double mapTotal = 0, plainTotal = 0;
    int frame = 0;
    for (auto _ : state) {
        // A new radius renews the backdrop on both sides.
        const double radius = double(state.range(0)) * (1 + 1e-6 * (++frame % 2));
        withMap.radiusMiles = radius;
        without.radiusMiles = radius;
        mapTotal += millisecondsOf(mapCanvas, target, withMap);
        plainTotal += millisecondsOf(plainCanvas, target, without);
        benchmark::DoNotOptimize(target.constBits());
    }
    const double n = double(state.iterations());
    state.counters["map_frame_ms"] = mapTotal / n;
    state.counters["plain_frame_ms"] = plainTotal / n;
    state.counters["map_layer_ms"] = (mapTotal - plainTotal) / n;
    state.counters["ratio"] = mapTotal / plainTotal;
}

void BM_MapSteadyFrame(benchmark::State &state)
{
    RadarScene withMap = coastScene(50, 300);
    withMap.showMap = true;
    RadarScene without = withMap;
    without.showMap = false;
    QImage target(1120, 750, QImage::Format_RGB32);
    RadarScopeCanvas mapCanvas, plainCanvas;
    for (int i = 0; i < 10; ++i) {
        millisecondsOf(mapCanvas, target, withMap);
        millisecondsOf(plainCanvas, target, without);
    }
    double mapTotal = 0, plainTotal = 0;
    for (auto _ : state) {
        for (RadarScene *scene : {&withMap, &without}) {
            for (PositionedAircraft &entry : scene->visible)
                entry.aircraft.renderTrackDeg += 0.1;
        }
        mapTotal += millisecondsOf(mapCanvas, target, withMap);
        plainTotal += millisecondsOf(plainCanvas, target, without);
        benchmark::DoNotOptimize(target.constBits());
    }
    const double n = double(state.iterations());
    state.counters["map_on_ms"] = mapTotal / n;
    state.counters["map_off_ms"] = plainTotal / n;
    state.counters["ratio"] = mapTotal / plainTotal;
}

void BM_MapLoad(benchmark::State &state)
{
    const QResource resource(QStringLiteral(":/geomap.bin"));
    const QByteArray bytes = QByteArray::fromRawData(
        reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size()));
    for (auto _ : state) {
        const GeoMap map = GeoMap::fromBytes(bytes);
        benchmark::DoNotOptimize(map.levelCount());
    }
    state.counters["resource_MB"] = double(bytes.size()) / (1024 * 1024);
}

} // namespace

BENCHMARK(BM_MapRebuild)->Arg(2)->Arg(50)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapSteadyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapLoad)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
