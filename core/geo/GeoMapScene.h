#pragma once

#include "GeoMap.h"

#include <QPointF>
#include <array>
#include <vector>

// The geographic box around a circle on the earth, with a margin of
// `marginDegrees` on every side: a latitude band and a longitude range that
// may run past ±180° (so a chunk is tested as it is and shifted by a full
// turn either way), or every longitude, -180° to 180°, when the circle comes
// near a pole.
struct GeoWindow
{
    // Wider than any stored segment is long, so whatever clipping to the box
    // changes lies outside the circle.
    static constexpr double marginDegrees = 0.6;

    double minLat = 0;
    double maxLat = 0;
    double minLon = 0;
    double maxLon = 0;
    bool allLongitudes = false;

    static GeoWindow around(double lat, double lon, double radiusMiles);

    // The shifts, in degrees of longitude, at which a box of the map (quanta
    // at `quantaPerDegree`) meets the window; `count` of them.
    struct Shifts
    {
        std::array<double, 3> degrees{};
        int count = 0;
    };
    Shifts shiftsMeeting(std::int32_t minLon, std::int32_t minLat, std::int32_t maxLon,
                         std::int32_t maxLat, double quantaPerDegree) const;
};

// What the map layer draws for one view of the scope, in the scope's own
// canvas coordinates: the land rings clipped to the window, to fill together
// (even-odd, so holes stay open and the copies of a ring either side of the
// antimeridian join without a seam), the coastline (the rings' real edges),
// and the country and state borders near the window. The caller clips to the
// disc.
struct GeoMapScene
{
    struct Run
    {
        int first = 0;
        int count = 0;
    };

    std::vector<QPointF> points;
    std::vector<Run> landRings;
    std::vector<Run> coastLines;
    // The rings' artificial edges (the window's sides, the antimeridian):
    // land lies on both sides of those inside the disc.
    std::vector<Run> cutLines;
    std::vector<Run> borderLines;
    std::vector<Run> stateLines;
    int level = 0;

    bool isEmpty() const
    {
        return landRings.empty() && coastLines.empty() && borderLines.empty() && stateLines.empty();
    }

    // A ring's vertex in degrees; the flag belongs to the edge leaving it.
    struct Vertex
    {
        double lon = 0;
        double lat = 0;
        bool artificial = false;
    };

    // One land ring shifted by `shiftDegrees` and clipped to the window
    // (Sutherland-Hodgman on each side, after passing over the pieces that
    // lie wholly beyond one side); edges along the window's sides are
    // artificial. Artificial edges longer than half a degree are split, so
    // they may be drawn straight after projection. `out` is replaced.
    static void clipRing(const GeoMap &map, const GeoMap::Chunk &ring, double shiftDegrees,
                         const GeoWindow &window, std::vector<Vertex> &out,
                         std::vector<Vertex> &scratch);

    // Builds the scene for the circle of `radiusMiles` around (lat, lon) at
    // `milesPerPixel`; `project(lat, lon)` is the scope's projection.
    template<typename Project>
    static GeoMapScene build(const GeoMap &map, double lat, double lon, double radiusMiles,
                             double milesPerPixel, const Project &project);

private:
    template<typename Project>
    void addRing(const std::vector<Vertex> &ring, const Project &project);
    template<typename Project>
    void addLine(const GeoMap &map, const GeoMap::Chunk &chunk, std::vector<Run> &lines,
                 const Project &project);
};

template<typename Project>
GeoMapScene GeoMapScene::build(const GeoMap &map, double lat, double lon, double radiusMiles,
                               double milesPerPixel, const Project &project)
{
    GeoMapScene scene;
    if (!map.isValid())
        return scene;
    scene.level = map.levelForScale(milesPerPixel);
    const GeoWindow window = GeoWindow::around(lat, lon, radiusMiles);
    const double qpd = map.quantaPerDegree();
    std::vector<Vertex> ring, scratch;
    for (const GeoMap::Chunk &chunk : map.chunks(scene.level, GeoMap::Layer::Land)) {
        const GeoWindow::Shifts shifts =
            window.shiftsMeeting(chunk.minLon, chunk.minLat, chunk.maxLon, chunk.maxLat, qpd);
        for (int s = 0; s < shifts.count; ++s) {
            clipRing(map, chunk, shifts.degrees[std::size_t(s)], window, ring, scratch);
            scene.addRing(ring, project);
        }
    }
    const struct
    {
        GeoMap::Layer layer;
        std::vector<Run> GeoMapScene::*lines;
    } lineLayers[] = {{GeoMap::Layer::Borders, &GeoMapScene::borderLines},
                      {GeoMap::Layer::States, &GeoMapScene::stateLines}};
    for (const auto &layer : lineLayers) {
        for (const GeoMap::Chunk &chunk : map.chunks(scene.level, layer.layer)) {
            if (window.shiftsMeeting(chunk.minLon, chunk.minLat, chunk.maxLon, chunk.maxLat, qpd)
                    .count > 0)
                scene.addLine(map, chunk, scene.*layer.lines, project);
        }
    }
    return scene;
}

template<typename Project>
void GeoMapScene::addRing(const std::vector<Vertex> &ring, const Project &project)
{
    const int n = int(ring.size());
    if (n < 3)
        return;
    const int first = int(points.size());
    for (const Vertex &v : ring)
        points.push_back(project(v.lat, v.lon));
    landRings.push_back({first, n});
    // The coastline and the cuts: the ring's runs of real and of artificial
    // edges, copied so that each is one contiguous polyline. Start after an
    // artificial edge when there is one, so that no run of real edges wraps
    // round the end of the ring.
    int start = 0;
    for (int i = 0; i < n; ++i) {
        if (ring[std::size_t(i)].artificial) {
            start = (i + 1) % n;
            break;
        }
    }
    int runStart = -1;
    bool runReal = false;
    for (int k = 0; k <= n; ++k) {
        const int i = (start + k) % n;
        const bool real = !ring[std::size_t(i)].artificial;
        if (runStart >= 0 && (k == n || real != runReal)) {
            (runReal ? coastLines : cutLines).push_back({runStart, int(points.size()) - runStart});
            runStart = -1;
        }
        if (k == n)
            break;
        if (runStart < 0) {
            runStart = int(points.size());
            runReal = real;
            const QPointF from = points[std::size_t(first + i)];
            points.push_back(from);
        }
        const QPointF to = points[std::size_t(first + (i + 1) % n)];
        points.push_back(to);
    }
}

template<typename Project>
void GeoMapScene::addLine(const GeoMap &map, const GeoMap::Chunk &chunk, std::vector<Run> &lines,
                          const Project &project)
{
    const double degreesPerQuantum = 1.0 / map.quantaPerDegree();
    for (std::uint32_t p = chunk.firstPart; p < chunk.firstPart + chunk.partCount; ++p) {
        const GeoMap::Part &part = map.part(p);
        const int first = int(points.size());
        for (std::uint32_t i = 0; i < part.count; ++i) {
            const GeoMap::Point point = part.at(i);
            points.push_back(project((part.minLat + point.dy()) * degreesPerQuantum,
                                     (part.minLon + point.dx()) * degreesPerQuantum));
        }
        if (part.count >= 2)
            lines.push_back({first, int(part.count)});
    }
}
