// RadarViewModel: the tracked aircraft placed for one frame, the lists every
// view draws from (see RadarViewModel.cpp for the rest of the class).
#include "GeoMath.h"
#include "RadarViewModel.h"

// Measures the aircraft's render position, not its reported one, twice: from the given centre and
// from the user's location, so the two pairs match when the centre is the user. The watched flag
// is not set here; followedPositionedAircraft fills it in.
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

// The list keeps last frame's order and buffers between calls, which is why it and the watch list
// are mutable members; aircraft beyond the radius from the effective centre are left out.
QList<RadarViewModel::PositionedAircraft> RadarViewModel::visibleAircraft() const
{
    const Center center = effectiveCenter();
    return m_visibleList.build(m_kinematics.aircraftByID(),
                               VisibleAircraftList::Placement{
                                   .centerLat = center.lat,
                                   .centerLon = center.lon,
                                   .userLat = m_userLocation.lat,
                                   .userLon = m_userLocation.lon,
                                   .radiusMiles = m_radiusMiles,
                               },
                               m_watchList);
}

std::optional<RadarViewModel::PositionedAircraft> RadarViewModel::followedPositionedAircraft() const
{
    if (!m_followedAircraftID)
        return std::nullopt;
    const auto &tracked = m_kinematics.aircraftByID();
    const auto it = tracked.constFind(*m_followedAircraftID);
    // Looks the ID up in the whole tracked table, not the visible list, so a followed aircraft
    // outside the radius is still returned; an ID that is no longer tracked gives none.
    if (it == tracked.cend())
        return std::nullopt;
    PositionedAircraft followed = positioned(it.value(), effectiveCenter());
    followed.watched = m_watchList.matcher().matches(followed.aircraft);
    return followed;
}
