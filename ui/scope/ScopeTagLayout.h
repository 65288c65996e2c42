#pragma once

#include "SmoothedAircraft.h"
#include "SpeedUnit.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

// The two-line tags beside the aircraft on the scope: their texts, estimated
// size, side, and which of them get a place in one frame. One instance lives
// for one frame; the rules are pure functions of what was added to it.
class ScopeTagLayout
{
public:
    static constexpr int maxTags = 14;
    static constexpr double tagHeight = 24;
    static constexpr double charWidth = 5.8;
    // The narrowest an ordinary tag can be: its second line, "0 ft \u00B7 0 kt"
    // at the shortest, has 11 characters.
    static constexpr double minOrdinaryTagWidth = charWidth * 11 + 12;

    struct Texts
    {
        QString line1;
        QString line2;
        friend bool operator==(const Texts &, const Texts &) = default;
    };

    // Line 1 is "flight (or callsign) · type" for the followed aircraft, the
    // type badge otherwise; line 2 is "altitude · speed".
    static Texts tagTexts(const AircraftState &aircraft, bool followed, SpeedUnit speedUnit);
    // Line 2 written over `line`, reusing its memory when it holds it alone.
    static void writeLine2(QString &line, const AircraftState &aircraft, SpeedUnit speedUnit);

    // 5.8 points per character of the longer line plus 12: an estimate, nothing measured.
    static double tagWidth(const Texts &texts);
    static double tagWidth(qsizetype line1Length, qsizetype line2Length);
    // The width of an ordinary (not followed) aircraft's tag, from the lengths
    // its texts will have, without building them.
    static double ordinaryTagWidth(const AircraftState &aircraft, SpeedUnit speedUnit);

    // Right of the glyph, or left of it when it would come within 10 points of
    // the disc's right edge; vertically centred on the aircraft.
    static QRectF tagRect(QPointF aircraftPt, double width, QPointF centerPt, double radiusPx);

    ScopeTagLayout(QPointF centerPt, double radiusPx, QRectF canvasBounds = {});

    // Starts a new frame: no aircraft, no tags. Keeps the memory of the last
    // frame so that one instance can serve every frame without allocating.
    void reset(QPointF centerPt, double radiusPx, QRectF canvasBounds = {});

    // The 16 x 16 box every visible aircraft occupies, added before any tag.
    // `key` names the aircraft (0 or more, e.g. its index in the frame's
    // list): a box never blocks a tag asked for with its own key.
    void addAircraft(int key, QPointF aircraftPt)
    {
        const int index = int(m_aircraft.size());
        m_keysAreIndices = m_keysAreIndices && key == index;
        m_aircraft.push_back({aircraftPt.x(), aircraftPt.y(), key, index});
        m_indexValid = false;
        m_occupancyValid = false;
    }
    // The same keyed by id: boxes added with the same id share a key. One
    // frame uses either ids or keys.
    void addAircraft(const QString &id, QPointF aircraftPt);
    // The followed aircraft's tag reserves its place (grown by 4 and 3) up front.
    void reserveFollowedTag(const QRectF &tagRect);

    // Whether an ordinary aircraft's tag may be drawn; if so it takes its place
    // and counts towards the cap of 14.
    bool admit(int key, const QRectF &tagRect);
    bool admit(const QString &id, const QRectF &tagRect) { return admit(keyOf(id), tagRect); }

    // Cheap pre-check: once 14 tags are placed every further tag is dropped.
    bool isFull() const { return m_tagCount >= maxTags; }

