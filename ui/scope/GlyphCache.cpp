#include "GlyphCache.h"

#include "AircraftSilhouettes.h"
#include "DevicePixels.h"
#include "GeoMath.h"
#include "ScopeBlitList.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// An angle in degrees folded into [0, period).
double folded(double degrees, double period)
{
    if (!std::isfinite(degrees))
        return 0;
    const double value = std::fmod(degrees, period);
    return value < 0 ? value + period : value;
}

quint16 bucketOf(double degrees, double period, double step)
{
    const int buckets = int(std::lround(period / step));
    return quint16(int(std::lround(folded(degrees, period) / step)) % buckets);
}

} // namespace

size_t qHash(const GlyphCache::Key &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.silhouette, key.rotor, key.angleBucket, key.scaleMilli,
                      key.dprCenti, key.fill, key.stroke);
}

size_t GlyphCache::KeyHash::operator()(const Key &key) const noexcept
{
    return qHash(key);
}

GlyphCache::GlyphCache(qint64 budgetBytes) : m_budget(budgetBytes) {}

void GlyphCache::clear()
{
    m_entries.clear();
    m_bytes = 0;
}

const GlyphCache::Entry &GlyphCache::image(const Key &key, AircraftSilhouette silhouette,
                                           double scale, double dpr, const QColor &fill,
                                           const QColor &stroke, ScopeBlitList *defer)
{
    ++m_useCounter;
    auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        found->second.lastUse = m_useCounter;
        return found->second;
    }

    const bool rotor = key.rotor != 0;
    const double extent =
        rotor ? std::hypot(9.3, 0.62) + 0.8 : AircraftSilhouettes::extentRadius(silhouette);
    // Even side in device pixels, glyph origin on the centre; one pixel spare for antialiasing.
    const int side = 2 * int(std::ceil(extent * scale * dpr + 1.0));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate(side / (2.0 * dpr), side / (2.0 * dpr));
        if (rotor) {
            painter.scale(scale, scale);
            AircraftSilhouettes::drawRotor(
                painter, key.angleBucket * rotorStepDeg * GeoMath::radiansPerDegree, fill, stroke);
        } else {
            painter.rotate(key.angleBucket * headingStepDeg);
            painter.scale(scale, scale);
            AircraftSilhouettes::drawPlaced(painter, silhouette, 0, fill, stroke,
                                            AircraftSilhouettes::Part::airframe);
        }
    }
    m_bytes += image.sizeInBytes();
    if (m_bytes > m_budget) {
        if (defer)
            defer->flush(); // the copies put off may point at images about to be dropped
        evict();
    }
    return m_entries.insert_or_assign(key, Entry{std::move(image), side, m_useCounter})
        .first->second;
}

void GlyphCache::evict()
{
    // Drop the least recently used images until a quarter of the budget is free.
    std::vector<std::pair<quint64, Key>> byAge;
    byAge.reserve(size_t(m_entries.size()));
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        byAge.emplace_back(it->second.lastUse, it->first);
    std::sort(byAge.begin(), byAge.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[age, key] : byAge) {
        if (m_bytes <= m_budget * 3 / 4)
            break;
        auto it = m_entries.find(key);
        m_bytes -= it->second.image.sizeInBytes();
        m_entries.erase(it);
    }
}

QRectF GlyphCache::blit(QPainter &painter, const Entry &entry, QPointF center, double dpr,
                        ScopeBlitList *defer)
{
    // Snap the top-left corner to a device pixel so the blit is a plain copy.
    const QPointF at = DevicePixels::centredCorner(painter, center, entry.side / 2.0, dpr);
    if (defer && defer->isActive())
        defer->addStable(at, &entry.image);
    else
        painter.drawImage(at, entry.image);
    return QRectF(at, QSizeF(entry.side / dpr, entry.side / dpr));
}

QRectF GlyphCache::draw(QPainter &painter, AircraftSilhouette silhouette, QPointF center,
                        double headingDeg, double rotorPhase, double scale, const QColor &fillColor,
                        const QColor &strokeColor, ScopeBlitList *defer)
{
    if (!std::isfinite(center.x()) || !std::isfinite(center.y()) || !(scale > 0))
        return {};
    const double dpr = DevicePixels::ratio(painter);
    Key key;
    key.silhouette = quint8(AircraftSilhouette::Value(silhouette));
    key.scaleMilli = quint16(std::clamp(std::lround(scale * 1000), 1L, 65535L));
    key.dprCenti = quint16(std::clamp(std::lround(dpr * 100), 1L, 65535L));
    key.fill = fillColor.rgba();
    key.stroke = strokeColor.rgba();
    key.angleBucket = bucketOf(headingDeg, 360, headingStepDeg);
    const QRectF airframe =
        blit(painter, image(key, silhouette, scale, dpr, fillColor, strokeColor, defer), center,
             dpr, defer);

    if (silhouette != AircraftSilhouette::helicopter)
        return airframe;
    // The blades are a symmetric cross: their look repeats every 90 degrees of
    // heading plus rotor phase. They turn around the mast, placed exactly.
    const double headingRad = folded(headingDeg, 360) * GeoMath::radiansPerDegree;
    const QPointF mast = AircraftSilhouettes::rotorMast * scale;
    const QPointF mastOnScreen(center.x() - mast.y() * std::sin(headingRad),
                               center.y() + mast.y() * std::cos(headingRad));
    Key rotorKey = key;
    rotorKey.rotor = 1;
    rotorKey.angleBucket = bucketOf(
        headingDeg + folded(rotorPhase / GeoMath::radiansPerDegree, 360), 90, rotorStepDeg);
    return airframe.united(
        blit(painter, image(rotorKey, silhouette, scale, dpr, fillColor, strokeColor, defer),
             mastOnScreen, dpr, defer));
}
