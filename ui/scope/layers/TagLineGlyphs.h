#pragma once

#include "ScopeScene.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRgba64>
#include <QString>
#include <array>
#include <bit>
#include <vector>

class QPainter;

// The second line of a tag (altitude and speed with their units) drawn from
// glyphs looked up per character instead of shaping every new text: in the
// scope's fixed-width font, shaping places each of these characters at the
// sum of the advances before it. That is checked once per font against the
// shaper, over every pair of the characters; a font where it does not hold,
// or a text with any other character, is drawn with QPainter::drawText. The
// pixels are the same either way.
class TagLineGlyphs
{
public:
    // Draws text with its baseline through the middle at.y(), in the painter's
    // pen, as ScopeDrawing::drawLeading does. device is the image painted on.
    void draw(QPainter &painter, const ScopeFont &font, int logicalDpi, const QImage &device,
              QPointF at, const QString &text);
    // Whether the last font drawn with is laid out from the advances.
    bool byAdvances() const { return m_byAdvances; }

    // Turns `image`, which shows `box` with `before` drawn over it as draw()
    // does in a painter with antialiasing, translated by `origin`, in `pen`,
    // into `box` with `after` drawn so, by redrawing only the device pixels
    // the glyphs from the first changed character on can touch: the box is
    // copied back there and every glyph that can reach them is drawn again,
    // clipped to them. The pixels are those of drawing `after` whole. Returns
    // false, changing nothing, when the texts differ in length or are not
    // laid out from the advances, or the images differ in size or format.
    // With `changedPixels`, it receives the pixels redrawn (empty when none).
    //
    // The glyphs are blended in from their coverage as the painter's
    // rasterizer makes it, kept per glyph and place, with no painter at all,
    // once a probe has shown that this gives the painter's pixels for this
    // font, pen and pixel ratio; otherwise a painter draws them.
    bool redrawChanged(QImage &image, const QImage &box, QPointF origin, const QColor &pen,
                       const ScopeFont &font, int logicalDpi, QPointF at, const QString &before,
                       const QString &after, QRect *changedPixels = nullptr);

    // How many glyph coverages are kept (each a few hundred bytes).
    static constexpr qsizetype keepCoverages = 2048;

private:
    // The coverage of one glyph drawn at one place: its device pixels, one
    // byte each, over `rect` (empty when it has no ink).
    struct Coverage
    {
        QRect rect;
        std::vector<uchar> alpha;
        // The pen times each byte, premultiplied: the pixels drawn over the
        // image, made for the pen last blended with.
        std::vector<quint32> pixels;
        quint32 pixelsPen = 0;
    };
    // One glyph at one place, as the painter is given it: the run's place
    // and the painter's (the same for every glyph of a line) and the glyph's
    // place in the run. Equal keys give equal coverage.
    struct CoverageKey
    {
        quint32 glyph = 0;
        double glyphX = 0;
        double runX = 0;
        double runY = 0;
        double originX = 0;
        double originY = 0;
        double dpr = 1;
    };
    struct GlyphAt
    {
        quint32 glyph = 0;
        double x = 0;
        friend bool operator==(const GlyphAt &, const GlyphAt &) = default;
        friend size_t qHash(const GlyphAt &key, size_t seed = 0) noexcept
        {
            // Places are sums of advances, with their low bits mostly 0: mixed
            // so that the low bits of the hash depend on all of them.
            quint64 h = std::bit_cast<quint64>(key.x) ^ (quint64(key.glyph) << 1);
            h ^= h >> 33;
            h *= 0xff51afd7ed558ccdull;
            h ^= h >> 33;
            return size_t(h) ^ seed;
        }
    };
    // The coverages of the glyphs of lines run from one place.
    struct Place
    {
        double runX = 0;
        double runY = 0;
        double originX = 0;
        double originY = 0;
        double dpr = 1;
        QHash<GlyphAt, Coverage> coverages;
    };

    void prepare(const ScopeFont &font, int logicalDpi, const QImage &device);
    // The glyphs and their positions for text, false when a character has none.
    bool layOut(QStringView text, QList<quint32> &indexes, QList<QPointF> &positions,
                double &width) const;
    // The coverage of a glyph drawn in a painter translated by origin, with
    // the run at runAt, on an image of at least minSize at ratio dpr; null
    // when it is not a plain grey coverage (e.g. per colour channel).
    Coverage *coverage(const CoverageKey &key, QSize minSize);
    // Blends coverage into image, inside clip, in pen (premultiplied), as the
    // painter does. False, part done, where it would blend a partial coverage
    // over an opaque pixel and that was not shown to match the painter.
    bool blend(QImage &image, const QRect &clip, Coverage &coverage, quint32 pen);
    // Whether glyphs are blended from their coverage for pen at dpr: probed
    // once per pen and ratio against the painter, over translucent and opaque
    // pixels.
    bool blendsDirectly(const QColor &pen, double dpr);
    // The glyphs from..to (of m_indexes/m_positions) blended in, clipped to
    // changed; false when that is not possible (the image is then left for a
    // painter to redraw).
    bool blendGlyphs(QImage &image, const QRect &changed, QPointF origin, QPointF runAt,
                     qsizetype from, qsizetype to, quint32 pen);

    QFont m_font; // the font the glyphs were looked up for
    int m_logicalDpi = 0;
    bool m_byAdvances = false;
    QRawFont m_rawFont;
    std::array<bool, 128> m_known{}; // by character, below the middle dot
    std::array<quint32, 128> m_glyph{};
    std::array<double, 128> m_advance{};
    quint32 m_middleDotGlyph = 0;
    double m_middleDotAdvance = 0;
    // Where the ink of any of the glyphs can reach, in the font's pixels: to
    // the left of its position and to the right of its advance (at least 0),
    // and above and below the baseline (y downwards).
    double m_inkLeft = 0;
    double m_inkRight = 0;
    double m_inkTop = 0;
    double m_inkBottom = 0;
    // Reused from line to line.
    QList<quint32> m_indexes;
    QList<QPointF> m_positions;
    QList<quint32> m_beforeIndexes;
    QList<QPointF> m_beforePositions;
    double m_width = 0;
    double m_beforeWidth = 0;
    QGlyphRun m_run;

    std::vector<Place> m_places;
    qsizetype m_coverageCount = 0;
    // The pen times every coverage, as blended: for the last pen used.
    std::array<quint32, 256> m_penTimes{};
    quint32 m_penTimesOf = 0;
    bool m_penTimesMade = false;
    QImage m_scratch;   // where coverages are drawn
    bool m_grey = true; // every coverage so far was plain grey
    // The last pen and ratio probed, and what the probe found.
    QRgba64 m_probedPen = QRgba64::fromRgba64(0, 0, 0, 0);
    double m_probedDpr = 0;
    bool m_blendsOverTranslucent = false;
    bool m_blendsOverOpaque = false;
};
