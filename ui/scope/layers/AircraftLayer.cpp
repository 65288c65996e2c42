/*
 * Draws every visible aircraft each frame in two passes over the scene's list. The pre-pass
 * projects each aircraft once and registers its box with the tag layer under its list index. It
 * also reads its emergency and watched flags, ranks the followed (2) and hovered (1) ones, and
 * reserves the followed tag and up to maxAlertTags always-shown tags. The indices are then ordered
 * rank by rank, so higher ranks paint later and lie on top. The drawing pass gives each aircraft
 * its rings, its glyph and at most one tag. The ring images and the per-aircraft vectors are
 * members kept from frame to frame. m_tags.begin opens the frame before any box is added, and
 * m_tags.end closes it after the last tag.
 */
#include "AircraftLayer.h"

#include "DevicePixels.h"
#include "RadarPalette.h"
#include "ScopeDrawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

using namespace ScopeDrawing;

// The thresholds are strict: at exactly 110 miles the scale is 0.84, and at exactly 45 it is 0.96.
double AircraftLayer::glyphBaseScale(double radiusMiles)
{
    if (radiusMiles > 110)
        return 0.72;
    if (radiusMiles > 45)
        return 0.84;
    return 0.96;
}

double AircraftLayer::ringRadius(Ring ring)
{
    switch (ring) {
    case Ring::followed:
        return 15;
    case Ring::hover:
        return 13;
    case Ring::watched:
        return 13.5;
    case Ring::emergency:
        return 18;
    }
    // Reached only for a value outside the four enumerators.
    return 13;
}

void AircraftLayer::drawRing(QPainter &painter, const ScopeScene &scene, QPointF offset, QPointF p,
                             Ring kind)
{
    // The followed ring (diameter 30), the hover ring (26), the watched ring
    // (27) and the emergency ring (36), drawn once into an image each and
    // centred on the aircraft as its glyph is.
    const double dpr = scene.dpr;
    QImage &ring = m_rings[size_t(kind)];
    // A ring is rebuilt on first use and whenever the frame's pixel ratio differs from the one it
    // was drawn at.
    if (ring.isNull() || ring.devicePixelRatio() != dpr) {
        const double radius = ringRadius(kind);
        // The 2-point margin holds the pen's half width and the antialiased edge. For example, the
        // followed ring at ratio 2 gives 2 × ceil(17 × 2) = 68 device pixels, which is 34 points.
        const int side = 2 * int(std::ceil((radius + 2) * dpr));
        ring = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::transparent);
        ring.setDevicePixelRatio(dpr);
        QPainter rp(&ring);
        rp.setRenderHint(QPainter::Antialiasing, true);
        switch (kind) {
        case Ring::followed:
            rp.setPen(strokePen(RadarPalette::withOpacity(RadarPalette::fr24Selected, 0.85), 1.4));
            break;
        case Ring::hover:
            rp.setPen(strokePen(RadarPalette::white(0.45), 1.0));
            break;
        case Ring::watched:
            rp.setPen(strokePen(RadarPalette::watchViolet, 1.1));
            break;
        case Ring::emergency:
            rp.setPen(strokePen(RadarPalette::emergencyRed, 1.8));
            break;
        }
        rp.setBrush(Qt::NoBrush);
        // The centre is the image's middle in points: 68 / (2 × 2) = 17 for the example above.
        rp.drawEllipse(QPointF(side / (2 * dpr), side / (2 * dpr)), radius, radius);
    }
    // The corner comes from half the image's device width, so the ring's centre lands on p on the
    // device pixel grid.
    const QPointF at = DevicePixels::centredCorner(offset, p, ring.width() / 2.0, dpr);
    scene.blit(painter, at, ring, quint64(ring.cacheKey()));
    scene.noteCopied(QRectF(at, ring.deviceIndependentSize()));
}

namespace {
// QString's equality, inline: the same characters (often the same data).
bool sameID(const QString &x, const QString &y)
{
    // Sizes are compared first. Empty strings are equal without reading data, so memcmp never sees
    // them. Shared data short-circuits, and only the remaining case compares the UTF-16 units.
    return x.size() == y.size() &&
           (x.isEmpty() || x.constData() == y.constData() ||
            std::memcmp(x.constData(), y.constData(), size_t(x.size()) * sizeof(QChar)) == 0);
}
} // namespace

