/*
 * Merges the two live sources into one list per aircraft and trims it to the nearest. mergeFeeds
 * loads in-range ADS-B records into an ObservationStore keyed by id in insertion order, then gives
 * the store a FoldIndex grid and feeds in the zone records: a matching id is fused, an
 * address-less record is fused into the first stored aircraft within 0.55 mi and 500 ft, and any
 * other record is added. fuseObservation decides which side each field comes from.
 * nearestFirstCapped keeps the entries nearest the centre, in their original order.
 */
#include "LiveAircraftMerge.h"

#include "FeedLimits.h"
#include "GeoMath.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// An address-less zone-feed record is folded into an aircraft this close.
constexpr double foldMaxDistanceMiles = 0.55;
constexpr double foldMaxAltitudeDeltaFt = 500;

const QString &pick(const QString &preferred, const QString &other)
{
    return preferred.isEmpty() ? other : preferred;
}

// Where the fold looks for partners: the store's entries by cell of
// latitude, longitude and altitude, each cell's entries in store order. Every
// entry within the fold limits of a point lies in the 27 cells around the
// point's own, so the first match is found among a handful of entries rather
// than the whole store, and it is the same first match the whole store gives.
class FoldIndex
{
public:
    // Each cell's list stays sorted by entry index, which lets first stop at the earliest match.
    // The cell comes from the observation's current position and altitude, so remove must be given
    // the same values.
    void add(qsizetype entry, const LiveAircraftObservation &obs)
    {
        std::vector<qsizetype> &list = m_cells[key(obs.lat, obs.lon, altitudeCell(obs.altitudeFt))];
        list.insert(std::lower_bound(list.begin(), list.end(), entry), entry);
    }

    // A missing cell or entry is ignored. An observation that moved since it was added would leave
    // its old entry behind, which is why replace removes before it assigns.
    void remove(qsizetype entry, const LiveAircraftObservation &obs)
    {
        const auto it = m_cells.find(key(obs.lat, obs.lon, altitudeCell(obs.altitudeFt)));
        if (it == m_cells.end())
            return;
        std::vector<qsizetype> &list = it->second;
        const auto at = std::lower_bound(list.begin(), list.end(), entry);
        if (at != list.end() && *at == entry)
            list.erase(at);
    }

    // The smallest entry for which `matches` holds among those near `obs`.
    template<typename Matches>
    std::optional<qsizetype> first(const LiveAircraftObservation &obs, Matches matches) const
    {
        std::optional<qsizetype> best;
        const int band = latitudeBand(obs.lat);
        const long long altitude = altitudeCell(obs.altitudeFt);
        // Scans at most 3 bands, 3 columns and 3 altitude cells. Column counts differ per band, so
        // the column is worked out again in each band; bands past the poles are skipped.
        for (int b = std::max(band - 1, 0); b <= std::min(band + 1, bandCount - 1); ++b) {
            const int columns = columnsInBand(b);
            const int column = columnOf(obs.lon, columns);
            const int candidates[3] = {column, (column + 1) % columns,
                                       (column + columns - 1) % columns};
            // With one or two columns the wrapped neighbours coincide (for 2 columns, column+1 and
            // column-1 are the same cell), so only the first `distinct` candidates are visited.
            const int distinct = std::min(columns, 3);
            for (int c = 0; c < distinct; ++c) {
                // Cells are 500 ft tall, so 10,499 ft is cell 20, and partners at 10,999 ft and
                // 9,999 ft are cells 21 and 19.
                for (long long a = altitude - 1; a <= altitude + 1; ++a) {
                    const auto it = m_cells.find(pack(b, candidates[c], a));
                    if (it == m_cells.end())
                        continue;
                    for (const qsizetype entry : it->second) {
                        // Entries in a list ascend, so once they reach the best match found in
                        // another cell, or one matches here, nothing later in this list can do
                        // better.
                        if (best && entry >= *best)
                            break;
                        if (matches(entry)) {
                            best = entry;
                            break;
                        }
                    }
                }
            }
        }
        return best;
    }

private:
    // Bands of latitude a little taller than the fold distance.
    static constexpr double bandDeg = 0.01;
    // 18000 bands of 0.01° span −90° to 90°. At about 69 mi per degree, a band is about 0.69 mi
    // tall, which exceeds the 0.55 mi fold distance, so partners lie in the same or an adjacent
    // band.
    static constexpr int bandCount = 18000;

    static int latitudeBand(double lat)
    {
        return std::clamp(int(std::floor((lat + 90.0) / bandDeg)), 0, bandCount - 1);
    }

