/*
 * Keeps one image per sidebar row id, aligned to device pixels, and blits it again while the row's
 * look, size, device pixel ratio and offset within a pixel match the last paint. paint() first
 * checks that the painter's transform lets an image land on whole pixels, and otherwise draws the
 * row directly. A stale image is re-rendered whole by render(). For an aircraft row, retouch() can
 * instead redraw only the changed parts over the pixel strips that render() saved under the icon,
 * blades and trailing bands. Each paint is bracketed by beginPaint() and endPaint(): paint() and
 * keep() stamp rows with the current paint number, and endPaint() evicts the oldest-stamped rows
 * beyond the painted count plus spareRows.
 */
#include "SidebarRowCache.h"

#include "RadarPalette.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// NaN and infinity fail the first test, so a non-finite transform offset never qualifies for
// placing an image.
bool isWhole(double v)
{
    return std::isfinite(v) && v == std::floor(v);
}

// The device pixel columns of `image` under `band` (the row's left at column 0).
QRect columnsOf(const QImage &image, const QRectF &band, double rowLeft, double dpr)
{
    // Floor on the left and ceil on the right widen the band to whole columns, clamped to the
    // image; for example, band 10.3..20.6 with rowLeft 0 and dpr 2 gives columns 20..42, width 22.
    const int left = std::max(0, int(std::floor((band.left() - rowLeft) * dpr)));
    const int right = std::min(image.width(), int(std::ceil((band.right() - rowLeft) * dpr)));
    // The width is held at zero when the band lies wholly outside the image, so a copy of it is
    // empty.
    return QRect(left, 0, std::max(0, right - left), image.height());
}

// Puts `under` back into `image` at column `x`, pixel for pixel.
void putBack(QImage &image, const QImage &under, int x)
{
    // Four bytes per pixel matches Format_ARGB32_Premultiplied, the format paint() creates images
    // in; `under` spans the image's full height, so every scan line gets one strip.
    const qsizetype bytes = qsizetype(under.width()) * 4;
    for (int y = 0; y < under.height(); ++y)
        std::memcpy(image.scanLine(y) + qsizetype(x) * 4, under.constScanLine(y), size_t(bytes));
}

} // namespace

void SidebarRowCache::beginPaint()
{
    // A new paint number makes every row stamped in an earlier paint count as stale in endPaint().
    ++m_paint;
    m_painted = 0;
    m_rendered = 0;
    m_partly = 0;
}

void SidebarRowCache::paintLook(QPainter &painter, const QRectF &rect, const Look &look,
                                const SidebarRowFonts &fonts)
{
    // The branch is chosen at compile time per variant alternative; anything that is neither an
    // aircraft nor an airport row is the divider.
    std::visit(
        [&](const auto &l) {
            using T = std::decay_t<decltype(l)>;
            if constexpr (std::is_same_v<T, AircraftRowLook>)
                SidebarRows::paintAircraftRow(painter, rect, l, fonts);
            else if constexpr (std::is_same_v<T, AirportRowLook>)
                SidebarRows::paintAirportRow(painter, rect, l, fonts);
            else
                SidebarRows::paintOutsideDivider(painter, rect, l, fonts);
        },
        look);
}

