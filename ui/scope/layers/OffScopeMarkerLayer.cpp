/*
 * Places and draws the marker for a followed aircraft that lies outside the circle. placement()
 * projects the aircraft's smoothed position, takes the direction from the centre, and derives the
 * chevron tip just inside the rim, the bearing, and the distance label further in. render()
 * rebuilds the direction from that bearing, strokes the chevron and label in the selected colour,
 * reports both areas to the scene as overlays and flags the marker in the frame stats.
 */
#include "OffScopeMarkerLayer.h"

#include "GeoMath.h"
#include "NumberText.h"
#include "RadarPalette.h"
#include "ScopeDrawing.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace {

constexpr double chevronDepth = 9;  // from the tip back towards the centre
constexpr double chevronHalf = 6.5; // sideways, each arm
constexpr double labelInset = 24;   // of the label's centre from the rim

} // namespace

std::optional<OffScopeMarkerLayer::Placement>
OffScopeMarkerLayer::placement(const RadarScene &state)
{
    if (!state.followedAircraft)
        return std::nullopt;
    const SmoothedAircraft &a = *state.followedAircraft;
    const QPointF p = state.projection().project(a.renderLat, a.renderLon);
    const QPointF offset = p - state.centerPt;
    const double lengthPx = std::hypot(offset.x(), offset.y());
    // Nothing is placed when the projected length is not finite, when the aircraft is on or inside
    // the circle, or when the radius is zero, negative or NaN; the negated test also catches NaN.
    if (!std::isfinite(lengthPx) || lengthPx <= state.radiusPx || !(state.radiusPx > 0))
        return std::nullopt;
    const QPointF unit = offset / lengthPx;
    const double miles = GeoMath::distanceMiles(
        state.effectiveCenter.lat, state.effectiveCenter.lon, a.renderLat, a.renderLon);
    Placement placed;
    // The tip sits 1.5 points inside the rim along the direction to the aircraft.
    placed.tip = state.centerPt + unit * (state.radiusPx - 1.5);
    // atan2(x, -y) measures clockwise from up, since screen y grows downwards: unit (1, 0) gives
    // pi/2 (east), (0, 1) gives pi (south); negative results are wrapped into [0, 2pi).
    placed.bearingRad = std::atan2(unit.x(), -unit.y());
    if (placed.bearingRad < 0)
        placed.bearingRad += 2 * std::numbers::pi;
    placed.labelCenter = state.centerPt + unit * (state.radiusPx - labelInset);
    // Whole miles with no decimals, from the great-circle distance to the effective centre rather
    // than from pixels.
    placed.label = NumberText::fixed(miles, 0) + QStringLiteral(" mi");
    return placed;
}

void OffScopeMarkerLayer::render(QPainter &painter, const ScopeScene &scene)
{
    const std::optional<Placement> placed = placement(scene.state);
    if (!placed)
        return;
    // Turns the bearing back into a screen direction, the inverse of the atan2 in placement();
    // across is that direction turned a quarter.
    const QPointF unit(std::sin(placed->bearingRad), -std::cos(placed->bearingRad));
    const QPointF across(-unit.y(), unit.x());
    // The arms end chevronDepth back towards the centre, so the point of the chevron faces
    // outwards.
    const QPointF back = placed->tip - unit * chevronDepth;
    QPainterPath chevron;
    chevron.moveTo(back + across * chevronHalf);
    chevron.lineTo(placed->tip);
    chevron.lineTo(back - across * chevronHalf);
    // The pen, brush and font set here are undone by restore(), so later layers do not inherit
    // them.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        ScopeDrawing::strokePen(RadarPalette::fr24Selected, 2.2, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
    ScopeDrawing::drawCentred(painter, scene.fonts.ringLabel, RadarPalette::fr24Selected,
                              placed->labelCenter, placed->label);
    painter.restore();
    const ScopeFont &font = scene.fonts.ringLabel;
    // The label's box is its text advance by ascent plus descent, centred on labelCenter as
    // drawCentred() draws it.
    const QSizeF label(font.metrics.horizontalAdvance(placed->label), font.ascent + font.descent);
    scene.noteOverlay(chevron.boundingRect().adjusted(-3, -3, 3, 3));
    scene.noteOverlay(
        QRectF(placed->labelCenter - QPointF(label.width(), label.height()) / 2, label)
            .adjusted(-4, -4, 4, 4));
    scene.stats->offScopeMarker = true;
}
