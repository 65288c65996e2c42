#include "VisibleAircraftList.h"

#include "AircraftWatchList.h"
#include "GeoMath.h"

#include <algorithm>
#include <atomic>

namespace {

// Nearest first; equal distances in the table's order. A total order, so any
// correct sort gives the one same list.
bool nearer(double aMiles, quint32 aIndex, double bMiles, quint32 bIndex)
{
    return aMiles < bMiles || (aMiles == bMiles && aIndex < bIndex);
}

// How many records ahead of its use each is fetched.
constexpr size_t fetchAhead = 8;

// Starts fetching the cache lines of `bytes` bytes at `p`, for reading
// (Write 0) or for writing (1).
template<int Write> void fetch(const void *p, size_t bytes)
{
    const char *first = static_cast<const char *>(p);
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(first + offset, Write);
    __builtin_prefetch(first + bytes - 1, Write);
}

} // namespace

QList<PositionedAircraft>
VisibleAircraftList::build(const QHash<QString, SmoothedAircraft> &tracked,
                           const Placement &placement, AircraftWatchList &watchList)
{
    const double centerLat = placement.centerLat;
    const double centerLon = placement.centerLon;
    const qsizetype tableSize = tracked.size();
    m_records.resize(size_t(tableSize));
    m_distances.resize(size_t(tableSize));
    // The records' addresses first (the table's own index, no record read),
    // so that each record can be fetched a few ahead of its use: with
    // thousands of aircraft few of them are still in this core's cache.
    size_t i = 0;
    for (auto it = tracked.cbegin(); it != tracked.cend(); ++it, ++i)
        m_records[i] = &it.value();
    for (i = 0; i < size_t(tableSize); ++i) {
        if (i + fetchAhead < size_t(tableSize))
            __builtin_prefetch(&m_records[i + fetchAhead]->renderLat);
        const SmoothedAircraft &a = *m_records[i];
        m_distances[i] = GeoMath::distanceMiles(centerLat, centerLon, a.renderLat, a.renderLon);
    }
    sortKeys(tableSize, placement.radiusMiles);

    // Unless the camera rides with an aircraft the two reference points are the
    // same, and so are the two pairs of measures (same inputs, same results).
    const bool centerIsUser = centerLat == placement.userLat && centerLon == placement.userLon;

    QList<PositionedAircraft> &list = takeBuffer(qsizetype(m_keys.size()));
    PositionedAircraft *entry = list.data();
    const size_t visibleCount = m_keys.size();
    for (size_t k = 0; k < visibleCount; ++k) {
        if (k + fetchAhead < visibleCount) {
            fetch<0>(m_records[m_keys[k + fetchAhead].index], sizeof(AircraftState));
            fetch<1>(entry + fetchAhead, sizeof(PositionedAircraft));
        }
        const Key &key = m_keys[k];
        const SmoothedAircraft &a = *m_records[key.index];
        // The measures as one block; the texts pointer only when it differs,
        // so an entry that shows the same aircraft as before touches no count.
        static_cast<AircraftMeasures &>(entry->aircraft) = a;
        if (entry->aircraft.texts != a.texts)
            entry->aircraft.texts = a.texts;
        entry->distanceFromCenterMiles = key.distanceMiles;
        entry->bearingFromCenterRad =
            GeoMath::bearingRadians(centerLat, centerLon, a.renderLat, a.renderLon);
        if (centerIsUser) {
            entry->distanceFromUserMiles = key.distanceMiles;
            entry->bearingFromUserRad = entry->bearingFromCenterRad;
        } else {
            entry->distanceFromUserMiles = GeoMath::distanceMiles(
                placement.userLat, placement.userLon, a.renderLat, a.renderLon);
            entry->bearingFromUserRad = GeoMath::bearingRadians(
                placement.userLat, placement.userLon, a.renderLat, a.renderLon);
        }
        entry->watched = false;
        ++entry;
    }
    if (!watchList.isEmpty()) {
        for (PositionedAircraft &visible : list)
            visible.watched = watchList.isWatched(visible.aircraft);
        watchList.endFrame();
    }
    return list;
}

