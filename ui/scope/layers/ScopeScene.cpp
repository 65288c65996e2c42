/*
 * Builds the scope's fonts with their metrics for one device, and routes what the layers report.
 * Drawn rectangles go to the rim layer and to the frame's damage record, each only when it is set.
 * Image copies are either painted at once or handed to the blit list while that list is active.
 */
#include "ScopeScene.h"

#include "PanelStyle.h"
#include "RimLayer.h"
#include "ScopeBlitList.h"
#include "ScopeDamage.h"

#include <QPaintDevice>
#include <QPainter>

ScopeFont::ScopeFont(const QFont &f, const QPaintDevice *device) : font(f), metrics(f, device)
{
    ascent = metrics.ascent();
    descent = metrics.descent();
}

// Without a device, the fonts resolve against 96 logical dpi, and that value is what every layer
// later compares as `logicalDpi`.
ScopeFonts::ScopeFonts(const QPaintDevice *device) : logicalDpi(device ? device->logicalDpiY() : 96)
{
    const auto make = [&](double size, QFont::Weight weight) {
        return ScopeFont(PanelStyle::font(size, weight, true, logicalDpi), device);
    };
    ringLabel = make(9.5, QFont::Medium);
    cardinal = make(11, QFont::Bold);
    degrees = make(9.5, QFont::Medium);
    airportMajor = make(10, QFont::Bold);
    airportMinor = make(9, QFont::Medium);
    tagLine1 = make(9.5, QFont::DemiBold);
    tagLine2 = make(8.8, QFont::Normal);
}

// Goes to both sinks. noteCopied feeds the rim alone, because the blit list keeps its own record
// of copies.
void ScopeScene::noteDrawn(const QRectF &rect) const
{
    if (rim)
        rim->noteDrawn(rect);
    if (drawnOther)
        drawnOther->add(rect);
}

void ScopeScene::noteCopied(const QRectF &rect) const
{
    if (rim)
        rim->noteDrawn(rect);
}

void ScopeScene::noteOverlay(const QRectF &rect) const
{
    if (drawnOther)
        drawnOther->add(rect);
}

void ScopeScene::blit(QPainter &painter, QPointF at, const QImage &image, quint64 stamp,
                      const ScopeCopyHistory *history) const
{
    // A blit list that is set but inactive still paints immediately, so callers never need to know
    // which path was taken.
    if (blits && blits->isActive())
        blits->add(at, image, stamp, history);
    else
        painter.drawImage(at, image);
}
