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

    // Over the backdrop, bottom to top.
    std::array<ScopeLayer *, 5> moving{&trail, &aircraft, &rim, &offScopeMarker, &hoverCard};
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
    // Bands need the image itself and no transform or clip of the painter's.
    QImage *image = device && device->devType() == QInternal::Image && !painter.hasClipping() &&
                            painter.transform().isIdentity()
                        ? static_cast<QImage *>(painter.device())
                        : nullptr;
    const bool banded = m_bands > 1 && trackRim && image && state.visible.size() >= bandedFrom;
    // Still layers without alpha onto 32-bit pixels: their bytes are the
    // same in both, so putting them back is a plain copy of memory.
    const bool retains = retained && trackRim && image &&
                         (image->format() == QImage::Format_ARGB32_Premultiplied ||
                          image->format() == QImage::Format_RGB32);
    ScopeScene scene{state,
                     state.projection(),
                     DevicePixels::ratio(painter),
                     *m_fonts,
                     opaque,
                     stillFormat(opaque),
                     &m_stats,
                     trackRim ? &m_layers->rim : nullptr};
    if (trackRim)
        m_layers->rim.begin(scene);

    if (retains) {
        const QImage &picture = m_layers->backdrop.picture(scene);
        const bool restorable =
            picture.size() == image->size() && picture.format() == QImage::Format_RGB32;
        const Retained &last = *retained;
        if (restorable && lastValid && last.m_canvas == this && last.m_bits == image->constBits() &&
            last.m_damage.pixels() == image->size() && last.m_format == image->format() &&
            last.m_dpr == scene.dpr && last.m_pictureSerial == m_layers->backdrop.pictureSerial()) {
            last.m_damage.restore(picture, *image);
            m_stats.restoredPixels = last.m_damage.restoredPixels();
        } else
            m_layers->backdrop.render(painter, scene);
        if (restorable) {
            retained->m_damage.begin(image->size(), scene.dpr);
            scene.damage = &retained->m_damage;
        }
    } else {
        m_layers->backdrop.render(painter, scene);
    }
    if (!trackRim)
        painter.setClipPath(ScopeDrawing::discPath(state.centerPt, state.radiusPx),
                            Qt::IntersectClip);
    for (ScopeLayer *layer : m_layers->moving) {
        if (banded && layer == &m_layers->aircraft) {
            // The aircraft layer draws nothing but copies of its images.
            ScopeScene deferred = scene;
            deferred.blits = &m_blits;
            m_blits.begin(*image, m_bands, *m_bandPool);
            layer->render(painter, deferred);
            m_blits.end();
            continue;
        }
        layer->render(painter, scene);
    }
    painter.restore();
    if (scene.damage) {
        Retained &kept = *retained;
        kept.m_canvas = this;
        kept.m_bits = image->constBits();
        kept.m_format = image->format();
        kept.m_dpr = scene.dpr;
        kept.m_pictureSerial = m_layers->backdrop.pictureSerial();
        kept.m_valid = true;
    }
}
