#include "ScopeMapLayer.h"

#include "GeoMapScene.h"
#include "RadarPalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>

namespace ScopeMapLayer {

namespace {

// A run's points without those within a third of a pixel of the last one
// kept (its last point always stays): below what the screen can show, and
// dense coasts at large radii have many.
void thinned(const GeoMapScene &scene, const GeoMapScene::Run &run, std::vector<QPointF> &out)
{
    out.clear();
    const QPointF *points = scene.points.data() + run.first;
    out.push_back(points[0]);
    for (int i = 1; i < run.count; ++i) {
        const QPointF d = points[i] - out.back();
        if (d.x() * d.x() + d.y() * d.y() >= 1.0 / 9 || i == run.count - 1)
            out.push_back(points[i]);
    }
}

void strokeRuns(QPainter &painter, const GeoMapScene &scene,
                const std::vector<GeoMapScene::Run> &runs, const QColor &color, double width)
{
    if (runs.empty())
        return;
    // Cosmetic hairlines: the raster engine draws them far faster than the
    // outline of a wide pen.
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    std::vector<QPointF> points;
    for (const GeoMapScene::Run &run : runs) {
        thinned(scene, run, points);
        painter.drawPolyline(points.data(), int(points.size()));
    }
}

} // namespace

void paint(QPainter &painter, const RadarProjection &projection, const GeoMap &map)
{
    if (!(projection.radiusPx > 0) || !(projection.radiusMiles > 0))
        return;
    const RadarProjection::Prepared prepared = projection.prepared();
    const GeoMapScene scene = GeoMapScene::build(
        map, projection.centerLat, projection.centerLon, projection.radiusMiles,
        std::max(projection.radiusMiles, 0.5) / projection.radiusPx,
        [&prepared](double lat, double lon) { return prepared.project(lat, lon); });
    if (scene.isEmpty())
        return;

    painter.save();
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    QPainterPath disc;
    disc.addEllipse(projection.centerPt, projection.radiusPx, projection.radiusPx);
    painter.setClipPath(disc, Qt::IntersectClip);

    if (!scene.landRings.empty()) {
        // All rings in one even-odd path: holes stay open and the tiles the
        // land is cut into join without seams.
        QPainterPath land;
        land.setFillRule(Qt::OddEvenFill);
        std::vector<QPointF> points;
        for (const GeoMapScene::Run &run : scene.landRings) {
            thinned(scene, run, points);
            land.moveTo(points[0]);
            for (std::size_t i = 1; i < points.size(); ++i)
                land.lineTo(points[i]);
            land.closeSubpath();
        }
        // Filled without antialiasing, which costs a fraction: the
        // antialiased coastline drawn over its edge smooths it. Where a ring
        // meets its copy across the antimeridian, the two edges may leave a
        // column of pixels to neither: the cuts are drawn over in land.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(land, RadarPalette::mapLand);
        strokeRuns(painter, scene, scene.cutLines, RadarPalette::mapLand, 1.0);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
    }
    strokeRuns(painter, scene, scene.stateLines, RadarPalette::mapStateBorder, 0.6);
    strokeRuns(painter, scene, scene.borderLines, RadarPalette::mapBorder, 0.7);
    strokeRuns(painter, scene, scene.coastLines, RadarPalette::mapCoastline, 0.9);
    painter.restore();
}

} // namespace ScopeMapLayer
