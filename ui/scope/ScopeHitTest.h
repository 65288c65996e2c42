#pragma once

#include "NearbyAirport.h"
#include "PositionedAircraft.h"
#include "RadarProjection.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <optional>

// What the pointer is over on the scope, what a click selects and how much a
// scroll zooms: pure functions of the scope's state and the pointer.
namespace ScopeHitTest {

inline constexpr double aircraftHoverPoints = 16;
inline constexpr double airportHoverPoints = 12;
inline constexpr double hoverZoneMargin = 8;
inline constexpr double clickPickPoints = 18;
inline constexpr double dragThresholdPoints = 10;
inline constexpr double minimumScrollPoints = 0.01;
// A wheel without pixel deltas reports eighths of a degree, 120 per notch;
// one notch counts as 10 points of scrolling (a 12 % zoom step).
inline constexpr double pointsPerAngleUnit = 10.0 / 120.0;

// Index of the point nearest to `pointer` within `threshold` (inclusive); on a
// tie the earlier one wins.
std::optional<qsizetype> nearestWithin(const QList<QPointF> &points, QPointF pointer,
                                       double threshold);

std::optional<QString> aircraftAt(const RadarProjection &projection,
                                  const QList<PositionedAircraft> &visible, QPointF pointer,
                                  double threshold);

struct HoverTarget
{
    std::optional<QString> aircraftID;
    std::optional<QString> airportID;
    friend bool operator==(const HoverTarget &, const HoverTarget &) = default;
};

// Aircraft within 16 points win over airports within 12 (only when shown);
// nothing is hovered farther than 8 points outside the disc.
HoverTarget hoverTarget(const RadarProjection &projection, const QList<PositionedAircraft> &visible,
                        const QList<NearbyAirport> &nearbyAirports, bool showAirports,
                        QPointF pointer);

// A press and release count as a click when they lie at most 10 points apart.
bool isClick(QPointF translation);

// The id to follow after a click at `pointer`: the aircraft within 18 points,
// or none for empty space and for the followed aircraft itself (unfollow).
std::optional<QString> clickSelection(const RadarProjection &projection,
                                      const QList<PositionedAircraft> &visible,
                                      const std::optional<QString> &followedAircraftID,
                                      QPointF pointer);

// The vertical scroll amount in points: pixel deltas when the device gives
// them, otherwise the wheel angle mapped by pointsPerAngleUnit. Positive is
// away from the user.
double scrollPoints(QPoint pixelDelta, QPoint angleDelta);

// Whether a scroll of dy points zooms at all (|dy| > 0.01).
bool zoomsOnScroll(double dy);

// 1 - 0.012 dy, held within 0.86 … 1.16.
double scrollZoomFactor(double dy);

// The radius after a scroll of dy points, held within 2 … 250 miles.
double zoomedRadiusMiles(double radiusMiles, double dy);

} // namespace ScopeHitTest
