#include "ScopeTagLayout.h"

#include "NumberText.h"
#include "RadarProjection.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

ScopeTagLayout::Texts ScopeTagLayout::tagTexts(const AircraftState &aircraft, bool followed,
                                               SpeedUnit speedUnit)
{
    static const QString separator = QStringLiteral(" \u00B7 ");
    Texts texts;
    if (followed) {
        const QString &name = aircraft.texts->flightNumber.isEmpty() ? aircraft.texts->callsign
                                                                     : aircraft.texts->flightNumber;
        QStringList parts;
        if (!name.isEmpty())
            parts << name;
        if (!aircraft.texts->typeCode.isEmpty())
            parts << aircraft.texts->typeCode;
        texts.line1 = parts.join(separator);
    } else {
        texts.line1 = aircraft.texts->typeCode; // the readout's type badge
    }
    writeLine2(texts.line2, aircraft, speedUnit);
    return texts;
}

void ScopeTagLayout::writeLine2(QString &line, const AircraftState &aircraft, SpeedUnit speedUnit)
{
    // "<altitude> ft \u00B7 <speed> <unit>": the altitude with comma groups,
    // both rounded half away from zero, "--" for a number that cannot be.
    std::array<char16_t, 96> text{};
    std::size_t size = 0;
    const auto append = [&](QStringView part) {
        for (QChar c : part)
            text[size++] = c.unicode();
    };
    const auto appendNumber = [&](std::optional<qint64> value, bool grouped) {
        if (!value) {
            append(u"--");
            return;
        }
        // Magnitude in unsigned arithmetic so that the most negative value works too.
        quint64 magnitude = *value < 0 ? quint64(0) - quint64(*value) : quint64(*value);
        std::array<char16_t, 32> digits{}; // 20 digits, 6 commas, a sign
        std::size_t pos = digits.size();
        int count = 0;
        do {
            if (grouped && count > 0 && count % 3 == 0)
                digits[--pos] = u',';
            digits[--pos] = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
            ++count;
        } while (magnitude != 0);
        if (*value < 0)
            digits[--pos] = u'-';
        append(QStringView(digits.data() + pos, qsizetype(digits.size() - pos)));
    };
    static const std::array<QString, 2> labels{SpeedUnit(SpeedUnit::knots).rawValue(),
                                               SpeedUnit(SpeedUnit::mph).rawValue()};
    appendNumber(NumberText::roundedHalfAwayFromZero(aircraft.renderAltFt), true);
    append(u" ft \u00B7 ");
    appendNumber(NumberText::roundedHalfAwayFromZero(speedUnit.convert(aircraft.renderSpeedKts)),
                 false);
    append(u" ");
    append(labels[speedUnit == SpeedUnit::mph ? 1 : 0]);
    line.resize(qsizetype(size));
    std::copy_n(text.data(), size, reinterpret_cast<char16_t *>(line.data()));
}

double ScopeTagLayout::tagWidth(const Texts &texts)
{
    return tagWidth(texts.line1.size(), texts.line2.size());
}

double ScopeTagLayout::tagWidth(qsizetype line1Length, qsizetype line2Length)
{
    return charWidth * double(std::max(line1Length, line2Length)) + 12;
}

namespace {
// The length of a rounded number as the readout writes it: "--" when it has
// none, a sign when negative, a comma between groups of three digits if asked.
qsizetype numberLength(double value, bool grouped)
{
    const std::optional<qint64> rounded = NumberText::roundedHalfAwayFromZero(value);
    if (!rounded)
        return 2;
    quint64 magnitude = *rounded < 0 ? quint64(0) - quint64(*rounded) : quint64(*rounded);
    qsizetype digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return (*rounded < 0 ? 1 : 0) + digits + (grouped ? (digits - 1) / 3 : 0);
}

// The length of each unit's label, found once (the label is built anew on every call).
qsizetype labelLength(SpeedUnit unit)
{
    static const auto lengths = [] {
        std::array<qsizetype, SpeedUnit::allCases.size()> result{};
        for (SpeedUnit each : SpeedUnit::allCases)
            result[size_t(SpeedUnit::Value(each))] = each.rawValue().size();
        return result;
    }();
    return lengths[size_t(SpeedUnit::Value(unit))];
}
} // namespace

