/*
 * Places compact aircraft tags so they stay inside the scope disc and clear of each other and of
 * other aircraft. Aircraft boxes of 16 px are bucketed into a uniform grid for overlap queries,
 * while accepted tag boxes are kept in a flat list. A frame calls addAircraft for every aircraft,
 * then reserveFollowedTag, then certainlyBlocked and admit per candidate; blocking only sees
 * aircraft added beforehand. The static helpers build tag texts, width and rectangle without any
 * layout instance.
 */
#include "ScopeTagLayout.h"

#include <algorithm>
#include <cmath>

ScopeTagLayout::Texts ScopeTagLayout::tagTexts(const SmoothedAircraft &aircraft, bool followed,
                                               SpeedUnit speedUnit)
{
    const UnfollowedPlaneReadout readout = aircraft.unfollowedReadout(speedUnit);
    static const QString separator = QStringLiteral(" \u00B7 ");
    Texts texts;
    if (followed) {
        // The followed tag leads with the flight number, falling back to the callsign, then the
        // type code. Empty parts are left out so no separator dangles.
        const QString &name =
            aircraft.flightNumber.isEmpty() ? aircraft.callsign : aircraft.flightNumber;
        QStringList parts;
        if (!name.isEmpty())
            parts << name;
        if (!aircraft.typeCode.isEmpty())
            parts << aircraft.typeCode;
        texts.line1 = parts.join(separator);
    } else {
        texts.line1 = readout.typeBadge;
    }
    texts.line2 = readout.altitudeText + separator + readout.speedText;
    return texts;
}

double ScopeTagLayout::tagWidth(const Texts &texts)
{
    // Width follows the longer line at charWidth per character plus 12 px of padding, so empty
    // texts give the narrowest tag, 12 px wide.
    return charWidth * double(std::max(texts.line1.size(), texts.line2.size())) + 12;
}

QRectF ScopeTagLayout::tagRect(QPointF aircraftPt, double width, QPointF centerPt, double radiusPx)
{
    double x = aircraftPt.x() + 11;
    // A tag goes 11 px right of the aircraft and flips to 11 px left when its right edge would
    // pass 10 px inside the disc's rightmost x.
    if (x + width > centerPt.x() + radiusPx - 10)
        x = aircraftPt.x() - 11 - width;
    return {x, aircraftPt.y() - 12, width, tagHeight};
}

ScopeTagLayout::ScopeTagLayout(QPointF centerPt, double radiusPx, QRectF canvasBounds)
    : m_center(centerPt), m_radius(radiusPx)
{
    // The grid covers the disc (plus the canvas when given); boxes outside go to the edge cells.
    QRectF bounds(centerPt.x() - radiusPx - 16, centerPt.y() - radiusPx - 16, 2 * radiusPx + 32,
                  2 * radiusPx + 32);
    // The column and row counts are clamped to 1 to 256. Anything past the last cell is clamped
    // into the edge cells by cellIndex.
    if (canvasBounds.isValid())
        bounds = bounds.united(canvasBounds);
    m_gridBounds = bounds;
    m_columns = std::clamp(int(std::ceil(bounds.width() / cellSize)), 1, 256);
    m_rows = std::clamp(int(std::ceil(bounds.height() / cellSize)), 1, 256);
    m_cells.resize(size_t(m_columns) * size_t(m_rows));
}

namespace {
int cellIndex(double value, double origin, double size, int count)
{
    // Non-finite coordinates map to cell 0. Every other value is clamped into range, so boxes
    // outside the grid land in the border cells.
    if (!std::isfinite(value))
        return 0;
    return std::clamp(int(std::floor((value - origin) / size)), 0, count - 1);
}
} // namespace

