// One whole scope frame at the window's default size against a floor measured
// in the same run: clear an image of the same size and blit one prerendered
// 32 x 32 image per aircraft at the same positions. Reported: frame time,
// floor time, ratio.
//
// Frames are drawn as the window's drawing thread draws them: into two images
// in turn, each frame drawing again only where it differs from the frame
// before it in that image (`restored`: the share of the image's pixels put
// back and drawn again, on average), after a warm-up that built the glyphs of
// every heading as minutes of turning traffic do (`glyphs_built`: glyph
// images built per timed frame).
//
// Arguments of the frame rows: aircraft count, device pixel ratio (1 or 2),
// and whether the tag texts change every frame (live altitudes and speeds,
// as in flight) or stay as they are (every tag image comes from its cache).
#include "BenchClock.h"
#include "RadarPalette.h"
#include "RadarScopeCanvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr double milesPerDegreeLat = 69.0934;

struct Fixture
{
    RadarScene scene;
    QList<QPointF> positions; // projected, for the floor
};

Fixture makeFixture(int count)
{
    Fixture f;
    RadarScene &s = f.scene;
    s.canvasSize = QSizeF(1120, 750);
    const ScopeGeometry geometry = ScopeGeometry::forSize(s.canvasSize);
    s.centerPt = geometry.centerPt;
    s.radiusPx = geometry.radiusPx;
    s.background = RadarPalette::windowBg;
    s.radiusMiles = 250;
    s.effectiveCenter = LocationPoint{40.64, -73.78, QStringLiteral("JFK")};
    s.userLocation = LocationPoint{40.7, -74.0, QString()};
    s.showAirports = true;
    s.showCompactTags = true;

    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(0, 1);
    const double lonScale = std::cos(s.effectiveCenter.lat * M_PI / 180);
    const auto place = [&](double miles, double bearing) {
        return std::pair{s.effectiveCenter.lat + miles * std::cos(bearing) / milesPerDegreeLat,
                         s.effectiveCenter.lon +
                             miles * std::sin(bearing) / (milesPerDegreeLat * lonScale)};
    };

    for (int i = 0; i < 40; ++i) {
        NearbyAirport airport;
        const auto [lat, lon] = place(240 * std::sqrt(unit(random)), unit(random) * 2 * M_PI);
        airport.airport =
            AirportRecord{1 + i % 3,
                          QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')),
                          QStringLiteral("KA%1").arg(i),
                          QStringLiteral("Airport"),
                          {},
                          {},
                          lat,
                          lon,
                          100,
                          (i % 2) ? std::optional<double>(unit(random) * 180) : std::nullopt};
        s.nearbyAirports.append(airport);
    }

    const std::array<AircraftSilhouette, 8> fixedWing{
        AircraftSilhouette::narrowbody, AircraftSilhouette::narrowbody,
        AircraftSilhouette::widebody,   AircraftSilhouette::regionalBizJet,
        AircraftSilhouette::turboprop,  AircraftSilhouette::lightProp,
        AircraftSilhouette::heavyQuad,  AircraftSilhouette::glider};
    for (int i = 0; i < count; ++i) {
        PositionedAircraft entry;
        AircraftState &a = entry.aircraft;
        a.editTexts().id =
            QStringLiteral("%1").arg(0xA00000 + i, 6, 16, QLatin1Char('0')).toUpper();
        const double miles = 245 * std::sqrt(unit(random));
        const auto [lat, lon] = place(miles, unit(random) * 2 * M_PI);
        a.renderLat = lat;
        a.renderLon = lon;
        a.renderTrackDeg = unit(random) * 360;
        a.renderAltFt = unit(random) * 40000;
        a.renderSpeedKts = 120 + unit(random) * 380;
        a.silhouette = i < 30 ? AircraftSilhouette(AircraftSilhouette::helicopter)
                              : (i % 97 == 0 ? AircraftSilhouette(AircraftSilhouette::fighter)
                                             : fixedWing[size_t(i) % 8]);
        a.editTexts().typeCode = QStringLiteral("B738");
        a.editTexts().callsign = QStringLiteral("TST%1").arg(i);
        entry.distanceFromCenterMiles = miles;
        s.visible.append(entry);
    }
    std::sort(s.visible.begin(), s.visible.end(), [](const auto &x, const auto &y) {
        return x.distanceFromCenterMiles < y.distanceFromCenterMiles;
    });

    // The followed aircraft with a 220-point trail behind it.
    AircraftState &followed = s.visible[s.visible.size() / 3].aircraft;
    followed.editTexts().flightNumber = QStringLiteral("NB100");
    FollowedFlightDetails details;
    for (int i = 0; i < 220; ++i) {
        const double back = (220 - i) * 0.5; // miles behind
        const double track = followed.renderTrackDeg * M_PI / 180 + 0.004 * i;
        details.trail.append(
            TrailPoint{followed.renderLat - back * std::cos(track) / milesPerDegreeLat,
                       followed.renderLon - back * std::sin(track) / (milesPerDegreeLat * lonScale),
                       i * 180.0, double(i)});
    }
    s.followedAircraftID = followed.id();
    s.followedAircraft = SmoothedAircraft{followed};
    s.followedDetails = details;
    s.hoveredAircraftID = s.visible[5].aircraft.id();

    const RadarProjection projection = s.projection();
    for (const PositionedAircraft &entry : s.visible)
        f.positions.append(projection.project(entry.aircraft.renderLat, entry.aircraft.renderLon));
    return f;
}

