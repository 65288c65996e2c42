/*
 * Puts the backdrop back outside the disc wherever unclipped aircraft drawing crossed the rim.
 * begin() resets the frame's state, noteDrawn() keeps only rectangles reaching past the rim,
 * prepare() turns them into row runs of 16-pixel device tiles of the backdrop's outside image, and
 * render() copies those runs over the frame. Calls go begin(), noteDrawn() for each aircraft
 * layer, prepare(), then render(); prepare() and render() do nothing unless the scene's rim is
 * this layer.
 */
#include "RimLayer.h"

#include "RadarProjection.h"
#include "ScopeBackdropLayer.h"
#include "ScopeBlitList.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

void RimLayer::begin(const ScopeScene &scene)
{
    m_rects.clear();
    m_center = scene.state.centerPt;
    // The same 1.5-point margin inside the rim as the tiles test in prepare(), so the antialiased
    // rim stroke counts as outside.
    m_inside = scene.state.radiusPx - 1.5;
}

void RimLayer::noteDrawn(const QRectF &rect)
{
    if (rect.isEmpty())
        return;
    // A rectangle whose farthest corner is within m_inside of the centre lies wholly in the disc:
    // centre (100, 100), m_inside 98.5, rect 90..110 has farthest corner about 14 away, so it is
    // dropped.
    if (ScopeGeometry::farthestCornerSquared(rect.left(), rect.top(), rect.right(), rect.bottom(),
                                             m_center) <= m_inside * m_inside)
        return;
    m_rects.push_back(rect);
}

void RimLayer::prepare(const ScopeScene &scene)
{
    m_runs.clear();
    // m_runs is cleared before this return, so render() draws nothing for a frame that noted no
    // crossings.
    if (scene.rim != this || m_rects.empty())
        return;
    const QImage &outside = m_backdrop.outsideDisc(scene);
    const double dpr = outside.devicePixelRatio();

    // Mark the tiles of the image that anything crossing the rim touched, so
    // that every pixel is put back at most once.
    constexpr int tile = 16;
    // Rounded up so a partial tile at the edge counts: 1000 pixels give 63 columns.
    const int columns = (outside.width() + tile - 1) / tile;
    const int rows = (outside.height() + tile - 1) / tile;
    m_tiles.assign(size_t(columns) * size_t(rows), 0);
    int firstRow = rows;
    int lastRow = -1;
    for (const QRectF &rect : m_rects) {
        // Grown by one device pixel left and top and rounded outwards on the other sides, so
        // antialiased fringes are covered; at dpr 2 a left edge of 10.3 becomes 19.
        const QRect device =
            QRect(QPoint(int(std::floor(rect.left() * dpr)) - 1,
                         int(std::floor(rect.top() * dpr)) - 1),
                  QPoint(int(std::ceil(rect.right() * dpr)), int(std::ceil(rect.bottom() * dpr))))
                .intersected(outside.rect());
        if (device.isEmpty())
            continue;
        // The rows scanned below; when no rectangle reached the image, firstRow stays above
        // lastRow and the scan does nothing.
        firstRow = std::min(firstRow, device.top() / tile);
        lastRow = std::max(lastRow, device.bottom() / tile);
        for (int row = device.top() / tile; row <= device.bottom() / tile; ++row)
            for (int column = device.left() / tile; column <= device.right() / tile; ++column)
                m_tiles[size_t(row) * size_t(columns) + size_t(column)] = 1;
    }

    // A tile wholly inside the disc needs nothing.
    const QPointF c = scene.state.centerPt * dpr;
    const double inside = (scene.state.radiusPx - 1.5) * dpr;
    const auto insideDisc = [&](const QRect &r) {
        // right() + 1 and bottom() + 1 because QRect edges are inclusive; a non-positive inside
        // radius makes no tile count as inside.
        return inside > 0 &&
               ScopeGeometry::farthestCornerSquared(r.left(), r.top(), r.right() + 1,
                                                    r.bottom() + 1, c) <= inside * inside;
    };
    // One run of marked tiles in a row at a time.
    for (int row = firstRow; row <= lastRow; ++row) {
        int runStart = -1;
        // column runs one past the last, as a sentinel that closes a run reaching the right edge.
        for (int column = 0; column <= columns; ++column) {
            const bool marked = column < columns &&
                                m_tiles[size_t(row) * size_t(columns) + size_t(column)] != 0 &&
                                !insideDisc(QRect(column * tile, row * tile, tile, tile));
            if (marked && runStart < 0)
                runStart = column;
            if (!marked && runStart >= 0) {
                // The last tile may overhang the image (992..1007 on a 1000-pixel image), hence
                // the intersection.
                const QRect run =
                    QRect(runStart * tile, row * tile, (column - runStart) * tile, tile)
                        .intersected(outside.rect());
                if (!run.isEmpty())
                    m_runs.push_back(ScopeCopy{run, quint64(outside.cacheKey())});
                runStart = -1;
            }
        }
    }
}

void RimLayer::render(QPainter &painter, const ScopeScene &scene)
{
    // Same guard as prepare(), which left m_runs empty when it did not apply.
    if (scene.rim != this || m_runs.empty())
        return;
    // Over the unclipped picture the outside image (transparent inside the
    // disc, its antialiased edge partly so) leaves what a clip would have
    // left.
    const QImage &outside = m_backdrop.outsideDisc(scene);
    const double dpr = outside.devicePixelRatio();
    for (const ScopeCopy &run : m_runs) {
        // Each run is in device pixels; its position is divided by dpr to place it in the
        // painter's logical coordinates.
        ScopeBlitList::drawWithin(painter, QPointF(run.rect.left() / dpr, run.rect.top() / dpr),
                                  ScopeBlitList::view(outside, run.rect), run.rect, run.rect,
                                  scene.redraw, dpr);
    }
}
