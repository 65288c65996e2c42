#include "GlyphCache.h"

#include "AircraftSilhouettes.h"
#include "DevicePixels.h"
#include "GeoMath.h"
#include "ScopeBlitList.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// An angle in degrees folded into [0, period).
double folded(double degrees, double period)
{
    if (degrees >= 0 && degrees < period)
        return degrees; // as fmod gives it
    if (!std::isfinite(degrees))
        return 0;
    const double value = std::fmod(degrees, period);
    return value < 0 ? value + period : value;
}

// std::lround for a value from 0 to far below 2^52, without the library call.
long roundedNonNegative(double value)
{
    long whole = long(value);
    if (value - double(whole) >= 0.5)
        ++whole;
    return whole;
}

quint16 bucketOf(double degrees, double period, double step)
{
    const int buckets = int(std::lround(period / step));
    return quint16(int(roundedNonNegative(folded(degrees, period) / step)) % buckets);
}

constexpr size_t initialSlots = 256;

// The smallest rectangle holding every pixel of `image` (premultiplied
// ARGB32) that is not wholly transparent; empty when there is none.
QRect paintedBounds(const QImage &image)
{
    int left = image.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && row[first] == 0)
            ++first;
        if (first == image.width())
            continue;
        int last = image.width() - 1;
        while (row[last] == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

GlyphCache::Placement GlyphCache::Placement::of(const QPainter &painter, double dpr)
{
    return Placement{dpr, DevicePixels::offset(painter)};
}

GlyphCache::Placement GlyphCache::Placement::of(const QPainter &painter)
{
    return of(painter, DevicePixels::ratio(painter));
}

GlyphCache::GlyphCache(qint64 budgetBytes) : m_slots(initialSlots), m_budget(budgetBytes) {}

void GlyphCache::clear()
{
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_storage.clear();
    m_free.clear();
    m_count = 0;
    m_bytes = 0;
}

GlyphCache::Key GlyphCache::keyOf(AircraftSilhouette silhouette, bool rotor, quint16 angleBucket,
                                  quint16 scaleMilli, quint16 dprCenti, QRgb fill, QRgb stroke)
{
    return Key{quint64(quint8(AircraftSilhouette::Value(silhouette))) | quint64(rotor) << 8 |
                   quint64(angleBucket) << 16 | quint64(scaleMilli) << 32 | quint64(dprCenti) << 48,
               quint64(fill) | quint64(stroke) << 32};
}

size_t GlyphCache::hashOf(const Key &key)
{
    // Both words mixed into every bit (the final steps of a 64-bit finaliser).
    quint64 x = key.shape * 0x9e3779b97f4a7c15ULL ^ key.colours;
    x ^= x >> 32;
    x *= 0xd6e8feb86659fd93ULL;
    x ^= x >> 32;
    return size_t(x);
}

const GlyphCache::Entry &GlyphCache::image(const Key &key, AircraftSilhouette silhouette,
                                           double scale, double dpr, const QColor &fill,
                                           const QColor &stroke, ScopeBlitList *defer)
{
    ++m_useCounter;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (!slot.entry)
            break;
        if (slot.key == key) {
            slot.lastUse = m_useCounter;
            return *slot.entry;
        }
    }

    const bool rotor = (key.shape >> 8 & 0xff) != 0;
    const quint16 angleBucket = quint16(key.shape >> 16);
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
                painter, angleBucket * rotorStepDeg * GeoMath::radiansPerDegree, fill, stroke);
        } else {
            painter.rotate(angleBucket * headingStepDeg);
            painter.scale(scale, scale);
            AircraftSilhouettes::drawPlaced(painter, silhouette, 0, fill, stroke,
                                            AircraftSilhouettes::Part::airframe);
        }
    }
    // Copying a wholly transparent pixel over another leaves it as it was:
    // the rows and columns around the glyph are left out of the image.
    const QRect painted = paintedBounds(image);
    if (!painted.isEmpty() && painted != image.rect())
        image = image.copy(painted);
    m_bytes += image.sizeInBytes();
    if (m_bytes > m_budget) {
        if (defer)
            defer->hold(); // the copies put off may point at images about to be dropped
        evict();
    }
    return insert(key, std::move(image), side, painted.isEmpty() ? QPoint() : painted.topLeft());
}

const GlyphCache::Entry &GlyphCache::insert(const Key &key, QImage image, int side, QPoint corner)
{
    if (size_t(m_count + 1) * 2 > m_slots.size())
        rehash(m_slots.size() * 2);
    Entry *entry = nullptr;
    if (m_free.empty()) {
        entry = &m_storage.emplace_back();
    } else {
        entry = m_free.back();
        m_free.pop_back();
    }
    entry->bytes = image.sizeInBytes();
    entry->image = std::move(image);
    entry->stamp = quint64(entry->image.cacheKey());
    entry->side = side;
    entry->left = corner.x();
    entry->top = corner.y();
    const size_t mask = m_slots.size() - 1;
    size_t i = hashOf(key) & mask;
    while (m_slots[i].entry)
        i = (i + 1) & mask;
    m_slots[i] = Slot{key, m_useCounter, entry};
    ++m_count;
    return *entry;
}

