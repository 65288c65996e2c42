#include "ScopeDamage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void ScopeDamage::begin(QSize pixels, double dpr)
{
    m_pixels = pixels.isValid() ? pixels : QSize();
    m_dpr = dpr > 0 && std::isfinite(dpr) ? dpr : 1;
    m_columns = (m_pixels.width() + tile - 1) / tile;
    m_rows = (m_pixels.height() + tile - 1) / tile;
    m_tiles.assign(size_t(m_columns) * size_t(m_rows), 0);
    m_marked = 0;
    m_firstRow = m_rows;
    m_lastRow = -1;
    m_rects.clear();
    m_rectsOverflowed = false;
    m_rectPixels = 0;
}

void ScopeDamage::add(const QRectF &rect)
{
    if (rect.isEmpty())
        return;
    const double left = rect.left() * m_dpr;
    const double top = rect.top() * m_dpr;
    const double right = rect.right() * m_dpr;
    const double bottom = rect.bottom() * m_dpr;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom)) {
        // Whatever was drawn there, the whole image is put back.
        mark(0, 0, m_pixels.width() - 1, m_pixels.height() - 1);
        return;
    }
    // Clamped first: far outside the image nothing is drawn, and the values
    // stay within int.
    const auto clampX = [&](double x) { return std::clamp(x, -2.0, m_pixels.width() + 2.0); };
    const auto clampY = [&](double y) { return std::clamp(y, -2.0, m_pixels.height() + 2.0); };
    mark(int(std::floor(clampX(left))) - 1, int(std::floor(clampY(top))) - 1,
         int(std::ceil(clampX(right))), int(std::ceil(clampY(bottom))));
}

void ScopeDamage::addDevice(const QRect &rect)
{
    if (!rect.isEmpty())
        mark(rect.left(), rect.top(), rect.right(), rect.bottom());
}

void ScopeDamage::mark(int left, int top, int right, int bottom)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_pixels.width() - 1);
    bottom = std::min(bottom, m_pixels.height() - 1);
    if (left > right || top > bottom)
        return;
    if (m_rects.size() < maxRects) {
        m_rects.emplace_back(QPoint(left, top), QPoint(right, bottom));
        m_rectPixels += qint64(right - left + 1) * (bottom - top + 1);
    } else {
        m_rectsOverflowed = true;
    }
    const int firstRow = top / tile;
    const int lastRow = bottom / tile;
    const int firstColumn = left / tile;
    const int lastColumn = right / tile;
    m_firstRow = std::min(m_firstRow, firstRow);
    m_lastRow = std::max(m_lastRow, lastRow);
    for (int row = firstRow; row <= lastRow; ++row) {
        quint8 *marks = m_tiles.data() + size_t(row) * size_t(m_columns);
        for (int column = firstColumn; column <= lastColumn; ++column) {
            m_marked += marks[column] == 0;
            marks[column] = 1;
        }
    }
}

bool ScopeDamage::byRects() const
{
    // Copying the rectangles costs what they cover, overlaps twice; the tiles
    // what they cover, a tile's edge around each rectangle included.
    return !m_rectsOverflowed && m_rectPixels <= qint64(m_marked) * tile * tile;
}

qint64 ScopeDamage::restoredPixels() const
{
    return byRects() ? m_rectPixels : qint64(m_marked) * tile * tile;
}

void ScopeDamage::restore(const QImage &from, QImage &onto) const
{
    if (m_lastRow < m_firstRow || from.size() != m_pixels || onto.size() != m_pixels ||
        from.depth() != 32 || onto.depth() != 32)
        return;
    const qsizetype fromStride = from.bytesPerLine();
    const qsizetype ontoStride = onto.bytesPerLine();
    const uchar *source = from.constBits();
    uchar *target = onto.bits();
    if (byRects()) {
        for (const QRect &rect : m_rects) {
            const size_t bytes = size_t(rect.width()) * 4;
            const qsizetype x = qsizetype(rect.left()) * 4;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                std::memcpy(target + y * ontoStride + x, source + y * fromStride + x, bytes);
        }
        return;
    }
    const int width = m_pixels.width();
    const int height = m_pixels.height();
    // A gap of up to four tiles between marked runs is copied with them: one
    // longer copy costs less than two short ones.
    constexpr int bridged = 4;
    for (int row = m_firstRow; row <= m_lastRow; ++row) {
        const quint8 *marks = m_tiles.data() + size_t(row) * size_t(m_columns);
        const int top = row * tile;
        const int bottom = std::min(top + tile, height);
        int column = 0;
        while (column < m_columns) {
            if (!marks[column]) {
                ++column;
                continue;
            }
            int end = column + 1; // one past the run's last marked tile
            for (int next = end; next < m_columns && next <= end + bridged; ++next) {
                if (marks[next])
                    end = next + 1;
            }
            const int left = column * tile;
            const size_t bytes = size_t(std::min(end * tile, width) - left) * 4;
            for (int y = top; y < bottom; ++y)
                std::memcpy(target + y * ontoStride + left * 4, source + y * fromStride + left * 4,
                            bytes);
            column = end;
        }
    }
}
