#pragma once

#include "AircraftSilhouette.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

// Top-down aircraft glyphs. Shapes live in glyph units: origin at the
// aircraft's reference point, x to the right wing, y down, nose towards -y.
namespace AircraftSilhouettes {

// Draws one glyph at `center`, turned clockwise by `headingDeg` (0 = nose up)
// and scaled by `scale` canvas points per glyph unit. `rotorPhase` (radians)
// turns the helicopter's blades. The painter's state is restored afterwards.
void draw(QPainter &painter, AircraftSilhouette silhouette, QPointF center, double headingDeg,
          double rotorPhase, double scale, const QColor &fillColor, const QColor &strokeColor);

// The pieces the glyph cache renders separately; each draws on a painter that
// is already placed, turned and scaled into glyph units.
enum class Part { whole, airframe, rotor };
void drawPlaced(QPainter &painter, AircraftSilhouette silhouette, double rotorPhase,
                const QColor &fillColor, const QColor &strokeColor, Part part = Part::whole);

// The rotor mast in glyph units; the helicopter's blades and hub turn around it.
inline constexpr QPointF rotorMast{0.0, -1.4};

// Blades and hub of a helicopter, drawn around the mast at the painter's origin.
void drawRotor(QPainter &painter, double rotorPhase, const QColor &fillColor,
               const QColor &strokeColor);

// The outline of a fixed-wing class (engine pods included), in glyph units.
// Empty for the helicopter, which is drawn in several layers.
QPainterPath shapePath(AircraftSilhouette silhouette);

// Outline width in glyph units of a fixed-wing class.
double outlineWidth(AircraftSilhouette silhouette);

// Radius around the origin, in glyph units, that holds everything the glyph
// paints (strokes included) at any heading.
double extentRadius(AircraftSilhouette silhouette);

} // namespace AircraftSilhouettes
