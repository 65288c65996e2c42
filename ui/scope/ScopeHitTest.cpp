/*
 * Turns pointer positions and scroll deltas into scope actions. Aircraft and airports are
 * projected to screen points, and nearestWithin picks the closest point inside a radius;
 * aircraftAt, hoverTarget and clickSelection build on it. Scroll input becomes points, then a zoom
 * factor, then a new radius.
 */
#include "ScopeHitTest.h"

#include <algorithm>
#include <cmath>

namespace ScopeHitTest {

std::optional<qsizetype> nearestWithin(const QList<QPointF> &points, QPointF pointer,
                                       double threshold)
{
    std::optional<qsizetype> best;
    double bestDistance = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double d = std::hypot(points[i].x() - pointer.x(), points[i].y() - pointer.y());
        // The strict < keeps the earlier index on a tie, and bestDistance is only read once best
        // is set. A NaN distance fails d <= threshold, so it is skipped.
        if (d <= threshold && (!best || d < bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

std::optional<QString> aircraftAt(const RadarProjection &projection,
                                  const QList<PositionedAircraft> &visible, QPointF pointer,
                                  double threshold)
{
    QList<QPointF> points;
    points.reserve(visible.size());
    for (const PositionedAircraft &entry : visible)
        points.append(projection.project(entry.aircraft.renderLat, entry.aircraft.renderLon));
    if (const auto index = nearestWithin(points, pointer, threshold))
        return visible[*index].id();
    return std::nullopt;
}

HoverTarget hoverTarget(const RadarProjection &projection, const QList<PositionedAircraft> &visible,
                        const QList<NearbyAirport> &nearbyAirports, bool showAirports,
                        QPointF pointer)
{
    const double fromCenter =
        std::hypot(pointer.x() - projection.centerPt.x(), pointer.y() - projection.centerPt.y());
    // Written as a negation so that a NaN distance also hovers nothing. With radiusPx 100, a
    // pointer 107 from the centre is tested and one 109 away is not.
    if (!(fromCenter <= projection.radiusPx + hoverZoneMargin))
        return {};
    if (auto aircraft = aircraftAt(projection, visible, pointer, aircraftHoverPoints))
        return {std::move(aircraft), std::nullopt};
    if (!showAirports)
        return {};
    QList<QPointF> points;
    points.reserve(nearbyAirports.size());
    for (const NearbyAirport &entry : nearbyAirports)
        points.append(projection.project(entry.airport.lat, entry.airport.lon));
    if (const auto index = nearestWithin(points, pointer, airportHoverPoints))
        return {std::nullopt, nearbyAirports[*index].airport.id()};
    return {};
}

bool isClick(QPointF translation)
{
    return std::hypot(translation.x(), translation.y()) <= dragThresholdPoints;
}

std::optional<QString> clickSelection(const RadarProjection &projection,
                                      const QList<PositionedAircraft> &visible,
                                      const std::optional<QString> &followedAircraftID,
                                      QPointF pointer)
{
    auto picked = aircraftAt(projection, visible, pointer, clickPickPoints);
    // Comparing the optionals, a click on the followed aircraft gives nullopt, which unfollows it.
    if (picked && picked == followedAircraftID)
        return std::nullopt;
    return picked;
}

double scrollPoints(QPoint pixelDelta, QPoint angleDelta)
{
    // isNull checks both axes, so a purely horizontal pixel scroll returns 0 and never falls back
    // to the angle.
    if (!pixelDelta.isNull())
        return pixelDelta.y();
    return angleDelta.y() * pointsPerAngleUnit;
}

bool zoomsOnScroll(double dy)
{
    return std::abs(dy) > minimumScrollPoints;
}

double scrollZoomFactor(double dy)
{
    if (std::isnan(dy))
        return 1.0;
    // dy 10 gives 0.88 and dy -10 gives 1.12. dy 20 gives 0.76, which is raised to 0.86. Infinite
    // dy lands on one of the bounds.
    const double raw = 1 - 0.012 * dy;
    if (raw >= 1.16)
        return 1.16;
    return std::max(raw, 0.86);
}

double zoomedRadiusMiles(double radiusMiles, double dy)
{
    const double zoomed = radiusMiles * scrollZoomFactor(dy);
    // The factor is always finite, so only an overflowing product or a non-finite radius reaches
    // this line. An infinite or NaN radius is returned unchanged.
    if (!std::isfinite(zoomed))
        return std::isfinite(radiusMiles) ? std::clamp(radiusMiles, 2.0, 250.0) : radiusMiles;
    return std::clamp(zoomed, 2.0, 250.0);
}

} // namespace ScopeHitTest
