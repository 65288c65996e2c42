#include "TagLineGlyphs.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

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
    if (!m_byAdvances)
        return;
    const auto reach = [&](quint32 glyph, double advance) {
        const QRectF ink = m_rawFont.boundingRect(glyph);
        if (ink.isEmpty())
            return;
        m_inkLeft = std::max(m_inkLeft, -ink.left());
        m_inkRight = std::max(m_inkRight, ink.right() - advance);
        m_inkTop = std::min(m_inkTop, ink.top());
        m_inkBottom = std::max(m_inkBottom, ink.bottom());
    };
    for (size_t c = 0; c < m_known.size(); ++c) {
        if (m_known[c])
            reach(m_glyph[c], m_advance[c]);
    }
    reach(m_middleDotGlyph, m_middleDotAdvance);
}

bool TagLineGlyphs::layOut(const QString &text, QList<quint32> &indexes, QList<QPointF> &positions,
                           double &width) const
{
    indexes.resize(text.size());
    positions.resize(text.size());
    double x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 128 && m_known[c]) {
            indexes[i] = m_glyph[c];
            positions[i] = QPointF(x, 0);
            x += m_advance[c];
        } else if (c == 0x00B7) {
            indexes[i] = m_middleDotGlyph;
            positions[i] = QPointF(x, 0);
            x += m_middleDotAdvance;
        } else {
            return false;
        }
    }
    width = x;
    return true;
}

void TagLineGlyphs::draw(QPainter &painter, const ScopeFont &font, int logicalDpi,
                         const QImage &device, QPointF at, const QString &text)
{
    prepare(font, logicalDpi, device);
    if (!m_byAdvances || !layOut(text, m_indexes, m_positions, m_width)) {
        painter.setFont(font.font);
        painter.drawText(QPointF(at.x(), font.baselineFor(at.y())), text);
        return;
    }
    m_run.setRawFont(m_rawFont);
    m_run.setGlyphIndexes(m_indexes);
    m_run.setPositions(m_positions);
    painter.drawGlyphRun(QPointF(at.x(), font.baselineFor(at.y())), m_run);
}

bool TagLineGlyphs::redrawChanged(QImage &image, const QImage &box, QPointF origin,
                                  const QColor &pen, const ScopeFont &font, int logicalDpi,
                                  QPointF at, const QString &before, const QString &after)
{
    if (before.size() != after.size() || image.size() != box.size() ||
        image.format() != box.format() || image.depth() != 32 ||
        image.bytesPerLine() != box.bytesPerLine() ||
        image.devicePixelRatio() != box.devicePixelRatio())
        return false;
    prepare(font, logicalDpi, image);
    if (!m_byAdvances || !layOut(before, m_beforeIndexes, m_beforePositions, m_beforeWidth) ||
        !layOut(after, m_indexes, m_positions, m_width))
        return false;
    // The changed glyphs, from the first to the last one that differs or
    // moved; those after it are the same glyphs in the same places.
    const qsizetype n = after.size();
    qsizetype first = 0;
    while (first < n && after[first] == before[first])
        ++first;
    if (first == n)
        return true;
    qsizetype last = n - 1;
    while (last > first && after[last] == before[last] &&
           m_positions[last].x() == m_beforePositions[last].x())
        --last;

    // The device pixels their old and new ink can touch, with room for
    // hinting and antialiasing.
    const double dpr = image.devicePixelRatio();
    const QPointF baseline(origin.x() + at.x(), origin.y() + font.baselineFor(at.y()));
    const double end = last + 1 < n
                           ? std::max(m_beforePositions[last + 1].x(), m_positions[last + 1].x())
                           : std::max(m_beforeWidth, m_width);
    constexpr int pad = 2; // device pixels
    const int left =
        int(std::floor((baseline.x() + m_positions[first].x() - m_inkLeft) * dpr)) - pad;
    const int right = int(std::ceil((baseline.x() + end + m_inkRight) * dpr)) + pad;
    const int top = int(std::floor((baseline.y() + m_inkTop) * dpr)) - pad;
    const int bottom = int(std::ceil((baseline.y() + m_inkBottom) * dpr)) + pad;
    const QRect changed = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & image.rect();
    if (changed.isEmpty())
        return true;

    // Every glyph whose ink can reach into them: the changed ones, and those
    // before and after them that reach that far.
    qsizetype from = first;
    while (from > 0 &&
           (baseline.x() + m_positions[from].x() + m_inkRight) * dpr + pad > changed.left())
        --from;
    qsizetype to = last;
    while (to + 1 < n &&
           (baseline.x() + m_positions[to + 1].x() - m_inkLeft) * dpr - pad < changed.right() + 1)
        ++to;

    const qsizetype rowBytes = qsizetype(changed.width()) * 4;
    const qsizetype offset = qsizetype(changed.left()) * 4;
    for (int y = changed.top(); y <= changed.bottom(); ++y)
        std::memcpy(image.scanLine(y) + offset, box.constScanLine(y) + offset, size_t(rowBytes));

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The clip in device pixels, then the painter as draw() had it.
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    painter.setClipRect(changed);
    painter.setWorldTransform(QTransform());
    painter.translate(origin);
    painter.setPen(pen);
    m_run.setRawFont(m_rawFont);
    m_run.setRawData(m_indexes.constData() + from, m_positions.constData() + from,
                     int(to + 1 - from));
    painter.drawGlyphRun(QPointF(at.x(), font.baselineFor(at.y())), m_run);
    return true;
}
