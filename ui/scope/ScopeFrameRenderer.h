#pragma once

#include "RadarScene.h"
#include "RadarScopeCanvas.h"

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QThreadPool>

// Draws the scope's frames on a thread of its own. `start` hands a scene to
// that thread, which draws it with the canvas into an image; `finish` waits
// for the image. Only one frame is ever in flight, so the canvas and its
// caches are used by one thread at a time: the drawing thread while a frame
// is in flight, the caller after `finish`.
class ScopeFrameRenderer
{
public:
    // The form of a frame's image.
    struct Target
    {
        QSize pixels; // device pixels
        double dpr = 1;
        QImage::Format format = QImage::Format_ARGB32_Premultiplied;
        int dpiX = 96; // logical, for the fonts
        int dpiY = 96;

        bool operator==(const Target &) const = default;
    };

    struct Frame
    {
        QImage image; // null until the first frame is finished
        Target target;
        quint64 serial = 0; // counts the frames started, from 1
        // What the canvas drew into `image`, for its next frame there.
        RadarScopeCanvas::Retained retained;
    };

    ScopeFrameRenderer();
    ~ScopeFrameRenderer();
    ScopeFrameRenderer(const ScopeFrameRenderer &) = delete;
    ScopeFrameRenderer &operator=(const ScopeFrameRenderer &) = delete;

    // Starts drawing `scene` into a frame of the form `target`, once the
    // frame in flight, if any, is finished.
    void start(RadarScene scene, const Target &target);
    bool inFlight() const { return m_inFlight; }

    // Waits for the frame in flight, if any, and returns the newest finished
    // frame. The reference stays valid until the next `finish`.
    const Frame &finish();

    // What the newest finished frame drew.
    const RadarScopeCanvas::FrameStats &lastFrameStats() const { return m_stats; }

private:
    RadarScopeCanvas m_canvas;
    RadarScopeCanvas::FrameStats m_stats;
    QThreadPool m_thread;
    QThreadPool m_bandThreads; // the busiest frames' bands (RadarScopeCanvas::setBands)
    QFuture<void> m_flight;
    bool m_inFlight = false;
    Frame m_front; // the newest finished frame
    Frame m_back;  // the frame in flight, drawn by the drawing thread alone
    quint64 m_started = 0;
};
