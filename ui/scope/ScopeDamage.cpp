/*
 * Records which square tiles of a device-pixel image have been drawn over, and copies just those
 * tiles back from another image. begin sizes the tile grid for an image and clears it, so it must
 * come before any marking. add (logical coordinates, widened), addDevice (device pixels), addAll
 * and mark all set tiles through mark, which keeps a count of marked tiles and the span of rows
 * holding them; unite merges another grid's marks into the same count and span. restore then
 * copies the marked runs from one 32-bit image onto another of the same size.
 */
#include "ScopeDamage.h"

#include <cmath>
#include <cstring>

void ScopeDamage::begin(QSize pixels, double dpr)
{
    // An invalid size becomes QSize(), whose width and height are -1, so mark clamps every
    // rectangle to an empty one and nothing is ever marked.
    m_pixels = pixels.isValid() ? pixels : QSize();
    // A ratio that is not positive or not finite falls back to 1.
    m_dpr = dpr > 0 && std::isfinite(dpr) ? dpr : 1;
    m_columns = (m_pixels.width() + tile - 1) / tile;
    m_rows = (m_pixels.height() + tile - 1) / tile;
    m_tiles.assign(size_t(m_columns) * size_t(m_rows), 0);
    m_marked = 0;
    // An empty row span (first past last), so the first mark's min and max set it.
    m_firstRow = m_rows;
    m_lastRow = -1;
}

void ScopeDamage::add(const QRectF &rect)
{
    if (rect.isEmpty())
        return;
    // Logical coordinates times the ratio give device pixels; a QRectF's right() and bottom() are
    // x + width and y + height.
    const double left = rect.left() * m_dpr;
    const double top = rect.top() * m_dpr;
    const double right = rect.right() * m_dpr;
    const double bottom = rect.bottom() * m_dpr;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom)) {
        addAll(); // whatever was drawn there, the whole image counts
        return;
    }
    // Clamped first: far outside the image nothing is drawn, and the values
    // stay within int.
    const auto clampX = [&](double x) { return std::clamp(x, -2.0, m_pixels.width() + 2.0); };
    const auto clampY = [&](double y) { return std::clamp(y, -2.0, m_pixels.height() + 2.0); };
    // Widened outwards: one pixel more on the left and top, and the ceiling taken as an inclusive
    // edge on the right and bottom. For x 10.25 and width 5 at ratio 2, the span 20.5 to 30.5
    // marks pixels 19 to 31.
    mark(int(std::floor(clampX(left))) - 1, int(std::floor(clampY(top))) - 1,
         int(std::ceil(clampX(right))), int(std::ceil(clampY(bottom))));
}

void ScopeDamage::addDevice(const QRect &rect)
{
    // A QRect's right() and bottom() are already its last pixels, so they go to mark unchanged.
    if (!rect.isEmpty())
        mark(rect.left(), rect.top(), rect.right(), rect.bottom());
}

void ScopeDamage::addAll()
{
    mark(0, 0, m_pixels.width() - 1, m_pixels.height() - 1);
}

void ScopeDamage::unite(const ScopeDamage &other)
{
    // Grids of different tile counts are not combined; an unmarked other adds nothing.
    if (other.m_tiles.size() != m_tiles.size() || other.m_marked == 0)
        return;
    const size_t from = size_t(other.m_firstRow) * size_t(m_columns);
    const size_t to = size_t(other.m_lastRow + 1) * size_t(m_columns);
    int marked = 0;
    // Only the rows where the other has marks are walked.
    for (size_t i = from; i < to; ++i) {
        const quint8 mark = m_tiles[i] | other.m_tiles[i];
        // Tiles hold 0 or 1, so this adds 1 just for a tile newly marked and keeps duplicates out
        // of the count.
        marked += mark - m_tiles[i];
        m_tiles[i] = mark;
    }
    m_marked += marked;
    m_firstRow = std::min(m_firstRow, other.m_firstRow);
    m_lastRow = std::max(m_lastRow, other.m_lastRow);
}

void ScopeDamage::mark(int left, int top, int right, int bottom)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_pixels.width() - 1);
    bottom = std::min(bottom, m_pixels.height() - 1);
    if (left > right || top > bottom)
        return;
    // Inclusive pixel bounds become inclusive tile bounds by division, both being non-negative
    // here.
    const int firstRow = top / tile;
    const int lastRow = bottom / tile;
    const int firstColumn = left / tile;
    const int lastColumn = right / tile;
    m_firstRow = std::min(m_firstRow, firstRow);
    m_lastRow = std::max(m_lastRow, lastRow);
    for (int row = firstRow; row <= lastRow; ++row) {
        quint8 *marks = m_tiles.data() + size_t(row) * size_t(m_columns);
        for (int column = firstColumn; column <= lastColumn; ++column) {
            // Only a tile set for the first time raises the count, so marking the same area twice
            // leaves it as it was.
            m_marked += marks[column] == 0;
            marks[column] = 1;
        }
    }
}

namespace {

// One row of a run: whole tiles (64 bytes a tile row) copied in pieces of a
// size the compiler knows, no call per piece.
inline void copyRow(uchar *target, const uchar *source, size_t bytes)
{
    // Pieces of one tile row each, a size known at compile time.
    constexpr size_t piece = ScopeDamage::tile * 4;
    for (; bytes >= piece; bytes -= piece, target += piece, source += piece)
        std::memcpy(target, source, piece);
    if (bytes)
        std::memcpy(target, source, bytes);
}

} // namespace

qint64 ScopeDamage::restore(const QImage &from, QImage &onto) const
{
    // Nothing is copied, and 0 is returned, when nothing is marked, when either image differs from
    // the size given to begin, or when either is not 32 bits a pixel.
    if (m_marked == 0 || from.size() != m_pixels || onto.size() != m_pixels || from.depth() != 32 ||
        onto.depth() != 32)
        return 0;
    const qsizetype fromStride = from.bytesPerLine();
    const qsizetype ontoStride = onto.bytesPerLine();
    const uchar *source = from.constBits();
    // Non-const bits() detaches onto from any image sharing its data, so only onto is written.
    uchar *target = onto.bits();
    qint64 pixels = 0;
    forEachRun(QRect(QPoint(0, 0), m_pixels), [&](const QRect &run) {
        const size_t bytes = size_t(run.width()) * 4;
        const qsizetype x = qsizetype(run.left()) * 4;
        for (int y = run.top(); y <= run.bottom(); ++y)
            copyRow(target + y * ontoStride + x, source + y * fromStride + x, bytes);
        // The count of pixels copied; a run 32 wide and 16 high adds 512.
        pixels += qint64(run.width()) * run.height();
    });
    return pixels;
}
