#pragma once

#include "FollowedFlightDetails.h"
#include "GlyphCache.h"
#include "LocationPoint.h"
#include "NearbyAirport.h"
#include "PositionedAircraft.h"
#include "RadarProjection.h"
#include "ScopeTagLayout.h"
#include "SmoothedAircraft.h"
#include "SpeedUnit.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// Everything one frame of the scope shows, as plain values.
struct RadarScene
{
    QSizeF canvasSize;
    QPointF centerPt;
    double radiusPx = 60;
    // Painted under everything, over the whole canvas, when valid; left alone when invalid.
    QColor background;

    double radiusMiles = 25;
    LocationPoint effectiveCenter;
    std::optional<LocationPoint> userLocation;
    bool showAirports = true;
    bool showCompactTags = true;
    QList<NearbyAirport> nearbyAirports;
    std::optional<QString> hoveredAirportID;

    QList<PositionedAircraft> visible; // nearest to the centre first
    std::optional<QString> followedAircraftID;
    // The engine's record of the followed aircraft, even when it is not in `visible`.
    std::optional<SmoothedAircraft> followedAircraft;
    std::optional<FollowedFlightDetails> followedDetails;
    std::optional<QString> hoveredAircraftID;
    SpeedUnit speedUnit = SpeedUnit::knots;

    RadarProjection projection() const
    {
        return {effectiveCenter.lat, effectiveCenter.lon, radiusMiles, centerPt, radiusPx};
    }
};

// Paints the radar scope: map layers (disc, range rings, rim, crosshair,
// compass ring, airports, the user's position) and aircraft layers (followed
// trail, glyphs, tags). The picture is the one the layers describe, rebuilt
// from the scene on every call; what did not change since the last call comes
// from images kept between calls:
// - the rings, compass and airports, until what they show changes;
// - the glyphs (GlyphCache), per class, heading, scale and colours;
// - the followed trail up to its last reported point, while the trail and the
//   projection hold (the segment to the aircraft is drawn on every call);
// - each tag, per pair of texts.
// Over an opaque background the aircraft layers are drawn without a clip, and
// wherever they crossed the rim the outside of the disc is painted back from
// the map layer, which gives the clipped picture at a fraction of the cost.
class RadarScopeCanvas
{
public:
    RadarScopeCanvas();
    ~RadarScopeCanvas();
    RadarScopeCanvas(const RadarScopeCanvas &) = delete;
    RadarScopeCanvas &operator=(const RadarScopeCanvas &) = delete;

    void drawRadarCanvas(QPainter &painter, const RadarScene &scene);

    // Range rings: 2, 5, 10, 25 or 50 miles apart by radius; none closer than
    // 0.42 of a step to the rim, which is always the last ring.
    static double ringStepMiles(double radiusMiles);
    static QList<double> ringDistancesMiles(double radiusMiles);
    static QString ringLabel(double miles);

    // Glyph scale: 0.72 beyond 110 miles, 0.84 beyond 45, else 0.96.
    static double glyphBaseScale(double radiusMiles);
    static constexpr double followedScaleFactor = 1.12;

    GlyphCache &glyphCache() { return m_glyphs; }

    // What the last call drew, for tests and benchmarks.
    struct FrameStats
    {
        int glyphs = 0;
        int ordinaryTags = 0;
        bool followedTag = false;
        int trailSegments = 0;
    };
    const FrameStats &lastFrameStats() const { return m_stats; }

private:
    struct Fonts;
    struct LayerKey;
    struct TrailLayer;
    struct TagCache;

    void paintBackdrop(QPainter &painter, const RadarScene &scene, const Fonts &fonts) const;
    void paintMapLayer(QPainter &painter, const RadarScene &scene, const Fonts &fonts) const;
    void paintTrail(QPainter &painter, const RadarScene &scene);
    void rebuildTrailLayer(const RadarScene &scene, const Trail &source, double dpr);
    void paintAircraft(QPainter &painter, const RadarScene &scene, const Fonts &fonts);
    void drawRing(QPainter &painter, QPointF p, bool followed);
    void drawTag(QPainter &painter, const QRectF &rect, const ScopeTagLayout::Texts &texts,
                 bool followed, const Fonts &fonts);
    const Fonts &fontsFor(const QPainter &painter);
    const QImage &baseLayer(const QPainter &painter, const RadarScene &scene, const Fonts &fonts);

    // Painting without the clip: what may reach past the rim, and putting the
    // outside of the disc back afterwards.
    void noteDrawn(const QRectF &rect);
    const QImage &outsideLayer(const RadarScene &scene);
    void restoreOutsideDisc(QPainter &painter, const RadarScene &scene);

    GlyphCache m_glyphs;
    FrameStats m_stats;
    std::unique_ptr<Fonts> m_fonts;
    std::unique_ptr<LayerKey> m_backdropKey;
    std::unique_ptr<LayerKey> m_baseKey;
    QImage m_backdrop; // steps 1 to 5
    QImage m_base;     // the backdrop with airports and the user's position
    QImage m_outside;  // the backdrop outside the disc only, built when first needed
    std::unique_ptr<TrailLayer> m_trail;
    std::unique_ptr<TagCache> m_tags;
    QImage m_followedRing;
    QImage m_hoverRing;

    // Reused from frame to frame.
    ScopeTagLayout m_layout{QPointF(), 0};
    std::vector<QPointF> m_points;
    std::vector<quint8> m_ranks;
    std::vector<int> m_order;
    bool m_trackRim = false;
    QPointF m_rimCenter;
    double m_rimInside = 0; // anything within this distance of the centre is inside the disc
    std::vector<QRectF> m_rimRects;
    std::vector<quint8> m_rimTiles;
};
