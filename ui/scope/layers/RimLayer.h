#pragma once

#include "ScopeScene.h"

#include <QPointF>
#include <QRectF>
#include <vector>

class ScopeBackdropLayer;

// The aircraft layers stay inside the disc. Over an opaque backdrop they are
// drawn without a clip, each noting what it drew (noteDrawn()); this layer
// then paints the outside of the disc back from the backdrop wherever they
// crossed the rim, which gives the clipped picture at a fraction of the
// cost. Its cache is the backdrop's outside image; what it tracks lives for
// one frame.
class RimLayer final : public ScopeLayer
{
public:
    explicit RimLayer(ScopeBackdropLayer &backdrop) : m_backdrop(backdrop) {}

    // A new frame, whose aircraft layers are drawn without a clip.
    void begin(const ScopeScene &scene);
    void noteDrawn(const QRectF &rect);

    void render(QPainter &painter, const ScopeScene &scene) override;

private:
    ScopeBackdropLayer &m_backdrop;
    QPointF m_center;
    double m_inside = 0; // anything within this distance of the centre is inside the disc
    std::vector<QRectF> m_rects;
    std::vector<quint8> m_tiles;
};
