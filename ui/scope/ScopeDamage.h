#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <vector>

// The parts of an image that one frame drew over the scope's still picture,
// kept as tiles of device pixels. The next frame into the same image copies
// the still picture back over those tiles alone, not over the whole image.
// Marking is conservative: every tile a drawn area touches, with a device
// pixel around it, is marked.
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

    // Copies `from` onto `onto` over every marked tile. Both images have the
    // size begun with and 32 bits a pixel, whose bytes mean the same in both
    // (an opaque picture without alpha onto premultiplied pixels, for one).
    void restore(const QImage &from, QImage &onto) const;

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
