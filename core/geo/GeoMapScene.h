#pragma once

#include "GeoMap.h"

#include <QPointF>
#include <vector>

// The geographic window around a circle on the earth: a latitude band and a
// longitude range that may run past ±180° (tested against each chunk as it
// is and shifted by a full turn either way), or every longitude when the
// circle reaches a pole. Generous by a tenth, since it only culls.
struct GeoWindow
{
    double minLat = 0;
    double maxLat = 0;
    double minLon = 0;
    double maxLon = 0;
    bool allLongitudes = false;

    static GeoWindow around(double lat, double lon, double radiusMiles);

    // Whether a box of the map (quanta at `quantaPerDegree`) may meet the window.
    bool meets(const GeoMap::Chunk &chunk, double quantaPerDegree) const;
};

// What the map layer draws for one view of the scope, in the scope's own
// canvas coordinates: the land rings to fill together (even-odd, so holes
// and the seams between tiles vanish), the coastline (the rings' real
// edges), and the country and state borders. Everything of the chunks that
// meet the view's window; the caller clips to the disc.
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
    std::vector<Run> borderLines;
    std::vector<Run> stateLines;
    int level = 0;

    bool isEmpty() const
    {
        return landRings.empty() && coastLines.empty() && borderLines.empty() && stateLines.empty();
    }

    // Builds the scene for the circle of `radiusMiles` around (lat, lon) at
    // `milesPerPixel`; `project(lat, lon)` is the scope's projection.
    template<typename Project>
    static GeoMapScene build(const GeoMap &map, double lat, double lon, double radiusMiles,
                             double milesPerPixel, const Project &project);

private:
    template<typename Project>
    void addChunk(const GeoMap &map, const GeoMap::Chunk &chunk, bool closed,
                  std::vector<Run> &lines, const Project &project);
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
    const struct
    {
        GeoMap::Layer layer;
        std::vector<Run> GeoMapScene::*lines;
    } layers[] = {{GeoMap::Layer::Land, &GeoMapScene::coastLines},
                  {GeoMap::Layer::Borders, &GeoMapScene::borderLines},
                  {GeoMap::Layer::States, &GeoMapScene::stateLines}};
    for (const auto &layer : layers) {
        for (const GeoMap::Chunk &chunk : map.chunks(scene.level, layer.layer)) {
            if (window.meets(chunk, qpd))
                scene.addChunk(map, chunk, layer.layer == GeoMap::Layer::Land, scene.*layer.lines,
                               project);
        }
    }
    return scene;
}

template<typename Project>
void GeoMapScene::addChunk(const GeoMap &map, const GeoMap::Chunk &chunk, bool closed,
                           std::vector<Run> &lines, const Project &project)
{
    const double degreesPerQuantum = 1.0 / map.quantaPerDegree();
    for (std::uint32_t p = chunk.firstPart; p < chunk.firstPart + chunk.partCount; ++p) {
        const GeoMap::Part &part = map.part(p);
        const int first = int(points.size());
        for (std::uint32_t i = 0; i < part.count; ++i) {
            const GeoMap::Point point = part.at(i);
            points.push_back(project((chunk.minLat + point.dy()) * degreesPerQuantum,
                                     (chunk.minLon + point.dx()) * degreesPerQuantum));
        }
        if (!closed) {
            lines.push_back({first, int(part.count)});
            continue;
        }
        landRings.push_back({first, int(part.count)});
        // The coastline: the ring's runs of real edges, copied so that each
        // is one contiguous polyline. Start after an artificial edge when
        // there is one, so no run wraps round the end of the ring.
        std::uint32_t start = 0;
        for (std::uint32_t i = 0; i < part.count; ++i) {
            if (part.at(i).artificial()) {
                start = (i + 1) % part.count;
                break;
            }
        }
        const int ring = first;
        const int n = int(part.count);
        int runStart = -1;
        for (int k = 0; k <= n; ++k) {
            const int i = (int(start) + k) % n;
            const bool edgeReal = k < n && !part.at(std::uint32_t(i)).artificial();
            if (edgeReal && runStart < 0) {
                runStart = int(points.size());
                const QPointF from = points[std::size_t(ring + i)];
                points.push_back(from);
            }
            if (edgeReal) {
                const QPointF to = points[std::size_t(ring + (i + 1) % n)];
                points.push_back(to);
            } else if (runStart >= 0) {
                lines.push_back({runStart, int(points.size()) - runStart});
                runStart = -1;
            }
        }
    }
}