// The next frame: rotors turn, aircraft creep along their tracks. With live
// texts every altitude moves by a few feet and every speed by a knot now and
// then, so each tag's second line reads differently from the last frame.
void advance(RadarScene &scene, int frame, bool liveTexts)
{
    int i = 0;
    for (PositionedAircraft &entry : scene.visible) {
        AircraftState &a = entry.aircraft;
        a.rotorPhase += 0.35;
        const double t = a.renderTrackDeg * M_PI / 180;
        a.renderLat += 0.0001 * std::cos(t);
        a.renderLon += 0.0001 * std::sin(t);
        a.renderTrackDeg += (frame % 7 == 0) ? 0.2 : 0.0;
        if (liveTexts) {
            a.renderAltFt += (i % 2 ? 7.0 : -7.0);
            a.renderSpeedKts += (frame + i) % 5 == 0 ? 1.0 : 0.0;
        }
        ++i;
    }
}

// The canvas at the device pixel ratio of the row.
QImage canvasImage(double dpr)
{
    QImage image(int(1120 * dpr), int(750 * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    return image;
}

// The two images the window's frames are drawn into in turn, each with what
// the canvas last drew there, as the drawing thread keeps them: a frame puts
// back the still layers only where the frame before it in that image drew.
struct FrameImages
{
    std::array<QImage, 2> images;
    std::array<RadarScopeCanvas::Retained, 2> retained;
    int next = 0;

    explicit FrameImages(double dpr) : images{canvasImage(dpr), canvasImage(dpr)} {}

    const QImage &draw(RadarScopeCanvas &canvas, const RadarScene &scene)
    {
        const int i = std::exchange(next, 1 - next);
        QPainter painter(&images[size_t(i)]);
        canvas.drawRadarCanvas(painter, scene, &retained[size_t(i)]);
        return images[size_t(i)];
    }
};

// Warms the caches as minutes on screen do: every aircraft is drawn at every
// heading step, so the glyph images of all headings the traffic turns
// through are built (the first frames build them: BM_ScopeColdFrame), then
// the frames the warm-up asks for follow.
void warm(RadarScopeCanvas &canvas, Fixture &fixture, FrameImages &frames, bool liveTexts)
{
    QImage scratch = canvasImage(frames.images[0].devicePixelRatio());
    std::vector<double> tracks;
    for (const PositionedAircraft &entry : fixture.scene.visible)
        tracks.push_back(entry.aircraft.renderTrackDeg);
    for (double turned = 0; turned < 360; turned += GlyphCache::headingStepDeg) {
        for (PositionedAircraft &entry : fixture.scene.visible)
            entry.aircraft.renderTrackDeg += GlyphCache::headingStepDeg;
        QPainter painter(&scratch);
        canvas.drawRadarCanvas(painter, fixture.scene);
    }
    size_t i = 0;
    for (PositionedAircraft &entry : fixture.scene.visible)
        entry.aircraft.renderTrackDeg = tracks[i++];
    for (int frame = 0; frame < 30; ++frame) {
        advance(fixture.scene, frame, liveTexts);
        frames.draw(canvas, fixture.scene);
    }
}

double floorMilliseconds(const QList<QPointF> &positions, QImage &target, int repeats)
{
    const double dpr = target.devicePixelRatio();
    QImage glyph(int(32 * dpr), int(32 * dpr), QImage::Format_ARGB32_Premultiplied);
    glyph.setDevicePixelRatio(dpr);
    glyph.fill(Qt::transparent);
    {
        QPainter p(&glyph);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(RadarPalette::fr24Gold);
        p.drawEllipse(QRectF(4, 4, 24, 24));
    }
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r) {
        target.fill(RadarPalette::windowBg);
        QPainter painter(&target);
        for (const QPointF &p : positions)
            painter.drawImage(QPointF(std::round(p.x()) - 16, std::round(p.y()) - 16), glyph);
    }
    return millisecondsSince(start) / repeats;
}

void BM_ScopeFrame(benchmark::State &state)
{
    const bool liveTexts = state.range(2) != 0;
    Fixture fixture = makeFixture(int(state.range(0)));
    FrameImages frames(double(state.range(1)));
    RadarScopeCanvas canvas;
    warm(canvas, fixture, frames, liveTexts);
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        advance(fixture.scene, ++frame, liveTexts);
        state.ResumeTiming();
        benchmark::DoNotOptimize(frames.draw(canvas, fixture.scene).constBits());
    }
    QImage target = canvasImage(double(state.range(1)));
    const double floorMs = floorMilliseconds(fixture.positions, target, 200);
    state.counters["floor_ms"] = floorMs;
    state.counters["glyph_cache_MB"] = double(canvas.glyphCache().bytesUsed()) / (1024 * 1024);
    state.counters["tags"] = canvas.lastFrameStats().ordinaryTags;
}

