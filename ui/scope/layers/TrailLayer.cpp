/*
 * Keeps the followed aircraft's trail as a cached image of the segments between its listed points,
 * and draws the live parts over it on each frame. prepare() decides what the frame shows. It
 * rebuilds the cache only when the points, projection, canvas size or pixel ratio differ from
 * those recorded, and it notes copied and drawn areas with the scene. render() then blits the
 * image, strokes the newest segment from the last listed point to the aircraft, and draws the
 * dashed heading vector.
 */
#include "TrailLayer.h"

#include "GeoMath.h"
#include "RadarPalette.h"
#include "ScopeBlitList.h"
#include "ScopeDrawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace ScopeDrawing;

namespace {

// Logical pixels; also used to grow the bounds of the image and of the strokes so that round caps
// stay inside them.
constexpr double trailWidth = 2.1;

QPen trailPen(double altitudeFt)
{
    return strokePen(RadarPalette::withOpacity(RadarPalette::trailColor(altitudeFt), 0.88),
                     trailWidth, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

// The inputs are recorded and m_valid set before any early return. A trail with fewer than two
// points, no finite point, nothing in view or too many pixels is therefore cached with a null
// image, and it is not retried until an input changes.
void TrailLayer::rebuild(const ScopeScene &scene, const Trail &source)
{
    m_valid = true;
    m_projection = scene.projection;
    m_canvasSize = scene.state.canvasSize;
    m_dpr = scene.dpr;
    m_points = source;
    m_image = QImage();
    const double dpr = m_dpr;

    const RadarProjection::Prepared projection = m_projection.prepared();
    m_projected.clear();
    // The bounds start inverted so the first finite point replaces them; with no finite point,
    // left stays +inf and the check below returns.
    double left = qInf(), top = qInf(), right = -qInf(), bottom = -qInf();
    for (const TrailPoint &point : source) {
        const QPointF p = projection.project(point.lat, point.lon);
        m_projected.push_back(p);
        if (finite(p)) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    // May be non-finite; prepare() tests it before drawing the newest segment from it.
    m_lastPoint = m_projected.empty() ? QPointF() : m_projected.back();
    if (m_projected.size() < 2 || !(left <= right))
        return;
    const QRectF bounds(QPointF(left, top), QPointF(right, bottom));

    // Only what can show: the disc (everything outside it is cut off) and the canvas.
    const double grow = trailWidth / 2 + 2;
    const QPointF c = scene.state.centerPt;
    const double r = scene.state.radiusPx;
    // The bounds are grown by 3.05 (half of 2.1 plus 2) and cut to the disc's bounding square,
    // grown alike.
    QRectF area = QRectF(bounds.left() - grow, bounds.top() - grow, bounds.width() + 2 * grow,
                         bounds.height() + 2 * grow)
                      .intersected(QRectF(c.x() - r - grow, c.y() - r - grow, 2 * (r + grow),
                                          2 * (r + grow)));
    if (m_canvasSize.isValid())
        area = area.intersected(
            QRectF(QPointF(-grow, -grow), m_canvasSize.grownBy({grow, grow, grow, grow})));
    if (area.isEmpty())
        return;
    // Whole device pixels, so the strokes fall on the pixel grid as on the canvas.
    const QRect device(
        QPoint(int(std::floor(area.left() * dpr)), int(std::floor(area.top() * dpr))),
        QPoint(int(std::ceil(area.right() * dpr)) - 1, int(std::ceil(area.bottom() * dpr)) - 1));
    // Device edges round outwards: with area 10.3..50.2 at ratio 2, the pixels run from
    // floor(20.6)=20 to ceil(100.4)-1=100 inclusive.
    if (device.isEmpty() || qint64(device.width()) * device.height() > qint64(1) << 26)
        return;
    // The origin lies exactly on a device pixel, so translating by -m_origin maps it to pixel 0
    // and imageCopy() can round it back exactly.
    m_origin = QPointF(device.left() / dpr, device.top() / dpr);
    m_image = QImage(device.size(), QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    m_image.setDevicePixelRatio(dpr);
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(-m_origin);
    // Segment i takes the pen of its later point i; any segment touching a non-finite point is
    // skipped.
    for (size_t i = 1; i < m_projected.size(); ++i) {
        if (!finite(m_projected[i - 1]) || !finite(m_projected[i]))
            continue;
        painter.setPen(trailPen(source[qsizetype(i)].altitudeFt));
        painter.drawLine(m_projected[i - 1], m_projected[i]);
    }
}

// A null followed aircraft, or one whose id differs from the followed id, shows nothing. The
// details trail is used when it is non-empty, otherwise the live trail.
void TrailLayer::prepare(const ScopeScene &scene)
{
    m_shown = Shown{};
    const RadarScene &state = scene.state;
    if (!state.followedAircraftID || !state.followedAircraft ||
        state.followedAircraft->id() != *state.followedAircraftID)
        return;
    const SmoothedAircraft &a = *state.followedAircraft;
    const Trail &source = state.followedDetails && !state.followedDetails->trail.isEmpty()
                              ? state.followedDetails->trail
                              : a.liveTrail;
    m_shown.any = true;

    // Every segment between two points of the list, from the image.
    QPointF previous;
    const bool havePrevious = !source.isEmpty();
    if (havePrevious) {
        if (!m_valid || !(m_projection == scene.projection) || m_dpr != scene.dpr ||
            m_canvasSize != state.canvasSize || m_points != source)
            rebuild(scene, source);
        m_shown.image = !m_image.isNull();
        if (m_shown.image)
            scene.noteCopied(QRectF(m_origin, m_image.deviceIndependentSize()));
        // Counts every listed segment, including those skipped as non-finite or lying outside the
        // image.
        scene.stats->trailSegments += int(source.size()) - 1;
        previous = m_lastPoint;
    }

    // The newest segment, from the last point to the aircraft, on every frame.
    const QPointF q = scene.projection.project(a.renderLat, a.renderLon);
    // Counted even when an end is non-finite and nothing is drawn.
    if (havePrevious) {
        if (finite(previous) && finite(q)) {
            m_shown.newest = true;
            m_shown.from = previous;
            m_shown.altitudeFt = a.renderAltFt;
            scene.noteDrawn(strokeBounds(previous, q, trailWidth));
        }
        ++scene.stats->trailSegments;
    }

    // The vector is 36 logical pixels long, with track 0 pointing up: at 90 degrees the tip is
    // (q.x + 36, q.y).
    const double t = a.renderTrackDeg * GeoMath::radiansPerDegree;
    m_shown.at = q;
    m_shown.tip = QPointF(q.x() + 36 * std::sin(t), q.y() - 36 * std::cos(t));
    scene.noteDrawn(strokeBounds(q, m_shown.tip, 1.1));
}

// The rectangle is in device pixels; the cache key lets the blit list tell when the image itself
// changed.
std::optional<ScopeCopy> TrailLayer::imageCopy() const
{
    if (!m_shown.image)
        return std::nullopt;
    return ScopeCopy{QRect(int(std::lround(m_origin.x() * m_dpr)),
                           int(std::lround(m_origin.y() * m_dpr)), m_image.width(),
                           m_image.height()),
                     quint64(m_image.cacheKey())};
}

void TrailLayer::render(QPainter &painter, const ScopeScene &scene)
{
    if (!m_shown.any)
        return;
    // The copy's rectangle serves as both source area and clip.
    if (const std::optional<ScopeCopy> copy = imageCopy())
        ScopeBlitList::drawWithin(painter, m_origin, m_image, copy->rect, copy->rect, scene.redraw,
                                  m_dpr);
    if (m_shown.newest) {
        painter.setPen(trailPen(m_shown.altitudeFt));
        painter.drawLine(m_shown.from, m_shown.at);
    }
    QPen vector = strokePen(RadarPalette::withOpacity(RadarPalette::fr24Selected, 0.55), 1.1);
    vector.setDashPattern({3 / 1.1, 3 / 1.1}); // Qt counts dashes in pen widths
    painter.setPen(vector);
    painter.drawLine(m_shown.at, m_shown.tip);
}