void SidebarRowCache::paint(QPainter &painter, const QString &id, const QRectF &rect,
                            const Look &look, const SidebarRowFonts &fonts)
{
    // Counted for every call, including direct draws, so endPaint() keeps room for all rows in
    // view.
    ++m_painted;
    // The image goes where its top-left corner falls on whole device pixels:
    // the row's own top, or a whole logical unit above it within the gap to
    // the row above (ratios in halves), so its blit leaves that row's pixels
    // alone. Other rows (e.g. three in four at ratio 1.25) are drawn in place.
    // Only a plain scale by the ratio, moved by whole pixels, qualifies.
    const QTransform &device = painter.deviceTransform();
    // The ratio is read from the x scale; the test below requires the y scale to equal it, so only
    // a uniform scale is accepted.
    const double dpr = device.m11();
    std::optional<double> imageTop;
    if (painter.worldTransform().type() == QTransform::TxNone &&
        device.type() <= QTransform::TxScale && dpr >= 1 && device.m22() == dpr &&
        isWhole(device.dx()) && isWhole(device.dy()) && isWhole(rect.left() * dpr)) {
        // Searches 0..rowSpacing logical units above the row for the first top on a whole device
        // pixel. At dpr 1.25 a top of 9 gives 11.25, but 8 gives pixel 10, so imageTop is 8 and
        // offsetY is 1, provided rowSpacing is at least 1.
        for (int above = 0; above <= int(SidebarRows::rowSpacing) && !imageTop; ++above) {
            if (isWhole((rect.top() - above) * dpr))
                imageTop = rect.top() - above;
        }
    }
    // No whole-pixel top was found, or the transform rotates, shears or scales unevenly.
    if (!imageTop) {
        paintDirect(painter, rect, look, fonts);
        return;
    }

    const double offsetY = rect.top() - *imageTop;
    // The image covers the gap above the row plus the row itself, rounded up to whole device
    // pixels.
    QSize pixels(int(std::ceil(rect.width() * dpr)),
                 int(std::ceil((offsetY + rect.height()) * dpr)));
    // A row cut by the bottom of an image is rendered cut there too: drawing
    // across a device's edge can shade the last line of pixels differently.
    if (painter.device() && painter.device()->devType() == QInternal::Image) {
        // The static_cast is valid because devType() was just checked to be an image.
        const int bottom = static_cast<const QImage *>(painter.device())->height();
        const int top = int(*imageTop * dpr + device.dy());
        // At least one line, so the image is never empty even when the row starts at or below the
        // target's bottom.
        pixels.setHeight(std::clamp(bottom - top, 1, pixels.height()));
    }
    // The first paint of an id inserts a default Row whose null image makes `placed` false.
    Row &row = m_rows[id];
    row.paintedAt = m_paint;
    // `placed` means the saved strips still line up with the current geometry, so a retouch may
    // reuse them.
    const bool placed = !row.image.isNull() && row.dpr == dpr && row.size == rect.size() &&
                        row.offsetY == offsetY && row.image.size() == pixels;
    if (!placed || !(row.look == look)) {
        ++m_rendered;
        // Retouching is tried only with unchanged geometry, because the saved strips hold device
        // columns of this exact image.
        if (placed && retouch(row, painter, rect, *imageTop, look, fonts)) {
            ++m_partly;
        } else {
            // An image of the right size is reused and overwritten by render()'s fill instead of
            // being reallocated.
            if (row.image.size() != pixels)
                row.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            row.image.setDevicePixelRatio(dpr);
            render(row, painter, rect, *imageTop, look, fonts);
        }
        // Stored after either path, so the next comparison is against what the image now shows.
        row.look = look;
        row.dpr = dpr;
        row.size = rect.size();
        row.offsetY = offsetY;
    }
    // Drawn at imageTop rather than rect.top(); the rows of the gap above hold the panel
    // background.
    painter.drawImage(QPointF(rect.left(), *imageTop), row.image);
}

void SidebarRowCache::render(Row &row, QPainter &painter, const QRectF &rect, double imageTop,
                             const Look &look, const SidebarRowFonts &fonts)
{
    // The panel background is laid in first so the image blends like the row drawn over the list;
    // trailingWidth -1 marks the image as whole until the part-wise path below sets it.
    row.image.fill(RadarPalette::panelBg);
    row.trailingWidth = -1;
    row.iconUnder = QImage();
    row.rotorUnder = QImage();
    row.trailingUnder = QImage();
    QPainter p(&row.image);
    p.setRenderHints(painter.renderHints());
    // Maps row coordinates into the image, with imageTop at its first line and the row's left at
    // column 0.
    p.translate(-rect.left(), -imageTop);
    const auto *aircraft = std::get_if<AircraftRowLook>(&look);
    if (!aircraft) {
        paintLook(p, rect, look, fonts);
        return;
    }
    const double trailing = SidebarRows::trailingWidth(*aircraft, fonts);
    if (!SidebarRows::partsApart(rect, *aircraft, fonts, trailing)) {
        paintLook(p, rect, look, fonts);
        return;
    }
    // The steady part, then for each part the pixels under its band and the part.
    const double dpr = row.image.devicePixelRatio();
    // Copies the full-height strip under a band, as it stands right now, together with its column.
    const auto keepUnder = [&](const QRectF &band, QImage &under, int &x) {
        const QRect columns = columnsOf(row.image, band, rect.left(), dpr);
        under = row.image.copy(columns);
        x = columns.left();
    };
    // The icon strip is taken after the steady part but before the airframe, so restoring it
    // leaves the background without any icon.
    if (SidebarRows::iconApart(*aircraft)) {
        SidebarRows::paintAircraftRow(p, rect, *aircraft, fonts, SidebarRows::steadyPart);
        keepUnder(SidebarRows::iconBand(rect), row.iconUnder, row.iconX);
    }
    // Without a separate icon strip, the airframe is drawn together with the steady part.
    SidebarRows::paintAircraftRow(p, rect, *aircraft, fonts,
                                  SidebarRows::iconApart(*aircraft)
                                      ? SidebarRows::airframePart
                                      : SidebarRows::steadyPart | SidebarRows::airframePart);
    // The blade strip is copied after the airframe, so it holds the airframe without blades.
    if (aircraft->silhouette.isHelicopter())
        keepUnder(SidebarRows::rotorBand(rect), row.rotorUnder, row.rotorX);
    // Taken before the trailing texts are drawn, so restoring it clears just the altitude and
    // speed.
    keepUnder(SidebarRows::trailingBand(rect, trailing), row.trailingUnder, row.trailingX);
    row.trailingWidth = trailing;
    SidebarRows::paintAircraftRow(p, rect, *aircraft, fonts,
                                  SidebarRows::rotorPart | SidebarRows::trailingPart);
}