    // Columns of a band so wide that two points within the fold distance, one
    // in this band and one in a neighbouring one, lie in neighbouring columns.
    static int columnsInBand(int band)
    {
        const double south = band * bandDeg - 90.0;
        // Uses the band's poleward edge plus two bands of margin, where a fixed distance spans the
        // most longitude, so the width also holds for points in neighbouring bands.
        const double poleward =
            std::min(90.0, std::max(std::abs(south), std::abs(south + bandDeg)) + 2 * bandDeg);
        const double cosLat = std::cos(poleward * GeoMath::radiansPerDegree);
        // Half again the fold distance, for rounding.
        const double reach = std::sin(1.5 * foldMaxDistanceMiles / (2 * GeoMath::earthRadiusMiles));
        // Near the poles the reach exceeds the cosine and no span fits, so the band is a single
        // column; the negated test also sends NaN there.
        if (!(cosLat > reach))
            return 1;
        // On one parallel, sin(Δλ/2)·cos φ = sin(d/2R) gives the longitude span of distance d.
        // Taking 360/span rounded down keeps every column at least that wide.
        const double widthDeg = 2 * std::asin(reach / cosLat) / GeoMath::radiansPerDegree;
        return std::clamp(int(360.0 / widthDeg), 1, 36000);
    }

    static int columnOf(double lon, int columns)
    {
        const int column = int(std::floor((lon + 180.0) / 360.0 * columns));
        // Wraps negative columns, and the column at 180° (which equals `columns`), back into
        // range, so 180° and −180° share column 0.
        return ((column % columns) + columns) % columns;
    }

    static long long altitudeCell(double altitudeFt)
    {
        // Non-finite altitudes share cell 0. The clamp to ±2^40 cells keeps the conversion to long
        // long in range.
        if (!std::isfinite(altitudeFt))
            return 0;
        constexpr double limit = double(1LL << 40);
        return (long long)std::floor(
            std::clamp(altitudeFt / foldMaxAltitudeDeltaFt, -limit, limit));
    }

    static quint64 pack(int band, int column, long long altitude)
    {
        // Distinct cells can collide on one key, which only adds entries to a list: first still
        // tests each entry with `matches`, and add and remove use the same key.
        return (quint64(band) << 48) ^ (quint64(column) << 32) ^ quint64(altitude) * 0x9E3779B1ULL;
    }

    static quint64 key(double lat, double lon, long long altitude)
    {
        const int band = latitudeBand(lat);
        return pack(band, columnOf(lon, columnsInBand(band)), altitude);
    }

    std::unordered_map<quint64, std::vector<qsizetype>> m_cells;
};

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
        // The pointer is into m_values and becomes invalid on the next put, which may reallocate;
        // mergeFeeds uses each pointer before it puts anything.
        return it == m_index.cend() ? nullptr : &m_values[*it];
    }

    void put(const LiveAircraftObservation &obs)
    {
        // A duplicate id overwrites the stored record in place and keeps its position, so the
        // later record wins.
        if (LiveAircraftObservation *existing = find(obs.id)) {
            replace(*existing, obs);
            return;
        }
        m_index.insert(obs.id, m_values.size());
        m_values.append(obs);
        if (m_foldIndex)
            m_foldIndex->add(m_values.size() - 1, obs);
    }

    // Puts `value` in place of `entry`, an entry of this store.
    void replace(LiveAircraftObservation &entry, const LiveAircraftObservation &value)
    {
        if (m_foldIndex) {
            // The index is recovered from the entry's address, so `entry` must lie in m_values. It
            // is unindexed under its old cell before the overwrite and indexed under the new one.
            const qsizetype at = &entry - m_values.data();
            m_foldIndex->remove(at, entry);
            entry = value;
            m_foldIndex->add(at, entry);
        } else {
            entry = value;
        }
    }

    // From now on the fold searches through a spatial index kept up to date.
    void indexForFolding()
    {
        // Built once, after the ADS-B records are in; before that, firstNear scans the whole list
        // in order.
        m_foldIndex.emplace();
        for (qsizetype i = 0; i < m_values.size(); ++i)
            m_foldIndex->add(i, m_values.at(i));
    }

    // The first entry flying within the fold limits of `obs`.
    LiveAircraftObservation *firstNear(const LiveAircraftObservation &obs)
    {
        const auto near = [&](const LiveAircraftObservation &entry) {
            return std::abs(entry.altitudeFt - obs.altitudeFt) <= foldMaxAltitudeDeltaFt &&
                   GeoMath::distanceMiles(entry.lat, entry.lon, obs.lat, obs.lon) <=
                       foldMaxDistanceMiles;
        };
        if (!m_foldIndex) {
            for (LiveAircraftObservation &entry : m_values) {
                if (near(entry))
                    return &entry;
            }
            return nullptr;
        }
        const auto found =
            m_foldIndex->first(obs, [&](qsizetype entry) { return near(m_values.at(entry)); });
        return found ? &m_values[*found] : nullptr;
    }

    QList<LiveAircraftObservation> take() { return std::move(m_values); }

private:
    QHash<QString, qsizetype> m_index;
    QList<LiveAircraftObservation> m_values;
    std::optional<FoldIndex> m_foldIndex;
};

} // namespace

