/*
 * Paints top-down aircraft silhouettes with QPainter in a local frame where the fuselage lies on
 * the y axis, the nose points toward negative y and each outline is mirrored across x = 0. Each
 * fixed-wing shape is a QPainterPath built by its own function and picked by shapePath. Engine
 * pods are clockwise rounded rectangles filled under the non-zero rule. The helicopter is painted
 * separately as a translucent rotor disc, a body, and blades turned by rotorPhase about rotorMast.
 * draw sets position, heading and scale, then hands over to drawPlaced, while extentRadius bounds
 * what is painted in the unscaled frame.
 */
#include "AircraftSilhouettes.h"

#include "GeoMath.h"
#include "RadarPalette.h"

#include <QPainter>
#include <QPen>
#include <cmath>
#include <initializer_list>

namespace AircraftSilhouettes {

namespace {

// A rounded rectangle running clockwise on the screen, like the outlines, so
// that a pod overlapping a wing is painted under the non-zero rule. The
// corners are circular quarter arcs (cubic approximation).
void addRoundedRect(QPainterPath &path, double x, double y, double w, double h, double r)
{
    // k is the usual cubic control distance for a quarter circle, 4(sqrt 2 - 1)/3; for r = 0.8
    // each control point sits c, about 0.442, from its tangent point along the edge.
    constexpr double k = 0.5522847498;
    const double c = r * k;
    // Starts just after the top-left corner and runs right along the top, then down the right
    // side. Every caller keeps r at most half of w and h, so no straight edge runs backwards.
    path.moveTo(x + r, y);
    path.lineTo(x + w - r, y);
    path.cubicTo(x + w - r + c, y, x + w, y + r - c, x + w, y + r);
    path.lineTo(x + w, y + h - r);
    path.cubicTo(x + w, y + h - r + c, x + w - r + c, y + h, x + w - r, y + h);
    path.lineTo(x + r, y + h);
    path.cubicTo(x + r - c, y + h, x, y + h - r + c, x, y + h - r);
    path.lineTo(x, y + r);
    path.cubicTo(x, y + r - c, x + r - c, y, x + r, y);
    path.closeSubpath();
}

// Appends straight segments to the current subpath, so it must follow a moveTo or curve that
// starts one.
void lines(QPainterPath &path, std::initializer_list<QPointF> points)
{
    for (const QPointF &point : points)
        path.lineTo(point);
}

// Inner pods span x ±4.35 to ±6.1 and outer pods ±9.2 to ±10.8. The outline goes from the nose at
// (0, -15.6) down the right side to the wingtip at x 16.4 and the tail at y 15.6, then back up the
// left side as its mirror.
QPainterPath heavyQuadPath()
{
    QPainterPath path;
    addRoundedRect(path, -6.1, -3.1, 1.75, 4.1, 0.8);
    addRoundedRect(path, 4.35, -3.1, 1.75, 4.1, 0.8);
    addRoundedRect(path, -10.8, -0.2, 1.6, 3.7, 0.7);
    addRoundedRect(path, 9.2, -0.2, 1.6, 3.7, 0.7);
    path.moveTo(0, -15.6);
    path.quadTo(2.4, -13.8, 2.45, -9.8);
    lines(path, {{2.45, -4.2},
                 {16.4, 4.2},
                 {16.4, 6.0},
                 {2.45, 1.8},
                 {1.85, 10.4},
                 {6.4, 13.8},
                 {6.4, 15.2},
                 {1.1, 13.6},
                 {0, 15.6},
                 {-1.1, 13.6},
                 {-6.4, 15.2},
                 {-6.4, 13.8},
                 {-1.85, 10.4},
                 {-2.45, 1.8},
                 {-16.4, 6.0},
                 {-16.4, 4.2},
                 {-2.45, -4.2},
                 {-2.45, -9.8}});
    path.quadTo(-2.4, -13.8, 0, -15.6);
    path.closeSubpath();
    return path;
}

QPainterPath widebodyPath()
{
    QPainterPath path;
    addRoundedRect(path, -6.4, -3.2, 2.0, 4.4, 0.9);
    addRoundedRect(path, 4.4, -3.2, 2.0, 4.4, 0.9);
    path.moveTo(0, -14.8);
    path.quadTo(2.05, -13.2, 2.15, -9.5);
    lines(path, {{2.15, -3.8},
                 {15.0, 3.4},
                 {15.4, 5.0},
                 {2.15, 1.4},
                 {1.65, 9.8},
                 {5.8, 13.0},
                 {5.8, 14.3},
                 {1.0, 12.8},
                 {0, 14.8},
                 {-1.0, 12.8},
                 {-5.8, 14.3},
                 {-5.8, 13.0},
                 {-1.65, 9.8},
                 {-2.15, 1.4},
                 {-15.4, 5.0},
                 {-15.0, 3.4},
                 {-2.15, -3.8},
                 {-2.15, -9.5}});
    path.quadTo(-2.05, -13.2, 0, -14.8);
    path.closeSubpath();
    return path;
}

QPainterPath narrowbodyPath()
{
    QPainterPath path;
    addRoundedRect(path, -5.5, -2.7, 1.55, 3.6, 0.7);
    addRoundedRect(path, 3.95, -2.7, 1.55, 3.6, 0.7);
    path.moveTo(0, -12.6);
    path.quadTo(1.55, -11.4, 1.65, -8.2);
    lines(path, {{1.65, -3.2},
                 {12.2, 2.6},
                 {12.2, 4.1},
                 {1.65, 0.9},
                 {1.35, 8.2},
                 {4.9, 11.0},
                 {4.9, 12.1},
                 {0.8, 10.8},
                 {0, 12.4},
                 {-0.8, 10.8},
                 {-4.9, 12.1},
                 {-4.9, 11.0},
                 {-1.35, 8.2},
                 {-1.65, 0.9},
                 {-12.2, 4.1},
                 {-12.2, 2.6},
                 {-1.65, -3.2},
                 {-1.65, -8.2}});
    path.quadTo(-1.55, -11.4, 0, -12.6);
    path.closeSubpath();
    return path;
}

// The pods sit beside the rear fuselage, behind the wing's trailing edge (y 1.6 to 4.0). The tail
// closes in a single point at (0, 10.4).
QPainterPath regionalBizJetPath()
{
    QPainterPath path;
    addRoundedRect(path, -2.85, 4.4, 1.35, 3.5, 0.6);
    addRoundedRect(path, 1.5, 4.4, 1.35, 3.5, 0.6);
    path.moveTo(0, -11.4);
    path.quadTo(1.25, -9.8, 1.3, -6.8);
    lines(path, {{1.3, -1.8},
                 {10.2, 2.8},
                 {10.2, 4.0},
                 {1.3, 1.6},
                 {1.1, 8.2},
                 {4.2, 10.3},
                 {4.2, 11.3},
                 {0, 10.4},
                 {-4.2, 11.3},
                 {-4.2, 10.3},
                 {-1.1, 8.2},
                 {-1.3, 1.6},
                 {-10.2, 4.0},
                 {-10.2, 2.8},
                 {-1.3, -1.8},
                 {-1.3, -6.8}});
    path.quadTo(-1.25, -9.8, 0, -11.4);
    path.closeSubpath();
    return path;
}

// The pods reach forward of the nearly straight wing, from y -4.4 to 0, ahead of its leading edge
// at y -2.4 to -1.7.
QPainterPath turbopropPath()
{
    QPainterPath path;
    addRoundedRect(path, -5.1, -4.4, 1.35, 4.4, 0.5);
    addRoundedRect(path, 3.75, -4.4, 1.35, 4.4, 0.5);
    path.moveTo(0, -10.6);
    path.quadTo(1.3, -9.4, 1.35, -6.8);
    lines(path, {{1.35, -2.4},
                 {11.6, -1.7},
                 {11.6, -0.1},
                 {1.35, 0.4},
                 {1.0, 8.0},
                 {4.3, 8.8},
                 {4.3, 10.0},
                 {0, 9.8},
                 {-4.3, 10.0},
                 {-4.3, 8.8},
                 {-1.0, 8.0},
                 {-1.35, 0.4},
                 {-11.6, -0.1},
                 {-11.6, -1.7},
                 {-1.35, -2.4},
                 {-1.35, -6.8}});
    path.quadTo(-1.3, -9.4, 0, -10.6);
    path.closeSubpath();
    return path;
}

QPainterPath lightPropPath()
{
    QPainterPath path;
    path.moveTo(0, -9.0);
    path.quadTo(1.15, -8.0, 1.25, -5.8);
    lines(path, {{1.25, -2.8},
                 {9.2, -2.3},
                 {9.2, -0.3},
                 {1.2, 0.1},
                 {0.85, 6.2},
                 {3.6, 7.0},
                 {3.6, 8.2},
                 {0.55, 8.0},
                 {0, 9.0},
                 {-0.55, 8.0},
                 {-3.6, 8.2},
                 {-3.6, 7.0},
                 {-0.85, 6.2},
                 {-1.2, 0.1},
                 {-9.2, -0.3},
                 {-9.2, -2.3},
                 {-1.25, -2.8},
                 {-1.25, -5.8}});
    path.quadTo(-1.15, -8.0, 0, -9.0);
    path.closeSubpath();
    return path;
}

// Straight segments only: a pointed nose, a long thin wing out to ±13.8, and a flat tail edge at y
// 8.4.
QPainterPath gliderPath()
{
    QPainterPath path;
    path.moveTo(0, -8.8);
    lines(path, {{0.9, -5.0},
                 {0.9, -2.0},
                 {13.8, -1.2},
                 {13.8, -0.2},
                 {0.75, -0.2},
                 {0.55, 7.2},
                 {3.1, 7.6},
                 {3.1, 8.4},
                 {-3.1, 8.4},
                 {-3.1, 7.6},
                 {-0.55, 7.2},
                 {-0.75, -0.2},
                 {-13.8, -0.2},
                 {-13.8, -1.2},
                 {-0.9, -2.0},
                 {-0.9, -5.0}});
    path.closeSubpath();
    return path;
}

QPainterPath fighterPath()
{
    QPainterPath path;
    path.moveTo(0, -11.8);
    lines(path, {{1.35, -5.2},
                 {8.2, 2.2},
                 {8.2, 4.0},
                 {2.2, 3.8},
                 {4.6, 8.6},
                 {4.6, 9.8},
                 {1.4, 8.8},
                 {0, 9.8},
                 {-1.4, 8.8},
                 {-4.6, 9.8},
                 {-4.6, 8.6},
                 {-2.2, 3.8},
                 {-8.2, 4.0},
                 {-8.2, 2.2},
                 {-1.35, -5.2}});
    path.closeSubpath();
    return path;
}

// shapePath never builds this path, because its helicopter case stays empty. The two thin side
// rectangles run clockwise like the body, so this sets the non-zero rule itself.
QPainterPath helicopterBodyPath()
{
    QPainterPath path;
    addRoundedRect(path, -3.5, -5.4, 0.75, 7.4, 0.3);
    addRoundedRect(path, 2.75, -5.4, 0.75, 7.4, 0.3);
    path.moveTo(0, -8.6);
    path.quadTo(2.55, -7.6, 2.65, -3.2);
    path.quadTo(2.6, 0.4, 0.85, 2.2);
    lines(path, {{0.65, 8.6},
                 {2.8, 9.2},
                 {2.8, 10.2},
                 {0.55, 10.0},
                 {0, 11.2},
                 {-0.55, 10.0},
                 {-2.2, 10.2},
                 {-2.2, 9.2},
                 {-0.65, 8.6},
                 {-0.85, 2.2}});
    path.quadTo(-2.6, 0.4, -2.65, -3.2);
    path.quadTo(-2.55, -7.6, 0, -8.6);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

// outlinePen below differs only in its round join, which gives the sharp wingtip and tail vertices
// rounded corners instead of miters.
QPen plainPen(const QColor &color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

QPen outlinePen(const QColor &color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

// Fills first and strokes over the fill, so the whole stroke width shows, half of it over the
// fill. drawRotor uses the opposite order.
void fillAndStroke(QPainter &painter, const QPainterPath &path, const QColor &fill, const QPen &pen)
{
    painter.fillPath(path, fill);
    painter.strokePath(path, pen);
}

// The disc, centred at (0, -1.4) with radius 9.6, is painted first with opacity factors 0.14 for
// the fill and 0.4 for the rim, so the body painted after it lies on top.
void drawHelicopterAirframe(QPainter &painter, const QColor &fill, const QColor &stroke)
{
    QPainterPath disc;
    disc.addEllipse(QRectF(-9.6, -11.0, 19.2, 19.2));
    painter.fillPath(disc, RadarPalette::withOpacity(fill, 0.14));
    painter.strokePath(disc, plainPen(RadarPalette::withOpacity(fill, 0.4), 0.75));
    fillAndStroke(painter, helicopterBodyPath(), fill, outlinePen(stroke, 0.95));
}

} // namespace

// Turns the painter about its current origin by rotorPhase divided by GeoMath::radiansPerDegree,
// because QPainter::rotate takes degrees. It then draws two crossing blades and a hub. Only the
// transform changes, so only the transform is saved and put back.
void drawRotor(QPainter &painter, double rotorPhase, const QColor &fillColor,
               const QColor &strokeColor)
{
    const QTransform saved = painter.transform();
    painter.rotate(rotorPhase / GeoMath::radiansPerDegree);
    QPainterPath blades;
    // Both blade rectangles run clockwise, so their crossing square has winding number 2 and is
    // filled; under even-odd it would be a hole.
    blades.setFillRule(Qt::WindingFill);
    addRoundedRect(blades, -9.3, -0.62, 18.6, 1.24, 0.5);
    addRoundedRect(blades, -0.62, -9.3, 1.24, 18.6, 0.5);
    // Stroke first, then fill over it: only the outer half of the stroke shows.
    painter.strokePath(blades, plainPen(strokeColor, 1.6));
    painter.fillPath(blades, fillColor);
    QPainterPath hub;
    hub.addEllipse(QRectF(-1.25, -1.25, 2.5, 2.5));
    fillAndStroke(painter, hub, fillColor, plainPen(strokeColor, 0.85));
    painter.setTransform(saved);
}

// Builds a new path on each call. The helicopter case returns an empty path, so its shape is
// reached only through drawPlaced and the helicopter branch of extentRadius.
QPainterPath shapePath(AircraftSilhouette silhouette)
{
    QPainterPath path;
    switch (silhouette) {
    case AircraftSilhouette::heavyQuad:
        path = heavyQuadPath();
        break;
    case AircraftSilhouette::widebody:
        path = widebodyPath();
        break;
    case AircraftSilhouette::narrowbody:
        path = narrowbodyPath();
        break;
    case AircraftSilhouette::regionalBizJet:
        path = regionalBizJetPath();
        break;
    case AircraftSilhouette::turboprop:
        path = turbopropPath();
        break;
    case AircraftSilhouette::lightProp:
        path = lightPropPath();
        break;
    case AircraftSilhouette::glider:
        path = gliderPath();
        break;
    case AircraftSilhouette::fighter:
        path = fighterPath();
        break;
    case AircraftSilhouette::helicopter:
        break;
    }
    // Pods run the same way as the outline: where they overlap a wing the
    // non-zero rule paints the overlap (QPainterPath defaults to even-odd).
    path.setFillRule(Qt::WindingFill);
    return path;
}

double outlineWidth(AircraftSilhouette silhouette)
{
    switch (silhouette) {
    case AircraftSilhouette::heavyQuad:
    case AircraftSilhouette::widebody:
        return 1.05;
    case AircraftSilhouette::narrowbody:
        return 1.0;
    case AircraftSilhouette::glider:
        return 0.9;
    case AircraftSilhouette::helicopter:
        return 0.95; // the body's outline
    case AircraftSilhouette::regionalBizJet:
    case AircraftSilhouette::turboprop:
    case AircraftSilhouette::lightProp:
    case AircraftSilhouette::fighter:
        break;
    }
    return 0.95;
}

double extentRadius(AircraftSilhouette silhouette)
{
    if (silhouette == AircraftSilhouette::helicopter) {
        // Disc around the mast, or the blades' stroked tips, whichever reaches further.
        const double mast = std::hypot(rotorMast.x(), rotorMast.y());
        // 0.375 is half the disc's 0.75 rim pen and 0.8 is half the blades' 1.6 pen. 11.2 + 0.475
        // is the tail tip plus half the body's 0.95 outline. hypot(9.3, 0.62), about 9.32, is the
        // blade rectangle's square corner, which its rounding stays inside.
        const double bladeTip = std::hypot(9.3, 0.62) + 0.8;
        return std::max({mast + 9.6 + 0.375, mast + bladeTip, 11.2 + 0.475});
    }
    // The outline's vertices (and curve control points) bound the shape.
    const QPainterPath path = shapePath(silhouette);
    double radius = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        radius = std::max(radius, std::hypot(element.x, element.y));
    }
    // Round joins reach half the outline width beyond a vertex.
    return radius + outlineWidth(silhouette) / 2;
}

// A helicopter paints its airframe unless part is rotor, and its rotor, moved to rotorMast, unless
// part is airframe. Fixed-wing shapes have no rotor, so a rotor-only pass paints nothing for them.
void drawPlaced(QPainter &painter, AircraftSilhouette silhouette, double rotorPhase,
                const QColor &fillColor, const QColor &strokeColor, Part part)
{
    if (silhouette == AircraftSilhouette::helicopter) {
        if (part != Part::rotor)
            drawHelicopterAirframe(painter, fillColor, strokeColor);
        if (part != Part::airframe) {
            const QTransform saved = painter.transform();
            painter.translate(rotorMast);
            drawRotor(painter, rotorPhase, fillColor, strokeColor);
            painter.setTransform(saved);
        }
        return;
    }
    if (part == Part::rotor)
        return;
    fillAndStroke(painter, shapePath(silhouette), fillColor,
                  outlinePen(strokeColor, outlineWidth(silhouette)));
}

// Transforms apply in the order written. The shape is scaled in its own frame, outline widths
// included, then turned by headingDeg, then moved to center. For example, heading 90 points the
// nose, at negative y, toward positive screen x. save and restore also undo the antialiasing hint.
void draw(QPainter &painter, AircraftSilhouette silhouette, QPointF center, double headingDeg,
          double rotorPhase, double scale, const QColor &fillColor, const QColor &strokeColor)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(center);
    painter.rotate(headingDeg); // degrees, clockwise on the screen
    painter.scale(scale, scale);
    drawPlaced(painter, silhouette, rotorPhase, fillColor, strokeColor);
    painter.restore();
}

} // namespace AircraftSilhouettes
