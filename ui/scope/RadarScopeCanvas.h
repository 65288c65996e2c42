#pragma once

#include "GlyphCache.h"
#include "RadarScene.h"
#include "ScopeBlitList.h"
#include "ScopeCopies.h"
#include "ScopeDamage.h"
#include "layers/AircraftLayer.h"
#include "layers/ScopeBackdropLayer.h"
#include "layers/ScopeScene.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QThreadPool;

// Paints the radar scope as a list of layers, bottom to top:
//   ScopeBackdropLayer  the well, map, range rings, rim, crosshair and compass,
//                       with the airports and the user's position (AirportLayer),
//                       kept as one image until what they show changes;
//   TrailLayer          the followed aircraft's trail and heading vector;
//   AircraftLayer       the glyphs with their rings and tags (TagLayer);
//   RimLayer            the outside of the disc put back where they crossed it;
//   HoverCardLayer      the hovered aircraft's or airport's card, when asked for.
// Every layer draws from the same ScopeScene and keeps its own cache; the
// picture is the one the scene describes, whatever earlier frames left there.
class RadarScopeCanvas
{
public:
    RadarScopeCanvas();
    ~RadarScopeCanvas();
    RadarScopeCanvas(const RadarScopeCanvas &) = delete;
    RadarScopeCanvas &operator=(const RadarScopeCanvas &) = delete;

    // What the canvas last drew into one image, kept with that image by
    // whoever owns it: its copies of images in order, and where it drew
    // otherwise. Handed back with the next frame drawn into the same image,
    // on which nothing else painted since, it lets that frame draw again only
    // the tiles where the two differ; the picture is the one drawn whole. A
    // frame that cannot use it draws whole.
    class Retained
    {
    public:
        // Something else painted on the image: its next frame draws whole.
        void forget() { m_valid = false; }

    private:
        friend class RadarScopeCanvas;
        std::vector<ScopeCopy> m_copies; // in the order drawn
        ScopeDamage m_drawnOther;        // what was drawn otherwise
        const RadarScopeCanvas *m_canvas = nullptr;
        const uchar *m_bits = nullptr;
        QImage::Format m_format = QImage::Format_Invalid;
        double m_dpr = 0;
        quint64 m_pictureSerial = 0;
        bool m_valid = false;
    };

    // Draws the scene. With `retained`, the one kept with the image painted
    // on, a frame into an image of 32-bit pixels (no transform, no clip, an
    // opaque background) draws again only where it differs from the last
    // frame there.
    void drawRadarCanvas(QPainter &painter, const RadarScene &scene, Retained *retained = nullptr);

    // With `bands` above 1, a frame of at least `bandedFrom` aircraft drawn
    // straight onto an image has the aircraft layer's copies of its glyphs,
    // rings and tags drawn in that many bands of rows at once, all but one
    // on `pool` (the same picture, sooner). The pool must outlive the canvas.
    void setBands(QThreadPool *pool, int bands);
    static constexpr qsizetype bandedFrom = 2500;

    static double ringStepMiles(double radiusMiles)
    {
        return ScopeBackdropLayer::ringStepMiles(radiusMiles);
    }
    static QList<double> ringDistancesMiles(double radiusMiles)
    {
        return ScopeBackdropLayer::ringDistancesMiles(radiusMiles);
    }
    static QString ringLabel(double miles) { return ScopeBackdropLayer::ringLabel(miles); }
    static double glyphBaseScale(double radiusMiles)
    {
        return AircraftLayer::glyphBaseScale(radiusMiles);
    }
    static constexpr double followedScaleFactor = AircraftLayer::followedScaleFactor;

    GlyphCache &glyphCache();

    // What the last call drew, for tests and benchmarks.
    using FrameStats = ScopeFrameStats;
    const FrameStats &lastFrameStats() const { return m_stats; }

private:
    struct Layers;

    // Draws every layer of the frame, bottom to top, over the whole image.
    void drawWhole(QPainter &painter, ScopeScene &scene, QImage *image, bool banded);

    FrameStats m_stats;
    QThreadPool *m_bandPool = nullptr;
    int m_bands = 1;
    ScopeBlitList m_blits;
    // Reused from frame to frame: the frame's record being made, and what
    // it draws again over the last one.
    std::vector<ScopeCopy> m_copies;
    ScopeDamage m_drawnOther;
    ScopeDamage m_redraw;
    ScopeCopyChanges m_changes;
    std::unique_ptr<ScopeFonts> m_fonts;
    std::unique_ptr<Layers> m_layers;
};
