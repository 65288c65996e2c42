#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <algorithm>
#include <vector>

// A set of 16-pixel tiles of an image: where a frame drew, or what it draws
// again. Rectangles are marked by the tiles they touch; the set copies a
// still picture back over its tiles and walks them in runs along each row.
class ScopeDamage
{
public:
    static constexpr int tile = 16; // device pixels

    // Starts a set over an image of `pixels` device pixels at ratio `dpr`,
    // no tile marked.
    void begin(QSize pixels, double dpr);
    // Marks what `rect` (logical coordinates) covers, with a device pixel
    // around it for antialiasing.
    void add(const QRectF &rect);
    // Marks what `rect` (device pixels) covers.
    void addDevice(const QRect &rect);
    void addAll();
    // Marks every tile `other` marks; both were begun with the same size.
    void unite(const ScopeDamage &other);

    QSize pixels() const { return m_pixels; }
    int markedTiles() const { return m_marked; }
    bool isEmpty() const { return m_marked == 0; }

    // Copies `from` onto `onto` over every marked tile. Both images have the
    // size begun with and 32 bits a pixel, whose bytes mean the same in both
    // (an opaque picture without alpha onto premultiplied pixels, for one).
    // Returns the pixels copied.
    qint64 restore(const QImage &from, QImage &onto) const;

    // Whether every pixel of `rect` (device pixels, within the image) lies
    // on a marked tile.
    bool covers(const QRect &rect) const
    {
        if (rect.isEmpty() || rect.left() < 0 || rect.top() < 0 ||
            rect.right() >= m_pixels.width() || rect.bottom() >= m_pixels.height())
            return false;
        for (int row = rect.top() / tile; row <= rect.bottom() / tile; ++row) {
            const quint8 *marks = m_tiles.data() + size_t(row) * size_t(m_columns);
            for (int column = rect.left() / tile; column <= rect.right() / tile; ++column) {
                if (!marks[column])
                    return false;
            }
        }
        return true;
    }

    // Calls `visit(QRect)` with each run of marked tiles along a row of
    // tiles, cut to `rect` (device pixels), top to bottom, left to right.
    template<typename Visit> void forEachRun(const QRect &rect, Visit &&visit) const
    {
        const QRect r = rect.intersected(QRect(QPoint(0, 0), m_pixels));
        if (r.isEmpty() || m_marked == 0)
            return;
        const int firstColumn = r.left() / tile;
        const int lastColumn = r.right() / tile;
        const int firstRow = std::max(r.top() / tile, m_firstRow);
        const int lastRow = std::min(r.bottom() / tile, m_lastRow);
        for (int row = firstRow; row <= lastRow; ++row) {
            const quint8 *marks = m_tiles.data() + size_t(row) * size_t(m_columns);
            const int top = std::max(row * tile, r.top());
            const int bottom = std::min(row * tile + tile - 1, r.bottom());
            int column = firstColumn;
            while (column <= lastColumn) {
                if (!marks[column]) {
                    ++column;
                    continue;
                }
                const int start = column;
                while (column <= lastColumn && marks[column])
                    ++column;
                const int left = std::max(start * tile, r.left());
                const int right = std::min(column * tile - 1, r.right());
                visit(QRect(QPoint(left, top), QPoint(right, bottom)));
            }
        }
    }

private:
    void mark(int left, int top, int right, int bottom); // device pixels, inclusive

    QSize m_pixels;
    double m_dpr = 1;
    int m_columns = 0;
    int m_rows = 0;
    int m_marked = 0;
    int m_firstRow = 0; // of tiles with a mark; none when above m_lastRow
    int m_lastRow = -1;
    std::vector<quint8> m_tiles;
};