void VisibleAircraftList::sortKeys(qsizetype tableSize, double radiusMiles)
{
    const auto inside = [&](size_t i) { return radiusMiles >= m_distances[i]; }; // NaN fails
    const size_t n = size_t(tableSize);
    bool sorted = false;
    if (tableSize == m_listedTableSize) {
        // Last frame's order first, then whoever came inside since, in the
        // table's order. The table's positions hold while no aircraft comes or
        // goes; if some did, the order is only a poorer start.
        size_t kept = 0;
        for (const Key &key : m_keys) {
            if (inside(key.index))
                m_keys[kept++] = Key{m_distances[key.index], key.index};
        }
        m_keys.resize(kept);
        for (size_t i = 0; i < n; ++i) {
            if (!m_listed[i] && inside(i))
                m_keys.push_back(Key{m_distances[i], quint32(i)});
        }
        // Insertion sort, nearly linear on a nearly sorted list; past its
        // budget of moves the full sort below takes over.
        const size_t budget = 4 * m_keys.size() + 64;
        size_t moves = 0;
        sorted = true;
        for (size_t k = 1; k < m_keys.size() && sorted; ++k) {
            const Key key = m_keys[k];
            size_t j = k;
            while (j > 0 && nearer(key.distanceMiles, key.index, m_keys[j - 1].distanceMiles,
                                   m_keys[j - 1].index)) {
                m_keys[j] = m_keys[j - 1];
                --j;
                if (++moves > budget) {
                    sorted = false;
                    break;
                }
            }
            m_keys[j] = key;
        }
    } else {
        m_keys.clear();
        for (size_t i = 0; i < n; ++i) {
            if (inside(i))
                m_keys.push_back(Key{m_distances[i], quint32(i)});
        }
    }
    if (!sorted) {
        std::sort(m_keys.begin(), m_keys.end(), [](const Key &a, const Key &b) {
            return nearer(a.distanceMiles, a.index, b.distanceMiles, b.index);
        });
    }

    m_listed.assign(n, 0);
    for (const Key &key : m_keys)
        m_listed[key.index] = 1;
    m_listedTableSize = tableSize;
}

QList<PositionedAircraft> &VisibleAircraftList::takeBuffer(qsizetype size)
{
    ++m_frame;
    std::array<bool, bufferCount> free{};
    for (size_t i = 0; i < free.size(); ++i)
        free[i] = m_buffers[i].capacity() == 0 || m_buffers[i].isDetached();
    // A view on another thread drops its copy with a release decrement of the
    // list's count; this pairs with it before a free list is written again.
    std::atomic_thread_fence(std::memory_order_acquire);

    // The most recent list no view holds any more (a list never filled is
    // free too); when every one is still held, the oldest is let go to them.
    // A free list left unused for bufferCount frames is let go as well, with
    // the texts it still points to.
    int chosen = -1;
    for (int i = 0; i < bufferCount; ++i) {
        if (!free[size_t(i)])
            continue;
        if (m_frame - m_bufferFrames[size_t(i)] > quint64(bufferCount))
            m_buffers[size_t(i)] = {};
        if (chosen < 0 || m_bufferFrames[size_t(i)] > m_bufferFrames[size_t(chosen)])
            chosen = i;
    }
    if (chosen < 0) {
        chosen = int(std::min_element(m_bufferFrames.cbegin(), m_bufferFrames.cend()) -
                     m_bufferFrames.cbegin());
        m_buffers[size_t(chosen)] = {};
    }

    QList<PositionedAircraft> &list = m_buffers[size_t(chosen)];
    if (list.capacity() > 2 * size + 64)
        list = {};
    list.resize(size);
    m_bufferFrames[size_t(chosen)] = m_frame;
    return list;
}
