/*
 * Paints the radar scope onto a QPainter in numbered stages. drawRadarCanvas validates the scene,
 * takes per-DPI fonts from fontsFor and gets stages 1 to 8 from baseLayer. baseLayer keeps two
 * cached images: the backdrop (disc, rings, rim, crosshair, compass), keyed on geometry and
 * background, and a copy of it with airports and the user's position added, keyed on the map
 * inputs as well. Each call repaints the followed trail and every visible aircraft with its tag,
 * clipped to the disc. A fresh ScopeTagLayout decides where tags go, and m_stats counts what was
 * drawn in that call.
 */
#include "RadarScopeCanvas.h"

#include "RadarPalette.h"
#include "ScopeTagLayout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

constexpr double degreesToRadians = 0.017453292519943295;

QPen strokePen(const QColor &color, double width, Qt::PenCapStyle cap = Qt::FlatCap,
               Qt::PenJoinStyle join = Qt::MiterJoin)
{
    QPen pen(color, width, Qt::SolidLine, cap, join);
    pen.setMiterLimit(10);
    return pen;
}

// The monospaced system font at a size in logical pixels.
QFont monoFont(double size, QFont::Weight weight, double logicalDpi)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Whole sizes are set exactly in pixels. Fractional ones go through points because
    // setPixelSize takes an int: 9.5 at 96 logical DPI becomes 9.5 × 72 / 96 = 7.125 pt, which
    // renders back at 9.5 pixels on that device.
    if (size == std::floor(size))
        font.setPixelSize(int(size));
    else
        font.setPointSizeF(size * 72.0 / logicalDpi);
    font.setWeight(weight);
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace

// One font of the scope with the metrics its anchoring needs.
struct ScopeFont
{
    QFont font;
    double ascent = 0;
    double descent = 0;
    // Built from QFont() so that ScopeFont, and the Fonts struct holding seven of them, can be
    // default-constructed before fontsFor fills them in.
    QFontMetricsF metrics{QFont()};

    ScopeFont() = default;
    // Metrics are taken for the target device, so ascent, descent and advances match the DPI the
    // text is drawn at.
    explicit ScopeFont(const QFont &f, const QPaintDevice *device) : font(f), metrics(f, device)
    {
        ascent = metrics.ascent();
        descent = metrics.descent();
    }

    // Baseline for a text whose vertical middle is at y.
    double baselineFor(double y) const { return y + (ascent - descent) / 2; }
};

struct RadarScopeCanvas::Fonts
{
    // The DPI this set was built for. fontsFor rebuilds the whole set when the painter's device
    // reports a different logical DPI.
    int logicalDpi = 0;
    ScopeFont ringLabel;    // 9.5 medium
    ScopeFont cardinal;     // 11 bold
    ScopeFont degrees;      // 9.5 medium
    ScopeFont airportMajor; // 10 bold
    ScopeFont airportMinor; // 9 medium
    ScopeFont tagLine1;     // 9.5 semibold
    ScopeFont tagLine2;     // 8.8 regular
};

// Cache key for both layers. The fields up to format describe the backdrop. baseLayer compares
// against the backdrop key before it fills the map fields below, so those fields are still at
// their defaults in that comparison, and only the base key depends on them. Defaulted equality
// compares every field, including the airport list element by element.
struct RadarScopeCanvas::LayerKey
{
    QSize pixelSize;
    double dpr = 1;
    QPointF centerPt;
    double radiusPx = 0;
    double radiusMiles = 0;
    // Zero when the scene has no valid background colour, the same value as fully transparent.
    QRgb background = 0;
    bool opaque = false;
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    // Map layer only.
    double centerLat = 0;
    double centerLon = 0;
    bool showAirports = false;
    QList<NearbyAirport> nearbyAirports;
    std::optional<QString> hoveredAirportID;
    std::optional<LocationPoint> userLocation;

    friend bool operator==(const LayerKey &, const LayerKey &) = default;
};

RadarScopeCanvas::RadarScopeCanvas() = default;
RadarScopeCanvas::~RadarScopeCanvas() = default;

// Spacing between range rings grows with the scope radius: 2 mi up to 6 mi, 5 mi at a 12 mi
// radius, 25 mi at 100 mi, 50 mi beyond 125 mi.
double RadarScopeCanvas::ringStepMiles(double radiusMiles)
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