double ScopeTagLayout::ordinaryTagWidth(const AircraftState &aircraft, SpeedUnit speedUnit)
{
    // Line 1 is the type badge; line 2 "<altitude> ft \u00B7 <speed> <unit>".
    const qsizetype line2 = numberLength(aircraft.renderAltFt, true) + 3 + 3 +
                            numberLength(speedUnit.convert(aircraft.renderSpeedKts), false) + 1 +
                            labelLength(speedUnit);
    return tagWidth(aircraft.texts->typeCode.size(), line2);
}

QRectF ScopeTagLayout::tagRect(QPointF aircraftPt, double width, QPointF centerPt, double radiusPx)
{
    double x = aircraftPt.x() + 11;
    if (x + width > centerPt.x() + radiusPx - 10)
        x = aircraftPt.x() - 11 - width;
    return {x, aircraftPt.y() - 12, width, tagHeight};
}

ScopeTagLayout::ScopeTagLayout(QPointF centerPt, double radiusPx, QRectF canvasBounds)
{
    reset(centerPt, radiusPx, canvasBounds);
}

void ScopeTagLayout::reset(QPointF centerPt, double radiusPx, QRectF canvasBounds)
{
    m_center = centerPt;
    m_radius = radiusPx;
    m_tagBoxes.clear();
    m_tagCount = 0;
    m_aircraft.clear();
    m_idKeys.clear();
    m_keysAreIndices = true;
    m_indexValid = false;
    m_occupancyValid = false;
    // The grid covers the disc (plus the canvas when given); boxes outside go to the edge cells.
    QRectF bounds(centerPt.x() - radiusPx - 16, centerPt.y() - radiusPx - 16, 2 * radiusPx + 32,
                  2 * radiusPx + 32);
    if (canvasBounds.isValid())
        bounds = bounds.united(canvasBounds);
    m_gridBounds = bounds;
}

namespace {
int cellIndex(double value, double origin, double size, int count)
{
    const double cell = (value - origin) / size;
    if (cell >= 0 && cell < count)
        return int(cell); // its floor
    if (!std::isfinite(value) || !std::isfinite(origin))
        return 0;
    return cell < 0 ? 0 : count - 1;
}

// Open overlap, as QRectF::intersects for rectangles of positive size.
bool overlaps(double l1, double t1, double r1, double b1, const QRectF &rect)
{
    return l1 < rect.right() && rect.left() < r1 && t1 < rect.bottom() && rect.top() < b1;
}
} // namespace

inline int ScopeTagLayout::columnOf(double x) const
{
    return cellIndex(x, m_gridBounds.left(), m_cellSize, m_columns);
}

inline int ScopeTagLayout::rowOf(double y) const
{
    return cellIndex(y, m_gridBounds.top(), m_cellSize, m_rows);
}

void ScopeTagLayout::addAircraft(const QString &id, QPointF aircraftPt)
{
    auto found = m_idKeys.constFind(id);
    if (found == m_idKeys.cend())
        found = m_idKeys.insert(id, int(m_idKeys.size()));
    addAircraft(found.value(), aircraftPt);
}

