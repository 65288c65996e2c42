#pragma once

#include "GlyphCache.h"
#include "ScopeScene.h"
#include "TagLayer.h"

#include <QImage>
#include <QPointF>
#include <array>
#include <vector>

// Every visible aircraft as its silhouette, ordinary ones first, then the
// hovered one with its ring, then the followed one with its ring, each with
// its tag (TagLayer) right after its glyph. A watched aircraft has a thin
// ring of its own colour, one in an emergency a red one, and the tags of both
// are always shown (up to maxAlertTags a frame, nearest first).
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
    static constexpr int maxAlertTags = 48;

    enum class Ring : quint8 { followed, hover, watched, emergency };
    // The ring's radius around the aircraft's point.
    static double ringRadius(Ring ring);

    GlyphCache &glyphCache() { return m_glyphs; }

private:
    // `offset`: the translation of the painter's transform.
    void drawRing(QPainter &painter, const ScopeScene &scene, QPointF offset, QPointF p, Ring ring);

    // How many aircraft ahead the pre-pass asks for texts and for id characters.
    static constexpr size_t prefetchTexts = 12;
    static constexpr size_t prefetchID = 6;

    GlyphCache m_glyphs;
    TagLayer m_tags;
    std::array<QImage, 4> m_rings; // by Ring

    // Reused from frame to frame.
    std::vector<QPointF> m_points;
    std::vector<quint8> m_ranks;
    // What the drawing pass needs of each aircraft's texts and list entry,
    // read once in the pre-pass (the texts are a separate block per aircraft).
    enum Flag : quint8 { emergency = 1, watched = 2 };
    std::vector<quint8> m_flags;
    std::vector<int> m_alertSlots; // the always-shown tag of each aircraft, or -1
    std::vector<int> m_order;
};
