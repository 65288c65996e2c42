#pragma once

#include "AircraftSilhouette.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <deque>
#include <vector>

class QPainter;
class ScopeBlitList;

// Prerendered aircraft glyphs for the scope. Each image holds one silhouette
// class at one heading bucket, scale, colour pair and device pixel ratio,
// rendered by AircraftSilhouettes with antialiasing; a frame then only blits.
// Helicopter blades are a second image turned with heading + rotor phase.
// Images are built lazily on first use and the least recently used ones are
// dropped when the cache grows past its byte budget. An image leaves out the
// wholly transparent rows and columns around the glyph: copying them would
// change no pixel.
class GlyphCache
{
public:
    static constexpr double headingStepDeg = 2.0;
    static constexpr double rotorStepDeg = 2.0;
    // Three times and more what busy traffic keeps: every heading of the
    // traffic mix at 1,500 and 10,000 aircraft takes about 2 MB at pixel
    // ratio 1 and 7 MB at ratio 2 (bench_scope).
    static constexpr qint64 defaultBudgetBytes = qint64(24) * 1024 * 1024;

    explicit GlyphCache(qint64 budgetBytes = defaultBudgetBytes);

    // Where a frame's glyphs go: the painter's device pixel ratio and the
    // translation of its transform, read once for all the frame's glyphs. The
    // painter's transform must be a plain translation (any device pixel ratio)
    // and stay the same while the placement is used.
    struct Placement
    {
        double dpr = 1;
        QPointF offset;

        static Placement of(const QPainter &painter);
        static Placement of(const QPainter &painter, double dpr);
    };

    // Same arguments and picture as AircraftSilhouettes::draw (to within half a
    // heading step and half a device pixel). Returns the area of the squares
    // the glyph and its blades were drawn in, which covers the images, in the
    // painter's coordinates (empty when nothing was drawn).
    // With `defer`, the copies are added to it instead of drawn; it keeps
    // its own shares of any image dropped before they are drawn.
    QRectF draw(QPainter &painter, const Placement &placement, AircraftSilhouette silhouette,
                QPointF center, double headingDeg, double rotorPhase, double scale,
                const QColor &fillColor, const QColor &strokeColor, ScopeBlitList *defer = nullptr);
    // The same, reading the placement from the painter.
    QRectF draw(QPainter &painter, AircraftSilhouette silhouette, QPointF center, double headingDeg,
                double rotorPhase, double scale, const QColor &fillColor, const QColor &strokeColor,
                ScopeBlitList *defer = nullptr);

    void clear();
    qint64 bytesUsed() const { return m_bytes; }
    qsizetype imageCount() const { return m_count; }

private:
    // One image; it stays at its address until it is dropped, so that copies
    // put off (ScopeBlitList) can point at it.
    struct Entry
    {
        QImage image;
        int side = 0; // of the square the glyph was drawn in, in device pixels
        // Where the image lies in that square: the rows and columns around
        // the glyph that are wholly transparent are left out.
        int left = 0;
        int top = 0;
        qint64 bytes = 0;
        quint64 stamp = 0; // the image's cache key: names its pixels (ScopeCopy)
    };
    // The key of an image packed into two words: silhouette, rotor (1 for a
    // helicopter's blades and hub), angle bucket, scale in thousandths and
    // device pixel ratio in hundredths; then the fill and stroke colours.
    struct Key
    {
        quint64 shape = 0;
        quint64 colours = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };
    // A place of the open-addressing table (linear probing, at most half
    // full); empty without an entry.
    struct Slot
    {
        Key key;
        quint64 lastUse = 0;
        Entry *entry = nullptr;
    };

    static Key keyOf(AircraftSilhouette silhouette, bool rotor, quint16 angleBucket,
                     quint16 scaleMilli, quint16 dprCenti, QRgb fill, QRgb stroke);
    static size_t hashOf(const Key &key);

    const Entry &image(const Key &key, AircraftSilhouette silhouette, double scale, double dpr,
                       const QColor &fill, const QColor &stroke, ScopeBlitList *defer);
    const Entry &insert(const Key &key, QImage image, int side, QPoint corner);
    QRectF blit(QPainter &painter, const Entry &entry, QPointF center, const Placement &placement,
                ScopeBlitList *defer);
    void evict();
    void rehash(size_t capacity);

    std::vector<Slot> m_slots; // a power of two long
    std::deque<Entry> m_storage;
    std::vector<Entry *> m_free; // entries of m_storage whose images were dropped
    qsizetype m_count = 0;
    qint64 m_budget;
    qint64 m_bytes = 0;
    quint64 m_useCounter = 0;
    // The last scale and ratio asked for, with their parts of the key.
    double m_lastScale = -1;
    quint16 m_lastScaleMilli = 0;
    double m_lastDpr = -1;
    quint16 m_lastDprCenti = 0;
};
