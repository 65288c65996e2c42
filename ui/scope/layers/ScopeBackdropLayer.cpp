/*
 * Builds and caches the scope's still picture. picture() derives a Key from the scene and repaints
 * the backdrop in steps only when the key changes, then copies it and draws the airports over it,
 * clipped to the disc, when either the backdrop or the airport key changed, bumping a serial each
 * time. A centre that moved by less than a device pixel keeps the cached centre in both keys, so
 * slow drift does not repaint. render() copies the picture onto the frame; outsideDisc() derives
 * from the backdrop, when first needed after each repaint, an image with the disc cleared.
 */
#include "ScopeBackdropLayer.h"

#include "GeoMath.h"
#include "NumberText.h"
#include "RadarPalette.h"
#include "ScopeDrawing.h"
#include "ScopeMapLayer.h"

#include <QPainter>
#include <array>
#include <cmath>

using namespace ScopeDrawing;

// Spacing grows with the radius: a 40-mile radius gives 10-mile steps, 100 miles gives 25.
double ScopeBackdropLayer::ringStepMiles(double radiusMiles)
{
    if (radiusMiles <= 6)
        return 2;
    if (radiusMiles <= 15)
        return 5;
    if (radiusMiles <= 60)
        return 10;
    if (radiusMiles <= 125)
        return 25;
    return 50;
}

QList<double> ScopeBackdropLayer::ringDistancesMiles(double radiusMiles)
{
    QList<double> rings;
    const double step = ringStepMiles(radiusMiles);
    // Rings closer than 0.42 of a step to the rim are left out: radius 40, step 10, limit 35.8
    // gives 10, 20, 30, 40; radius 34, limit 29.8, drops 30 and gives 10, 20, 34.
    const double limit = radiusMiles - 0.42 * step;
    for (int i = 1; i * step < limit; ++i)
        rings.append(i * step);
    // The rim is always the last ring, even when no step fits, as at radius 0.
    rings.append(radiusMiles);
    return rings;
}

QString ScopeBackdropLayer::ringLabel(double miles)
{
    // A whole number prints without decimals (25 gives "25 mi", 37.5 gives "37.5 mi"); the 1e15
    // bound keeps the qint64 cast in range, and non-finite values go to the fixed form.
    if (std::isfinite(miles) && miles == std::trunc(miles) && std::abs(miles) < 1e15)
        return QString::number(qint64(miles)) + QStringLiteral(" mi");
    return NumberText::fixed(miles, 1) + QStringLiteral(" mi");
}

ScopeBackdropLayer::Key ScopeBackdropLayer::Key::of(const ScopeScene &scene)
{
    const RadarScene &state = scene.state;
    Key key;
    // Rounded up to whole device pixels: 801 points at dpr 1.5 give 1202.
    key.pixelSize = QSize(int(std::ceil(state.canvasSize.width() * scene.dpr)),
                          int(std::ceil(state.canvasSize.height() * scene.dpr)));
    key.dpr = scene.dpr;
    key.centerPt = state.centerPt;
    key.radiusPx = state.radiusPx;
    key.radiusMiles = state.radiusMiles;
    key.opaque = scene.opaque;
    // An invalid background is keyed as 0.
    key.background = state.background.isValid() ? state.background.rgba() : 0;
    key.format = scene.format;
    key.showMap = state.showMap;
    // The centre only enters the key with the map, so panning without the map keeps the backdrop.
    if (state.showMap) {
        key.centerLat = state.effectiveCenter.lat;
        key.centerLon = state.effectiveCenter.lon;
    }
    return key;
}

void ScopeBackdropLayer::paintWell(QPainter &painter, const ScopeScene &scene)
{
    painter.fillPath(discPath(scene.state.centerPt, scene.state.radiusPx),
                     RadarPalette::radarWellBg);
}

void ScopeBackdropLayer::paintMap(QPainter &painter, const ScopeScene &scene)
{
    if (scene.state.showMap)
        ScopeMapLayer::paint(painter, scene.state.projection());
}

void ScopeBackdropLayer::paintRings(QPainter &painter, const ScopeScene &scene)
{
    const QPointF c = scene.state.centerPt;
    const double r = scene.state.radiusPx;
    painter.setBrush(Qt::NoBrush);
    const QPen ringPen = strokePen(RadarPalette::ringLine, 0.85);
    for (double miles : ringDistancesMiles(scene.state.radiusMiles)) {
        // Miles to pixels; a zero radius in miles gives a non-finite value, and that ring is
        // skipped.
        const double rho = miles / scene.state.radiusMiles * r;
        if (!std::isfinite(rho))
            continue;
        painter.setPen(ringPen);
        painter.drawEllipse(c, rho, rho);
        // The label sits 4 points right of the centre line, 9 below the top of its ring.
        drawLeading(painter, scene.fonts.ringLabel, RadarPalette::textMuted,
                    QPointF(c.x() + 4, c.y() - rho + 9), ringLabel(miles));
    }
}

void ScopeBackdropLayer::paintRimAndCrosshair(QPainter &painter, const ScopeScene &scene)
{
    const QPointF c = scene.state.centerPt;
    const double r = scene.state.radiusPx;
    painter.strokePath(discPath(c, r), strokePen(RadarPalette::white(0.18), 1.2));

    QPainterPath cross;
    cross.moveTo(c.x(), c.y() - r);
    cross.lineTo(c.x(), c.y() + r);
    cross.moveTo(c.x() - r, c.y());
    cross.lineTo(c.x() + r, c.y());
    painter.strokePath(cross, strokePen(RadarPalette::crosshair, 0.75));
}

