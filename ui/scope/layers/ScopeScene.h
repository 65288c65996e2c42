#pragma once

#include "RadarProjection.h"
#include "RadarScene.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRectF>

class QPaintDevice;
class QPainter;
class RimLayer;
class ScopeBlitList;
struct ScopeCopyHistory;
class ScopeDamage;

// One font of the scope with the metrics its anchoring needs.
struct ScopeFont
{
    QFont font;
    double ascent = 0;
    double descent = 0;
    QFontMetricsF metrics{QFont()};

    ScopeFont() = default;
    ScopeFont(const QFont &f, const QPaintDevice *device);

    // Baseline for a text whose vertical middle is at y.
    double baselineFor(double y) const { return y + (ascent - descent) / 2; }
};

// The scope's texts at their design sizes, for one logical resolution.
struct ScopeFonts
{
    int logicalDpi = 0;
    ScopeFont ringLabel;    // 9.5 medium
    ScopeFont cardinal;     // 11 bold
    ScopeFont degrees;      // 9.5 medium
    ScopeFont airportMajor; // 10 bold
    ScopeFont airportMinor; // 9 medium
    ScopeFont tagLine1;     // 9.5 semibold
    ScopeFont tagLine2;     // 8.8 regular

    explicit ScopeFonts(const QPaintDevice *device);
};

// What one frame drew, for tests and benchmarks.
struct ScopeFrameStats
{
    int glyphs = 0;
    int ordinaryTags = 0;
    bool followedTag = false;
    int alertTags = 0; // of watched aircraft and emergencies, beside the ordinary ones
    bool offScopeMarker = false;
    int trailSegments = 0;
    // Pixels of the still layers put back and drawn again over the last
    // frame in the same image (RadarScopeCanvas::Retained), or -1 when the
    // frame was drawn whole.
    qint64 restoredPixels = -1;
};

// Everything the layers of one frame share: the state to show, and what
// follows from it and from the painter once per frame.
struct ScopeScene
{
    const RadarScene &state;
    RadarProjection projection;
    double dpr = 1;
    const ScopeFonts &fonts;
    // The background is opaque: the still layers are copied, not blended.
    bool opaque = false;
    // The pixel format of the still layers: without alpha when opaque, so
    // that putting them on the canvas is a plain copy.
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    ScopeFrameStats *stats = nullptr;
    // Set when the aircraft layers are drawn without a clip: each of them
    // notes here what it drew, and the rim layer puts the outside of the disc
    // back where they crossed it.
    RimLayer *rim = nullptr;
    // Set when the aircraft layer's copies of prerendered images are put
    // off, to be drawn in bands on several threads (RadarScopeCanvas).
    ScopeBlitList *blits = nullptr;
    // Set when the frame keeps a record for the next frame into its image
    // (RadarScopeCanvas::Retained): every layer over the backdrop notes here
    // what it drew other than copies of images (ScopeBlitList records those).
    ScopeDamage *drawnOther = nullptr;
    // Set when the frame is drawn over the last frame in the same image:
    // only these tiles are drawn again, the still picture put back over them
    // first. Copies of images are drawn within them; anything else drawn
    // lies within them.
    const ScopeDamage *redraw = nullptr;

    // What an aircraft layer drew other than a copy of an image (for the rim
    // layer and the record).
    void noteDrawn(const QRectF &rect) const;
    // What a copy of an image by an aircraft layer covered (for the rim layer).
    void noteCopied(const QRectF &rect) const;
    // What a layer over the rim layer drew (for the record alone).
    void noteOverlay(const QRectF &rect) const;
    // Draws `image` at `at`, or puts it off when copies are put off; `stamp`
    // names its pixels, `history` how it was changed in place (ScopeCopy).
    void blit(QPainter &painter, QPointF at, const QImage &image, quint64 stamp,
              const ScopeCopyHistory *history = nullptr) const;
};

// One layer of the scope: drawn in a fixed place in the order of layers, from
// the scene alone, with its own cache and its own rule for renewing it.
class ScopeLayer
{
public:
    virtual ~ScopeLayer() = default;
    virtual void render(QPainter &painter, const ScopeScene &scene) = 0;
};
