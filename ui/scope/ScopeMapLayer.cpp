#include "ScopeMapLayer.h"

#include "GeoMapScene.h"
#include "RadarPalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>

namespace ScopeMapLayer {

namespace {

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
    for (const GeoMapScene::Run &run : runs)
        painter.drawPolyline(scene.points.data() + run.first, run.count);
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
        for (const GeoMapScene::Run &run : scene.landRings) {
            const QPointF *points = scene.points.data() + run.first;
            land.moveTo(points[0]);
            for (int i = 1; i < run.count; ++i)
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
