// RadarViewModel: the tracked aircraft placed for one frame, the lists every
// view draws from (see RadarViewModel.cpp for the rest of the class).
#include "GeoMath.h"
#include "RadarViewModel.h"

#include <algorithm>
#include <vector>

RadarViewModel::PositionedAircraft RadarViewModel::positioned(const AircraftState &aircraft,
                                                              const Center &center) const
{
    return PositionedAircraft{
        aircraft,
        GeoMath::distanceMiles(center.lat, center.lon, aircraft.renderLat, aircraft.renderLon),
        GeoMath::bearingRadians(center.lat, center.lon, aircraft.renderLat, aircraft.renderLon),
        GeoMath::distanceMiles(m_userLocation.lat, m_userLocation.lon, aircraft.renderLat,
                               aircraft.renderLon),
        GeoMath::bearingRadians(m_userLocation.lat, m_userLocation.lon, aircraft.renderLat,
                                aircraft.renderLon),
    };
}

QList<RadarViewModel::PositionedAircraft> RadarViewModel::visibleAircraft() const
{
    const Center center = effectiveCenter();
    const auto &tracked = m_kinematics.aircraftByID();

    // Sort small (distance, record) pairs, then copy each kept record's state
    // once: measures and one shared pointer to its texts, never its trail.
    struct Kept
    {
        double distanceMiles;
        qsizetype order; // in the table: equal distances keep it
        const SmoothedAircraft *aircraft;
    };
    std::vector<Kept> kept;
    kept.reserve(size_t(tracked.size()));
    for (auto it = tracked.cbegin(); it != tracked.cend(); ++it) {
        const double distance =
            GeoMath::distanceMiles(center.lat, center.lon, it->renderLat, it->renderLon);
        if (m_radiusMiles >= distance) // not-a-number distances fail
            kept.push_back(Kept{distance, qsizetype(kept.size()), &it.value()});
    }
    // A stable order without the temporary buffer of a stable sort.
    std::sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) {
        return a.distanceMiles < b.distanceMiles ||
               (a.distanceMiles == b.distanceMiles && a.order < b.order);
    });

    // Unless the camera rides with an aircraft the two reference points are the
    // same, and so are the two pairs of measures (same inputs, same results).
    const bool centerIsUser = center.lat == m_userLocation.lat && center.lon == m_userLocation.lon;

    QList<PositionedAircraft> visible;
    visible.reserve(qsizetype(kept.size()));
    for (const Kept &entry : kept) {
        const SmoothedAircraft &a = *entry.aircraft;
        const double bearing =
            GeoMath::bearingRadians(center.lat, center.lon, a.renderLat, a.renderLon);
        if (centerIsUser) {
            visible.append(
                PositionedAircraft{a, entry.distanceMiles, bearing, entry.distanceMiles, bearing});
            continue;
        }
        visible.append(PositionedAircraft{
            a,
            entry.distanceMiles,
            bearing,
            GeoMath::distanceMiles(m_userLocation.lat, m_userLocation.lon, a.renderLat,
                                   a.renderLon),
            GeoMath::bearingRadians(m_userLocation.lat, m_userLocation.lon, a.renderLat,
                                    a.renderLon),
        });
    }
    if (!m_watchList.isEmpty()) {
        for (PositionedAircraft &entry : visible)
            entry.watched = m_watchList.isWatched(entry.aircraft);
        m_watchList.endFrame();
    }
    return visible;
}

std::optional<RadarViewModel::PositionedAircraft> RadarViewModel::followedPositionedAircraft() const
{
    if (!m_followedAircraftID)
        return std::nullopt;
    const auto &tracked = m_kinematics.aircraftByID();
    const auto it = tracked.constFind(*m_followedAircraftID);
    if (it == tracked.cend())
        return std::nullopt;
    PositionedAircraft followed = positioned(it.value(), effectiveCenter());
    followed.watched = m_watchList.matcher().matches(followed.aircraft);
    return followed;
}