QList<double> RadarScopeCanvas::ringDistancesMiles(double radiusMiles)
{
    QList<double> rings;
    const double step = ringStepMiles(radiusMiles);
    // Inner rings stop 0.42 steps short of the rim so no ring crowds it. At 25 mi the step is 10
    // and the limit 20.8, giving 10, 20, 25. At 22 mi the limit is 17.8, so 20 is dropped and the
    // rings are 10, 22.
    const double limit = radiusMiles - 0.42 * step;
    for (int i = 1; i * step < limit; ++i)
        rings.append(i * step);
    // The rim radius is always the last entry, so the list is never empty.
    rings.append(radiusMiles);
    return rings;
}

QString RadarScopeCanvas::ringLabel(double miles)
{
    // Whole values print without a decimal, so 25 gives "25 mi" while 12.5 gives "12.5 mi". The
    // 1e15 bound keeps the qint64 conversion in range, and infinities or NaN fall through to the
    // fixed-point form.
    if (std::isfinite(miles) && miles == std::trunc(miles) && std::abs(miles) < 1e15)
        return QString::number(qint64(miles)) + QStringLiteral(" mi");
    return QString::number(miles, 'f', 1) + QStringLiteral(" mi");
}

// Glyph scale shrinks at wider ranges: 0.96 up to 45 mi, 0.84 up to 110 mi, 0.72 beyond.
double RadarScopeCanvas::glyphBaseScale(double radiusMiles)
{
    if (radiusMiles > 110)
        return 0.72;
    if (radiusMiles > 45)
        return 0.84;
    return 0.96;
}

const RadarScopeCanvas::Fonts &RadarScopeCanvas::fontsFor(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    // Without a device the fonts are built for 96 DPI.
    const int dpi = device ? device->logicalDpiY() : 96;
    if (m_fonts && m_fonts->logicalDpi == dpi)
        return *m_fonts;
    auto fonts = std::make_unique<Fonts>();
    fonts->logicalDpi = dpi;
    auto make = [&](double size, QFont::Weight weight) {
        return ScopeFont(monoFont(size, weight, dpi), device);
    };
    fonts->ringLabel = make(9.5, QFont::Medium);
    fonts->cardinal = make(11, QFont::Bold);
    fonts->degrees = make(9.5, QFont::Medium);
    fonts->airportMajor = make(10, QFont::Bold);
    fonts->airportMinor = make(9, QFont::Medium);
    fonts->tagLine1 = make(9.5, QFont::DemiBold);
    fonts->tagLine2 = make(8.8, QFont::Normal);
    // The previous set is released here, so references returned by earlier calls stop being valid
    // after a rebuild.
    m_fonts = std::move(fonts);
    return *m_fonts;
}

namespace {

// Text starts at at.x with its vertical middle on at.y.
void drawLeading(QPainter &painter, const ScopeFont &font, const QColor &color, QPointF at,
                 const QString &text)
{
    painter.setFont(font.font);
    painter.setPen(color);
    painter.drawText(QPointF(at.x(), font.baselineFor(at.y())), text);
}

void drawCentred(QPainter &painter, const ScopeFont &font, const QColor &color, QPointF at,
                 const QString &text)
{
    painter.setFont(font.font);
    painter.setPen(color);
    // Centred horizontally on the measured advance and vertically through baselineFor, so compass
    // labels sit centred on their anchor point.
    const double width = font.metrics.horizontalAdvance(text);
    painter.drawText(QPointF(at.x() - width / 2, font.baselineFor(at.y())), text);
}

QPainterPath discPath(QPointF center, double radius)
{
    QPainterPath path;
    path.addEllipse(center, radius, radius);
    return path;
}

} // namespace

