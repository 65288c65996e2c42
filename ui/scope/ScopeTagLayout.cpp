#include "ScopeTagLayout.h"

#include "NumberText.h"
#include "RadarProjection.h"

#include <algorithm>
#include <array>
#include <cmath>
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
    m_indexValid = false;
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
    if (!std::isfinite(value) || !std::isfinite(origin))
        return 0;
    return int(std::clamp(std::floor((value - origin) / size), 0.0, double(count - 1)));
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

void ScopeTagLayout::addAircraft(int key, QPointF aircraftPt)
{
    m_aircraft.push_back({aircraftPt.x(), aircraftPt.y(), key, int(m_aircraft.size())});
    m_indexValid = false;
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
    m_blockedSidesValid = false;
}

void ScopeTagLayout::reserveFollowedTag(const QRectF &tagRect)
{
    m_tagBoxes.push_back(tagRect.adjusted(-4, -3, 4, 3));
}

bool ScopeTagLayout::blockedByAircraft(int key, const QRectF &rect) const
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

void ScopeTagLayout::findBlockedSides() const
{
    // Box by box in the order of the cells, so that neighbouring boxes look
    // at the same cells; each looks once through the cells either side of it
    // could be blocked from, until both sides are. A box found blocking one
    // side of this one is also asked whether this one blocks its other side
    // (each answer is the same test as blockedByAircraft's), so that it may
    // have less or nothing left to look for when its turn comes.
    const auto boxBlocks = [](const AircraftBox &box, const QRectF &rect) {
        return overlaps(box.x - boxHalf, box.y - boxHalf, box.x + boxHalf, box.y + boxHalf, rect);
    };
    constexpr quint8 both = blockedRight | blockedLeft;
    m_blockedSides.assign(m_aircraft.size(), 0);
    for (const AircraftBox &box : m_cellItems) {
        quint8 &sides = m_blockedSides[size_t(box.index)];
        if (sides == both)
            continue;
        const QPointF p(box.x, box.y);
        const QRectF right = narrowestRight(p);
        const QRectF left = narrowestLeft(p);
        const int c0 = columnOf(left.left() - boxHalf);
        const int c1 = columnOf(right.right() + boxHalf);
        const int r0 = rowOf(right.top() - boxHalf);
        const int r1 = rowOf(right.bottom() + boxHalf);
        const auto lookInRow = [&](int row) {
            const size_t first = size_t(row) * size_t(m_columns);
            const int end = m_cellStart[first + size_t(c1) + 1];
            for (int k = m_cellStart[first + size_t(c0)]; k < end; ++k) {
                const AircraftBox &other = m_cellItems[size_t(k)];
                if (other.key == box.key)
                    continue;
                if (!(sides & blockedRight) && boxBlocks(other, right)) {
                    sides |= blockedRight;
                    quint8 &otherSides = m_blockedSides[size_t(other.index)];
                    if (!(otherSides & blockedLeft) &&
                        boxBlocks(box, narrowestLeft(QPointF(other.x, other.y))))
                        otherSides |= blockedLeft;
                }
                if (!(sides & blockedLeft) && boxBlocks(other, left)) {
                    sides |= blockedLeft;
                    quint8 &otherSides = m_blockedSides[size_t(other.index)];
                    if (!(otherSides & blockedRight) &&
                        boxBlocks(box, narrowestRight(QPointF(other.x, other.y))))
                        otherSides |= blockedRight;
                }
                if (sides == both)
                    return true;
            }
            return false;
        };
        const int middle = r0 + (r1 - r0) / 2;
        bool done = false;
        for (int row = middle; row >= r0 && !done; --row)
            done = lookInRow(row);
        for (int row = middle + 1; row <= r1 && !done; ++row)
            done = lookInRow(row);
    }
    m_blockedSidesValid = true;
}

bool ScopeTagLayout::certainlyDropped(int key, QPointF aircraftPt) const
{
    if (isFull())
        return true;
    if (!m_indexValid)
        buildIndex();
    // Which sides other aircraft block, found for every box at once when
    // there are many and this is the key and point of one of them.
    quint8 blockedSides = 0;
    bool sidesKnown = false;
    if (m_aircraft.size() >= manyBoxes && key >= 0 && size_t(key) < m_aircraft.size()) {
        const AircraftBox &box = m_aircraft[size_t(key)];
        if (box.key == key && box.x == aircraftPt.x() && box.y == aircraftPt.y()) {
            if (!m_blockedSidesValid)
                findBlockedSides();
            blockedSides = m_blockedSides[size_t(key)];
            sidesKnown = true;
            if (blockedSides == (blockedRight | blockedLeft))
                return true;
        }
    }
    // Every tag rectangle contains the narrowest one on its side, so whatever
    // drops that one (a corner too close to the rim, a tag already there,
    // another aircraft) drops every tag on that side.
    const auto dropped = [&](const QRectF &rect, quint8 side) {
        if (sidesKnown && (blockedSides & side))
            return true;
        if (!cornersInside(rect))
            return true;
        const QRectF grown = rect.adjusted(-3, -2, 3, 2);
        for (const QRectF &taken : m_tagBoxes) {
            if (overlaps(taken.left(), taken.top(), taken.right(), taken.bottom(), grown))
                return true;
        }
        return !sidesKnown && blockedByAircraft(key, rect);
    };
    return dropped(narrowestRight(aircraftPt), blockedRight) &&
           dropped(narrowestLeft(aircraftPt), blockedLeft);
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
    for (const QRectF &taken : m_tagBoxes) {
        if (overlaps(taken.left(), taken.top(), taken.right(), taken.bottom(), grown))
            return false;
    }
    if (blockedByAircraft(key, tagRect))
        return false;
    m_tagBoxes.push_back(grown);
    ++m_tagCount;
    return true;
}