bool SidebarRowCache::retouch(Row &row, QPainter &painter, const QRectF &rect, double imageTop,
                              const Look &look, const SidebarRowFonts &fonts)
{
    // The image was drawn whole, so no strips exist to restore.
    if (row.trailingWidth < 0)
        return false;
    const auto *now = std::get_if<AircraftRowLook>(&look);
    const auto *before = std::get_if<AircraftRowLook>(&row.look);
    // Retouching needs aircraft looks on both sides whose steady parts are identical.
    if (!now || !before || !SidebarRows::sameSteadyLook(*now, *before))
        return false;
    const bool heading = now->trackDeg != before->trackDeg;
    const bool rotor = now->rotorPhase != before->rotorPhase;
    const bool trailing =
        now->altitudeText != before->altitudeText || now->speedText != before->speedText;
    if ((heading && row.iconUnder.isNull()) || (rotor && row.rotorUnder.isNull()))
        return false; // drawn with the steady part (the airframe inside a watch ring)
    if (trailing && SidebarRows::trailingWidth(*now, fonts) != row.trailingWidth)
        return false; // the leading texts' room changes
    QPainter p(&row.image);
    p.setRenderHints(painter.renderHints());
    p.translate(-rect.left(), -imageTop);
    if (heading) {
        // Restoring the icon strip removes both the airframe and the blades; the airframe is drawn
        // again at the new heading.
        putBack(row.image, row.iconUnder, row.iconX);
        SidebarRows::paintAircraftRow(p, rect, *now, fonts, SidebarRows::airframePart);
        // The blade strip is re-taken because it must now hold the newly turned airframe.
        if (!row.rotorUnder.isNull())
            row.rotorUnder = row.image.copy(
                QRect(row.rotorX, 0, row.rotorUnder.width(), row.rotorUnder.height()));
    } else if (rotor) {
        // Only the blades moved, so restoring their strip leaves the unchanged airframe in place.
        putBack(row.image, row.rotorUnder, row.rotorX);
    }
    if (trailing)
        putBack(row.image, row.trailingUnder, row.trailingX);
    // Blades are redrawn after any icon change, since both restores above erase them.
    SidebarRows::paintAircraftRow(p, rect, *now, fonts,
                                  ((heading || rotor) ? SidebarRows::rotorPart : 0) |
                                      (trailing ? SidebarRows::trailingPart : 0));
    return true;
}

void SidebarRowCache::paintDirect(QPainter &painter, const QRectF &rect, const Look &look,
                                  const SidebarRowFonts &fonts)
{
    // Counted as rendered, so renderedRows() includes rows that bypass the images.
    ++m_rendered;
    paintLook(painter, rect, look, fonts);
}

void SidebarRowCache::keep(const QString &id)
{
    // An unknown id is neither created nor counted.
    const auto found = m_rows.find(id);
    if (found == m_rows.end())
        return;
    found->paintedAt = m_paint;
    ++m_painted;
}

void SidebarRowCache::endPaint()
{
    // For example, 30 images, 20 rows painted and 8 spare rows leave an excess of 2 to drop.
    const qsizetype excess = m_rows.size() - (m_painted + spareRows);
    if (excess <= 0)
        return;
    // Rows painted just now are at most m_painted, so the excess is stale.
    QList<std::pair<quint64, QString>> stale;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        // Only rows not stamped in this paint are candidates for removal.
        if (it->paintedAt != m_paint)
            stale.append({it->paintedAt, it.key()});
    }
    // Pairs sort by paintedAt first, so the least recently painted rows come first; ties fall back
    // to the id.
    std::sort(stale.begin(), stale.end());
    // The loop is bounded by both the excess and the number of stale rows.
    for (qsizetype i = 0; i < excess && i < stale.size(); ++i)
        m_rows.remove(stale.at(i).second);
}

void SidebarRowCache::clear()
{
    // Forces every row to be rendered anew on its next paint.
    m_rows.clear();
}
