#include "RadarScopeCanvas.h"

#include "NumberText.h"
#include "RadarPalette.h"
#include "ScopeTagLayout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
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
    QFontMetricsF metrics{QFont()};

    ScopeFont() = default;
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
    int logicalDpi = 0;
    ScopeFont ringLabel;    // 9.5 medium
    ScopeFont cardinal;     // 11 bold
    ScopeFont degrees;      // 9.5 medium
    ScopeFont airportMajor; // 10 bold
    ScopeFont airportMinor; // 9 medium
    ScopeFont tagLine1;     // 9.5 semibold
    ScopeFont tagLine2;     // 8.8 regular
};

struct RadarScopeCanvas::LayerKey
{
    QSize pixelSize;
    double dpr = 1;
    QPointF centerPt;
    double radiusPx = 0;
    double radiusMiles = 0;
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

// The followed trail up to its last reported point, painted once into an image
// that covers just the trail (within the disc), for as long as the points and
// the projection stay the same.
struct RadarScopeCanvas::TrailLayer
{
    RadarProjection projection;
    QSizeF canvasSize;
    double dpr = 1;
    Trail points;
    QImage image; // null when nothing of the trail lies near the disc
    QPointF origin;
    QPointF lastPoint; // the last point of the list, projected
};

namespace {

struct TagKey
{
    QString line1;
    QString line2;
    double width = 0;
    bool followed = false;
    int dprMilli = 1000;
    int logicalDpi = 96;
    friend bool operator==(const TagKey &, const TagKey &) = default;
};

size_t qHash(const TagKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.line1, key.line2, key.width, key.followed, key.dprMilli,
                      key.logicalDpi);
}

} // namespace

// Tags as images, one per pair of texts and look, and the texts of each
// aircraft's tag; what is not used for a while is dropped.
struct RadarScopeCanvas::TagCache
{
    struct Entry
    {
        QImage image;
        quint64 lastFrame = 0;
    };
    QHash<TagKey, Entry> entries;

    // The texts last built for each aircraft, with what they were built from.
    // Numbers are compared as they are shown: rounded to whole feet and whole
    // speed units, halves away from zero.
    struct Texts
    {
        QString typeCode;
        QString flightNumber;
        QString callsign;
        double altitudeShown = 0;
        double speedShown = 0;
        SpeedUnit speedUnit = SpeedUnit::knots;
        bool followed = false;
        ScopeTagLayout::Texts texts;
        quint64 lastFrame = 0;
    };
    QHash<QString, Texts> texts;

    quint64 frame = 0;
    static constexpr qsizetype keep = 256;
    static constexpr quint64 idleFrames = 120;

    const ScopeTagLayout::Texts &textsFor(const SmoothedAircraft &a, bool followed,
                                          SpeedUnit speedUnit)
    {
        const double altitudeShown = std::round(a.renderAltFt);
        const double speedShown = std::round(speedUnit.convert(a.renderSpeedKts));
        Texts &memo = texts[a.id];
        memo.lastFrame = frame;
        if (memo.texts.line2.isEmpty() || memo.altitudeShown != altitudeShown ||
            memo.speedShown != speedShown || memo.speedUnit != speedUnit ||
            memo.followed != followed || memo.typeCode != a.typeCode ||
            (followed && (memo.flightNumber != a.flightNumber || memo.callsign != a.callsign))) {
            memo.texts = ScopeTagLayout::tagTexts(a, followed, speedUnit);
            memo.typeCode = a.typeCode;
            memo.flightNumber = a.flightNumber;
            memo.callsign = a.callsign;
            memo.altitudeShown = altitudeShown;
            memo.speedShown = speedShown;
            memo.speedUnit = speedUnit;
            memo.followed = followed;
        }
        return memo.texts;
    }

    void endFrame()
    {
        ++frame;
        const auto idle = [&](const auto &item) {
            return item.value().lastFrame + idleFrames < frame;
        };
        if (entries.size() > keep) {
            entries.removeIf(idle);
            if (entries.size() > 2 * keep)
                entries.clear();
        }
        if (texts.size() > 8 * keep)
            texts.removeIf(idle);
    }
};

RadarScopeCanvas::RadarScopeCanvas() = default;
RadarScopeCanvas::~RadarScopeCanvas() = default;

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
    const double limit = radiusMiles - 0.42 * step;
    for (int i = 1; i * step < limit; ++i)
        rings.append(i * step);
    rings.append(radiusMiles);
    return rings;
}