void RadarScopeCanvas::paintBackdrop(QPainter &painter, const RadarScene &scene,
                                     const Fonts &fonts) const
{
    const QPointF c = scene.centerPt;
    const double r = scene.radiusPx;
    const QPainterPath disc = discPath(c, r);

    // 1. Disc.
    painter.fillPath(disc, RadarPalette::radarWellBg);

    // 2. Range rings with their labels.
    painter.setBrush(Qt::NoBrush);
    const QPen ringPen = strokePen(RadarPalette::ringLine, 0.85);
    for (double miles : ringDistancesMiles(scene.radiusMiles)) {
        // Rings are spaced linearly: a 10 mi ring on a 25 mi scope of 100 px radius has rho 40. A
        // non-finite rho skips both ring and label. Each label sits 4 px right of the vertical
        // axis and 9 px below the ring's top, inside the ring.
        const double rho = miles / scene.radiusMiles * r;
        if (!std::isfinite(rho))
            continue;
        painter.setPen(ringPen);
        painter.drawEllipse(c, rho, rho);
        drawLeading(painter, fonts.ringLabel, RadarPalette::textMuted,
                    QPointF(c.x() + 4, c.y() - rho + 9), ringLabel(miles));
    }

    // 3. Rim.
    painter.strokePath(disc, strokePen(RadarPalette::white(0.18), 1.2));

    // 4. Crosshair.
    QPainterPath cross;
    cross.moveTo(c.x(), c.y() - r);
    cross.lineTo(c.x(), c.y() + r);
    cross.moveTo(c.x() - r, c.y());
    cross.lineTo(c.x() + r, c.y());
    painter.strokePath(cross, strokePen(RadarPalette::crosshair, 0.75));

    // 5. Compass ring: ticks inwards from the rim, labels 14 points outside it.
    static const std::array<QString, 4> cardinals{QStringLiteral("N"), QStringLiteral("E"),
                                                  QStringLiteral("S"), QStringLiteral("W")};
    // A tick every 10°, 36 in all: 9 px at the cardinals, 6 px every 30°, 3.5 px otherwise. Angles
    // run clockwise from north with y pointing down, so a point at distance d is (cx + sin·d, cy −
    // cos·d): 90° gives (cx + d, cy), which is east.
    for (int degrees = 0; degrees < 360; degrees += 10) {
        const double a = degrees * degreesToRadians;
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
        tick.moveTo(c.x() + s * (r - length), c.y() - co * (r - length));
        tick.lineTo(c.x() + s * r, c.y() - co * r);
        painter.strokePath(tick, pen);
        // Only multiples of 30 get labels: N, E, S and W at the cardinals, otherwise the bearing
        // zero-padded to three digits, such as 030.
        if (degrees % 30 != 0)
            continue;
        const QPointF at(c.x() + s * (r + 14), c.y() - co * (r + 14));
        if (degrees % 90 == 0)
            drawCentred(painter, fonts.cardinal, RadarPalette::textPrimary, at,
                        cardinals[size_t(degrees / 90)]);
        else
            drawCentred(painter, fonts.degrees, RadarPalette::textMuted, at,
                        QStringLiteral("%1").arg(degrees, 3, 10, QLatin1Char('0')));
    }
}

