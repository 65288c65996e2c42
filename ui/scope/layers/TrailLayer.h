#pragma once

#include "RadarProjection.h"
#include "ScopeScene.h"
#include "TrailPoint.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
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
};