QList<LiveAircraftObservation> Feeds::mergeFeeds(const QList<LiveAircraftObservation> &fr24,
                                                 const QList<LiveAircraftObservation> &adsb,
                                                 double centerLat, double centerLon,
                                                 double maxMiles, const StopToken &stop)
{
    const auto inRange = [&](const LiveAircraftObservation &obs) {
        return isValidPosition(obs.lat, obs.lon) &&
               GeoMath::distanceMiles(centerLat, centerLon, obs.lat, obs.lon) <= maxMiles;
    };

    ObservationStore store(fr24.size() + adsb.size());
    qsizetype done = 0;
    for (const LiveAircraftObservation &obs : adsb) {
        // Stopping here returns only the ADS-B records merged so far, with no zone records.
        if (stop.stopRequestedEvery(done))
            return store.take();
        if (inRange(obs))
            store.put(obs);
    }
    if (stop.stopRequested())
        return store.take();
    store.indexForFolding();
    for (const LiveAircraftObservation &obs : fr24) {
        if (stop.stopRequestedEvery(done))
            break;
        if (!inRange(obs))
            continue;
        // On the same id, the stored record (ADS-B or an earlier zone record) is the primary side
        // of the fuse and keeps its id and position.
        if (LiveAircraftObservation *same = store.find(obs.id)) {
            store.replace(*same, fuseObservation(*same, obs));
        } else if (obs.id.startsWith(u"FR-")) {
            // The fused record keeps the partner's id, so the FR- id never enters the id index,
            // and a later record with that id is folded again by distance.
            if (LiveAircraftObservation *near = store.firstNear(obs))
                store.replace(*near, fuseObservation(*near, obs));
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
    // Identity, position, track, category, model and time always come from `adsb`.
    fused.id = adsb.id;
    fused.fr24Id = fr24.fr24Id ? fr24.fr24Id : adsb.fr24Id;
    fused.lat = adsb.lat;
    fused.lon = adsb.lon;
    // Zero counts as missing: an ADS-B altitude of 0 with a zone altitude of 32000 ft gives 32000.
    // Vertical rate falls back only on exactly 0, since it may be negative.
    fused.altitudeFt = adsb.altitudeFt > 0 ? adsb.altitudeFt : fr24.altitudeFt;
    fused.groundSpeedKts = adsb.groundSpeedKts > 0 ? adsb.groundSpeedKts : fr24.groundSpeedKts;
    fused.trackDeg = adsb.trackDeg;
    fused.verticalRateFpm = adsb.verticalRateFpm != 0 ? adsb.verticalRateFpm : fr24.verticalRateFpm;
    // Among the text fields, ADS-B is preferred for type, callsign, registration, squawk and
    // emergency. The zone feed is preferred for flight number, route and airline.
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
    // For example, radius 100 gives 114 mi; radius 3 gives 3.42, which is raised to 6; radius 300
    // gives 342, which is cut to 265.
    return std::clamp(radiusMiles * 1.14, 6.0, 265.0);
}

double Feeds::liveMaxMiles(double radiusMiles)
{
    return radiusMiles * 1.12;
}

QList<LiveAircraftObservation>
Feeds::nearestFirstCapped(QList<LiveAircraftObservation> observations, double centerLat,
                          double centerLon, qsizetype maxCount)
{
    if (observations.size() <= maxCount)
        return observations;
    struct Ranked
    {
        double miles;
        qsizetype index;
        bool operator<(const Ranked &other) const
        {
            // Ties go to the lower index, so among equally distant records the earlier ones are
            // kept.
            return miles < other.miles || (miles == other.miles && index < other.index);
        }
    };
    std::vector<Ranked> ranked;
    ranked.reserve(size_t(observations.size()));
    for (qsizetype i = 0; i < observations.size(); ++i) {
        const LiveAircraftObservation &obs = observations.at(i);
        double miles = GeoMath::distanceMiles(centerLat, centerLon, obs.lat, obs.lon);
        if (!(miles >= 0)) // not-a-number goes last
            miles = std::numeric_limits<double>::infinity();
        ranked.push_back({miles, i});
    }
    const auto cut = ranked.begin() + std::max<qsizetype>(maxCount, 0);
    // Afterwards the first maxCount entries are the nearest, in no particular order.
    std::nth_element(ranked.begin(), cut, ranked.end());
    std::vector<bool> keep(ranked.size(), false);
    for (auto it = ranked.begin(); it != cut; ++it)
        keep[size_t(it->index)] = true;
    QList<LiveAircraftObservation> kept;
    kept.reserve(maxCount);
    // Walking the original indices restores input order: with cap 2 and nearest records at indices
    // 3 and 1, the result is record 1 then record 3.
    for (qsizetype i = 0; i < observations.size(); ++i) {
        if (keep[size_t(i)])
            kept.append(std::move(observations[i]));
    }
    return kept;
}