void RadarScopeCanvas::paintMapLayer(QPainter &painter, const RadarScene &scene,
                                     const Fonts &fonts) const
{
    // One projection, built from the effective centre through scene.projection(), serves all
    // airports and the user dot.
    const RadarProjection projection = scene.projection();

    // 7. Airports; earlier ones in the list win the space for their labels.
    if (scene.showAirports) {
        std::vector<QRectF> labelBoxes;
        for (const NearbyAirport &entry : scene.nearbyAirports) {
            const AirportRecord &airport = entry.airport;
            const QPointF p = projection.project(airport.lat, airport.lon);
            // An airport whose projection is not finite is skipped entirely, dot and label alike.
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                continue;
            const bool hovered = scene.hoveredAirportID && *scene.hoveredAirportID == airport.id();
            const int tier = airport.tier;
            // The runway is a line centred on the airport and running along its heading. Its
            // half-length is 8.5, 6.5 or 4.8 px for tier 1, tier 2 and any other tier. A hovered
            // airport's runway is drawn at full opacity.
            if (airport.runwayHeadingDeg) {
                const double half = tier == 1 ? 8.5 : (tier == 2 ? 6.5 : 4.8);
                const double h = *airport.runwayHeadingDeg * degreesToRadians;
                QPainterPath runway;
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

            // Label boxes are a fixed 32 by 13 estimate, not measured text. An overlap with an
            // earlier box hides the label only for a tier other than 1 that is not hovered. Tier 1
            // and hovered labels are drawn anyway and still claim their box. The dot is drawn in
            // every case.
            const QRectF box(p.x() + 5, p.y() - 7, 32, 13);
            const bool overlaps = std::any_of(labelBoxes.begin(), labelBoxes.end(),
                                              [&](const QRectF &b) { return b.intersects(box); });
            if (overlaps && tier != 1 && !hovered)
                continue;
            labelBoxes.push_back(box);
            drawLeading(painter, tier == 1 ? fonts.airportMajor : fonts.airportMinor,
                        RadarPalette::withOpacity(RadarPalette::airportBlue,
                                                  hovered || tier < 3 ? 0.95 : 0.72),
                        QPointF(p.x() + 6, p.y()), airport.code);
        }
    }

    // 8. The user's position, halo then dot.
    if (scene.userLocation) {
        const QPointF u = projection.project(scene.userLocation->lat, scene.userLocation->lon);
        // The halo (radius 8, 16% opacity) goes down first, under the solid 3.2 px dot.
        if (std::isfinite(u.x()) && std::isfinite(u.y())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(RadarPalette::withOpacity(RadarPalette::userDot, 0.16));
            painter.drawEllipse(u, 8, 8);
            painter.setBrush(RadarPalette::userDot);
            painter.drawEllipse(u, 3.2, 3.2);
        }
    }
}

const QImage &RadarScopeCanvas::baseLayer(const QPainter &painter, const RadarScene &scene,
                                          const Fonts &fonts)
{
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    LayerKey key;
    // The image is sized in device pixels, rounded up: a 301 px wide canvas at ratio 1.5 gives
    // 451.5, so 452.
    key.pixelSize = QSize(int(std::ceil(scene.canvasSize.width() * dpr)),
                          int(std::ceil(scene.canvasSize.height() * dpr)));
    key.dpr = dpr;
    key.centerPt = scene.centerPt;
    key.radiusPx = scene.radiusPx;
    key.radiusMiles = scene.radiusMiles;
    // Only a valid colour with full alpha counts as opaque. An invalid colour counts as
    // transparent both here and in the fill below.
    key.opaque = scene.background.isValid() && scene.background.alpha() == 255;
    key.background = scene.background.isValid() ? scene.background.rgba() : 0;

    // An opaque layer takes the target's own pixel format when it can, so that
    // putting it on screen is a plain copy.
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *target = engine ? engine->paintDevice() : nullptr;
    // Only an RGB32 image target switches the format, and only for an opaque layer, since RGB32
    // has no alpha channel.
    if (key.opaque && target && target->devType() == QInternal::Image &&
        static_cast<const QImage *>(target)->format() == QImage::Format_RGB32)
        format = QImage::Format_RGB32;
    key.format = format;

    auto newImage = [&] {
        QImage image(key.pixelSize, format);
        image.setDevicePixelRatio(dpr);
        image.fill(scene.background.isValid() ? scene.background : QColor(Qt::transparent));
        return image;
    };

    // Rebuilding the backdrop resets the base key. That forces the map layer to be rebuilt on the
    // new backdrop even when its own inputs are unchanged.
    if (!m_backdropKey || !(*m_backdropKey == key)) {
        m_backdrop = newImage();
        QPainter p(&m_backdrop);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        paintBackdrop(p, scene, fonts);
        m_backdropKey = std::make_unique<LayerKey>(key);
        m_baseKey.reset();
    }

    key.centerLat = scene.effectiveCenter.lat;
    key.centerLon = scene.effectiveCenter.lon;
    key.showAirports = scene.showAirports;
    // The airport list and hover take part in the key only while airports are shown, so hover
    // changes with airports hidden do not rebuild the layer.
    if (scene.showAirports) {
        key.nearbyAirports = scene.nearbyAirports;
        key.hoveredAirportID = scene.hoveredAirportID;
    }
    key.userLocation = scene.userLocation;
    if (!m_baseKey || !(*m_baseKey == key)) {
        // Stages 7 and 8 are painted onto a copy so the backdrop stays reusable for the next map
        // change.
        m_base = m_backdrop.copy();
        m_base.setDevicePixelRatio(dpr);
        QPainter p(&m_base);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        // 6. Everything from here on stays inside the disc.
        p.setClipPath(discPath(scene.centerPt, scene.radiusPx));
        paintMapLayer(p, scene, fonts);
        m_baseKey = std::make_unique<LayerKey>(key);
    }
    // The reference is to a member image and stays valid until a later call rebuilds it.
    return m_base;
}

void RadarScopeCanvas::paintTrail(QPainter &painter, const RadarScene &scene)
{
    // 9. The followed aircraft's trail, coloured per segment by the later
    // point's altitude, and its heading vector.
    if (!scene.followedAircraftID || !scene.followedAircraft ||
        scene.followedAircraft->id != *scene.followedAircraftID)
        return;
    // Reached only when the scene's followed aircraft carries the followed ID.
    const SmoothedAircraft &a = *scene.followedAircraft;
    const RadarProjection projection = scene.projection();
    // A non-empty trail from the followed details takes precedence; otherwise the aircraft's live
    // trail is used.
    const Trail &source = scene.followedDetails && !scene.followedDetails->trail.isEmpty()
                              ? scene.followedDetails->trail
                              : a.liveTrail;

    QPointF previous;
    bool havePrevious = false;
    // Every point after the first adds a segment from the previous projected point, coloured by
    // this point's altitude at 88% opacity. n trail points plus the final render position
    // therefore give n segments.
    auto segmentTo = [&](const TrailPoint &point) {
        const QPointF p = projection.project(point.lat, point.lon);
        if (havePrevious) {
            painter.setPen(strokePen(
                RadarPalette::withOpacity(RadarPalette::trailColor(point.altitudeFt), 0.88), 2.1,
                Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(previous, p);
            ++m_stats.trailSegments;
        }
        previous = p;
        havePrevious = true;
    };
    for (const TrailPoint &point : source)
        segmentTo(point);
    // The last segment runs to the aircraft's current render position, so the trail meets the
    // glyph even when the trail's last stored point lags behind.
    segmentTo(TrailPoint{a.renderLat, a.renderLon, a.renderAltFt, 0});

    // previous now holds the render position. The 36 px heading vector therefore starts at the
    // aircraft and points along renderTrackDeg, clockwise from north like the compass.
    const QPointF q = previous;
    const double t = a.renderTrackDeg * degreesToRadians;
    QPen vector = strokePen(RadarPalette::withOpacity(RadarPalette::fr24Selected, 0.55), 1.1);
    // With a 1.1 px pen, 3 / 1.1 yields 3 px dashes and 3 px gaps.
    vector.setDashPattern({3 / 1.1, 3 / 1.1}); // Qt counts dashes in pen widths
    painter.setPen(vector);
    painter.drawLine(q, QPointF(q.x() + 36 * std::sin(t), q.y() - 36 * std::cos(t)));
}

void RadarScopeCanvas::paintAircraft(QPainter &painter, const RadarScene &scene, const Fonts &fonts)
{
    const QList<PositionedAircraft> &visible = scene.visible;
    const RadarProjection projection = scene.projection();
    const QPointF c = scene.centerPt;
    const double r = scene.radiusPx;
    const auto isFollowed = [&](const QString &id) {
        return scene.followedAircraftID && *scene.followedAircraftID == id;
    };
    const auto isHovered = [&](const QString &id) {
        return scene.hoveredAircraftID && *scene.hoveredAircraftID == id;
    };

    // 10. Pre-pass: every aircraft's box; the followed tag reserves its place.
    // Ranks for step 11: 2 followed, 1 hovered, 0 otherwise.
    ScopeTagLayout layout(c, r, QRectF(QPointF(0, 0), scene.canvasSize));
    // Every aircraft is registered, even one whose projection is not finite, so the layout sees
    // all boxes before any tag is admitted.
    const size_t count = size_t(visible.size());
    std::vector<QPointF> points(count);
    std::vector<quint8> ranks(count, 0);
    std::optional<ScopeTagLayout::Texts> followedTexts;
    QRectF followedTag;
    bool anyRanked = false;
    for (size_t i = 0; i < count; ++i) {
        const SmoothedAircraft &a = visible[qsizetype(i)].aircraft;
        const QPointF p = projection.project(a.renderLat, a.renderLon);
        points[i] = p;
        layout.addAircraft(a.id, p);
        if (isFollowed(a.id)) {
            ranks[i] = 2;
            anyRanked = true;
            // The texts and the reserved rectangle come from the first entry with the followed ID.
            if (!followedTexts) {
                followedTexts = ScopeTagLayout::tagTexts(a, true, scene.speedUnit);
                followedTag =
                    ScopeTagLayout::tagRect(p, ScopeTagLayout::tagWidth(*followedTexts), c, r);
                layout.reserveFollowedTag(followedTag);
            }
        } else if (isHovered(a.id)) {
            ranks[i] = 1;
            anyRanked = true;
        }
    }

    // 11. Scale and order: ordinary, then hovered, then followed on top.
    const double baseScale = glyphBaseScale(scene.radiusMiles);
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // Sorting is skipped when nothing is ranked. stable_sort keeps list order within each rank, so
    // ordinary aircraft draw first, then hovered, then followed on top.
    if (anyRanked)
        std::stable_sort(order.begin(), order.end(),
                         [&](int x, int y) { return ranks[size_t(x)] < ranks[size_t(y)]; });

    // 12. Each aircraft with its ring, glyph and tag.
    const QColor tagFill = RadarPalette::withOpacity(RadarPalette::windowBg, 0.91);
    const QPen followedTagPen =
        strokePen(RadarPalette::withOpacity(RadarPalette::fr24Selected, 0.75), 0.95);
    const QPen tagPen = strokePen(RadarPalette::white(0.08), 0.65);
    const auto drawTag = [&](const QRectF &rect, const ScopeTagLayout::Texts &texts, QPointF p,
                             bool followed) {
        painter.setPen(followed ? followedTagPen : tagPen);
        painter.setBrush(tagFill);
        painter.drawRoundedRect(rect, 4, 4);
        drawLeading(painter, fonts.tagLine1,
                    followed ? RadarPalette::fr24Selected : RadarPalette::textPrimary,
                    QPointF(rect.x() + 5, p.y() - 5.2), texts.line1);
        drawLeading(painter, fonts.tagLine2, RadarPalette::textSecond,
                    QPointF(rect.x() + 5, p.y() + 5.2), texts.line2);
    };

    for (int i : order) {
        const SmoothedAircraft &a = visible[i].aircraft;
        const QPointF p = points[size_t(i)];
        // Aircraft with non-finite positions still occupy the layout but are not drawn.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            continue;
        const bool followed = ranks[size_t(i)] == 2;
        QColor fill;
        double scale = baseScale;
        // The followed aircraft gets a 15 px ring and an enlarged glyph. A hovered one gets a 13
        // px ring at normal scale. Every other aircraft is gold, with a separate gold for
        // helicopters.
        if (followed) {
            painter.setPen(
                strokePen(RadarPalette::withOpacity(RadarPalette::fr24Selected, 0.85), 1.4));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(p, 15, 15);
            fill = RadarPalette::fr24Selected;
            scale = baseScale * followedScaleFactor;
        } else if (ranks[size_t(i)] == 1) {
            painter.setPen(strokePen(RadarPalette::white(0.45), 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(p, 13, 13);
            fill = RadarPalette::fr24Hover;
        } else {
            fill = a.silhouette == AircraftSilhouette::helicopter ? RadarPalette::fr24HeliGold
                                                                  : RadarPalette::fr24Gold;
        }
        ++m_stats.glyphs;
        m_glyphs.draw(painter, a.silhouette, p, a.renderTrackDeg, a.rotorPhase, scale, fill,
                      RadarPalette::iconStroke);

        // 13. Tags.
        if (followed) {
            // The followed tag bypasses admit: its rectangle was reserved in the pre-pass, so
            // ordinary tags already keep clear of it.
            if (followedTexts) {
                drawTag(followedTag, *followedTexts, p, true);
                m_stats.followedTag = true;
            }
            continue;
        }
        // certainlyBlocked is a cheap test run before building texts. admit then does the full
        // check against the disc, the other tags and the aircraft.
        if (!scene.showCompactTags || layout.isFull() || layout.certainlyBlocked(a.id, p))
            continue;
        const ScopeTagLayout::Texts texts = ScopeTagLayout::tagTexts(a, false, scene.speedUnit);
        const QRectF rect = ScopeTagLayout::tagRect(p, ScopeTagLayout::tagWidth(texts), c, r);
        if (layout.admit(a.id, rect)) {
            drawTag(rect, texts, p, false);
            ++m_stats.ordinaryTags;
        }
    }
}

void RadarScopeCanvas::drawRadarCanvas(QPainter &painter, const RadarScene &scene)
{
    // Stats are cleared first, so a rejected scene reports zero counts.
    m_stats = {};
    // Written as !(x > 0) so NaN radii are rejected too; for them nothing at all is drawn.
    if (!(scene.radiusPx > 0) || !std::isfinite(scene.radiusPx) || !(scene.radiusMiles > 0) ||
        !std::isfinite(scene.radiusMiles))
        return;
    // The save and restore pair keeps render hints, composition mode and clip from leaking back to
    // the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const Fonts &fonts = fontsFor(painter);

    // Steps 1 to 8 come from the cached layer.
    const QImage &base = baseLayer(painter, scene, fonts);
    // An opaque layer is copied, not blended.
    if (m_baseKey && m_baseKey->opaque)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), base);
    // Blending returns to normal for the trail and aircraft.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // 6. Clip to the disc for the aircraft layers.
    painter.setClipPath(discPath(scene.centerPt, scene.radiusPx), Qt::IntersectClip);
    // IntersectClip keeps any clip the caller already had.
    paintTrail(painter, scene);
    paintAircraft(painter, scene, fonts);
    painter.restore();
}
