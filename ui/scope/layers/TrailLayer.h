#pragma once

#include "RadarProjection.h"
#include "ScopeCopies.h"
#include "ScopeScene.h"
#include "TrailPoint.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <optional>
#include <vector>

// The followed aircraft's trail, coloured per segment by the later point's
// altitude, and its heading vector. The trail up to its last reported point
// is painted once into an image that covers just the trail (within the disc)
// and kept while the points, the projection, the canvas size and the pixel
// ratio stay the same; the segment from there to the aircraft and the heading
// vector are drawn on every frame.
class TrailLayer final : public ScopeLayer
{
public:
    // Works out what the frame shows and notes where it goes; render() then
    // draws it. Called once per frame, before render().
    void prepare(const ScopeScene &scene);
    // The copy of the trail's image the frame makes, if any.
    std::optional<ScopeCopy> imageCopy() const;

    void render(QPainter &painter, const ScopeScene &scene) override;

private:
    void rebuild(const ScopeScene &scene, const Trail &source);

    // The cache and what it was drawn from.
    RadarProjection m_projection;
    QSizeF m_canvasSize;
    double m_dpr = 1;
    Trail m_points;
    bool m_valid = false;
    QImage m_image; // null when nothing of the trail lies near the disc
    QPointF m_origin;
    QPointF m_lastPoint; // the last point of the list, projected

    std::vector<QPointF> m_projected; // reused from frame to frame

    // What the frame shows, from prepare().
    struct Shown
    {
        bool any = false;
        bool image = false;  // the trail up to its last point
        bool newest = false; // the segment from the last point to the aircraft
        QPointF from;
        double altitudeFt = 0;
        QPointF at;  // the aircraft
        QPointF tip; // of the heading vector
    };
    Shown m_shown;
};
