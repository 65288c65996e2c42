#include "ScopeFrameRenderer.h"

#include <QPainter>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

int dotsPerMeter(int dpi)
{
    return int(std::lround(dpi / 0.0254));
}

} // namespace

ScopeFrameRenderer::ScopeFrameRenderer()
{
    // One thread, kept for the renderer's life: the canvas's caches stay warm
    // in one place and frames are drawn in the order they are started.
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
    m_thread.setObjectName(QStringLiteral("scope frames"));
    // Up to four bands, on at most half the cores.
    const int bands = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    m_bandThreads.setMaxThreadCount(std::max(1, bands - 1));
    m_bandThreads.setExpiryTimeout(-1);
    m_bandThreads.setObjectName(QStringLiteral("scope bands"));
    m_canvas.setBands(&m_bandThreads, bands);
}

ScopeFrameRenderer::~ScopeFrameRenderer()
{
    if (m_inFlight)
        m_flight.waitForFinished();
}

void ScopeFrameRenderer::start(RadarScene scene, const Target &target)
{
    finish();
    m_back.target = target;
    m_back.serial = ++m_started;
    m_inFlight = true;
    m_flight = QtConcurrent::run(&m_thread, [this, scene = std::move(scene)] {
        const Target &form = m_back.target;
        QImage &image = m_back.image;
        if (image.size() != form.pixels || image.format() != form.format) {
            image = QImage(form.pixels, form.format);
            m_back.retained.forget();
        }
        image.setDevicePixelRatio(form.dpr);
        image.setDotsPerMeterX(dotsPerMeter(form.dpiX));
        image.setDotsPerMeterY(dotsPerMeter(form.dpiY));
        QPainter painter(&image);
        m_canvas.drawRadarCanvas(painter, scene, &m_back.retained);
    });
}

const ScopeFrameRenderer::Frame &ScopeFrameRenderer::finish()
{
    if (!m_inFlight)
        return m_front;
    m_inFlight = false;
    m_flight.waitForFinished(); // rethrows what the drawing threw
    std::swap(m_front, m_back);
    m_stats = m_canvas.lastFrameStats();
    return m_front;
}