void ScopeTagLayout::buildIndex() const
{
    // The more aircraft, the smaller the cells, so that a query looks at
    // fewer boxes it does not touch (each cell about two boxes at most where
    // they are spread evenly over the disc); the answers are the same for
    // any size.
    const double discArea = 4 * m_radius * m_radius;
    const double perBox = m_aircraft.empty() || !(discArea > 0)
                              ? maxCellSize * maxCellSize
                              : discArea / double(m_aircraft.size());
    m_cellSize = perBox >= maxCellSize * maxCellSize / 2 ? maxCellSize
                 : perBox >= 12 * 12 / 2                 ? 12.0
                                                         : minCellSize;
    const auto cells = [&](double extent) {
        return std::isfinite(extent) ? std::clamp(int(std::ceil(extent / m_cellSize)), 1, 512) : 1;
    };
    m_columns = cells(m_gridBounds.width());
    m_rows = cells(m_gridBounds.height());
    // Counting sort of the aircraft by cell; within a cell they keep their order.
    const size_t cellCount = size_t(m_columns) * size_t(m_rows);
    m_cellStart.assign(cellCount + 1, 0);
    m_cellOf.resize(m_aircraft.size());
    for (size_t i = 0; i < m_aircraft.size(); ++i) {
        const AircraftBox &box = m_aircraft[i];
        const int cell = rowOf(box.y) * m_columns + columnOf(box.x);
        m_cellOf[i] = cell;
        ++m_cellStart[size_t(cell)];
    }
    for (size_t c = 1; c <= cellCount; ++c)
        m_cellStart[c] += m_cellStart[c - 1]; // now the end of each cell
    m_cellItems.resize(m_aircraft.size());
    for (size_t i = m_aircraft.size(); i-- > 0;)
        m_cellItems[size_t(--m_cellStart[size_t(m_cellOf[i])])] = m_aircraft[i]; // at its start
    m_indexValid = true;
}

void ScopeTagLayout::reserveFollowedTag(const QRectF &tagRect)
{
    m_tagBoxes.push_back(tagRect.adjusted(-4, -3, 4, 3));
}

bool ScopeTagLayout::blockedByAircraft(int key, const QRectF &rect) const
{
    if (!m_occupancyValid)
        buildOccupancy();
    switch (occupancyAnswer(key, rect)) {
    case Occupancy::blocked:
        return true;
    case Occupancy::clear:
        return false;
    case Occupancy::unsure:
        break;
    }
    return blockedByAircraftInGrid(key, rect);
}

bool ScopeTagLayout::blockedByAircraftInGrid(int key, const QRectF &rect) const
{
    if (!m_indexValid)
        buildIndex();
    // A box overlaps the rectangle only if its centre lies within 8 of it.
    const int c0 = columnOf(rect.left() - boxHalf);
    const int c1 = columnOf(rect.right() + boxHalf);
    const int r0 = rowOf(rect.top() - boxHalf);
    const int r1 = rowOf(rect.bottom() + boxHalf);
    const auto blockedInRow = [&](int row) {
        const size_t first = size_t(row) * size_t(m_columns);
        const int begin = m_cellStart[first + size_t(c0)];
        const int end = m_cellStart[first + size_t(c1) + 1];
        for (int k = begin; k < end; ++k) {
            const AircraftBox &other = m_cellItems[size_t(k)];
            if (overlaps(other.x - boxHalf, other.y - boxHalf, other.x + boxHalf, other.y + boxHalf,
                         rect) &&
                other.key != key)
                return true;
        }
        return false;
    };
    // The middle rows first: a box there is the likeliest to overlap.
    const int middle = r0 + (r1 - r0) / 2;
    for (int row = middle; row >= r0; --row) {
        if (blockedInRow(row))
            return true;
    }
    for (int row = middle + 1; row <= r1; ++row) {
        if (blockedInRow(row))
            return true;
    }
    return false;
}

namespace {
// Every tag rectangle contains the narrowest one on its side.
constexpr double narrowest = 12;
QRectF narrowestRight(QPointF aircraftPt)
{
    return {aircraftPt.x() + 11, aircraftPt.y() - 12, narrowest, ScopeTagLayout::tagHeight};
}
QRectF narrowestLeft(QPointF aircraftPt)
{
    return {aircraftPt.x() - 11 - narrowest, aircraftPt.y() - 12, narrowest,
            ScopeTagLayout::tagHeight};
}
} // namespace

