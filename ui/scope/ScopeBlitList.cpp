#include "ScopeBlitList.h"

#include <QFuture>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

void ScopeBlitList::add(QPointF at, const QImage &image)
{
    const int top = int(std::lround(at.y() * m_dpr));
    m_blits.push_back(Blit{at, image, top, top + image.height()});
}

void ScopeBlitList::clear()
{
    m_blits.clear();
}

void ScopeBlitList::drawBand(const QImage &target, uchar *bits, int top, int bottom) const
{
    if (top >= bottom)
        return;
    // A picture of the band's rows alone, over the same memory, placed so
    // that its coordinates are the whole target's.
    const double dpr = target.devicePixelRatio();
    QImage band(bits + qsizetype(top) * target.bytesPerLine(), target.width(), bottom - top,
                target.bytesPerLine(), target.format());
    band.setDevicePixelRatio(dpr);
    QPainter painter(&band);
    painter.translate(0, -top / dpr);
    for (const Blit &blit : m_blits) {
        if (blit.bottom > top && blit.top < bottom)
            painter.drawImage(blit.at, blit.image);
    }
}

void ScopeBlitList::drawBanded(QImage &target, int bands, QThreadPool &pool) const
{
    const int rows = target.height();
    bands = std::clamp(bands, 1, std::max(1, rows));
    uchar *bits = target.bits(); // detached here, before the bands share its memory
    std::vector<QFuture<void>> others;
    others.reserve(size_t(bands - 1));
    for (int i = 1; i < bands; ++i) {
        const int top = rows * i / bands;
        const int bottom = rows * (i + 1) / bands;
        others.push_back(QtConcurrent::run(
            &pool, [this, &target, bits, top, bottom] { drawBand(target, bits, top, bottom); }));
    }
    drawBand(target, bits, 0, rows / bands);
    for (QFuture<void> &band : others)
        band.waitForFinished();
}
