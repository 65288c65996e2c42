#pragma once

#include <QImage>
#include <QPointF>
#include <deque>
#include <vector>

class QThreadPool;

// Copies of prerendered images onto the canvas, put off so that they can be
// done in horizontal bands of rows, one band per thread, at once. Each band
// draws every copy that reaches into it, in the order they were added, within
// its own rows: together the bands draw exactly what drawing the copies in
// order would.
class ScopeBlitList
{
public:
    // Starts putting off copies onto `target`, to be drawn in `bands` bands,
    // all but the first on `pool`. No painter may draw on `target` while the
    // copies are drawn (`flush`, `end`).
    void begin(QImage &target, int bands, QThreadPool &pool);
    // Draws what is left and stops.
    void end();
    bool isActive() const { return m_target != nullptr; }

    // An image to be drawn with its top-left corner at `at`, on a whole
    // device pixel, in the coordinates of a painter without a transform.
    // `add` holds a shared copy of the image; `addStable` only its address:
    // that image must stay as it is until the copies are drawn.
    void add(QPointF at, const QImage &image);
    void addStable(QPointF at, const QImage *image);

    // Draws the copies put off so far, then forgets them.
    void flush();

    qsizetype size() const { return qsizetype(m_blits.size()); }

private:
    struct Blit
    {
        QPointF at;
        const QImage *image = nullptr;
        int top = 0;    // device rows
        int bottom = 0; // one past the last
    };

    void drawBand(uchar *bits, int top, int bottom) const;

    QImage *m_target = nullptr;
    QThreadPool *m_pool = nullptr;
    int m_bands = 1;
    double m_dpr = 1;
    std::vector<Blit> m_blits;
    std::deque<QImage> m_held; // shared copies of the images added with `add`
};
