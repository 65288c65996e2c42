#pragma once

#include "GlyphCache.h"
#include "ScopeScene.h"
#include "TagLayer.h"

#include <QImage>
#include <QPointF>
#include <vector>

// Every visible aircraft as its silhouette, ordinary ones first, then the
// hovered one with its ring, then the followed one with its ring, each with
// its tag (TagLayer) right after its glyph.
//
// Caches: the glyphs (GlyphCache: per class, heading, scale and colours), the
// two rings (per pixel ratio) and the tags' own.
class AircraftLayer final : public ScopeLayer
{
public:
    void render(QPainter &painter, const ScopeScene &scene) override;

    // Glyph scale: 0.72 beyond 110 miles, 0.84 beyond 45, else 0.96.
    static double glyphBaseScale(double radiusMiles);
    static constexpr double followedScaleFactor = 1.12;

    GlyphCache &glyphCache() { return m_glyphs; }

private:
    void drawRing(QPainter &painter, const ScopeScene &scene, QPointF p, bool followed);

    GlyphCache m_glyphs;
    TagLayer m_tags;
    QImage m_followedRing;
    QImage m_hoverRing;

    // Reused from frame to frame.
    std::vector<QPointF> m_points;
    std::vector<quint8> m_ranks;
    std::vector<int> m_order;
};
