/*
 * Draws a tag's second line, made of digits, units and separators, with each glyph placed at the
 * sum of the advances before it instead of shaping the text each time. prepare shapes every pair
 * of the allowed characters once per font and dpi, and turns this placement on only if no
 * character's glyph or advance depends on its neighbour. layOut then maps a text to glyph indexes
 * and positions. draw uses this layout or falls back to drawText. redrawChanged restores the box
 * pixels under the characters that changed and draws them again, either by blending cached
 * per-glyph alpha coverages directly (once blendsDirectly has shown they match the painter) or
 * with a clipped painter.
 */
#include "TagLineGlyphs.h"

#include "ScopeBlend.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// What the second line holds: altitude and speed with their units.
constexpr QStringView lineCharacters = u"0123456789,-. ftkmphs\u00B7";
} // namespace

// Reassigning a default object below also drops the coverage caches and the blend probe results,
// since they belong to the old font.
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
    // The line holds 22 characters, so 484 pairs (968 characters) are shaped. Every character then
    // follows every other one, which exposes any kerning or substitution that depends on context.
    for (QChar a : lineCharacters) {
        for (QChar b : lineCharacters)
            pairs.append(a).append(b);
    }
    QTextLayout layout(pairs, font.font, &device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Returning early from here on leaves m_byAdvances false, so draw uses drawText and
    // redrawChanged declines.
    if (!line.isValid())
        return;
    // The line is effectively unbounded so that the whole string stays on one line.
    line.setLineWidth(1e9);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // More than one run, for example from a fallback font, ends the attempt.
    if (runs.size() != 1)
        return;
    const QList<quint32> indexes = runs[0].glyphIndexes();
    const QList<QPointF> positions = runs[0].positions();
    // Glyphs must match characters one to one; a ligature or a split cluster ends the attempt.
    if (indexes.size() != pairs.size() || positions.size() != pairs.size())
        return;
    bool middleDotKnown = false;
    double x = 0;
    // The last character has no following position to measure it by, but every character already
    // occurs earlier in the string.
    for (qsizetype i = 0; i + 1 < pairs.size(); ++i) {
        const char16_t c = pairs[i].unicode();
        const double advance = positions[i + 1].x() - positions[i].x();
        // Only the middle dot lies outside ASCII, so it alone has its own fields.
        quint32 &glyph = c < 128 ? m_glyph[c] : m_middleDotGlyph;
        double &glyphAdvance = c < 128 ? m_advance[c] : m_middleDotAdvance;
        bool &seen = c < 128 ? m_known[c] : middleDotKnown;
        if (!seen) {
            glyph = indexes[i];
            glyphAdvance = advance;
            seen = true;
        }
        // The attempt ends on any character shaped with a different glyph or advance than before,
        // placed anywhere other than the running sum, or moved vertically.
        if (glyph != indexes[i] || glyphAdvance != advance || positions[i].x() != x ||
            positions[i].y() != positions[0].y())
            return;
        x += advance;
    }
    m_rawFont = runs[0].rawFont();
    // Requires a valid raw font and a measured middle dot.
    m_byAdvances = m_rawFont.isValid() && middleDotKnown;
    if (!m_byAdvances)
        return;
    // Widens the ink extents: how far any glyph's ink reaches left of its origin and right past
    // its advance, and its highest and lowest reach around the baseline. Glyphs without ink are
    // skipped.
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

bool TagLineGlyphs::layOut(QStringView text, QList<quint32> &indexes, QList<QPointF> &positions,
                           double &width) const
{
    indexes.resize(text.size());
    positions.resize(text.size());
    quint32 *index = indexes.data();
    QPointF *position = positions.data();
    double x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Any character outside the prepared set fails the whole layout, and the caller falls
        // back.
        if (c < 128 && m_known[c]) {
            index[i] = m_glyph[c];
            position[i] = QPointF(x, 0);
            x += m_advance[c];
        } else if (c == 0x00B7) {
            index[i] = m_middleDotGlyph;
            position[i] = QPointF(x, 0);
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
    // The run and the index and position lists are members, so their storage is reused from call
    // to call.
    m_run.setRawFont(m_rawFont);
    m_run.setGlyphIndexes(m_indexes);
    m_run.setPositions(m_positions);
    painter.drawGlyphRun(QPointF(at.x(), font.baselineFor(at.y())), m_run);
}

bool TagLineGlyphs::redrawChanged(QImage &image, const QImage &box, QPointF origin,
                                  const QColor &pen, const ScopeFont &font, int logicalDpi,
                                  QPointF at, const QString &before, const QString &after,
                                  QRect *changedPixels)
{
    if (changedPixels)
        *changedPixels = QRect();
    // Same-length texts, and an image laid out exactly like the box at 32 bits per pixel, are
    // required, because the box is restored by copying rows of 4-byte pixels.
    if (before.size() != after.size() || image.size() != box.size() ||
        image.format() != box.format() || image.depth() != 32 ||
        image.bytesPerLine() != box.bytesPerLine() ||
        image.devicePixelRatio() != box.devicePixelRatio())
        return false;
    prepare(font, logicalDpi, image);
    if (!m_byAdvances || !layOut(before, m_beforeIndexes, m_beforePositions, m_beforeWidth) ||
        !layOut(after, m_indexes, m_positions, m_width))
        return false;
    const QPointF *positions = m_positions.constData();
    const QPointF *beforePositions = m_beforePositions.constData();
    // The changed glyphs, from the first to the last one that differs or
    // moved; those after it are the same glyphs in the same places.
    const qsizetype n = after.size();
    qsizetype first = 0;
    while (first < n && after[first] == before[first])
        ++first;
    // Identical texts need no drawing; this succeeds with the changed rectangle left empty.
    if (first == n)
        return true;
    qsizetype last = n - 1;
    // Example: "12,300 ft" to "12,400 ft" with equal digit advances gives first = last = 3. If '3'
    // and '4' had different advances, every later glyph would move and last would stay at the end.
    while (last > first && after[last] == before[last] &&
           positions[last].x() == beforePositions[last].x())
        --last;

    // The device pixels their old and new ink can touch, with room for
    // hinting and antialiasing.
    const double dpr = image.devicePixelRatio();
    const QPointF baseline(origin.x() + at.x(), origin.y() + font.baselineFor(at.y()));
    // The changed span ends where the next glyph starts, in whichever text reaches further; at the
    // end of the line, it ends at the wider of the two line widths.
    const double end = last + 1 < n
                           ? std::max(beforePositions[last + 1].x(), positions[last + 1].x())
                           : std::max(m_beforeWidth, m_width);
    constexpr int pad = 2; // device pixels
    // Example: with baseline x 7, glyph x 20, m_inkLeft 0.5 and dpr 2, left = floor(26.5·2) − 2 =
    // 51.
    const int left = int(std::floor((baseline.x() + positions[first].x() - m_inkLeft) * dpr)) - pad;
    const int right = int(std::ceil((baseline.x() + end + m_inkRight) * dpr)) + pad;
    const int top = int(std::floor((baseline.y() + m_inkTop) * dpr)) - pad;
    const int bottom = int(std::ceil((baseline.y() + m_inkBottom) * dpr)) + pad;
    // The right and bottom values are exclusive, hence the −1 for QRect's inclusive corners; the
    // result is clipped to the image.
    const QRect changed = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & image.rect();
    // When the rectangle falls wholly outside the image, nothing needs drawing, and the changed
    // rectangle stays empty.
    if (changed.isEmpty())
        return true;
    if (changedPixels)
        *changedPixels = changed;

    // Every glyph whose ink can reach into them: the changed ones, and those
    // before and after them that reach that far.
    qsizetype from = first;
    // Walks back while the previous glyph's right ink edge plus the pad still reaches into the
    // rectangle. The loop after it walks forward the same way for the left ink edges.
    while (from > 0 &&
           (baseline.x() + positions[from].x() + m_inkRight) * dpr + pad > changed.left())
        --from;
    qsizetype to = last;
    while (to + 1 < n &&
           (baseline.x() + positions[to + 1].x() - m_inkLeft) * dpr - pad < changed.right() + 1)
        ++to;

    const qsizetype rowBytes = qsizetype(changed.width()) * 4;
    const qsizetype offset = qsizetype(changed.left()) * 4;
    const auto copyBox = [&] {
        for (int y = changed.top(); y <= changed.bottom(); ++y)
            std::memcpy(image.scanLine(y) + offset, box.constScanLine(y) + offset,
                        size_t(rowBytes));
    };
    copyBox();

    const QPointF runAt(at.x(), font.baselineFor(at.y()));
    // The pen is converted to premultiplied ARGB32, the form the coverage tables multiply.
    if (blendsDirectly(pen, dpr) && blendGlyphs(image, changed, origin, runAt, from, to,
                                                pen.rgba64().premultiplied().toArgb32()))
        return true;
    // A failed blend may already have written some pixels, so the box is restored again before the
    // painter draws.
    copyBox();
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
    // Only the glyphs from `from` to `to` are drawn; the clip keeps their ink inside the
    // rectangle.
    m_run.setRawData(m_indexes.constData() + from, m_positions.constData() + from,
                     int(to + 1 - from));
    painter.drawGlyphRun(runAt, m_run);
    return true;
}

// Caches a coverage per place (run position, origin, dpr) and per glyph at its x. On a miss, the
// glyph is rendered alone in opaque white and its alpha channel is kept. Returns null when the
// glyph is not rendered in grey.
TagLineGlyphs::Coverage *TagLineGlyphs::coverage(const CoverageKey &key, QSize minSize)
{
    const auto samePlace = [&](const Place &place) {
        return place.runX == key.runX && place.runY == key.runY && place.originX == key.originX &&
               place.originY == key.originY && place.dpr == key.dpr;
    };
    auto place = std::find_if(m_places.begin(), m_places.end(), samePlace);
    if (place != m_places.end()) {
        const auto found = place->coverages.find(GlyphAt{key.glyph, key.glyphX});
        if (found != place->coverages.end())
            return &*found;
    }
    // Past the limit the whole cache is cleared, which invalidates earlier pointers; callers use
    // each pointer before asking for the next one.
    if (m_coverageCount >= keepCoverages) {
        m_places.clear();
        m_coverageCount = 0;
        place = m_places.end();
    }
    if (place == m_places.end()) {
        m_places.push_back(Place{key.runX, key.runY, key.originX, key.originY, key.dpr, {}});
        place = m_places.end() - 1;
    }
    // The glyph alone, in opaque white over transparent pixels: each pixel's
    // alpha is then the coverage the painter blends the pen with.
    if (m_scratch.width() < minSize.width() || m_scratch.height() < minSize.height() ||
        m_scratch.devicePixelRatio() != key.dpr) {
        // The scratch image only grows; it is recreated when it is too small or its dpr differs.
        m_scratch = QImage(std::max(m_scratch.width(), minSize.width()),
                           std::max(m_scratch.height(), minSize.height()),
                           QImage::Format_ARGB32_Premultiplied);
        m_scratch.setDevicePixelRatio(key.dpr);
    }
    m_scratch.fill(Qt::transparent);
    {
        QPainter painter(&m_scratch);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.translate(key.originX, key.originY);
        painter.setPen(QColor(255, 255, 255));
        QGlyphRun run;
        run.setRawFont(m_rawFont);
        const QPointF position(key.glyphX, 0);
        run.setRawData(&key.glyph, &position, 1);
        painter.drawGlyphRun(QPointF(key.runX, key.runY), run);
    }
    int left = m_scratch.width();
    int right = -1;
    int top = m_scratch.height();
    int bottom = -1;
    for (int y = 0; y < m_scratch.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(m_scratch.constScanLine(y));
        for (int x = 0; x < m_scratch.width(); ++x) {
            const quint32 pixel = row[x];
            if (pixel == 0)
                continue;
            const quint32 a = pixel >> 24;
            // White drawn in grey has every channel equal to its alpha. A coloured pixel, as
            // subpixel antialiasing gives, turns direct blending off until prepare resets the
            // object.
            if (pixel != (a * 0x01010101u)) {
                m_grey = false;
                return nullptr;
            }
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    Coverage made;
    // A glyph with no ink, such as a space, gets an empty rectangle, which blend treats as done.
    if (right >= left) {
        made.rect = QRect(QPoint(left, top), QPoint(right, bottom));
        made.alpha.reserve(size_t(made.rect.width()) * size_t(made.rect.height()));
        for (int y = top; y <= bottom; ++y) {
            const auto *row = reinterpret_cast<const quint32 *>(m_scratch.constScanLine(y));
            for (int x = left; x <= right; ++x)
                made.alpha.push_back(uchar(row[x] >> 24));
        }
    }
    ++m_coverageCount;
    return &*place->coverages.insert(GlyphAt{key.glyph, key.glyphX}, std::move(made));
}

// Composites the pen, scaled by the coverage, into the image within the clip. Returns false where
// a pixel might not match what the painter would produce.
bool TagLineGlyphs::blend(QImage &image, const QRect &clip, Coverage &coverage, quint32 pen)
{
    const QRect area = coverage.rect & clip;
    // An empty overlap or a fully transparent pen leaves the image as it is.
    if (area.isEmpty() || pen == 0)
        return true;
    // One table of the pen scaled by each of the 256 alphas, rebuilt only when the pen changes.
    if (!m_penTimesMade || m_penTimesOf != pen) {
        for (quint32 a = 0; a < 256; ++a)
            m_penTimes[a] = ScopeBlend::byteMul(pen, a);
        m_penTimesOf = pen;
        m_penTimesMade = true;
    }
    // Each coverage keeps its premultiplied source pixels for the last pen it was blended with.
    if (coverage.pixels.size() != coverage.alpha.size() || coverage.pixelsPen != pen) {
        coverage.pixels.resize(coverage.alpha.size());
        for (size_t i = 0; i < coverage.alpha.size(); ++i)
            coverage.pixels[i] = m_penTimes[coverage.alpha[i]];
        coverage.pixelsPen = pen;
    }
    const int stride = coverage.rect.width();
    const qsizetype bytesPerLine = image.bytesPerLine();
    uchar *const bits = image.bits();
    // From the first pixel blended.
    const qsizetype first =
        qsizetype(area.top() - coverage.rect.top()) * stride + (area.left() - coverage.rect.left());
    // This path is taken only when the probe found it matching over opaque pixels too, or during
    // the probe itself.
    if (m_blendsOverOpaque) {
        // As the painter blends: the pen times the coverage, over the pixel.
        ScopeBlend::sourceOver(bits + area.top() * bytesPerLine + qsizetype(area.left()) * 4,
                               bytesPerLine,
                               reinterpret_cast<const uchar *>(coverage.pixels.data() + first),
                               qsizetype(stride) * 4, area.width(), area.height());
        return true;
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(bits + y * bytesPerLine) + area.left();
        const uchar *alpha = coverage.alpha.data() + first + qsizetype(y - area.top()) * stride;
        const quint32 *source = coverage.pixels.data() + first + qsizetype(y - area.top()) * stride;
        for (int x = 0; x < area.width(); ++x) {
            const quint32 a = alpha[x];
            if (a == 0)
                continue;
            // A partial coverage over an opaque pixel may be blended otherwise.
            if (a != 255 && row[x] >= 0xff000000u)
                return false;
            const quint32 s = source[x];
            // An opaque source replaces the pixel. Otherwise the destination is scaled by the
            // source's remaining transparency and added: at source alpha 128, by 127/255.
            row[x] = s >= 0xff000000u ? s : s + ScopeBlend::byteMul(row[x], 255 - (s >> 24));
        }
    }
    return true;
}

bool TagLineGlyphs::blendGlyphs(QImage &image, const QRect &changed, QPointF origin, QPointF runAt,
                                qsizetype from, qsizetype to, quint32 pen)
{
    const double dpr = image.devicePixelRatio();
    const quint32 *indexes = m_indexes.constData();
    const QPointF *positions = m_positions.constData();
    // One glyph that cannot be covered or blended fails the whole run, and the caller restores the
    // box and paints.
    for (qsizetype i = from; i <= to; ++i) {
        Coverage *glyph = coverage(CoverageKey{indexes[i], positions[i].x(), runAt.x(), runAt.y(),
                                               origin.x(), origin.y(), dpr},
                                   image.size());
        if (!glyph || !blend(image, changed, *glyph, pen))
            return false;
    }
    return true;
}

// Tests once per pen and dpr whether blending cached coverages gives the same pixels as the
// painter, first over translucent pixels and then over opaque ones, and caches both answers.
bool TagLineGlyphs::blendsDirectly(const QColor &pen, double dpr)
{
    if (!m_grey)
        return false;
    if (m_probedPen == pen.rgba64() && m_probedDpr == dpr)
        return m_blendsOverTranslucent;
    m_probedPen = pen.rgba64();
    m_probedDpr = dpr;
    m_blendsOverTranslucent = false;
    m_blendsOverOpaque = false;
    // Glyphs as large as this are drawn as shapes, not from a cache of coverages.
    if (m_rawFont.pixelSize() * dpr > 48)
        return false;
    // Every character of the line, side by side, over pixels of every kind:
    // drawn by the painter and blended here, they must match.
    QList<quint32> indexes;
    QList<QPointF> positions;
    double width = 0;
    if (!layOut(lineCharacters, indexes, positions, width))
        return false;
    // The run is placed at a fractional x so that the test covers glyphs at sub-pixel positions.
    const QPointF origin(2, 2);
    const QPointF runAt(3.3, 1 + m_rawFont.ascent());
    // The image leaves room around the line: 10 logical pixels beyond its width, and 6 beyond
    // ascent plus descent.
    const QSize size(int(std::ceil((width + 10) * dpr)),
                     int(std::ceil((m_rawFont.ascent() + m_rawFont.descent() + 6) * dpr)));
    const quint32 premultipliedPen = pen.rgba64().premultiplied().toArgb32();
    const auto matches = [&](bool opaque) {
        QImage under(size, QImage::Format_ARGB32_Premultiplied);
        under.setDevicePixelRatio(dpr);
        // The fixed seed gives the same background on every probe. Translucent alphas stay below
        // 255, and each channel is scaled by its alpha so that the premultiplied pixels are valid.
        quint32 seed = 12345;
        for (int y = 0; y < under.height(); ++y) {
            auto *row = reinterpret_cast<quint32 *>(under.scanLine(y));
            for (int x = 0; x < under.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const quint32 a = opaque ? 255 : (seed >> 24) % 255;
                const auto channel = [&](int shift) { return ((seed >> shift) & 0xff) * a / 255; };
                row[x] = (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
            }
        }
        QImage painted = under.copy();
        {
            QPainter painter(&painted);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.translate(origin);
            painter.setPen(pen);
            QGlyphRun run;
            run.setRawFont(m_rawFont);
            run.setGlyphIndexes(indexes);
            run.setPositions(positions);
            painter.drawGlyphRun(runAt, run);
        }
        QImage blended = under.copy();
        bool wasOpaqueAllowed = m_blendsOverOpaque;
        // For the test, blend uses the source-over path for every pixel; the previous setting is
        // restored afterwards.
        m_blendsOverOpaque = true;
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            Coverage *glyph = coverage(CoverageKey{indexes[i], positions[i].x(), runAt.x(),
                                                   runAt.y(), origin.x(), origin.y(), dpr},
                                       size);
            if (!glyph) {
                m_blendsOverOpaque = wasOpaqueAllowed;
                return false;
            }
            // The result is not checked because the source-over path always returns true.
            blend(blended, blended.rect(), *glyph, premultipliedPen);
        }
        m_blendsOverOpaque = wasOpaqueAllowed;
        // The two images must match exactly, pixel for pixel.
        return blended == painted;
    };
    m_blendsOverTranslucent = matches(false);
    // Opaque pixels are tested only when translucent ones matched, so the opaque setting never
    // holds without the translucent one.
    m_blendsOverOpaque = m_blendsOverTranslucent && matches(true);
    return m_blendsOverTranslucent;
}
