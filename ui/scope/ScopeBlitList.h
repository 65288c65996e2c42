#pragma once

#include "ScopeCopies.h"

#include <QImage>
#include <QPointF>
#include <deque>
#include <vector>

class QPainter;
class QThreadPool;
class ScopeDamage;

// Copies of prerendered images onto the canvas, put off so that they can be
// drawn later in one go: over the tiles a frame draws again alone, and in
// horizontal bands of rows, one band per thread, at once. Each band draws
// every copy that reaches into it, in the order they were added, within its
// own rows: together the bands draw exactly what drawing the copies in order
// would.
class ScopeBlitList
{
public:
    // Starts putting off copies onto `target`, to be drawn in `bands` bands,
    // all but the first on `pool` (one band needs no pool). No painter may
    // draw on `target` while the copies are drawn (`flush`).
    void begin(QImage &target, int bands = 1, QThreadPool *pool = nullptr);
    // Draws what is left and stops.
    void end();
    bool isActive() const { return m_target != nullptr; }

    // An image to be drawn with its top-left corner at `at`, on a whole
    // device pixel, in the coordinates of a painter without a transform;
    // `stamp` names its pixels (ScopeCopy). `add` holds a shared copy of the
    // image; `addStable` only its address: that image must stay as it is
    // until the copies are drawn, or until `hold`.
    // With `history`, the image was changed in place since earlier copies.
    void add(QPointF at, const QImage &image, quint64 stamp,
             const ScopeCopyHistory *history = nullptr);
    void addStable(QPointF at, const QImage *image, quint64 stamp);
    // Takes a shared copy of every image added by its address: they may
    // change or go now.
    void hold();

    // The copies put off so far, in order.
    const std::vector<ScopeCopy> &copies() const { return m_copies; }
    const std::vector<ScopeCopyHistory> &histories() const { return m_histories; }

    // Draws the copies put off so far, within the tiles of `only` when
    // given, then forgets them.
    void flush(const ScopeDamage *only = nullptr);

    qsizetype size() const { return qsizetype(m_blits.size()); }

    // Draws `image`, which covers `rect` (device pixels) with its top-left
    // corner at `at`, within `within` and, when given, within the tiles of
    // `only`. The painter's transform is a translation by whole device
    // pixels at the ratio `dpr`.
    static void drawWithin(QPainter &painter, QPointF at, const QImage &image, const QRect &rect,
                           const QRect &within, const ScopeDamage *only, double dpr);

    // The part `part` (its pixels) of `image`, over the same memory, to be
    // drawn from while `image` stays as it is.
    static QImage view(const QImage &image, const QRect &part);

private:
    struct Blit
    {
        QPointF at;
        const QImage *image = nullptr;
        const uchar *bits = nullptr; // the image's
        qsizetype stride = 0;
        bool direct = false; // blended straight onto the target (ScopeBlend)
        bool held = false;   // a shared copy in m_held
    };

    void drawBand(uchar *bits, int top, int bottom, const ScopeDamage *only) const;

    QImage *m_target = nullptr;
    QThreadPool *m_pool = nullptr;
    int m_bands = 1;
    double m_dpr = 1;
    std::vector<Blit> m_blits;
    std::vector<ScopeCopy> m_copies; // of m_blits, in device pixels
    std::vector<ScopeCopyHistory> m_histories;
    std::deque<QImage> m_held; // shared copies of the images added with `add`
};
