#pragma once

#include "ScopeScene.h"

#include <QPointF>
#include <QString>
#include <optional>

// The followed aircraft, when it is outside the circle: a small chevron just
// inside the rim in its bearing, pointing out, with its distance beside it,
// so following never points at nothing. Nothing to cache: a handful of
// strokes a frame.
class OffScopeMarkerLayer final : public ScopeLayer
{
public:
    struct Placement
    {
        QPointF tip;          // on the rim, where the chevron points
        double bearingRad{0}; // from the centre, clockwise from north (up)
        QPointF labelCenter;  // of the distance text, inside the chevron
        QString label;        // "42 mi"
    };

    // Where the marker goes, or nothing when no aircraft is followed or the
    // followed one is inside the circle (or cannot be placed).
    static std::optional<Placement> placement(const RadarScene &state);

    void render(QPainter &painter, const ScopeScene &scene) override;
};
