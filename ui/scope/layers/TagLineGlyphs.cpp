#include "TagLineGlyphs.h"

#include <QPainter>
#include <QTextLayout>

namespace {
// What the second line holds: altitude and speed with their units.
constexpr QStringView lineCharacters = u"0123456789,-. ftkmphs\u00B7";
} // namespace

void TagLineGlyphs::prepare(const ScopeFont &font, int logicalDpi, const QImage &device)
{
    if (m_logicalDpi == logicalDpi && m_font == font.font)
        return;
    *this = TagLineGlyphs();
    m_font = font.font;
    m_logicalDpi = logicalDpi;
    // Every pair of the characters, shaped once: each glyph must sit at the
    // sum of the advances before it, all from one font.
    QString pairs;
    for (QChar a : lineCharacters) {
        for (QChar b : lineCharacters)
            pairs.append(a).append(b);
    }
    QTextLayout layout(pairs, font.font, &device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid())
        return;
    line.setLineWidth(1e9);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return;
    const QList<quint32> indexes = runs[0].glyphIndexes();
    const QList<QPointF> positions = runs[0].positions();
    if (indexes.size() != pairs.size() || positions.size() != pairs.size())
        return;
    bool middleDotKnown = false;
    double x = 0;
    for (qsizetype i = 0; i + 1 < pairs.size(); ++i) {
        const char16_t c = pairs[i].unicode();
        const double advance = positions[i + 1].x() - positions[i].x();
        quint32 &glyph = c < 128 ? m_glyph[c] : m_middleDotGlyph;
        double &glyphAdvance = c < 128 ? m_advance[c] : m_middleDotAdvance;
        bool &seen = c < 128 ? m_known[c] : middleDotKnown;
        if (!seen) {
            glyph = indexes[i];
            glyphAdvance = advance;
            seen = true;
        }
        if (glyph != indexes[i] || glyphAdvance != advance || positions[i].x() != x ||
            positions[i].y() != positions[0].y())
            return;
        x += advance;
    }
    m_rawFont = runs[0].rawFont();
    m_byAdvances = m_rawFont.isValid() && middleDotKnown;
}

void TagLineGlyphs::draw(QPainter &painter, const ScopeFont &font, int logicalDpi,
                         const QImage &device, QPointF at, const QString &text)
{
    prepare(font, logicalDpi, device);
    bool laidOut = m_byAdvances;
    if (laidOut) {
        m_indexes.resize(text.size());
        m_positions.resize(text.size());
        double x = 0;
        for (qsizetype i = 0; i < text.size() && laidOut; ++i) {
            const char16_t c = text[i].unicode();
            if (c < 128 && m_known[c]) {
                m_indexes[i] = m_glyph[c];
                m_positions[i] = QPointF(x, 0);
                x += m_advance[c];
            } else if (c == 0x00B7) {
                m_indexes[i] = m_middleDotGlyph;
                m_positions[i] = QPointF(x, 0);
                x += m_middleDotAdvance;
            } else {
                laidOut = false;
            }
        }
    }
    if (!laidOut) {
        painter.setFont(font.font);
        painter.drawText(QPointF(at.x(), font.baselineFor(at.y())), text);
        return;
    }
    m_run.setRawFont(m_rawFont);
    m_run.setGlyphIndexes(m_indexes);
    m_run.setPositions(m_positions);
    painter.drawGlyphRun(QPointF(at.x(), font.baselineFor(at.y())), m_run);
}
