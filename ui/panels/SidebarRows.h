#pragma once

#include "NearbyAirport.h"
#include "PositionedAircraft.h"
#include "SpeedUnit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>

class QPainter;

// The fonts of the sidebar rows with their metrics, made once per widget.
struct SidebarRowFonts
{
    explicit SidebarRowFonts(double logicalDpi = 96.0);

    struct Font
    {
        QFont font;
        QFontMetricsF metrics;
        double ascent;
        double height;
        explicit Font(const QFont &f);
    };

    Font modelName;   // 12 medium
    Font badge;       // 10 medium monospaced
    Font altitude;    // 11.5 semibold monospaced
    Font speed;       // 10.5 regular monospaced
    Font airportCode; // 11.5 bold monospaced
    Font airportName; // 12 medium
    Font airportSub;  // 10 regular
    Font distance;    // 11 medium monospaced
    Font noMatch;     // 12 regular

    double aircraftRowHeight = 0;
    double airportRowHeight = 0;
};

// What an aircraft row shows beside the row itself.
struct AircraftRowMarks
{
    bool watched = false;       // a ring in the watch colour around the icon
    QString emergency;          // a red badge naming it before the type badge, a red tint
    bool outsideCircle = false; // the distance and compass point after the type badge
};

// Everything an aircraft row shows: the texts as they read before eliding,
// the icon's pose and the row's state. Two equal looks paint the same pixels
// into rects of the same size.
struct AircraftRowLook
{
    AircraftSilhouette silhouette = AircraftSilhouette::narrowbody;
    double trackDeg = 0;
    double rotorPhase = 0; // 0 unless the icon has a rotor
    bool followed = false;
    bool hovered = false;
    bool watched = false;
    QString emergency;
    QString modelName;
    QString altitudeText;
    QString speedText;
    QString badgeLine; // with the distance and compass point when outside the circle
    friend bool operator==(const AircraftRowLook &, const AircraftRowLook &) = default;
};

// Everything an airport row shows.
struct AirportRowLook
{
    bool hovered = false;
    QString code;
    QString name;
    QString secondLine;
    QString distance;
    friend bool operator==(const AirportRowLook &, const AirportRowLook &) = default;
};

// The divider above the matches outside the circle.
struct DividerRowLook
{
    QString label; // "Outside 30 mi"
    friend bool operator==(const DividerRowLook &, const DividerRowLook &) = default;
};

// Painting of one aircraft or airport row of the sidebar list. A row's rect
// spans the list's width; the rounded background is inset by the outer margin.
namespace SidebarRows {

inline constexpr double outerPaddingX = 6;
inline constexpr double innerPaddingX = 10;
inline constexpr double paddingY = 6.5;
inline constexpr double itemSpacing = 9;
inline constexpr double minimumGap = 4;
inline constexpr double iconSize = 22;
inline constexpr double iconScale = 0.62;
inline constexpr double lineSpacing = 1.5;
inline constexpr double cornerRadius = 5;
inline constexpr double airportCodeWidth = 40;
// Between rows, and above the first / below the last row of the list.
inline constexpr double rowSpacing = 1;
inline constexpr double listPaddingY = 4;
inline constexpr double noMatchTopPadding = 32;

AircraftRowLook aircraftLook(const PositionedAircraft &entry, SpeedUnit speedUnit, bool followed,
                             bool hovered, const AircraftRowMarks &marks = {});
AirportRowLook airportLook(const NearbyAirport &airport, bool hovered);
DividerRowLook dividerLook(double radiusMiles);

// The parts of an aircraft row that change often, each in a band of the row
// where nothing but the row's background lies under it: the icon's airframe
// (turning with the track), a helicopter's blades (turning every frame, over
// the airframe) and the trailing altitude and speed. Painted in any subset,
// the parts keep the whole row's order among themselves; drawing the steady
// part first and the others afterwards leaves the same pixels as drawing the
// whole row where `partsApart` holds (the airframe apart only without the
// watch ring, see `iconApart`).
enum AircraftRowPart : quint8 {
    steadyPart = 1,
    airframePart = 2,
    rotorPart = 4,
    trailingPart = 8,
    wholeRow = steadyPart | airframePart | rotorPart | trailingPart,
};

// The icon turns in steps of this many degrees of track (as the scope's glyphs do).
inline constexpr double iconHeadingStepDeg = 2.0;
// `trackDeg` to the nearest step, in [0, 360); not finite stays as it is.
double steppedHeading(double trackDeg);

void paintAircraftRow(QPainter &painter, const QRectF &rowRect, const AircraftRowLook &look,
                      const SidebarRowFonts &fonts, quint8 parts = wholeRow);
// The width of the trailing column (the wider of altitude and speed); the
// steady part's layout depends on it.
double trailingWidth(const AircraftRowLook &look, const SidebarRowFonts &fonts);
// The full-height bands, in the row's coordinates, that hold the icon (any
// class at any heading), the blades and the trailing column (of `trailingWidth`).
QRectF iconBand(const QRectF &rowRect);
QRectF rotorBand(const QRectF &rowRect);
QRectF trailingBand(const QRectF &rowRect, double trailingWidth);
// True when the bands hold nothing of the steady part but the background:
// the leading texts (and an emergency's pill) end well before the trailing band.
bool partsApart(const QRectF &rowRect, const AircraftRowLook &look, const SidebarRowFonts &fonts,
                double trailingWidth);
// True when the airframe can be drawn after the steady part: no watch ring
// around the icon.
inline bool iconApart(const AircraftRowLook &look)
{
    return !look.watched;
}
// Equal looks apart from the parts that change often (heading, blades,
// altitude, speed).
bool sameSteadyLook(const AircraftRowLook &a, const AircraftRowLook &b);
void paintAirportRow(QPainter &painter, const QRectF &rowRect, const AirportRowLook &look,
                     const SidebarRowFonts &fonts);
void paintOutsideDivider(QPainter &painter, const QRectF &rowRect, const DividerRowLook &look,
                         const SidebarRowFonts &fonts);

} // namespace SidebarRows