void GlyphCache::rehash(size_t capacity)
{
    std::vector<Slot> old(capacity);
    old.swap(m_slots);
    const size_t mask = capacity - 1;
    for (const Slot &slot : old) {
        if (!slot.entry)
            continue;
        size_t i = hashOf(slot.key) & mask;
        while (m_slots[i].entry)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void GlyphCache::evict()
{
    // Drop the least recently used images until a quarter of the budget is
    // free. Every use has its own number, so the images to drop are exactly
    // those last used at or before the last one dropped.
    std::vector<std::pair<quint64, qint64>> byAge; // last use, bytes
    byAge.reserve(size_t(m_count));
    for (const Slot &slot : m_slots) {
        if (slot.entry)
            byAge.emplace_back(slot.lastUse, slot.entry->bytes);
    }
    std::sort(byAge.begin(), byAge.end());
    qint64 bytes = m_bytes;
    quint64 lastDropped = 0;
    bool drops = false;
    for (const auto &[age, size] : byAge) {
        if (bytes <= m_budget * 3 / 4)
            break;
        bytes -= size;
        lastDropped = age;
        drops = true;
    }
    if (!drops)
        return;
    for (Slot &slot : m_slots) {
        if (!slot.entry || slot.lastUse > lastDropped)
            continue;
        m_bytes -= slot.entry->bytes;
        slot.entry->image = QImage();
        m_free.push_back(slot.entry);
        slot.entry = nullptr;
        --m_count;
    }
    rehash(m_slots.size()); // the places left empty break the probe sequences
}

QRectF GlyphCache::blit(QPainter &painter, const Entry &entry, QPointF center,
                        const Placement &placement, ScopeBlitList *defer)
{
    // The square's top-left corner on a device pixel, so the blit is a plain
    // copy (DevicePixels::centredCorner), and the image where it lies in it.
    const double dpr = placement.dpr;
    const QPointF offset = placement.offset;
    const double half = entry.side / 2.0;
    const double left = std::round((center.x() + offset.x()) * dpr - half);
    const double top = std::round((center.y() + offset.y()) * dpr - half);
    const QPointF at((left + entry.left) / dpr - offset.x(), (top + entry.top) / dpr - offset.y());
    if (defer && defer->isActive())
        defer->addStable(at, &entry.image, entry.stamp);
    else
        painter.drawImage(at, entry.image);
    // The whole square, as the layers note it (RimLayer puts the outside of
    // the disc back under it).
    return QRectF(QPointF(left / dpr - offset.x(), top / dpr - offset.y()),
                  QSizeF(entry.side / dpr, entry.side / dpr));
}

QRectF GlyphCache::draw(QPainter &painter, AircraftSilhouette silhouette, QPointF center,
                        double headingDeg, double rotorPhase, double scale, const QColor &fillColor,
                        const QColor &strokeColor, ScopeBlitList *defer)
{
    return draw(painter, Placement::of(painter), silhouette, center, headingDeg, rotorPhase, scale,
                fillColor, strokeColor, defer);
}

QRectF GlyphCache::draw(QPainter &painter, const Placement &placement,
                        AircraftSilhouette silhouette, QPointF center, double headingDeg,
                        double rotorPhase, double scale, const QColor &fillColor,
                        const QColor &strokeColor, ScopeBlitList *defer)
{
    if (!std::isfinite(center.x()) || !std::isfinite(center.y()) || !(scale > 0))
        return {};
    const double dpr = placement.dpr;
    if (scale != m_lastScale) {
        m_lastScale = scale;
        m_lastScaleMilli = quint16(std::clamp(std::lround(scale * 1000), 1L, 65535L));
    }
    if (dpr != m_lastDpr) {
        m_lastDpr = dpr;
        m_lastDprCenti = quint16(std::clamp(std::lround(dpr * 100), 1L, 65535L));
    }
    const QRgb fill = fillColor.rgba();
    const QRgb stroke = strokeColor.rgba();
    const Key key = keyOf(silhouette, false, bucketOf(headingDeg, 360, headingStepDeg),
                          m_lastScaleMilli, m_lastDprCenti, fill, stroke);
    const QRectF airframe =
        blit(painter, image(key, silhouette, scale, dpr, fillColor, strokeColor, defer), center,
             placement, defer);

    if (silhouette != AircraftSilhouette::helicopter)
        return airframe;
    // The blades are a symmetric cross: their look repeats every 90 degrees of
    // heading plus rotor phase. They turn around the mast, placed exactly.
    const double headingRad = folded(headingDeg, 360) * GeoMath::radiansPerDegree;
    const QPointF mast = AircraftSilhouettes::rotorMast * scale;
    const QPointF mastOnScreen(center.x() - mast.y() * std::sin(headingRad),
                               center.y() + mast.y() * std::cos(headingRad));
    const Key rotorKey =
        keyOf(silhouette, true,
              bucketOf(headingDeg + folded(rotorPhase / GeoMath::radiansPerDegree, 360), 90,
                       rotorStepDeg),
              m_lastScaleMilli, m_lastDprCenti, fill, stroke);
    return airframe.united(
        blit(painter, image(rotorKey, silhouette, scale, dpr, fillColor, strokeColor, defer),
             mastOnScreen, placement, defer));
}
