#pragma once

#include "SmoothedAircraft.h"
#include "SpeedUnit.h"

#include <QHashFunctions>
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

    struct Texts
    {
        QString line1;
        QString line2;
        friend bool operator==(const Texts &, const Texts &) = default;
    };

    // Line 1 is "flight (or callsign) · type" for the followed aircraft, the
    // type badge otherwise; line 2 is "altitude · speed".
    static Texts tagTexts(const AircraftState &aircraft, bool followed, SpeedUnit speedUnit);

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
    void addAircraft(const QString &id, QPointF aircraftPt);
    // The followed aircraft's tag reserves its place (grown by 4 and 3) up front.
    void reserveFollowedTag(const QRectF &tagRect);

    // Whether an ordinary aircraft's tag may be drawn; if so it takes its place
    // and counts towards the cap of 14.
    bool admit(const QString &id, const QRectF &tagRect);

    // Cheap pre-check: once 14 tags are placed every further tag is dropped.
    bool isFull() const { return m_tagCount >= maxTags; }

    // Cheap pre-check before the texts are built: true when a tag of any width
    // on either side of the aircraft would be blocked by another aircraft (the
    // narrowest tag, 12 wide, is already blocked on both sides).
    bool certainlyBlocked(const QString &id, QPointF aircraftPt) const;
    // The same for every test of admit(): true when no tag of any width on
    // either side of the aircraft would be admitted now.
    bool certainlyDropped(const QString &id, QPointF aircraftPt) const;
    int tagCount() const { return m_tagCount; }

private:
    bool blockedByAircraft(const QString &id, quint32 hash, const QRectF &rect) const;
    bool cornersInside(const QRectF &rect) const;
    void buildIndex() const;
    int columnOf(double x) const;
    int rowOf(double y) const;

    QPointF m_center;
    double m_radius = 0;
    std::vector<QRectF> m_tagBoxes;
    int m_tagCount = 0;

    // Aircraft boxes (16 x 16 around each point), indexed by a grid of the
    // cells their centres fall in, so that a tag only looks at its neighbours.
    // The index is built on the first query after aircraft were added.
    struct AircraftBox
    {
        QString id;
        double x = 0; // centre
        double y = 0;
    };
    // qHash of an id (its low 32 bits): two boxes whose hashes differ have
    // different ids, so the texts are compared only when the hashes agree.
    static quint32 idHash(const QString &id) { return quint32(qHash(id)); }
    std::vector<AircraftBox> m_aircraft;
    std::vector<quint32> m_aircraftHash; // idHash per aircraft
    struct CellEntry
    {
        double x = 0; // centre
        double y = 0;
        quint32 hash = 0; // idHash of the aircraft's id
        int index = 0;    // into m_aircraft
    };
    mutable std::vector<int> m_cellStart;       // per cell, into m_cellItems; one extra at the end
    mutable std::vector<CellEntry> m_cellItems; // grouped by cell
    mutable std::vector<int> m_cellOf;          // per aircraft
    mutable bool m_indexValid = false;
    QRectF m_gridBounds;
    int m_columns = 0;
    int m_rows = 0;
    static constexpr double cellSize = 24;
    static constexpr double boxHalf = 8;
};