bool ScopeTagLayout::certainlyBlocked(int key, QPointF aircraftPt) const
{
    return blockedByAircraft(key, narrowestRight(aircraftPt)) &&
           blockedByAircraft(key, narrowestLeft(aircraftPt));
}

bool ScopeTagLayout::overlapsTag(const QRectF &grown) const
{
    for (const QRectF &taken : m_tagBoxes) {
        if (overlaps(taken.left(), taken.top(), taken.right(), taken.bottom(), grown))
            return true;
    }
    return false;
}

bool ScopeTagLayout::certainlyDropped(int key, QPointF aircraftPt) const
{
    if (isFull())
        return true;
    // Every tag rectangle contains the narrowest one on its side, so whatever
    // drops that one (a corner too close to the rim, a tag already there,
    // another aircraft) drops every tag on that side.
    const auto dropped = [&](const QRectF &rect) {
        return !cornersInside(rect) || overlapsTag(rect.adjusted(-3, -2, 3, 2)) ||
               blockedByAircraft(key, rect);
    };
    return dropped(narrowestRight(aircraftPt)) && dropped(narrowestLeft(aircraftPt));
}

bool ScopeTagLayout::ordinaryTagDropped(int key, QPointF aircraftPt) const
{
    if (isFull())
        return true;
    if (!m_occupancyValid)
        buildOccupancy();
    if (m_squareRows > 0 && key >= 0 && size_t(key) < m_aircraft.size()) {
        const AircraftBox &box = m_aircraft[size_t(key)];
        if (box.x == aircraftPt.x() && box.y == aircraftPt.y()) {
            if (!m_blockedFound) {
                // Every box in one pass, while the squares are at hand.
                m_blockedFound = true;
                m_blocked.resize(m_aircraft.size());
                const double left = m_gridBounds.left();
                const double top = m_gridBounds.top();
                for (const AircraftBox &each : m_aircraft) {
                    const double u = (each.x - left) / squareSize;
                    const double v = (each.y - top) / squareSize;
                    m_blocked[size_t(each.index)] = surelyBlockedOnBothSides(u, v, u, v);
                }
            }
            if (m_blocked[size_t(key)])
                return true;
            return certainlyDropped(key, aircraftPt);
        }
    }
    return surelyBlockedOnBothSides(key, aircraftPt) || certainlyDropped(key, aircraftPt);
}

bool ScopeTagLayout::cornersInside(const QRectF &rect) const
{
    const double limit = m_radius - 5;
    if (!(limit >= 0))
        return false;
    // The corner farthest from the centre decides.
    return ScopeGeometry::farthestCornerSquared(rect.left(), rect.top(), rect.right(),
                                                rect.bottom(), m_center) <= limit * limit;
}

bool ScopeTagLayout::admit(int key, const QRectF &tagRect)
{
    if (isFull())
        return false;
    if (!cornersInside(tagRect))
        return false;
    const QRectF grown = tagRect.adjusted(-3, -2, 3, 2);
    if (overlapsTag(grown))
        return false;
    if (blockedByAircraft(key, tagRect))
        return false;
    m_tagBoxes.push_back(grown);
    ++m_tagCount;
    return true;
}

