#include "SidebarRowCache.h"

#include "RadarPalette.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

bool isWhole(double v)
{
    return std::isfinite(v) && v == std::floor(v);
}

} // namespace

void SidebarRowCache::beginPaint()
{
    ++m_paint;
    m_painted = 0;
    m_rendered = 0;
}

void SidebarRowCache::paintLook(QPainter &painter, const QRectF &rect, const Look &look,
                                const SidebarRowFonts &fonts)
{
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
    ++m_painted;
    // The image goes where its top-left corner falls on whole device pixels:
    // the row's own top, or up to three logical units above it (ratios in
    // quarters). Only a plain scale by the ratio, moved by whole pixels,
    // qualifies.
    const QTransform &device = painter.deviceTransform();
    const double dpr = device.m11();
    std::optional<double> imageTop;
    if (painter.worldTransform().type() == QTransform::TxNone &&
        device.type() <= QTransform::TxScale && dpr >= 1 && device.m22() == dpr &&
        isWhole(device.dx()) && isWhole(device.dy()) && isWhole(rect.left() * dpr)) {
        for (int above = 0; above < 4 && !imageTop; ++above) {
            if (isWhole((rect.top() - above) * dpr))
                imageTop = rect.top() - above;
        }
    }
    if (!imageTop) {
        paintDirect(painter, rect, look, fonts);
        return;
    }

    const double offsetY = rect.top() - *imageTop;
    QSize pixels(int(std::ceil(rect.width() * dpr)),
                 int(std::ceil((offsetY + rect.height()) * dpr)));
    // A row cut by the bottom of an image is rendered cut there too: drawing
    // across a device's edge can shade the last line of pixels differently.
    if (painter.device() && painter.device()->devType() == QInternal::Image) {
        const int bottom = static_cast<const QImage *>(painter.device())->height();
        const int top = int(*imageTop * dpr + device.dy());
        pixels.setHeight(std::clamp(bottom - top, 1, pixels.height()));
    }
    Row &row = m_rows[id];
    row.paintedAt = m_paint;
    if (row.image.isNull() || row.dpr != dpr || row.size != rect.size() || row.offsetY != offsetY ||
        row.image.size() != pixels || !(row.look == look)) {
        ++m_rendered;
        if (row.image.size() != pixels)
            row.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        row.image.setDevicePixelRatio(dpr);
        row.image.fill(RadarPalette::panelBg);
        {
            QPainter p(&row.image);
            p.setRenderHints(painter.renderHints());
            p.translate(-rect.left(), -*imageTop);
            paintLook(p, rect, look, fonts);
        }
        row.look = look;
        row.dpr = dpr;
        row.size = rect.size();
        row.offsetY = offsetY;
    }
    painter.drawImage(QPointF(rect.left(), *imageTop), row.image);
}

void SidebarRowCache::paintDirect(QPainter &painter, const QRectF &rect, const Look &look,
                                  const SidebarRowFonts &fonts)
{
    ++m_rendered;
    paintLook(painter, rect, look, fonts);
}

void SidebarRowCache::endPaint()
{
    const qsizetype excess = m_rows.size() - (m_painted + spareRows);
    if (excess <= 0)
        return;
    // Rows painted just now are at most m_painted, so the excess is stale.
    QList<std::pair<quint64, QString>> stale;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (it->paintedAt != m_paint)
            stale.append({it->paintedAt, it.key()});
    }
    std::sort(stale.begin(), stale.end());
    for (qsizetype i = 0; i < excess && i < stale.size(); ++i)
        m_rows.remove(stale.at(i).second);
}

void SidebarRowCache::clear()
{
    m_rows.clear();
}