    // Cheap pre-check before the texts are built: true when a tag of any width
    // on either side of the aircraft would be blocked by another aircraft (the
    // narrowest tag, 12 wide, is already blocked on both sides).
    bool certainlyBlocked(int key, QPointF aircraftPt) const;
    bool certainlyBlocked(const QString &id, QPointF aircraftPt) const
    {
        return certainlyBlocked(keyOf(id), aircraftPt);
    }
    // The same for every test of admit(): true when no tag of any width on
    // either side of the aircraft would be admitted now.
    bool certainlyDropped(int key, QPointF aircraftPt) const;
    bool certainlyDropped(const QString &id, QPointF aircraftPt) const
    {
        return certainlyDropped(keyOf(id), aircraftPt);
    }
    // The same for an ordinary aircraft's tag, which is at least
    // minOrdinaryTagWidth wide (its second line has 11 characters or more):
    // true only when that tag would not be admitted now.
    bool ordinaryTagDropped(int key, QPointF aircraftPt) const;
    bool ordinaryTagDropped(const QString &id, QPointF aircraftPt) const
    {
        return ordinaryTagDropped(keyOf(id), aircraftPt);
    }
    int tagCount() const { return m_tagCount; }

private:
    // The key of the boxes added with this id; one no box has when there are none.
    int keyOf(const QString &id) const { return m_idKeys.value(id, noKey); }
    bool blockedByAircraft(int key, const QRectF &rect) const;
    bool blockedByAircraftInGrid(int key, const QRectF &rect) const;
    bool overlapsTag(const QRectF &grown) const;
    bool cornersInside(const QRectF &rect) const;
    void buildIndex() const;
    void buildOccupancy() const;
    int columnOf(double x) const;
    int rowOf(double y) const;

    static constexpr int noKey = -1;

    QPointF m_center;
    double m_radius = 0;
    std::vector<QRectF> m_tagBoxes;
    int m_tagCount = 0;

    // Aircraft boxes (16 x 16 around each point), indexed by a grid of the
    // cells their centres fall in, so that a tag only looks at its neighbours.
    // The index is built on the first query that needs it after aircraft were added.
    struct AircraftBox
    {
        double x = 0; // centre
        double y = 0;
        int key = 0;
        int index = 0; // in the order added
    };
    std::vector<AircraftBox> m_aircraft;
    // Whether each box's key is its index in the order added (no two boxes
    // share a key), as when keyed by the frame's list or by distinct ids.
    bool m_keysAreIndices = true;
    QHash<QString, int> m_idKeys;         // for boxes added by id
    mutable std::vector<int> m_cellStart; // per cell, into m_cellItems; one extra at the end
    mutable std::vector<AircraftBox> m_cellItems; // grouped by cell
    mutable std::vector<int> m_cellOf;            // per aircraft
    mutable bool m_indexValid = false;
    QRectF m_gridBounds;
    mutable double m_cellSize = maxCellSize;
    mutable int m_columns = 1;
    mutable int m_rows = 1;
    static constexpr double maxCellSize = 24;
    static constexpr double minCellSize = 8;
    static constexpr double boxHalf = 8;

    // Occupancy of 4 x 4 squares over the grid's bounds, one bit each, row by
    // row: which squares hold a box centre, and which hold more than one. Most
    // questions are answered from it alone: some box surely overlaps the
    // rectangle (a square well inside its reach is taken), or none can (no
    // square within its reach is). Only the rest look at the boxes themselves.
    enum class Occupancy : quint8 { blocked, clear, unsure };
    // The squares along one axis whose boxes may overlap a rectangle (reach),
    // and those whose boxes surely do (sure; none when first > last).
    struct Span
    {
        int reachFirst = 0;
        int reachLast = -1;
        int sureFirst = 0;
        int sureLast = -1;
    };
    bool spanOf(double low, double high, double origin, int squares, Span &span) const;
    quint64 squaresAt(const std::vector<quint64> &bits, int row, int first) const;
    Occupancy occupancyAnswer(int key, const QRectF &rect) const;
    bool surelyBlockedOnBothSides(int key, QPointF aircraftPt) const;
    // The same in squares, with the asking box's own square (u, v).
    bool surelyBlockedOnBothSides(double u, double v, double ownU, double ownV) const;
    mutable std::vector<quint64> m_taken;
    mutable std::vector<quint64> m_shared;
    mutable int m_squareWords = 0; // per row, one more than its squares need
    mutable int m_squareColumns = 0;
    mutable int m_squareRows = 0; // 0: none (keys shared, bounds too large or not finite)
    mutable bool m_occupancyValid = false;
    // Per box, whether its narrowest ordinary tag is surely blocked on both
    // sides; found for all boxes on the first question.
    mutable std::vector<quint8> m_blocked;
    mutable bool m_blockedFound = false;
    static constexpr double squareSize = 4;
    // Per side: at most 2 x 1024 x 17 words (272 KiB) of squares.
    static constexpr int maxSquares = 1024;
};