void BM_ScopeFrameRatio(benchmark::State &state)
{
    // Frame and floor interleaved in one loop, so both see the same machine state.
    const bool liveTexts = state.range(2) != 0;
    Fixture fixture = makeFixture(int(state.range(0)));
    FrameImages frames(double(state.range(1)));
    QImage target = canvasImage(double(state.range(1))); // the floor's
    RadarScopeCanvas canvas;
    warm(canvas, fixture, frames, liveTexts);
    double frameTotal = 0;
    double floorTotal = 0;
    double restoredTotal = 0;
    int frame = 0;
    const qsizetype imagesBefore = canvas.glyphCache().imageCount();
    for (auto _ : state) {
        advance(fixture.scene, ++frame, liveTexts);
        const auto start = std::chrono::steady_clock::now();
        frames.draw(canvas, fixture.scene);
        frameTotal += millisecondsSince(start);
        restoredTotal += double(canvas.lastFrameStats().restoredPixels);
        floorTotal += floorMilliseconds(fixture.positions, target, 1);
    }
    const double n = double(state.iterations());
    state.counters["frame_ms"] = frameTotal / n;
    state.counters["floor_ms"] = floorTotal / n;
    state.counters["ratio"] = frameTotal / floorTotal;
    state.counters["tags"] = canvas.lastFrameStats().ordinaryTags;
    state.counters["glyphs_built"] = double(canvas.glyphCache().imageCount() - imagesBefore) / n;
    // Of the image's pixels, the share a frame put back from the still layers
    // and drew again, on average.
    state.counters["restored"] = restoredTotal / n / double(target.width() * target.height());
}

// The scope locked on the followed aircraft with the base map on: the centre
// moves with the aircraft every frame (here about 0.4 miles a second, thrice an
// airliner's pace), as do the map and airports under the aircraft. Frame against
// the floor in one loop. Arguments: aircraft and device pixel ratio.
void BM_ScopeLockedFrameRatio(benchmark::State &state)
{
    Fixture fixture = makeFixture(int(state.range(0)));
    RadarScene &scene = fixture.scene;
    scene.showMap = true;
    FrameImages frames(double(state.range(1)));
    QImage target = canvasImage(double(state.range(1))); // the floor's
    RadarScopeCanvas canvas;
    const auto lock = [&] {
        const AircraftState &followed = scene.visible[scene.visible.size() / 3].aircraft;
        scene.effectiveCenter.lat = followed.renderLat;
        scene.effectiveCenter.lon = followed.renderLon;
    };
    lock();
    warm(canvas, fixture, frames, true);
    double frameTotal = 0;
    double floorTotal = 0;
    int frame = 0;
    for (auto _ : state) {
        advance(scene, ++frame, true);
        lock();
        const auto start = std::chrono::steady_clock::now();
        frames.draw(canvas, scene);
        frameTotal += millisecondsSince(start);
        floorTotal += floorMilliseconds(fixture.positions, target, 1);
    }
    const double n = double(state.iterations());
    state.counters["frame_ms"] = frameTotal / n;
    state.counters["floor_ms"] = floorTotal / n;
    state.counters["ratio"] = frameTotal / floorTotal;
}

