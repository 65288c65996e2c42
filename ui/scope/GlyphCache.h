#pragma once

#include "AircraftSilhouette.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <unordered_map>

class QPainter;
class ScopeBlitList;

// Prerendered aircraft glyphs for the scope. Each image holds one silhouette
// class at one heading bucket, scale, colour pair and device pixel ratio,
// rendered by AircraftSilhouettes with antialiasing; a frame then only blits.
// Helicopter blades are a second image turned with heading + rotor phase.
// Images are built lazily on first use and the least recently used ones are
// dropped when the cache grows past its byte budget.
class GlyphCache
{
public:
    static constexpr double headingStepDeg = 2.0;
    static constexpr double rotorStepDeg = 2.0;
    // Twice and more what busy traffic keeps: every heading of the traffic
    // mix at 1,500 aircraft takes about 2.7 MB at pixel ratio 1 and 8.1 MB at
    // ratio 2, at 10,000 aircraft 2.9 and 10.1 MB (bench_scope).
    static constexpr qint64 defaultBudgetBytes = qint64(24) * 1024 * 1024;

    explicit GlyphCache(qint64 budgetBytes = defaultBudgetBytes);

    // Same arguments and picture as AircraftSilhouettes::draw (to within half a
    // heading step and half a device pixel). The painter's transform must be a
    // plain translation (any device pixel ratio). Returns the area the images
    // cover, in the painter's coordinates (empty when nothing was drawn).
    // With `defer`, the copies are added to it instead of drawn; it draws
    // them before any image is dropped.
    QRectF draw(QPainter &painter, AircraftSilhouette silhouette, QPointF center, double headingDeg,
                double rotorPhase, double scale, const QColor &fillColor, const QColor &strokeColor,
                ScopeBlitList *defer = nullptr);

    void clear();
    qint64 bytesUsed() const { return m_bytes; }
    qsizetype imageCount() const { return qsizetype(m_entries.size()); }

    struct Key
    {
        quint8 silhouette = 0;
        quint8 rotor = 0; // 1 for a helicopter's blades and hub
        quint16 angleBucket = 0;
        quint16 scaleMilli = 0;
        quint16 dprCenti = 100;
        QRgb fill = 0;
        QRgb stroke = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };

private:
    struct Entry
    {
        QImage image;
        int side = 0; // in device pixels; the image is square
        quint64 lastUse = 0;
    };

    const Entry &image(const Key &key, AircraftSilhouette silhouette, double scale, double dpr,
                       const QColor &fill, const QColor &stroke, ScopeBlitList *defer);
    QRectF blit(QPainter &painter, const Entry &entry, QPointF center, double dpr,
                ScopeBlitList *defer);
    void evict();

    struct KeyHash
    {
        size_t operator()(const Key &key) const noexcept;
    };
    // Node-based: an image stays where it is until it is dropped, so that
    // copies put off (ScopeBlitList) can point at it.
    std::unordered_map<Key, Entry, KeyHash> m_entries;
    qint64 m_budget;
    qint64 m_bytes = 0;
    quint64 m_useCounter = 0;
};

size_t qHash(const GlyphCache::Key &key, size_t seed = 0) noexcept;
