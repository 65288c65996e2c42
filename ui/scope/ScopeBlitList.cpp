#include "ScopeBlitList.h"

#include "ScopeBlend.h"
#include "ScopeDamage.h"

#include <QFuture>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

void ScopeBlitList::begin(QImage &target, int bands, QThreadPool *pool)
{
    m_target = &target;
    m_pool = pool;
    m_bands = pool ? std::clamp(bands, 1, std::max(1, target.height())) : 1;
    m_dpr = target.devicePixelRatio();
    m_blits.clear();
    m_copies.clear();
    m_histories.clear();
    m_held.clear();
}

void ScopeBlitList::end()
{
    flush();
    m_target = nullptr;
    m_pool = nullptr;
}

void ScopeBlitList::add(QPointF at, const QImage &image, quint64 stamp,
                        const ScopeCopyHistory *history)
{
    m_held.push_back(image);
    addStable(at, &m_held.back(), stamp);
    m_blits.back().held = true;
    if (history) {
        m_copies.back().history = int(m_histories.size());
        m_histories.push_back(*history);
    }
}

void ScopeBlitList::addStable(QPointF at, const QImage *image, quint64 stamp)
{
    // Premultiplied pixels at the target's ratio can be blended straight
    // onto premultiplied or opaque ones, from the memory read here once.
    const bool direct = image->format() == QImage::Format_ARGB32_Premultiplied &&
                        image->devicePixelRatio() == m_dpr && m_target &&
                        (m_target->format() == QImage::Format_ARGB32_Premultiplied ||
                         m_target->format() == QImage::Format_RGB32);
    m_blits.push_back(Blit{at, image, image->constBits(), image->bytesPerLine(), direct, false});
    m_copies.push_back(
        ScopeCopy{QRect(int(std::lround(at.x() * m_dpr)), int(std::lround(at.y() * m_dpr)),
                        image->width(), image->height()),
                  stamp});
}

void ScopeBlitList::hold()
{
    for (Blit &blit : m_blits) {
        if (!blit.held) {
            m_held.push_back(*blit.image);
            blit.image = &m_held.back();
            blit.held = true;
        }
    }
}

void ScopeBlitList::drawBand(uchar *bits, int top, int bottom, const ScopeDamage *only) const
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
    const QRect rows(0, top, target.width(), bottom - top);
    const qsizetype stride = target.bytesPerLine();
    for (size_t i = 0; i < m_blits.size(); ++i) {
        const QRect &rect = m_copies[i].rect;
        if (rect.bottom() < top || rect.top() >= bottom)
            continue;
        const Blit &blit = m_blits[i];
        if (!only) {
            painter.drawImage(blit.at, *blit.image);
            continue;
        }
        // Within the tiles drawn again: the image, or its parts over them,
        // blended straight onto the memory with the engine's arithmetic
        // (cheaper than a painter's call for the small images and parts
        // most are).
        const QRect inBand = rect.intersected(rows);
        const auto blend = [&](const QRect &part) {
            ScopeBlend::sourceOver(
                bits + qsizetype(part.top()) * stride + qsizetype(part.left()) * 4, stride,
                blit.bits + qsizetype(part.top() - rect.top()) * blit.stride +
                    qsizetype(part.left() - rect.left()) * 4,
                blit.stride, part.width(), part.height());
        };
        if (!blit.direct) {
            drawWithin(painter, blit.at, *blit.image, rect, rows, only, m_dpr);
        } else if (inBand == rect && only->covers(rect)) {
            blend(rect);
        } else {
            only->forEachRun(inBand, blend);
        }
    }
}

QImage ScopeBlitList::view(const QImage &image, const QRect &part)
{
    // Only read: the image is drawn from, never into, so its memory is
    // shared as it is (an image over constant memory would be copied when
    // given its ratio).
    uchar *first = const_cast<uchar *>(image.constScanLine(part.top())) +
                   qsizetype(part.left()) * (image.depth() / 8);
    QImage piece(first, part.width(), part.height(), image.bytesPerLine(), image.format());
    piece.setDevicePixelRatio(image.devicePixelRatio());
    return piece;
}

void ScopeBlitList::drawWithin(QPainter &painter, QPointF at, const QImage &image,
                               const QRect &rect, const QRect &within, const ScopeDamage *only,
                               double dpr)
{
    if (!only || (within.contains(rect) && only->covers(rect))) {
        painter.drawImage(at, image);
        return;
    }
    // The parts of the image over the tiles, each drawn as an image of its
    // own over the same memory, so that every part is copied as the whole
    // image would be.
    only->forEachRun(rect.intersected(within), [&](const QRect &part) {
        painter.drawImage(QPointF(part.left() / dpr, part.top() / dpr),
                          view(image, part.translated(-rect.topLeft())));
    });
}

void ScopeBlitList::flush(const ScopeDamage *only)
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
        others.push_back(QtConcurrent::run(
            m_pool, [this, bits, top, bottom, only] { drawBand(bits, top, bottom, only); }));
    }
    drawBand(bits, 0, rows / m_bands, only);
    for (QFuture<void> &band : others)
        band.waitForFinished();
    m_blits.clear();
    m_copies.clear();
    m_histories.clear();
    m_held.clear();
}
