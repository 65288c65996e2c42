#pragma once

#include <QImage>
#include <QPointF>
#include <vector>

class QPainter;
class QThreadPool;

// Copies of prerendered images onto the canvas, put off so that they can be
// done in horizontal bands, one band per thread, at once. Each band draws
// every copy that reaches into it, in the order they were added, within its
// own rows: together the bands draw exactly what drawing the copies in
// order would. The images are held (shared, not copied) until `clear`.
class ScopeBlitList
{
public:
    // The device pixel ratio of the images and the target, for `add`.
    void setDevicePixelRatio(double dpr) { m_dpr = dpr; }

    // An image to be drawn with its top-left corner at `at`, on a whole
    // device pixel, in the coordinates of a painter without a transform.
    void add(QPointF at, const QImage &image);

    qsizetype size() const { return qsizetype(m_blits.size()); }
    bool isEmpty() const { return m_blits.empty(); }
    void clear();

    // Draws the copies on `target` in `bands` bands of rows, all but the first on `pool`. No
    // painter may draw on `target` meanwhile.
    void drawBanded(QImage &target, int bands, QThreadPool &pool) const;

private:
    struct Blit
    {
        QPointF at;
        QImage image;
        int top = 0;    // device rows
        int bottom = 0; // one past the last
    };

    void drawBand(const QImage &target, uchar *bits, int top, int bottom) const;

    std::vector<Blit> m_blits;
    double m_dpr = 1;
};
