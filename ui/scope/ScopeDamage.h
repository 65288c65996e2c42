#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <vector>

// The parts of an image that one frame drew over the scope's still picture:
// the drawn rectangles themselves, in device pixels with one around each,
// and the tiles they touch. The next frame into the same image copies the
// still picture back over those alone, not over the whole image: over the
// rectangles while they are few and overlap little, else over the tiles.
class ScopeDamage
{
public:
    static constexpr int tile = 16; // device pixels

    // Starts a frame into an image of `pixels` device pixels at ratio `dpr`,
    // nothing drawn yet.
    void begin(QSize pixels, double dpr);
    // Marks what `rect` (logical coordinates) covers.
    void add(const QRectF &rect);
    // Marks what `rect` (device pixels) covers.
    void addDevice(const QRect &rect);

    QSize pixels() const { return m_pixels; }
    int markedTiles() const { return m_marked; }
    // The pixels restore() copies.
    qint64 restoredPixels() const;

    // Copies `from` onto `onto` over every marked tile. Both images have the
    // size begun with and 32 bits a pixel, whose bytes mean the same in both
    // (an opaque picture without alpha onto premultiplied pixels, for one).
    void restore(const QImage &from, QImage &onto) const;

private:
    void mark(int left, int top, int right, int bottom); // device pixels, inclusive
    bool byRects() const;

    // Beyond this many rectangles only the tiles are kept.
    static constexpr size_t maxRects = 2048;

    QSize m_pixels;
    double m_dpr = 1;
    int m_columns = 0;
    int m_rows = 0;
    int m_marked = 0;
    int m_firstRow = 0; // of tiles with a mark; none when above m_lastRow
    int m_lastRow = -1;
    std::vector<quint8> m_tiles;
    std::vector<QRect> m_rects; // while at most maxRects
    bool m_rectsOverflowed = false;
    qint64 m_rectPixels = 0; // summed, overlaps counted twice
};
