#include "RadarScopeCanvas.h"

#include "DevicePixels.h"
#include "layers/HoverCardLayer.h"
#include "layers/OffScopeMarkerLayer.h"
#include "layers/RimLayer.h"
#include "layers/ScopeDrawing.h"
#include "layers/TrailLayer.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

struct RadarScopeCanvas::Layers
{
    ScopeBackdropLayer backdrop;
    TrailLayer trail;
    AircraftLayer aircraft;
    RimLayer rim{backdrop};
    OffScopeMarkerLayer offScopeMarker;
    HoverCardLayer hoverCard;
};

RadarScopeCanvas::RadarScopeCanvas() : m_layers(std::make_unique<Layers>()) {}
RadarScopeCanvas::~RadarScopeCanvas() = default;

void RadarScopeCanvas::setBands(QThreadPool *pool, int bands)
{
    m_bandPool = pool;
    m_bands = pool ? std::max(1, bands) : 1;
}

GlyphCache &RadarScopeCanvas::glyphCache()
{
    return m_layers->aircraft.glyphCache();
}

namespace {

// An opaque still picture is kept without an alpha channel: onto the canvas
// it is then copied a line at a time, on the calling thread, where a picture
// with alpha would go through the raster engine's span filler (split over its
// thread pool at large sizes).
QImage::Format stillFormat(bool opaque)
{
    return opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
}

} // namespace

void RadarScopeCanvas::drawRadarCanvas(QPainter &painter, const RadarScene &state,
                                       Retained *retained)
{
    m_stats = {};
    const bool lastValid = retained && retained->m_valid;
    if (retained)
        retained->forget(); // until this frame is drawn
    if (!(state.radiusPx > 0) || !std::isfinite(state.radiusPx) || !(state.radiusMiles > 0) ||
        !std::isfinite(state.radiusMiles))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QPaintDevice *device = painter.device();
    if (!m_fonts || m_fonts->logicalDpi != (device ? device->logicalDpiY() : 96))
        m_fonts = std::make_unique<ScopeFonts>(device);

    const bool opaque = state.background.isValid() && state.background.alpha() == 255;
    // Over an opaque backdrop the aircraft layers are drawn unclipped and the
    // rim layer puts the outside back; otherwise the painter clips them.
    const bool trackRim = opaque && painter.transform().type() <= QTransform::TxTranslate;
    // Copies put off need the image itself and no transform or clip of the painter's.
    QImage *image = device && device->devType() == QInternal::Image && !painter.hasClipping() &&
                            painter.transform().isIdentity()
                        ? static_cast<QImage *>(painter.device())
                        : nullptr;
    const bool banded = m_bands > 1 && trackRim && image && state.visible.size() >= bandedFrom;
    ScopeScene scene{state,
                     state.projection(),
                     DevicePixels::ratio(painter),
                     *m_fonts,
                     opaque,
                     stillFormat(opaque),
                     &m_stats,
                     trackRim ? &m_layers->rim : nullptr};
    Layers &layers = *m_layers;
    if (trackRim)
        layers.rim.begin(scene);

    // Still layers without alpha onto 32-bit pixels: their bytes are the
    // same in both, so putting them back is a plain copy of memory.
    const QImage *picture = nullptr;
    if (retained && trackRim && image &&
        (image->format() == QImage::Format_ARGB32_Premultiplied ||
         image->format() == QImage::Format_RGB32)) {
        picture = &layers.backdrop.picture(scene);
        if (picture->size() != image->size() || picture->format() != QImage::Format_RGB32)
            picture = nullptr;
    }
    if (!picture) {
        drawWhole(painter, scene, image, banded);
        painter.restore();
        return;
    }

    // The frame is recorded for the next one into the same image: what it
    // drew other than copies of images, and its copies in order (the trail's
    // image, the aircraft layer's, the rim layer's), worked out before any
    // is drawn.
    m_drawnOther.begin(image->size(), scene.dpr);
    scene.drawnOther = &m_drawnOther;
    m_copies.clear();
    layers.trail.prepare(scene);
    if (const std::optional<ScopeCopy> copy = layers.trail.imageCopy())
        m_copies.push_back(*copy);
    {
        ScopeScene deferred = scene;
        deferred.blits = &m_blits;
        m_blits.begin(*image, banded ? m_bands : 1, banded ? m_bandPool : nullptr);
        layers.aircraft.render(painter, deferred);
        m_copies.insert(m_copies.end(), m_blits.copies().begin(), m_blits.copies().end());
    }
    layers.rim.prepare(scene);
    m_copies.insert(m_copies.end(), layers.rim.copies().begin(), layers.rim.copies().end());

    // Over the last frame in this image, only what differs is drawn again:
    // the tiles of the copies that changed, and of what either frame drew
    // otherwise (the overlays on top excepted, which this frame draws whole
    // over what lies under them).
    const Retained &last = *retained;
    if (lastValid && last.m_canvas == this && last.m_bits == image->constBits() &&
        last.m_drawnOther.pixels() == image->size() && last.m_format == image->format() &&
        last.m_dpr == scene.dpr && last.m_pictureSerial == layers.backdrop.pictureSerial()) {
        m_redraw.begin(image->size(), scene.dpr);
        m_changes.mark(last.m_copies, m_copies, m_blits.histories(), m_redraw);
        m_redraw.unite(last.m_drawnOther);
        m_redraw.unite(m_drawnOther);
        m_stats.restoredPixels = m_redraw.restore(*picture, *image);
        scene.redraw = &m_redraw;
    } else {
        layers.backdrop.render(painter, scene);
    }
    layers.trail.render(painter, scene);
    m_blits.flush(scene.redraw);
    m_blits.end();
    layers.rim.render(painter, scene);
    layers.offScopeMarker.render(painter, scene);
    layers.hoverCard.render(painter, scene);
    painter.restore();

    Retained &kept = *retained;
    std::swap(kept.m_copies, m_copies);
    std::swap(kept.m_drawnOther, m_drawnOther);
    kept.m_canvas = this;
    kept.m_bits = image->constBits();
    kept.m_format = image->format();
    kept.m_dpr = scene.dpr;
    kept.m_pictureSerial = layers.backdrop.pictureSerial();
    kept.m_valid = true;
}

void RadarScopeCanvas::drawWhole(QPainter &painter, ScopeScene &scene, QImage *image, bool banded)
{
    Layers &layers = *m_layers;
    layers.backdrop.render(painter, scene);
    if (!scene.rim)
        painter.setClipPath(ScopeDrawing::discPath(scene.state.centerPt, scene.state.radiusPx),
                            Qt::IntersectClip);
    layers.trail.prepare(scene);
    layers.trail.render(painter, scene);
    if (banded) {
        // The aircraft layer draws nothing but copies of its images.
        ScopeScene deferred = scene;
        deferred.blits = &m_blits;
        m_blits.begin(*image, m_bands, m_bandPool);
        layers.aircraft.render(painter, deferred);
        m_blits.end();
    } else {
        layers.aircraft.render(painter, scene);
    }
    layers.rim.prepare(scene);
    layers.rim.render(painter, scene);
    layers.offScopeMarker.render(painter, scene);
    layers.hoverCard.render(painter, scene);
}
