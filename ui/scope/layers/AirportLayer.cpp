/*
 * Draws the nearby airports and the user's position. Key collects every scene value the drawing
 * reads, so the picture is redrawn only when two keys differ. Airports are drawn in list order: a
 * runway line when a heading is known, a dot sized by tier, and a code label. The label is skipped
 * when its box meets an earlier label, except for tier 1 and the hovered airport. The user's
 * position is drawn last, over the airports.
 */
#include "AirportLayer.h"

#include "GeoMath.h"
#include "RadarPalette.h"
#include "ScopeDrawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace ScopeDrawing;

AirportLayer::Key AirportLayer::Key::of(const ScopeScene &scene)
{
    const RadarScene &state = scene.state;
    Key key;
    key.centerLat = state.effectiveCenter.lat;
    key.centerLon = state.effectiveCenter.lon;
    key.showAirports = state.showAirports;
    if (state.showAirports) {
        // The list and the hovered id are copied only while airports are shown. While they are
        // hidden, changes to either leave the key equal and cause no redraw.
        key.nearbyAirports = state.nearbyAirports;
        key.hoveredAirportID = state.hoveredAirportID;
    }
    key.userLocation = state.userLocation;
    return key;
}

void AirportLayer::render(QPainter &painter, const ScopeScene &scene)
{
    const RadarScene &state = scene.state;
    const RadarProjection &projection = scene.projection;

    if (state.showAirports) {
        std::vector<QRectF> labelBoxes;
        for (const NearbyAirport &entry : state.nearbyAirports) {
            const AirportRecord &airport = entry.airport;
            const QPointF p = projection.project(airport.lat, airport.lon);
            if (!finite(p))
                continue;
            const bool hovered = state.hoveredAirportID && *state.hoveredAirportID == airport.id();
            const int tier = airport.tier;
            if (airport.runwayHeadingDeg) {
                // Half lengths by tier: 8.5 gives a runway 17 long for tier 1, 13 for tier 2, and
                // 9.6 otherwise.
                const double half = tier == 1 ? 8.5 : (tier == 2 ? 6.5 : 4.8);
                const double h = *airport.runwayHeadingDeg * GeoMath::radiansPerDegree;
                QPainterPath runway;
                // The heading counts clockwise from north with y pointing down. At 90 degrees the
                // line runs from (x − half, y) to (x + half, y); at 0 degrees it is vertical.
                runway.moveTo(p.x() - half * std::sin(h), p.y() + half * std::cos(h));
                runway.lineTo(p.x() + half * std::sin(h), p.y() - half * std::cos(h));
                painter.strokePath(runway,
                                   strokePen(RadarPalette::withOpacity(RadarPalette::airportBlue,
                                                                       hovered ? 1.0 : 0.78),
                                             tier == 1 ? 2.4 : 1.8, Qt::RoundCap, Qt::MiterJoin));
            }
            const double diameter = tier == 1 ? 5.2 : (tier == 2 ? 4.2 : 3.4);
            painter.setPen(Qt::NoPen);
            painter.setBrush(RadarPalette::airportBlue);
            painter.drawEllipse(p, diameter / 2, diameter / 2);

            // A fixed 32 × 13 estimate of the label's extent starting just right of the dot, not
            // measured from the code's text.
            const QRectF box(p.x() + 5, p.y() - 7, 32, 13);
            const bool overlaps = std::any_of(labelBoxes.begin(), labelBoxes.end(),
                                              [&](const QRectF &b) { return b.intersects(box); });
            // Tier 1 and hovered labels are drawn even when they overlap. Their boxes are still
            // recorded, so they can push later labels out.
            if (overlaps && tier != 1 && !hovered)
                continue;
            labelBoxes.push_back(box);
            drawLeading(painter, tier == 1 ? scene.fonts.airportMajor : scene.fonts.airportMinor,
                        RadarPalette::withOpacity(RadarPalette::airportBlue,
                                                  hovered || tier < 3 ? 0.95 : 0.72),
                        QPointF(p.x() + 6, p.y()), airport.code);
        }
    }

    // The user's position, halo then dot.
    if (state.userLocation) {
        const QPointF u = projection.project(state.userLocation->lat, state.userLocation->lon);
        if (finite(u)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(RadarPalette::withOpacity(RadarPalette::userDot, 0.16));
            // A faint halo of radius 8 goes first, then the solid dot of radius 3.2 on top of it.
            painter.drawEllipse(u, 8, 8);
            painter.setBrush(RadarPalette::userDot);
            painter.drawEllipse(u, 3.2, 3.2);
        }
    }
}