QString RadarScopeCanvas::ringLabel(double miles)
{
    if (std::isfinite(miles) && miles == std::trunc(miles) && std::abs(miles) < 1e15)
        return QString::number(qint64(miles)) + QStringLiteral(" mi");
    return NumberText::fixed(miles, 1) + QStringLiteral(" mi");
}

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
    m_fonts = std::move(fonts);
    return *m_fonts;
}

namespace {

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
    const RadarProjection projection = scene.projection();

    // 7. Airports; earlier ones in the list win the space for their labels.
    if (scene.showAirports) {
        std::vector<QRectF> labelBoxes;
        for (const NearbyAirport &entry : scene.nearbyAirports) {
            const AirportRecord &airport = entry.airport;
            const QPointF p = projection.project(airport.lat, airport.lon);
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                continue;
            const bool hovered = scene.hoveredAirportID && *scene.hoveredAirportID == airport.id();
            const int tier = airport.tier;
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
    key.pixelSize = QSize(int(std::ceil(scene.canvasSize.width() * dpr)),
                          int(std::ceil(scene.canvasSize.height() * dpr)));
    key.dpr = dpr;
    key.centerPt = scene.centerPt;
    key.radiusPx = scene.radiusPx;
    key.radiusMiles = scene.radiusMiles;
    key.opaque = scene.background.isValid() && scene.background.alpha() == 255;
    key.background = scene.background.isValid() ? scene.background.rgba() : 0;

    // An opaque layer takes the target's own pixel format when it can, so that
    // putting it on screen is a plain copy.
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *target = engine ? engine->paintDevice() : nullptr;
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

    if (!m_backdropKey || !(*m_backdropKey == key)) {
        m_backdrop = newImage();
        QPainter p(&m_backdrop);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        paintBackdrop(p, scene, fonts);
        m_backdropKey = std::make_unique<LayerKey>(key);
        m_baseKey.reset();
        m_outside = QImage();
    }

    key.centerLat = scene.effectiveCenter.lat;
    key.centerLon = scene.effectiveCenter.lon;
    key.showAirports = scene.showAirports;
    if (scene.showAirports) {
        key.nearbyAirports = scene.nearbyAirports;
        key.hoveredAirportID = scene.hoveredAirportID;
    }
    key.userLocation = scene.userLocation;
    if (!m_baseKey || !(*m_baseKey == key)) {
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
    return m_base;
}

namespace {

// The area a straight stroke between two points may touch.
QRectF strokeBounds(QPointF a, QPointF b, double width)
{
    const double grow = width / 2 + 1;
    return QRectF(a, b).normalized().adjusted(-grow, -grow, grow, grow);
}

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

QPen trailPen(double altitudeFt)
{
    return strokePen(RadarPalette::withOpacity(RadarPalette::trailColor(altitudeFt), 0.88), 2.1,
                     Qt::RoundCap, Qt::RoundJoin);
}

constexpr double trailWidth = 2.1;

} // namespace

void RadarScopeCanvas::rebuildTrailLayer(const RadarScene &scene, const Trail &source, double dpr)
{
    if (!m_trail)
        m_trail = std::make_unique<TrailLayer>();
    TrailLayer &layer = *m_trail;
    layer.projection = scene.projection();
    layer.canvasSize = scene.canvasSize;
    layer.dpr = dpr;
    layer.points = source;
    layer.image = QImage();

    const RadarProjection::Prepared projection = layer.projection.prepared();
    m_points.clear();
    double left = qInf(), top = qInf(), right = -qInf(), bottom = -qInf();
    for (const TrailPoint &point : source) {
        const QPointF p = projection.project(point.lat, point.lon);
        m_points.push_back(p);
        if (finite(p)) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    layer.lastPoint = m_points.empty() ? QPointF() : m_points.back();
    if (m_points.size() < 2 || !(left <= right))
        return;
    const QRectF bounds(QPointF(left, top), QPointF(right, bottom));

    // Only what can show: the disc (everything outside it is cut off) and the canvas.
    const double grow = trailWidth / 2 + 2;
    const QPointF c = scene.centerPt;
    const double r = scene.radiusPx;
    QRectF area = QRectF(bounds.left() - grow, bounds.top() - grow, bounds.width() + 2 * grow,
                         bounds.height() + 2 * grow)
                      .intersected(QRectF(c.x() - r - grow, c.y() - r - grow, 2 * (r + grow),
                                          2 * (r + grow)));
    if (scene.canvasSize.isValid())
        area = area.intersected(
            QRectF(QPointF(-grow, -grow), scene.canvasSize.grownBy({grow, grow, grow, grow})));
    if (area.isEmpty())
        return;
    // Whole device pixels, so the strokes fall on the pixel grid as on the canvas.
    const QRect device(
        QPoint(int(std::floor(area.left() * dpr)), int(std::floor(area.top() * dpr))),
        QPoint(int(std::ceil(area.right() * dpr)) - 1, int(std::ceil(area.bottom() * dpr)) - 1));
    if (device.isEmpty() || qint64(device.width()) * device.height() > qint64(1) << 26)
        return;
    layer.origin = QPointF(device.left() / dpr, device.top() / dpr);
    layer.image = QImage(device.size(), QImage::Format_ARGB32_Premultiplied);
    layer.image.fill(Qt::transparent);
    layer.image.setDevicePixelRatio(dpr);
    QPainter painter(&layer.image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(-layer.origin);
    for (size_t i = 1; i < m_points.size(); ++i) {
        if (!finite(m_points[i - 1]) || !finite(m_points[i]))
            continue;
        painter.setPen(trailPen(source[qsizetype(i)].altitudeFt));
        painter.drawLine(m_points[i - 1], m_points[i]);
    }
}

void RadarScopeCanvas::paintTrail(QPainter &painter, const RadarScene &scene)
{
    // 9. The followed aircraft's trail, coloured per segment by the later
    // point's altitude, and its heading vector.
    if (!scene.followedAircraftID || !scene.followedAircraft ||
        scene.followedAircraft->id != *scene.followedAircraftID)
        return;
    const SmoothedAircraft &a = *scene.followedAircraft;
    const RadarProjection projection = scene.projection();
    const Trail &source = scene.followedDetails && !scene.followedDetails->trail.isEmpty()
                              ? scene.followedDetails->trail
                              : a.liveTrail;

    // Every segment between two points of the list, from the layer.
    QPointF previous;
    const bool havePrevious = !source.isEmpty();
    if (havePrevious) {
        const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        if (!m_trail || !(m_trail->projection == projection) || m_trail->dpr != dpr ||
            m_trail->canvasSize != scene.canvasSize || m_trail->points != source)
            rebuildTrailLayer(scene, source, dpr);
        if (!m_trail->image.isNull()) {
            painter.drawImage(m_trail->origin, m_trail->image);
            noteDrawn(QRectF(m_trail->origin, m_trail->image.deviceIndependentSize()));
        }
        m_stats.trailSegments += int(source.size()) - 1;
        previous = m_trail->lastPoint;
    }

    // The newest segment, from the last point to the aircraft, on every frame.
    const QPointF q = projection.project(a.renderLat, a.renderLon);
    if (havePrevious) {
        if (finite(previous) && finite(q)) {
            painter.setPen(trailPen(a.renderAltFt));
            painter.drawLine(previous, q);
            noteDrawn(strokeBounds(previous, q, trailWidth));
        }
        ++m_stats.trailSegments;
    }

    const double t = a.renderTrackDeg * degreesToRadians;
    QPen vector = strokePen(RadarPalette::withOpacity(RadarPalette::fr24Selected, 0.55), 1.1);
    vector.setDashPattern({3 / 1.1, 3 / 1.1}); // Qt counts dashes in pen widths
    painter.setPen(vector);
    const QPointF tip(q.x() + 36 * std::sin(t), q.y() - 36 * std::cos(t));
    painter.drawLine(q, tip);
    noteDrawn(strokeBounds(q, tip, 1.1));
}

void RadarScopeCanvas::drawTag(QPainter &painter, const QRectF &rect,
                               const ScopeTagLayout::Texts &texts, bool followed,
                               const Fonts &fonts)
{
    if (!m_tags)
        m_tags = std::make_unique<TagCache>();
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    constexpr double margin = 2; // room for the outline's antialiasing
    TagKey key{texts.line1,     texts.line2, rect.width(), followed, int(std::lround(dpr * 1000)),
               fonts.logicalDpi};
    auto found = m_tags->entries.find(key);
    if (found == m_tags->entries.end()) {
        const QSize size(int(std::ceil((rect.width() + 2 * margin) * dpr)),
                         int(std::ceil((rect.height() + 2 * margin) * dpr)));
        if (size.isEmpty() || size.width() > 8192)
            return;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(dpr);
        // Text sizes in points resolve against the same resolution as on the canvas.
        const int dotsPerMeter = int(std::lround(fonts.logicalDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.translate(margin, margin);
            const QRectF local(0, 0, rect.width(), rect.height());
            p.setPen(
                followed
                    ? strokePen(RadarPalette::withOpacity(RadarPalette::fr24Selected, 0.75), 0.95)
                    : strokePen(RadarPalette::white(0.08), 0.65));
            p.setBrush(RadarPalette::withOpacity(RadarPalette::windowBg, 0.91));
            p.drawRoundedRect(local, 4, 4);
            // The lines sit 5.2 above and below the aircraft, the tag's middle.
            const double middle = rect.height() / 2;
            drawLeading(p, fonts.tagLine1,
                        followed ? RadarPalette::fr24Selected : RadarPalette::textPrimary,
                        QPointF(5, middle - 5.2), texts.line1);
            drawLeading(p, fonts.tagLine2, RadarPalette::textSecond, QPointF(5, middle + 5.2),
                        texts.line2);
        }
        found = m_tags->entries.insert(key, TagCache::Entry{std::move(image), 0});
    }
    found->lastFrame = m_tags->frame;

    // On whole device pixels, so the image is copied as it is.
    const QPointF offset = painter.transform().map(QPointF(0, 0));
    const QPointF at(std::round((rect.x() - margin + offset.x()) * dpr) / dpr - offset.x(),
                     std::round((rect.y() - margin + offset.y()) * dpr) / dpr - offset.y());
    painter.drawImage(at, found->image);
    noteDrawn(QRectF(at, found->image.deviceIndependentSize()));
}

void RadarScopeCanvas::drawRing(QPainter &painter, QPointF p, bool followed)
{
    // The followed ring (diameter 30) and the hover ring (diameter 26), drawn
    // once into an image each and centred on the aircraft as its glyph is.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage &ring = followed ? m_followedRing : m_hoverRing;
    if (ring.isNull() || ring.devicePixelRatio() != dpr) {
        const double radius = followed ? 15 : 13;
        const int side = 2 * int(std::ceil((radius + 2) * dpr));
        ring = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::transparent);
        ring.setDevicePixelRatio(dpr);
        QPainter rp(&ring);
        rp.setRenderHint(QPainter::Antialiasing, true);
        rp.setPen(followed
                      ? strokePen(RadarPalette::withOpacity(RadarPalette::fr24Selected, 0.85), 1.4)
                      : strokePen(RadarPalette::white(0.45), 1.0));
        rp.setBrush(Qt::NoBrush);
        rp.drawEllipse(QPointF(side / (2 * dpr), side / (2 * dpr)), radius, radius);
    }
    // Snapped to a device pixel as GlyphCache places glyphs.
    const QPointF offset = painter.transform().map(QPointF(0, 0));
    const double half = ring.width() / 2.0;
    const QPointF at(std::round((p.x() + offset.x()) * dpr - half) / dpr - offset.x(),
                     std::round((p.y() + offset.y()) * dpr - half) / dpr - offset.y());
    painter.drawImage(at, ring);
    noteDrawn(QRectF(at, ring.deviceIndependentSize()));
}

void RadarScopeCanvas::paintAircraft(QPainter &painter, const RadarScene &scene, const Fonts &fonts)
{
    const QList<PositionedAircraft> &visible = scene.visible;
    const RadarProjection::Prepared projection = scene.projection().prepared();
    const QPointF c = scene.centerPt;
    const double r = scene.radiusPx;
    const QString *followedID = scene.followedAircraftID ? &*scene.followedAircraftID : nullptr;
    const QString *hoveredID = scene.hoveredAircraftID ? &*scene.hoveredAircraftID : nullptr;

    // 10. Pre-pass: every aircraft's box; the followed tag reserves its place.
    // Ranks for step 11: 2 followed, 1 hovered, 0 otherwise.
    ScopeTagLayout &layout = m_layout;
    if (!m_tags)
        m_tags = std::make_unique<TagCache>();
    TagCache &tags = *m_tags;
    layout.reset(c, r, QRectF(QPointF(0, 0), scene.canvasSize));
    const size_t count = size_t(visible.size());
    m_points.resize(count);
    m_ranks.assign(count, 0);
    std::optional<ScopeTagLayout::Texts> followedTexts;
    QRectF followedTag;
    bool anyRanked = false;
    for (size_t i = 0; i < count; ++i) {
        const SmoothedAircraft &a = visible[qsizetype(i)].aircraft;
        const QPointF p = projection.project(a.renderLat, a.renderLon);
        m_points[i] = p;
        layout.addAircraft(a.id, p);
        if (followedID && *followedID == a.id) {
            m_ranks[i] = 2;
            anyRanked = true;
            if (!followedTexts) {
                followedTexts = tags.textsFor(a, true, scene.speedUnit);
                followedTag =
                    ScopeTagLayout::tagRect(p, ScopeTagLayout::tagWidth(*followedTexts), c, r);
                layout.reserveFollowedTag(followedTag);
            }
        } else if (hoveredID && *hoveredID == a.id) {
            m_ranks[i] = 1;
            anyRanked = true;
        }
    }

    // 11. Scale and order: ordinary, then hovered, then followed on top.
    const double baseScale = glyphBaseScale(scene.radiusMiles);
    m_order.resize(count);
    std::iota(m_order.begin(), m_order.end(), 0);
    if (anyRanked)
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](int x, int y) { return m_ranks[size_t(x)] < m_ranks[size_t(y)]; });

    // 12. Each aircraft with its ring, glyph and tag.
    for (int i : m_order) {
        const SmoothedAircraft &a = visible[i].aircraft;
        const QPointF p = m_points[size_t(i)];
        if (!finite(p))
            continue;
        const bool followed = m_ranks[size_t(i)] == 2;
        QColor fill;
        double scale = baseScale;
        if (followed) {
            drawRing(painter, p, true);
            fill = RadarPalette::fr24Selected;
            scale = baseScale * followedScaleFactor;
        } else if (m_ranks[size_t(i)] == 1) {
            drawRing(painter, p, false);
            fill = RadarPalette::fr24Hover;
        } else {
            fill = a.silhouette == AircraftSilhouette::helicopter ? RadarPalette::fr24HeliGold
                                                                  : RadarPalette::fr24Gold;
        }
        ++m_stats.glyphs;
        noteDrawn(m_glyphs.draw(painter, a.silhouette, p, a.renderTrackDeg, a.rotorPhase, scale,
                                fill, RadarPalette::iconStroke));

        // 13. Tags.
        if (followed) {
            if (followedTexts) {
                drawTag(painter, followedTag, *followedTexts, true, fonts);
                m_stats.followedTag = true;
            }
            continue;
        }
        if (!scene.showCompactTags || layout.certainlyDropped(a.id, p))
            continue;
        const ScopeTagLayout::Texts &texts = tags.textsFor(a, false, scene.speedUnit);
        const QRectF rect = ScopeTagLayout::tagRect(p, ScopeTagLayout::tagWidth(texts), c, r);
        if (layout.admit(a.id, rect)) {
            drawTag(painter, rect, texts, false, fonts);
            ++m_stats.ordinaryTags;
        }
    }
}

void RadarScopeCanvas::noteDrawn(const QRectF &rect)
{
    if (!m_trackRim || rect.isEmpty())
        return;
    // The farthest point of a rectangle from the centre is one of its corners.
    const double dx =
        std::max(std::abs(rect.left() - m_rimCenter.x()), std::abs(rect.right() - m_rimCenter.x()));
    const double dy =
        std::max(std::abs(rect.top() - m_rimCenter.y()), std::abs(rect.bottom() - m_rimCenter.y()));
    if (dx * dx + dy * dy <= m_rimInside * m_rimInside)
        return;
    m_rimRects.push_back(rect);
}

const QImage &RadarScopeCanvas::outsideLayer(const RadarScene &scene)
{
    if (m_outside.isNull()) {
        // The backdrop where the disc's clip lets nothing through: the map
        // layer is clipped to the disc, so outside it the two are the same.
        m_outside = m_backdrop.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_outside.setDevicePixelRatio(m_backdrop.devicePixelRatio());
        QPainter p(&m_outside);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(discPath(scene.centerPt, scene.radiusPx), Qt::black);
    }
    return m_outside;
}

void RadarScopeCanvas::restoreOutsideDisc(QPainter &painter, const RadarScene &scene)
{
    if (m_rimRects.empty())
        return;
    const QImage &outside = outsideLayer(scene);
    const double dpr = outside.devicePixelRatio();

    // Mark the tiles of the layer that anything crossing the rim touched, so
    // that every pixel is put back at most once.
    constexpr int tile = 16;
    const int columns = (outside.width() + tile - 1) / tile;
    const int rows = (outside.height() + tile - 1) / tile;
    m_rimTiles.assign(size_t(columns) * size_t(rows), 0);
    int firstRow = rows;
    int lastRow = -1;
    for (const QRectF &rect : m_rimRects) {
        const QRect device =
            QRect(QPoint(int(std::floor(rect.left() * dpr)) - 1,
                         int(std::floor(rect.top() * dpr)) - 1),
                  QPoint(int(std::ceil(rect.right() * dpr)), int(std::ceil(rect.bottom() * dpr))))
                .intersected(outside.rect());
        if (device.isEmpty())
            continue;
        firstRow = std::min(firstRow, device.top() / tile);
        lastRow = std::max(lastRow, device.bottom() / tile);
        for (int row = device.top() / tile; row <= device.bottom() / tile; ++row)
            for (int column = device.left() / tile; column <= device.right() / tile; ++column)
                m_rimTiles[size_t(row) * size_t(columns) + size_t(column)] = 1;
    }

    // A tile wholly inside the disc needs nothing.
    const QPointF c = scene.centerPt * dpr;
    const double inside = (scene.radiusPx - 1.5) * dpr;
    const auto insideDisc = [&](const QRect &r) {
        const double dx = std::max(std::abs(r.left() - c.x()), std::abs(r.right() + 1 - c.x()));
        const double dy = std::max(std::abs(r.top() - c.y()), std::abs(r.bottom() + 1 - c.y()));
        return inside > 0 && dx * dx + dy * dy <= inside * inside;
    };

    // Over the unclipped picture the outside layer (transparent inside the
    // disc, its antialiased edge partly so) leaves what a clip would have
    // left. One blit per run of marked tiles in a row.
    const auto restore = [&](const QRect &device) {
        const QRect d = device.intersected(outside.rect());
        if (!d.isEmpty())
            painter.drawImage(QRectF(d.x() / dpr, d.y() / dpr, d.width() / dpr, d.height() / dpr),
                              outside, QRectF(d));
    };
    for (int row = firstRow; row <= lastRow; ++row) {
        int runStart = -1;
        for (int column = 0; column <= columns; ++column) {
            const bool marked = column < columns &&
                                m_rimTiles[size_t(row) * size_t(columns) + size_t(column)] != 0 &&
                                !insideDisc(QRect(column * tile, row * tile, tile, tile));
            if (marked && runStart < 0)
                runStart = column;
            if (!marked && runStart >= 0) {
                restore(QRect(runStart * tile, row * tile, (column - runStart) * tile, tile));
                runStart = -1;
            }
        }
    }
}

void RadarScopeCanvas::drawRadarCanvas(QPainter &painter, const RadarScene &scene)
{
    m_stats = {};
    if (!(scene.radiusPx > 0) || !std::isfinite(scene.radiusPx) || !(scene.radiusMiles > 0) ||
        !std::isfinite(scene.radiusMiles))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const Fonts &fonts = fontsFor(painter);

    // Steps 1 to 8 come from the cached layer.
    const QImage &base = baseLayer(painter, scene, fonts);
    // An opaque layer is copied, not blended.
    const bool opaque = m_baseKey && m_baseKey->opaque;
    if (opaque)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), base);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // 6. The aircraft layers stay inside the disc. Over an opaque layer they
    // are drawn unclipped and the outside is put back where they crossed the
    // rim; otherwise the painter clips them.
    m_trackRim = opaque && painter.transform().type() <= QTransform::TxTranslate;
    m_rimRects.clear();
    m_rimCenter = scene.centerPt;
    m_rimInside = scene.radiusPx - 1.5;
    if (!m_trackRim)
        painter.setClipPath(discPath(scene.centerPt, scene.radiusPx), Qt::IntersectClip);
    paintTrail(painter, scene);
    paintAircraft(painter, scene, fonts);
    if (m_trackRim)
        restoreOutsideDisc(painter, scene);
    m_trackRim = false;
    if (m_tags)
        m_tags->endFrame();
    painter.restore();
}