void ScopeBackdropLayer::paintCompass(QPainter &painter, const ScopeScene &scene)
{
    // Ticks inwards from the rim, labels 14 points outside it.
    const QPointF c = scene.state.centerPt;
    const double r = scene.state.radiusPx;
    static const std::array<QString, 4> cardinals{QStringLiteral("N"), QStringLiteral("E"),
                                                  QStringLiteral("S"), QStringLiteral("W")};
    // A tick every 10 degrees: 9 points long at the cardinals, 6 at other multiples of 30, 3.5
    // otherwise, brighter the longer it is.
    for (int degrees = 0; degrees < 360; degrees += 10) {
        const double a = degrees * GeoMath::radiansPerDegree;
        const double s = std::sin(a);
        const double co = std::cos(a);
        double length = 3.5;
        QPen pen = strokePen(RadarPalette::white(0.09), 0.8);
        if (degrees % 90 == 0) {
            length = 9;
            pen = strokePen(RadarPalette::white(0.36), 1.2);
        } else if (degrees % 30 == 0) {
            length = 6;
            pen = strokePen(RadarPalette::white(0.2), 0.8);
        }
        QPainterPath tick;
        // Angles run clockwise from up, so x adds sin and y subtracts cos; 90 degrees points east.
        tick.moveTo(c.x() + s * (r - length), c.y() - co * (r - length));
        tick.lineTo(c.x() + s * r, c.y() - co * r);
        painter.strokePath(tick, pen);
        if (degrees % 30 != 0)
            continue;
        const QPointF at(c.x() + s * (r + 14), c.y() - co * (r + 14));
        if (degrees % 90 == 0)
            drawCentred(painter, scene.fonts.cardinal, RadarPalette::textPrimary, at,
                        cardinals[size_t(degrees / 90)]);
        else
            drawCentred(painter, scene.fonts.degrees, RadarPalette::textMuted, at,
                        QStringLiteral("%1").arg(degrees, 3, 10, QLatin1Char('0')));
    }
}

QImage ScopeBackdropLayer::newImage(const ScopeScene &scene, const Key &key) const
{
    QImage image(key.pixelSize, key.format);
    image.setDevicePixelRatio(key.dpr);
    // The fill is the scene's background, or transparent when it has none.
    image.fill(scene.state.background.isValid() ? scene.state.background : QColor(Qt::transparent));
    return image;
}

namespace {
// Whether a picture drawn around the centre (lat, lon) still serves the scene:
// that centre and the scene's are less than a device pixel apart on screen,
// as when the scope is locked on an aircraft that moves slowly across it.
bool withinADevicePixel(const ScopeScene &scene, double lat, double lon)
{
    const QPointF moved = (scene.projection.project(lat, lon) - scene.state.centerPt) * scene.dpr;
    return moved.x() * moved.x() + moved.y() * moved.y() < 1;
}
} // namespace

const QImage &ScopeBackdropLayer::picture(const ScopeScene &scene)
{
    // What depends on the centre (the map, the airports) is drawn again once
    // it moved by a device pixel, not at every smaller step.
    Key key = Key::of(scene);
    // Keeping the cached centre when the new one is within a device pixel makes the keys compare
    // equal, so nothing is repainted.
    if (key.showMap && m_backdropKey && m_backdropKey->showMap &&
        withinADevicePixel(scene, m_backdropKey->centerLat, m_backdropKey->centerLon)) {
        key.centerLat = m_backdropKey->centerLat;
        key.centerLon = m_backdropKey->centerLon;
    }
    bool renewed = false;
    // A new backdrop also invalidates m_outside, which is derived from it.
    if (!m_backdropKey || !(*m_backdropKey == key)) {
        m_backdrop = newImage(scene, key);
        QPainter p(&m_backdrop);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        paintWell(p, scene);
        paintMap(p, scene);
        paintRings(p, scene);
        paintRimAndCrosshair(p, scene);
        paintCompass(p, scene);
        m_backdropKey = key;
        m_outside = QImage();
        renewed = true;
    }

    // The airport key gets the same sub-pixel treatment as the backdrop's.
    AirportLayer::Key airportKey = AirportLayer::Key::of(scene);
    if (m_airportKey &&
        withinADevicePixel(scene, m_airportKey->centerLat, m_airportKey->centerLon)) {
        airportKey.centerLat = m_airportKey->centerLat;
        airportKey.centerLon = m_airportKey->centerLon;
    }
    // A repainted backdrop forces a new picture even when the airport key is unchanged, since the
    // picture is built on it.
    if (renewed || !m_airportKey || !(*m_airportKey == airportKey)) {
        // A copy, so the backdrop stays free of airports for outsideDisc().
        m_picture = m_backdrop.copy();
        m_picture.setDevicePixelRatio(key.dpr);
        QPainter p(&m_picture);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setClipPath(discPath(scene.state.centerPt, scene.state.radiusPx));
        m_airports.render(p, scene);
        m_airportKey = std::move(airportKey);
        ++m_pictureSerial;
    }
    return m_picture;
}

void ScopeBackdropLayer::render(QPainter &painter, const ScopeScene &scene)
{
    const QImage &image = picture(scene);
    // An opaque picture is copied, not blended.
    if (scene.opaque)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), image);
    // Restored so the layers drawn next blend normally.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

const QImage &ScopeBackdropLayer::outsideDisc(const ScopeScene &scene)
{
    if (m_outside.isNull()) {
        // The airports are clipped to the disc, so outside it the backdrop
        // alone is the picture.
        m_outside = m_backdrop.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_outside.setDevicePixelRatio(m_backdrop.devicePixelRatio());
        QPainter p(&m_outside);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Clear mode makes the disc fully transparent, and with antialiasing its edge partly so.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(discPath(scene.state.centerPt, scene.state.radiusPx), Qt::black);
    }
    return m_outside;
}
