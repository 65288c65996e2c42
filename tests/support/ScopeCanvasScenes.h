#pragma once

// Scenes for the scope canvas tests, rendering them, and reading their pixels.

#include "RadarPalette.h"
#include "RadarScopeCanvas.h"
#include "ScopeTagLayout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

// The scene sits on the equator, where one degree is 69.09 miles either way.
inline constexpr double milesPerDegree = 69.0934;
inline constexpr QPointF centerPt{300, 300};
inline constexpr double radiusPx = 200;

inline QColor over(const QColor &top, double opacity, const QColor &bottom)
{
    const double a = top.alphaF() * opacity;
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

inline bool near(QColor actual, QColor expected, int tolerance = 10)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

inline QString describe(QColor actual, QColor expected)
{
    return QStringLiteral("got %1, expected %2").arg(actual.name(), expected.name());
}

inline PositionedAircraft aircraft(const QString &id, double eastMiles, double northMiles,
                                   double trackDeg = 0,
                                   AircraftSilhouette silhouette = AircraftSilhouette::narrowbody)
{
    PositionedAircraft entry;
    AircraftState &a = entry.aircraft;
    a.editTexts().id = id;
    a.renderLat = northMiles / milesPerDegree;
    a.renderLon = eastMiles / milesPerDegree;
    a.renderTrackDeg = trackDeg;
    a.renderAltFt = 12000;
    a.renderSpeedKts = 300;
    a.silhouette = silhouette;
    a.editTexts().typeCode = QStringLiteral("A320");
    a.editTexts().callsign = QStringLiteral("TST") + id;
    entry.distanceFromCenterMiles = std::hypot(eastMiles, northMiles);
    return entry;
}

inline RadarScene baseScene(double radiusMiles = 20)
{
    RadarScene scene;
    scene.canvasSize = QSizeF(600, 600);
    scene.centerPt = centerPt;
    scene.radiusPx = radiusPx;
    scene.background = RadarPalette::windowBg;
    scene.radiusMiles = radiusMiles;
    scene.effectiveCenter = LocationPoint{0, 0, QStringLiteral("centre")};
    scene.showCompactTags = false;
    return scene;
}

// Draws `scene` on black at `dpr` device pixels per logical pixel.
inline QImage render(RadarScopeCanvas &canvas, const RadarScene &scene, double dpr = 1,
                     QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(int(std::ceil(scene.canvasSize.width() * dpr)),
                 int(std::ceil(scene.canvasSize.height() * dpr)), format);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::black);
    QPainter painter(&image);
    canvas.drawRadarCanvas(painter, scene);
    return image;
}

// Draws `scene` on a fresh canvas; `stats`, when given, receives the frame's counts.
inline QImage render(const RadarScene &scene, ScopeFrameStats *stats = nullptr)
{
    RadarScopeCanvas canvas;
    QImage image = render(canvas, scene);
    if (stats)
        *stats = canvas.lastFrameStats();
    return image;
}

// The bay scene of the backdrop tests: a 640 x 480 canvas 40 miles across,
// the map shown or not, no airports.
inline RadarScene bayScene(bool showMap)
{
    RadarScene s;
    s.canvasSize = QSizeF(640, 480);
    const ScopeGeometry geometry = ScopeGeometry::forSize(s.canvasSize);
    s.centerPt = geometry.centerPt;
    s.radiusPx = geometry.radiusPx;
    s.background = RadarPalette::windowBg;
    s.radiusMiles = 40;
    s.effectiveCenter = LocationPoint{37.62, -122.37, QString()};
    s.showAirports = false;
    s.showMap = showMap;
    return s;
}

// Pixel at a given distance from the centre along a screen direction (0 = up, clockwise).
inline QColor pixelAlong(const QImage &image, double directionDeg, double distance)
{
    const double a = directionDeg * std::numbers::pi / 180;
    return image.pixelColor(int(std::floor(centerPt.x() + distance * std::sin(a))),
                            int(std::floor(centerPt.y() - distance * std::cos(a))));
}

inline int brightness(QColor c)
{
    return c.red() + c.green() + c.blue();
}