// The glyphs alone: every aircraft's glyph composited through the cache onto
// a cleared canvas, against the floor of one 32 x 32 blit per aircraft, in
// one loop. Arguments: aircraft and device pixel ratio.
void BM_GlyphCompositing(benchmark::State &state)
{
    Fixture fixture = makeFixture(int(state.range(0)));
    QImage target = canvasImage(double(state.range(1)));
    GlyphCache cache;
    const auto drawAll = [&] {
        target.fill(RadarPalette::windowBg);
        QPainter painter(&target);
        qsizetype i = 0;
        for (const PositionedAircraft &entry : fixture.scene.visible) {
            const AircraftState &a = entry.aircraft;
            cache.draw(painter, a.silhouette, fixture.positions[i++], a.renderTrackDeg,
                       a.rotorPhase, 0.72, RadarPalette::fr24Gold, RadarPalette::iconStroke);
        }
    };
    drawAll();
    double glyphTotal = 0;
    double floorTotal = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        drawAll();
        glyphTotal += millisecondsSince(start);
        floorTotal += floorMilliseconds(fixture.positions, target, 1);
    }
    const double n = double(state.iterations());
    state.counters["glyphs_ms"] = glyphTotal / n;
    state.counters["floor_ms"] = floorTotal / n;
    state.counters["ratio"] = glyphTotal / floorTotal;
}

void BM_ScopeMapOnly(benchmark::State &state)
{
    // The part of every frame that does not depend on the aircraft: the map
    // layer put on the canvas, against clearing the canvas (the floor's share).
    Fixture fixture = makeFixture(10);
    fixture.scene.visible.clear();
    fixture.scene.followedAircraftID.reset();
    fixture.scene.followedAircraft.reset();
    fixture.scene.followedDetails.reset();
    fixture.scene.hoveredAircraftID.reset();
    QImage target(1120, 750, QImage::Format_ARGB32_Premultiplied);
    RadarScopeCanvas canvas;
    {
        QPainter painter(&target);
        canvas.drawRadarCanvas(painter, fixture.scene);
    }
    double mapTotal = 0;
    double clearTotal = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            QPainter painter(&target);
            canvas.drawRadarCanvas(painter, fixture.scene);
        }
        mapTotal += millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        target.fill(RadarPalette::windowBg);
        clearTotal += millisecondsSince(start);
        benchmark::DoNotOptimize(target.constBits());
    }
    const double n = double(state.iterations());
    state.counters["map_ms"] = mapTotal / n;
    state.counters["clear_ms"] = clearTotal / n;
}

void BM_ScopeColdFrame(benchmark::State &state)
{
    // The first frame after start: every glyph image and the map layer are built.
    Fixture fixture = makeFixture(int(state.range(0)));
    QImage target(1120, 750, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RadarScopeCanvas canvas;
        QPainter painter(&target);
        canvas.drawRadarCanvas(painter, fixture.scene);
    }
}

} // namespace

// {aircraft, device pixel ratio, live texts}
BENCHMARK(BM_ScopeFrame)
    ->ArgNames({"aircraft", "dpr", "live"})
    ->ArgsProduct({{100, 500, 1500, 10000}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScopeFrameRatio)
    ->ArgNames({"aircraft", "dpr", "live"})
    ->ArgsProduct({{100, 500, 1500, 10000}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScopeLockedFrameRatio)
    ->ArgNames({"aircraft", "dpr"})
    ->ArgsProduct({{500}, {1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphCompositing)
    ->ArgNames({"aircraft", "dpr"})
    ->ArgsProduct({{100, 500, 1500}, {1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScopeMapOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScopeColdFrame)->Arg(1500)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
