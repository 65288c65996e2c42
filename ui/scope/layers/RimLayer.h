#pragma once

#include "ScopeCopies.h"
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

    // Works out where the outside goes back, once every aircraft layer
    // noted what it drew; render() then puts it back.
    void prepare(const ScopeScene &scene);
    // Where prepare() found the outside goes back, as copies of the outside
    // image in the order render() makes them.
    const std::vector<ScopeCopy> &copies() const { return m_runs; }

    void render(QPainter &painter, const ScopeScene &scene) override;

private:
    ScopeBackdropLayer &m_backdrop;
    QPointF m_center;
    double m_inside = 0; // anything within this distance of the centre is inside the disc
    std::vector<QRectF> m_rects;
    std::vector<quint8> m_tiles;
    std::vector<ScopeCopy> m_runs; // device pixels
};
