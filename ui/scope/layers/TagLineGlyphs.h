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

private:
    void prepare(const ScopeFont &font, int logicalDpi, const QImage &device);

    QFont m_font; // the font the glyphs were looked up for
    int m_logicalDpi = 0;
    bool m_byAdvances = false;
    QRawFont m_rawFont;
    std::array<bool, 128> m_known{}; // by character, below the middle dot
    std::array<quint32, 128> m_glyph{};
    std::array<double, 128> m_advance{};
    quint32 m_middleDotGlyph = 0;
    double m_middleDotAdvance = 0;
    // Reused from line to line.
    QList<quint32> m_indexes;
    QList<QPointF> m_positions;
    QGlyphRun m_run;
};
