#include "LiveAircraftMerge.h"

#include "GeoMath.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

// An address-less zone-feed record is folded into an aircraft this close.
constexpr double foldMaxDistanceMiles = 0.55;
constexpr double foldMaxAltitudeDeltaFt = 500;

const QString &pick(const QString &preferred, const QString &other)
{
    return preferred.isEmpty() ? other : preferred;
}

// The working store of one merge: keyed by id, iterated in insertion order so
// that the fold's "first matching entry" is the same on every run.
class ObservationStore
{
public:
    explicit ObservationStore(qsizetype capacity)
    {
        m_index.reserve(capacity);
        m_values.reserve(capacity);
    }

    LiveAircraftObservation *find(const QString &id)
    {
        const auto it = m_index.constFind(id);
        return it == m_index.cend() ? nullptr : &m_values[*it];
    }

    void put(const LiveAircraftObservation &obs)
    {
        if (LiveAircraftObservation *existing = find(obs.id)) {
            *existing = obs;
            return;
        }
        m_index.insert(obs.id, m_values.size());
        m_values.append(obs);
    }

    // The first entry flying within the fold limits of `obs`.
    LiveAircraftObservation *firstNear(const LiveAircraftObservation &obs)
    {
        for (LiveAircraftObservation &entry : m_values) {
            if (std::abs(entry.altitudeFt - obs.altitudeFt) <= foldMaxAltitudeDeltaFt &&
                GeoMath::distanceMiles(entry.lat, entry.lon, obs.lat, obs.lon) <=
                    foldMaxDistanceMiles)
                return &entry;
        }
        return nullptr;
    }

    QList<LiveAircraftObservation> take() { return std::move(m_values); }

private:
    QHash<QString, qsizetype> m_index;
    QList<LiveAircraftObservation> m_values;
};

} // namespace

QList<LiveAircraftObservation> Feeds::mergeFeeds(const QList<LiveAircraftObservation> &fr24,
                                                 const QList<LiveAircraftObservation> &adsb,
                                                 double centerLat, double centerLon,
                                                 double maxMiles)
{
    const auto inRange = [&](const LiveAircraftObservation &obs) {
        return GeoMath::distanceMiles(centerLat, centerLon, obs.lat, obs.lon) <= maxMiles;
    };

    ObservationStore store(fr24.size() + adsb.size());
    for (const LiveAircraftObservation &obs : adsb) {
        if (inRange(obs))
            store.put(obs);
    }
    for (const LiveAircraftObservation &obs : fr24) {
        if (!inRange(obs))
            continue;
        if (LiveAircraftObservation *same = store.find(obs.id)) {
            *same = fuseObservation(*same, obs);
        } else if (obs.id.startsWith(u"FR-")) {
            if (LiveAircraftObservation *near = store.firstNear(obs))
                *near = fuseObservation(*near, obs);
            else
                store.put(obs);
        } else {
            store.put(obs);
        }
    }
    return store.take();
}

LiveAircraftObservation Feeds::fuseObservation(const LiveAircraftObservation &adsb,
                                               const LiveAircraftObservation &fr24)
{
    LiveAircraftObservation fused;
    fused.id = adsb.id;
    fused.fr24Id = fr24.fr24Id ? fr24.fr24Id : adsb.fr24Id;
    fused.lat = adsb.lat;
    fused.lon = adsb.lon;
    fused.altitudeFt = adsb.altitudeFt > 0 ? adsb.altitudeFt : fr24.altitudeFt;
    fused.groundSpeedKts = adsb.groundSpeedKts > 0 ? adsb.groundSpeedKts : fr24.groundSpeedKts;
    fused.trackDeg = adsb.trackDeg;
    fused.verticalRateFpm = adsb.verticalRateFpm != 0 ? adsb.verticalRateFpm : fr24.verticalRateFpm;
    fused.typeCode = pick(adsb.typeCode, fr24.typeCode);
    fused.adsbCategory = adsb.adsbCategory;
    fused.modelDescription = adsb.modelDescription;
    fused.callsign = pick(adsb.callsign, fr24.callsign);
    fused.flightNumber = pick(fr24.flightNumber, adsb.flightNumber);
    fused.registration = pick(adsb.registration, fr24.registration);
    fused.originIATA = pick(fr24.originIATA, adsb.originIATA);
    fused.destinationIATA = pick(fr24.destinationIATA, adsb.destinationIATA);
    fused.airlineCode = pick(fr24.airlineCode, adsb.airlineCode);
    fused.squawk = pick(adsb.squawk, fr24.squawk);
    fused.emergency = pick(adsb.emergency, fr24.emergency);
    fused.observedAt = adsb.observedAt;
    return fused;
}

QString Feeds::sourceLabel(bool fr24Answered, bool adsbAnswered)
{
    if (fr24Answered && adsbAnswered)
        return QStringLiteral("FR24 + ADS-B Live");
    if (fr24Answered)
        return QStringLiteral("Flightradar24 Live");
    if (adsbAnswered)
        return QStringLiteral("ADS-B Live");
    return QStringLiteral("Scanning...");
}

double Feeds::liveQueryMiles(double radiusMiles)
{
    return std::clamp(radiusMiles * 1.14, 6.0, 265.0);
}

double Feeds::liveMaxMiles(double radiusMiles)
{
    return radiusMiles * 1.12;
}