void ScopeTagLayout::addAircraft(const QString &id, QPointF aircraftPt)
{
    // A 16 px box centred on the aircraft is recorded by its index in m_aircraft in every cell it
    // overlaps.
    const QRectF box(aircraftPt.x() - 8, aircraftPt.y() - 8, 16, 16);
    const int index = int(m_aircraft.size());
    m_aircraft.push_back({id, box});
    const int c0 = cellIndex(box.left(), m_gridBounds.left(), cellSize, m_columns);
    const int c1 = cellIndex(box.right(), m_gridBounds.left(), cellSize, m_columns);
    const int r0 = cellIndex(box.top(), m_gridBounds.top(), cellSize, m_rows);
    const int r1 = cellIndex(box.bottom(), m_gridBounds.top(), cellSize, m_rows);
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column)
            m_cells[size_t(row) * size_t(m_columns) + size_t(column)].push_back(index);
}

void ScopeTagLayout::reserveFollowedTag(const QRectF &tagRect)
{
    // The reserved box is grown by 4 px sideways and 3 px vertically. admit grows candidates by 3
    // and 2, so ordinary tags keep about 7 and 5 px from the followed tag and 6 and 4 px from each
    // other.
    m_tagBoxes.push_back(tagRect.adjusted(-4, -3, 4, 3));
}

bool ScopeTagLayout::blockedByAircraft(const QString &id, const QRectF &rect) const
{
    const int c0 = cellIndex(rect.left(), m_gridBounds.left(), cellSize, m_columns);
    const int c1 = cellIndex(rect.right(), m_gridBounds.left(), cellSize, m_columns);
    const int r0 = cellIndex(rect.top(), m_gridBounds.top(), cellSize, m_rows);
    const int r1 = cellIndex(rect.bottom(), m_gridBounds.top(), cellSize, m_rows);
    for (int row = r0; row <= r1; ++row) {
        for (int column = c0; column <= c1; ++column) {
            for (int index : m_cells[size_t(row) * size_t(m_columns) + size_t(column)]) {
                const AircraftBox &other = m_aircraft[size_t(index)];
                // An aircraft never blocks its own tag. A box listed in several cells may be
                // tested more than once without changing the result.
                if (other.box.intersects(rect) && other.id != id)
                    return true;
            }
        }
    }
    return false;
}

bool ScopeTagLayout::certainlyBlocked(const QString &id, QPointF aircraftPt) const
{
    // Every tag rectangle contains the narrowest one on its side.
    constexpr double narrowest = 12;
    // A right-side tag starts at x + 11 and is at least 12 wide; a left-side tag ends at x − 11.
    // Each tag therefore contains the narrow box on its side, so when both narrow boxes are
    // blocked, no texts could be admitted.
    const QRectF right(aircraftPt.x() + 11, aircraftPt.y() - 12, narrowest, tagHeight);
    const QRectF left(aircraftPt.x() - 11 - narrowest, aircraftPt.y() - 12, narrowest, tagHeight);
    return blockedByAircraft(id, right) && blockedByAircraft(id, left);
}

bool ScopeTagLayout::cornersInside(const QRectF &rect) const
{
    const double limit = m_radius - 5;
    for (const QPointF &corner :
         {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        // Written as !(d <= limit) so a NaN corner counts as outside. The limit keeps every corner
        // at least 5 px inside the rim.
        if (!(std::hypot(corner.x() - m_center.x(), corner.y() - m_center.y()) <= limit))
            return false;
    }
    return true;
}

bool ScopeTagLayout::admit(const QString &id, const QRectF &tagRect)
{
    // Only tags accepted here raise m_tagCount; the followed reservation does not.
    if (isFull())
        return false;
    if (!cornersInside(tagRect))
        return false;
    const QRectF grown = tagRect.adjusted(-3, -2, 3, 2);
    for (const QRectF &taken : m_tagBoxes) {
        if (grown.intersects(taken))
            return false;
    }
    // The aircraft test uses the ungrown rectangle, so tags may sit closer to aircraft than to
    // other tags.
    if (blockedByAircraft(id, tagRect))
        return false;
    // The grown box is stored, so later candidates are tested against the padded extent.
    m_tagBoxes.push_back(grown);
    ++m_tagCount;
    return true;
}