void AircraftLayer::render(QPainter &painter, const ScopeScene &scene)
{
    const RadarScene &state = scene.state;
    const QList<PositionedAircraft> &visible = state.visible;
    const RadarProjection::Prepared projection = scene.projection.prepared();
    // Pointers into the optionals let each comparison use the scene's own strings; null means
    // nothing is followed or hovered.
    const QString *followedID = state.followedAircraftID ? &*state.followedAircraftID : nullptr;
    const QString *hoveredID = state.hoveredAircraftID ? &*state.hoveredAircraftID : nullptr;

    // Pre-pass: every aircraft's box; the followed tag reserves its place.
    // Ranks: 2 followed, 1 hovered, 0 otherwise.
    m_tags.begin(scene);
    const size_t count = size_t(visible.size());
    // m_points only needs resizing because every slot is written below. Ranks, flags and slots are
    // reset because the loop writes them only for some aircraft.
    m_points.resize(count);
    m_ranks.assign(count, 0);
    m_flags.assign(count, 0);
    m_alertSlots.assign(count, -1);
    int alertTags = 0;
    bool anyRanked = false;
    // Each aircraft's texts (its id, emergency) are a block of their own, and the
    // id's characters another: ask for them a few aircraft ahead.
    const bool comparesIDs = followedID || hoveredID;
    for (size_t i = 0; i < count; ++i) {
        // The prefetches run ahead only while that index is still in the list. Id characters are
        // fetched only when an id comparison will happen.
        if (i + prefetchTexts < count) {
            const AircraftTexts *ahead = visible[qsizetype(i + prefetchTexts)].aircraft.texts.get();
            __builtin_prefetch(&ahead->id);
            __builtin_prefetch(&ahead->emergency);
        }
        if (comparesIDs && i + prefetchID < count)
            __builtin_prefetch(visible[qsizetype(i + prefetchID)].aircraft.id().constData());
        const PositionedAircraft &entry = visible[qsizetype(i)];
        const AircraftState &a = entry.aircraft;
        const QPointF p = projection.project(a.renderLat, a.renderLon);
        m_points[i] = p;
        // With list indices as keys, an aircraft's own box never blocks its tag.
        m_tags.addAircraft(int(i), p);
        const bool emergency = !a.texts->emergency.isEmpty();
        m_flags[i] =
            quint8((emergency ? Flag::emergency : 0) | (entry.watched ? Flag::watched : 0));
        // The followed check comes first, and continue skips the hover and alert steps. A followed
        // aircraft never takes an alert slot, but its flags are already set, so its rings still
        // appear.
        if (followedID && sameID(*followedID, a.id())) {
            m_ranks[i] = 2;
            anyRanked = true;
            m_tags.reserveFollowed(scene, a, p);
            continue;
        }
        if (hoveredID && sameID(*hoveredID, a.id())) {
            m_ranks[i] = 1;
            anyRanked = true;
        }
        const bool alerting = entry.watched || emergency;
        // Slots go out in list order until 48 are used. A later alerting aircraft then falls back
        // to an ordinary tag, shown only when compact tags are on. Unprojectable points get no
        // slot.
        if (alerting && alertTags < maxAlertTags && finite(p)) {
            m_alertSlots[i] = m_tags.reserveAlways(scene, a, p);
            ++alertTags;
        }
    }

    // Scale and order: ordinary, then hovered, then followed on top.
    const double baseScale = glyphBaseScale(state.radiusMiles);
    m_order.resize(count);
    if (anyRanked) {
        // Rank by rank, each in the order of the list.
        size_t next = 0;
        // Three stable passes over the list. For example, ranks [0, 2, 1, 0] give the order 0, 3,
        // 2, 1.
        for (quint8 rank = 0; rank <= 2; ++rank) {
            for (size_t i = 0; i < count; ++i) {
                if (m_ranks[i] == rank)
                    m_order[next++] = int(i);
            }
        }
    } else {
        std::iota(m_order.begin(), m_order.end(), 0);
    }

    // Each aircraft with its ring, glyph and tag, placed on the device pixels
    // of the frame's ratio and the painter's translation, read once.
    const GlyphCache::Placement placement = GlyphCache::Placement::of(painter, scene.dpr);
    const QPointF offset = placement.offset;
    for (int i : m_order) {
        const AircraftState &a = visible[i].aircraft;
        const QPointF p = m_points[size_t(i)];
        // Aircraft whose point could not be projected get no ring, glyph or tag.
        if (!finite(p))
            continue;
        const bool followed = m_ranks[size_t(i)] == 2;
        QColor fill;
        double scale = baseScale;
        const quint8 flags = m_flags[size_t(i)];
        // The emergency and watched rings are drawn before the followed or hover ring, so an
        // aircraft can carry several rings at once.
        if (flags & Flag::emergency)
            drawRing(painter, scene, offset, p, Ring::emergency);
        if (flags & Flag::watched)
            drawRing(painter, scene, offset, p, Ring::watched);
        if (followed) {
            drawRing(painter, scene, offset, p, Ring::followed);
            fill = RadarPalette::fr24Selected;
            // For example, at 0.84 the followed glyph's scale is 0.84 × 1.12 = 0.9408.
            scale = baseScale * followedScaleFactor;
        } else if (m_ranks[size_t(i)] == 1) {
            drawRing(painter, scene, offset, p, Ring::hover);
            fill = RadarPalette::fr24Hover;
        } else {
            fill = a.silhouette == AircraftSilhouette::helicopter ? RadarPalette::fr24HeliGold
                                                                  : RadarPalette::fr24Gold;
        }
        ++scene.stats->glyphs;
        // The rim layer puts the disc's outside back under the glyph's whole square.
        const QRectF square =
            m_glyphs.draw(painter, placement, a.silhouette, p, a.renderTrackDeg, a.rotorPhase,
                          scale, fill, RadarPalette::iconStroke, scene.blits);
        scene.noteCopied(square);

        // The followed tag is drawn whether or not compact tags are shown. Alert tags come next,
        // and ordinary tags only when showCompactTags is set.
        if (followed)
            m_tags.drawFollowed(painter, scene);
        else if (m_alertSlots[size_t(i)] >= 0)
            m_tags.drawAlways(painter, scene, m_alertSlots[size_t(i)]);
        else if (state.showCompactTags)
            m_tags.drawOrdinary(painter, scene, a, i, p);
    }
    m_tags.end();
}