void ScopeTagLayout::buildOccupancy() const
{
    m_occupancyValid = true;
    m_squareRows = 0;
    m_blockedFound = false;
    // Only where no two boxes share a key (a box's own square is then told
    // by its index), and over bounds whose coordinates keep their fractions.
    const double left = m_gridBounds.left();
    const double top = m_gridBounds.top();
    const double columns = std::ceil(m_gridBounds.width() / squareSize);
    const double rows = std::ceil(m_gridBounds.height() / squareSize);
    if (!m_keysAreIndices || !(std::abs(left) <= 1e6 && std::abs(top) <= 1e6) ||
        !(columns >= 1 && columns <= maxSquares && rows >= 1 && rows <= maxSquares))
        return;
    m_squareColumns = int(columns);
    m_squareRows = int(rows);
    m_squareWords = (m_squareColumns + 63) / 64 + 1;
    const size_t words = size_t(m_squareWords) * size_t(m_squareRows);
    m_taken.assign(words, 0);
    m_shared.assign(words, 0);
    for (const AircraftBox &box : m_aircraft) {
        const double u = (box.x - left) / squareSize;
        const double v = (box.y - top) / squareSize;
        if (!(u >= 0 && u < columns && v >= 0 && v < rows))
            continue; // outside (or not a number): reaches no rectangle the squares answer for
        const int column = int(u);
        const size_t word = size_t(int(v)) * size_t(m_squareWords) + size_t(column / 64);
        const quint64 bit = quint64(1) << (column % 64);
        m_shared[word] |= m_taken[word] & bit;
        m_taken[word] |= bit;
    }
}

namespace {
// Square units get a margin far above any rounding of coordinates this size.
constexpr double squareMargin = 1e-6;

// The bits first…last of a word (none when first > last); 0 <= first, last < 64.
quint64 bitRange(int first, int last)
{
    if (first > last)
        return 0;
    return (~quint64(0) << first) & (~quint64(0) >> (63 - last));
}

// The smallest whole number not below `value`, for values within int's range.
int ceilToInt(double value)
{
    const int truncated = int(value);
    return truncated + (double(truncated) < value ? 1 : 0);
}
} // namespace

bool ScopeTagLayout::spanOf(double low, double high, double origin, int squares, Span &span) const
{
    // A box overlaps the rectangle only if its centre lies within 8 of it, and
    // surely does if it lies more than 8 inside each of those edges.
    const double a = (low - boxHalf - origin) / squareSize;
    const double b = (high + boxHalf - origin) / squareSize;
    // Every square that may hold an overlapping box must be one of the grid's.
    if (!(a - squareMargin >= 0 && b + squareMargin < squares && a <= b))
        return false;
    span.reachFirst = int(a - squareMargin);
    span.reachLast = int(b + squareMargin);
    span.sureFirst = int(a + squareMargin) + 1;
    span.sureLast = ceilToInt(b - squareMargin) - 2;
    return true;
}

inline quint64 ScopeTagLayout::squaresAt(const std::vector<quint64> &bits, int row, int first) const
{
    // The eight bytes from the one holding `first` (each row has a spare word
    // at its end, so they may always be read); bit i of a byte is its square 8b + i.
    const auto *bytes = reinterpret_cast<const unsigned char *>(bits.data()) +
                        size_t(row) * size_t(m_squareWords) * sizeof(quint64);
    quint64 word;
    std::memcpy(&word, bytes + first / 8, sizeof word);
    return qFromLittleEndian(word) >> (first % 8);
}

ScopeTagLayout::Occupancy ScopeTagLayout::occupancyAnswer(int key, const QRectF &rect) const
{
    if (m_squareRows == 0)
        return Occupancy::unsure;
    Span columns;
    Span rows;
    if (!spanOf(rect.left(), rect.right(), m_gridBounds.left(), m_squareColumns, columns) ||
        !spanOf(rect.top(), rect.bottom(), m_gridBounds.top(), m_squareRows, rows) ||
        columns.reachLast - columns.reachFirst >= 56)
        return Occupancy::unsure;
    const int first = columns.reachFirst;
    const quint64 sureColumns = bitRange(columns.sureFirst - first, columns.sureLast - first);
    // The asking box's own square counts only if another box shares it.
    int ownRow = -1;
    quint64 ownBit = 0;
    if (key >= 0 && size_t(key) < m_aircraft.size()) {
        const AircraftBox &own = m_aircraft[size_t(key)];
        const double u = (own.x - m_gridBounds.left()) / squareSize;
        const double v = (own.y - m_gridBounds.top()) / squareSize;
        if (u >= first && u < first + 56 && v >= 0 && v < m_squareRows) {
            ownRow = int(v);
            ownBit = quint64(1) << (int(u) - first);
        }
    }
    const auto takenAt = [&](int row) {
        const quint64 taken = squaresAt(m_taken, row, first);
        if (row != ownRow)
            return taken;
        return (taken & ~ownBit) | (squaresAt(m_shared, row, first) & ownBit);
    };
    quint64 reach = 0;
    for (int row = rows.sureFirst; row <= rows.sureLast; ++row) {
        const quint64 taken = takenAt(row);
        if (taken & sureColumns)
            return Occupancy::blocked;
        reach |= taken;
    }
    for (int row = rows.reachFirst; row <= rows.reachLast; ++row) {
        if (row < rows.sureFirst || row > rows.sureLast)
            reach |= takenAt(row);
    }
    return reach & bitRange(0, columns.reachLast - first) ? Occupancy::unsure : Occupancy::clear;
}

