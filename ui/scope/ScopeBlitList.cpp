#include "ScopeBlitList.h"

#include <QFuture>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

void ScopeBlitList::begin(QImage &target, int bands, QThreadPool &pool)
{
    m_target = &target;
    m_pool = &pool;
    m_bands = std::clamp(bands, 1, std::max(1, target.height()));
    m_dpr = target.devicePixelRatio();
}

void ScopeBlitList::end()
{
    flush();
    m_target = nullptr;
    m_pool = nullptr;
}

void ScopeBlitList::add(QPointF at, const QImage &image)
{
    m_held.push_back(image);
    addStable(at, &m_held.back());
}

void ScopeBlitList::addStable(QPointF at, const QImage *image)
{
    const int top = int(std::lround(at.y() * m_dpr));
    m_blits.push_back(Blit{at, image, top, top + image->height()});
}

void ScopeBlitList::drawBand(uchar *bits, int top, int bottom) const
{
    if (top >= bottom)
        return;
    // A picture of the band's rows alone, over the same memory, placed so
    // that its coordinates are the whole target's.
    const QImage &target = *m_target;
    QImage band(bits + qsizetype(top) * target.bytesPerLine(), target.width(), bottom - top,
                target.bytesPerLine(), target.format());
    band.setDevicePixelRatio(m_dpr);
    QPainter painter(&band);
    painter.translate(0, -top / m_dpr);
    for (const Blit &blit : m_blits) {
        if (blit.bottom > top && blit.top < bottom)
            painter.drawImage(blit.at, *blit.image);
    }
}

void ScopeBlitList::flush()
{
    if (!m_target || m_blits.empty())
        return;
    const int rows = m_target->height();
    uchar *bits = m_target->bits(); // detached here, before the bands share its memory
    std::vector<QFuture<void>> others;
    others.reserve(size_t(m_bands - 1));
    for (int i = 1; i < m_bands; ++i) {
        const int top = rows * i / m_bands;
        const int bottom = rows * (i + 1) / m_bands;
        others.push_back(
            QtConcurrent::run(m_pool, [this, bits, top, bottom] { drawBand(bits, top, bottom); }));
    }
    drawBand(bits, 0, rows / m_bands);
    for (QFuture<void> &band : others)
        band.waitForFinished();
    m_blits.clear();
    m_held.clear();
}
