#pragma once

#include "PositionedAircraft.h"
#include "SmoothedAircraft.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <vector>

class AircraftWatchList;

// Builds each frame's list of the tracked aircraft inside the radius, nearest
// the centre first (equal distances in the table's order), with the distance
// and bearing of each from the centre and from the user's location.
//
// It keeps what one frame leaves for the next, so that a frame costs little
// more than its distances and bearings:
// - the order of the previous frame, which it re-sorts by insertion (aircraft
//   move little between frames) within a bound of moves, after which it sorts
//   from scratch: at most about 4 moves per aircraft plus one full sort;
// - a few lists it hands out and gets back once every view has dropped its
//   copy (a list still held anywhere is never written: its copies are
//   implicitly shared). A list taken back is overwritten in place: the texts
//   pointer of an entry that shows the same aircraft as before is left as it
//   is, so an unchanged frame neither allocates nor touches the reference
//   counts of the aircraft's texts.
// Memory: a few bytes per tracked aircraft for the order, and at most
// `bufferCount` lists of the visible aircraft (a list is let go when it holds
// more than twice what a frame needs).
//
// One thread: the view model's.
class VisibleAircraftList
{
public:
    static constexpr int bufferCount = 4;

    struct Placement
    {
        double centerLat = 0;
        double centerLon = 0;
        double userLat = 0;
        double userLon = 0;
        double radiusMiles = 0;
    };

    // The visible aircraft of `tracked`, each marked when it matches
    // `watchList` (which gets one endFrame when it is not empty).
    QList<PositionedAircraft> build(const QHash<QString, SmoothedAircraft> &tracked,
                                    const Placement &placement, AircraftWatchList &watchList);

private:
    struct Key
    {
        double distanceMiles;
        quint32 index; // in the table's order: equal distances keep it
    };

    QList<PositionedAircraft> &takeBuffer(qsizetype size);
    void sortKeys(qsizetype tableSize, double radiusMiles);

    // This frame's, in the table's order.
    std::vector<const SmoothedAircraft *> m_records;
    std::vector<double> m_distances;
    // This frame's visible aircraft, sorted; then the next frame's starting order.
    std::vector<Key> m_keys;
    // Per table position: whether the previous frame listed it.
    std::vector<quint8> m_listed;
    qsizetype m_listedTableSize = -1;

    std::array<QList<PositionedAircraft>, bufferCount> m_buffers;
    std::array<quint64, bufferCount> m_bufferFrames{};
    quint64 m_frame = 0;
};