bool ScopeTagLayout::surelyBlockedOnBothSides(int key, QPointF aircraftPt) const
{
    if (!m_occupancyValid)
        buildOccupancy();
    if (m_squareRows == 0)
        return false;
    // The asking box's own square, if it has one.
    double ownU = -1;
    double ownV = -1;
    if (key >= 0 && size_t(key) < m_aircraft.size()) {
        const AircraftBox &own = m_aircraft[size_t(key)];
        ownU = (own.x - m_gridBounds.left()) / squareSize;
        ownV = (own.y - m_gridBounds.top()) / squareSize;
    }
    return surelyBlockedOnBothSides((aircraftPt.x() - m_gridBounds.left()) / squareSize,
                                    (aircraftPt.y() - m_gridBounds.top()) / squareSize, ownU, ownV);
}

bool ScopeTagLayout::surelyBlockedOnBothSides(double u, double v, double ownU, double ownV) const
{
    // In squares: the box centres that surely overlap the narrowest ordinary
    // tag lie more than 3 and less than 11 + its width + 8 right or left of
    // the point (with the margin, so also for any wider tag, whose rectangle
    // contains it but for rounding) and less than 20 above or below.
    constexpr double nearX = (11 - boxHalf) / squareSize;
    constexpr double farX = (11 + minOrdinaryTagWidth + boxHalf) / squareSize;
    constexpr double halfY = (tagHeight / 2 + boxHalf) / squareSize;
    if (!(u - farX - squareMargin >= 0 && u + farX + squareMargin < m_squareColumns &&
          v - halfY - squareMargin >= 0 && v + halfY + squareMargin < m_squareRows))
        return false;
    const auto sureFirst = [](double low) { return int(low + squareMargin) + 1; };
    const auto sureLast = [](double high) { return ceilToInt(high - squareMargin) - 2; };
    // Both sides in one look along each row: 56 squares from the left side's on.
    const int first = sureFirst(u - farX);
    const quint64 rightSure = bitRange(sureFirst(u + nearX) - first, sureLast(u + farX) - first);
    const quint64 leftSure = bitRange(0, sureLast(u - nearX) - first);
    // The asking box's own square counts only if another box shares it.
    int ownRow = -1;
    quint64 ownBit = 0;
    if (ownU >= first && ownU < first + 56 && ownV >= 0 && ownV < m_squareRows) {
        ownRow = int(ownV);
        ownBit = quint64(1) << (int(ownU) - first);
    }
    bool right = false;
    bool left = false;
    const int lastRow = sureLast(v + halfY);
    for (int row = sureFirst(v - halfY); row <= lastRow; ++row) {
        quint64 taken = squaresAt(m_taken, row, first);
        if (row == ownRow)
            taken = (taken & ~ownBit) | (squaresAt(m_shared, row, first) & ownBit);
        right = right || (taken & rightSure);
        left = left || (taken & leftSure);
        if (right && left)
            return true;
    }
    return false;
}
