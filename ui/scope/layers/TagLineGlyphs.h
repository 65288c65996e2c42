#pragma once

#include "ScopeScene.h"

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <array>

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
    bool redrawChanged(QImage &image, const QImage &box, QPointF origin, const QColor &pen,
                       const ScopeFont &font, int logicalDpi, QPointF at, const QString &before,
                       const QString &after);

private:
    void prepare(const ScopeFont &font, int logicalDpi, const QImage &device);
    // The glyphs and their positions for text, false when a character has none.
    bool layOut(const QString &text, QList<quint32> &indexes, QList<QPointF> &positions,
                double &width) const;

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
};
