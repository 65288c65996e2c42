#include "RadarKinematicsEngine.h"

#include "AircraftCatalog.h"
#include "DisplayText.h"
#include "GeoMath.h"

#include <QHashFunctions>
#include <QtNumeric>
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

// Acceleration estimate: only from reports 0.8 to 12 s apart, within ±3.5 kt/s.
constexpr double accelMinGapSeconds = 0.8;
constexpr double accelMaxGapSeconds = 12.0;
constexpr double accelLimitKtsPerSec = 3.5;

// A near-zero track from an aircraft slower than this is not accepted.
constexpr double trackAcceptMinSpeedKts = 2.0;
constexpr double trackAcceptMinDeg = 0.01;

constexpr double trailMinSpacingMiles = 0.04;
constexpr qsizetype trailMaxPoints = 220;

// Whether a trail of `points` points, never cut, has filled its block (8,
// 16, ... 128 points), so that its next point would move it to a larger one.
bool fillsItsBlock(qsizetype points)
{
    return points >= 8 && points < trailMaxPoints && std::has_single_bit(quint64(points));
}

// The frames over which the trails a poll filled move to larger blocks.
constexpr qsizetype trailGrowthFrames = 60;

// Frame step.
constexpr double minFrameSeconds = 0.001;
constexpr double maxFrameSeconds = 0.05;
constexpr double positionTimeConstantSeconds = 0.55;
constexpr double altitudeRatePerSecond = 2.0; // time constant 0.5 s
constexpr double trackTimeConstantSeconds = 0.4;
constexpr double rotorRadPerSecond = 11.0;
constexpr double rotorPhaseStepRad = 0.024; // per unit of the id hash's low byte

// Dead reckoning.
constexpr double maxPredictionSeconds = 8.5;
constexpr double deadReckonMinSpeedKts = 3.0;
constexpr double maxAccelerationSeconds = 3.0;
constexpr double maxSpeedPredictionSeconds = 2.5;
constexpr double metresPerSecondPerKnot = 0.5144444;
constexpr double metresPerDegreeLat = 111132.0;
constexpr double metresPerDegreeLonAtEquator = 111320.0;
constexpr double minLongitudeScale = 0.08; // keeps the longitude step finite near the poles
constexpr double maxClimbSeconds = 4.0;
constexpr double maxClimbFt = 160.0;

// std::fmod(value, 360), without the call for the usual |value| < 360,
// where fmod gives the value itself.
double remainderOf360(double value)
{
    return std::abs(value) < 360.0 ? value : std::fmod(value, 360.0);
}

// Every text of a record is shown as kept, so it is kept displayable: the
// observation with its texts filtered, or nothing when they all are already.
std::optional<LiveAircraftObservation> withDisplayableTexts(const LiveAircraftObservation &o)
{
    const auto clean = [](const std::optional<QString> &text) {
        return !text || DisplayText::isClean(*text);
    };
    if (DisplayText::isClean(o.id) && clean(o.fr24Id) && DisplayText::isClean(o.typeCode) &&
        clean(o.adsbCategory) && clean(o.modelDescription) && DisplayText::isClean(o.callsign) &&
        DisplayText::isClean(o.flightNumber) && DisplayText::isClean(o.registration) &&
        DisplayText::isClean(o.originIATA) && DisplayText::isClean(o.destinationIATA) &&
        DisplayText::isClean(o.airlineCode) && DisplayText::isClean(o.squawk) &&
        DisplayText::isClean(o.emergency))
        return std::nullopt;
    LiveAircraftObservation c = o;
    for (QString *text :
         {&c.id, &c.typeCode, &c.callsign, &c.flightNumber, &c.registration, &c.originIATA,
          &c.destinationIATA, &c.airlineCode, &c.squawk, &c.emergency})
        DisplayText::filter(*text);
    for (std::optional<QString> *text : {&c.fr24Id, &c.adsbCategory, &c.modelDescription}) {
        if (*text)
            DisplayText::filter(**text);
    }
    return c;
}

bool isGenericTypeCode(const QString &code)
{
    return code == u"ACFT" || code == u"LGT";
}

AircraftTypeInfo resolveType(const LiveAircraftObservation &o)
{
    return AircraftCatalog::resolve(o.typeCode, o.adsbCategory, o.modelDescription, o.callsign);
}

void replaceIfNonEmpty(QString &field, const QString &value)
{
    if (!value.isEmpty())
        field = value;
}

// Moves `rendered` the fraction `alpha` of the way to `target`. A rendered
// value that is not finite (left by a malformed report) jumps to the target,
// so one bad report cannot freeze an aircraft for the rest of its life.
double approach(double rendered, double target, double alpha)
{
    if (!std::isfinite(rendered))
        return target;
    return rendered + (target - rendered) * alpha;
}

SmoothedAircraft makeAircraft(const LiveAircraftObservation &o, double now)
{
    const AircraftTypeInfo info = resolveType(o);
    SmoothedAircraft a;
    a.obsLat = o.lat;
    a.obsLon = o.lon;
    a.obsAltFt = o.altitudeFt;
    a.obsSpeedKts = o.groundSpeedKts;
    a.obsTrackDeg = o.trackDeg;
    a.obsVRateFpm = o.verticalRateFpm;
    a.obsAccelKtsPerSec = 0;
    a.lastPacketTime = now;
    a.renderLat = o.lat;
    a.renderLon = o.lon;
    a.renderAltFt = o.altitudeFt;
    a.renderSpeedKts = o.groundSpeedKts;
    a.renderTrackDeg = o.trackDeg;
    // A fixed seed keeps the phase reproducible; only the spread matters.
    a.rotorPhase = double(qHash(o.id, 0) & 0xFF) * rotorPhaseStepRad;
    a.silhouette = info.silhouette;
    a.texts = std::make_shared<const AircraftTexts>(AircraftTexts{
        .id = o.id,
        .fr24Id = o.fr24Id,
        .typeCode = info.code,
        .modelName = info.fullName,
        .callsign = o.callsign,
        .flightNumber = o.flightNumber,
        .registration = o.registration,
        .originIATA = o.originIATA,
        .destinationIATA = o.destinationIATA,
        .airlineCode = o.airlineCode,
        .squawk = o.squawk,
        .emergency = o.emergency,
    });
    a.liveTrail = Trail{TrailPoint{o.lat, o.lon, o.altitudeFt, now}};
    return a;
}

// Whether `reported` would replace `kept`: a report leaves out what it does not know.
bool replaces(const QString &reported, const QString &kept)
{
    return !reported.isEmpty() && reported != kept;
}

// A report's texts into the record. The block is replaced only when a text
// changes, so copies held by the views are left alone and an unchanged
// report allocates nothing.
void updateTexts(AircraftState &a, const LiveAircraftObservation &o)
{
    const AircraftTexts &kept = *a.texts;
    std::optional<AircraftTypeInfo> type;
    if (isGenericTypeCode(kept.typeCode) || !o.typeCode.isEmpty()) {
        type = resolveType(o);
        a.silhouette = type->silhouette;
    }
    const bool newFr24Id = o.fr24Id && !o.fr24Id->isEmpty() && o.fr24Id != kept.fr24Id;
    const bool changed =
        newFr24Id || (type && (type->code != kept.typeCode || type->fullName != kept.modelName)) ||
        replaces(o.callsign, kept.callsign) || replaces(o.flightNumber, kept.flightNumber) ||
        replaces(o.registration, kept.registration) || replaces(o.originIATA, kept.originIATA) ||
        replaces(o.destinationIATA, kept.destinationIATA) ||
        replaces(o.airlineCode, kept.airlineCode) || replaces(o.squawk, kept.squawk) ||
        o.emergency != kept.emergency;
    if (!changed)
        return;

    AircraftTexts &t = a.editTexts();
    if (newFr24Id)
        t.fr24Id = o.fr24Id;
    if (type) {
        t.typeCode = type->code;
        t.modelName = type->fullName;
    }
    replaceIfNonEmpty(t.callsign, o.callsign);
    replaceIfNonEmpty(t.flightNumber, o.flightNumber);
    replaceIfNonEmpty(t.registration, o.registration);
    replaceIfNonEmpty(t.originIATA, o.originIATA);
    replaceIfNonEmpty(t.destinationIATA, o.destinationIATA);
    replaceIfNonEmpty(t.airlineCode, o.airlineCode);
    replaceIfNonEmpty(t.squawk, o.squawk);
    t.emergency = o.emergency; // an emergency ends when a report no longer gives one
}

// Equal texts, null and empty told apart.
bool identical(const QString &a, const QString &b)
{
    return a.isNull() == b.isNull() && a == b;
}

bool identical(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || identical(*a, *b));
}

// Whether the two reports say the same of everything updateTexts reads.
bool sameTexts(const LiveAircraftObservation &a, const LiveAircraftObservation &b)
{
    return identical(a.fr24Id, b.fr24Id) && identical(a.typeCode, b.typeCode) &&
           identical(a.adsbCategory, b.adsbCategory) &&
           identical(a.modelDescription, b.modelDescription) && identical(a.callsign, b.callsign) &&
           identical(a.flightNumber, b.flightNumber) && identical(a.registration, b.registration) &&
           identical(a.originIATA, b.originIATA) &&
           identical(a.destinationIATA, b.destinationIATA) &&
           identical(a.airlineCode, b.airlineCode) && identical(a.squawk, b.squawk) &&
           identical(a.emergency, b.emergency);
}

// A report into its record. Its texts are left out when `textsKnown`: the
// record's texts were set or confirmed by a report with the same texts, and
// applying a report's texts twice changes nothing the second time. Returns
// whether the trail's new point filled its block.
bool updateAircraft(SmoothedAircraft &a, const LiveAircraftObservation &o, double now,
                    bool textsKnown)
{
    // The trail's newest point is read last, for the spacing; with thousands
    // of trails it is rarely in cache, so its fetch starts now and overlaps
    // the work on the texts.
    if (!a.liveTrail.isEmpty())
        __builtin_prefetch(&a.liveTrail.constLast());
    const double gap = now - a.lastPacketTime;
    double accel = 0.5 * a.obsAccelKtsPerSec;
    if (gap >= accelMinGapSeconds && gap <= accelMaxGapSeconds) {
        const double estimate =
            0.5 * a.obsAccelKtsPerSec + 0.5 * (o.groundSpeedKts - a.obsSpeedKts) / gap;
        if (!std::isnan(estimate))
            accel = std::clamp(estimate, -accelLimitKtsPerSec, accelLimitKtsPerSec);
    }
    // A malformed earlier speed must not leave a NaN estimate that never decays.
    a.obsAccelKtsPerSec = std::isnan(accel) ? 0.0 : accel;

    a.obsLat = o.lat;
    a.obsLon = o.lon;
    a.obsAltFt = o.altitudeFt;
    a.obsSpeedKts = o.groundSpeedKts;
    a.obsVRateFpm = o.verticalRateFpm;
    if (o.groundSpeedKts >= trackAcceptMinSpeedKts || o.trackDeg > trackAcceptMinDeg)
        a.obsTrackDeg = o.trackDeg;
    a.lastPacketTime = now;

    if (!textsKnown)
        updateTexts(a, o);

    const TrailPoint point{o.lat, o.lon, o.altitudeFt, now};
    if (a.liveTrail.isEmpty()) {
        a.liveTrail = Trail{point};
    } else {
        const TrailPoint &last = a.liveTrail.constLast();
        if (GeoMath::distanceMiles(last.lat, last.lon, o.lat, o.lon) >= trailMinSpacingMiles) {
            // In place, even while views hold copies of the record.
            a.liveTrail.append(point);
            if (a.liveTrail.size() > trailMaxPoints)
                a.liveTrail.removeFirst(a.liveTrail.size() - trailMaxPoints);
            return fillsItsBlock(a.liveTrail.size());
        }
    }
    return false;
}

} // namespace

PreparedReports::PreparedReports(const QList<LiveAircraftObservation> &observations,
                                 const PreparedReports *previous, quint64 serial)
    : m_observations(observations), m_serial(serial),
      m_previousSerial(previous ? previous->m_serial : 0)
{
    const qsizetype count = m_observations.size();
    m_textsAsBefore.assign(size_t(count), 0);
    if (m_serial != 0)
        m_lastIndexByID.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (std::optional<LiveAircraftObservation> filtered =
                withDisplayableTexts(m_observations[i])) {
            if (m_filteredIndex.empty())
                m_filteredIndex.assign(size_t(count), -1);
            m_filteredIndex[size_t(i)] = qint32(m_filtered.size());
            m_filtered.push_back(std::move(*filtered));
        }
        const LiveAircraftObservation &o = at(i);
        if (m_serial != 0)
            m_lastIndexByID.insert(o.id, i); // the last report of an id is what stays
        if (previous && m_previousSerial != 0) {
            const auto before = previous->m_lastIndexByID.constFind(o.id);
            if (before != previous->m_lastIndexByID.cend() &&
                sameTexts(o, previous->at(before.value())))
                m_textsAsBefore[size_t(i)] = 1;
        }
    }
}

void RadarKinematicsEngine::ingest(const QList<LiveAircraftObservation> &observations, double now)
{
    ingest(observations, now, qQNaN(), qQNaN());
}

void RadarKinematicsEngine::ingest(const QList<LiveAircraftObservation> &observations, double now,
                                   double centerLat, double centerLon)
{
    ingest(PreparedReports(observations, nullptr, 0), now, centerLat, centerLon);
}

void RadarKinematicsEngine::ingest(const PreparedReports &reports, double now, double centerLat,
                                   double centerLon)
{
    const qsizetype limit = std::max<qsizetype>(maxTrackedAircraft, 0);
    const bool haveCenter = std::isfinite(centerLat) && std::isfinite(centerLon);
    // Smaller is kept first: the distance from the centre, or the given order.
    const auto distance = [&](double lat, double lon) {
        const double d = GeoMath::distanceMiles(centerLat, centerLon, lat, lon);
        return std::isnan(d) ? qInf() : d;
    };

    const quint64 previousSerial = reports.previousSerial();
    qsizetype filledTrails = 0;
    const auto apply = [&](qsizetype i) {
        const LiveAircraftObservation &o = reports.at(i);
        const auto it = m_aircraftByID.find(o.id);
        if (it == m_aircraftByID.end()) {
            SmoothedAircraft a = makeAircraft(o, now);
            a.textsBatch = reports.serial();
            m_aircraftByID.insert(o.id, std::move(a));
            return;
        }
        SmoothedAircraft &a = it.value();
        if (updateAircraft(a, o, now,
                           previousSerial != 0 && a.textsBatch == previousSerial &&
                               reports.textsAsBefore(i)))
            ++filledTrails;
        a.textsBatch = reports.serial();
    };
    const qsizetype count = reports.size();
    if (count <= limit) {
        for (qsizetype i = 0; i < count; ++i)
            apply(i);
    } else {
        // Only the nearest `limit` observations, still in list order.
        std::vector<std::pair<double, qsizetype>> ranked;
        ranked.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            const LiveAircraftObservation &o = reports.at(i);
            ranked.emplace_back(haveCenter ? distance(o.lat, o.lon) : double(i), i);
        }
        std::nth_element(ranked.begin(), ranked.begin() + limit, ranked.end());
        std::vector<qsizetype> kept;
        kept.reserve(size_t(limit));
        for (auto it = ranked.begin(); it != ranked.begin() + limit; ++it)
            kept.push_back(it->second);
        std::sort(kept.begin(), kept.end());
        for (const qsizetype i : kept)
            apply(i);
    }

    const auto isStale = [this, now](const SmoothedAircraft &a) {
        const double age = now - a.lastPacketTime;
        return std::isnan(age) || age > staleTimeoutSeconds;
    };
    // Look first so that a table shared with a reader is not detached for nothing.
    if (std::any_of(m_aircraftByID.cbegin(), m_aircraftByID.cend(), isStale))
        m_aircraftByID.removeIf([&](const std::pair<const QString &, SmoothedAircraft &> &entry) {
            return isStale(entry.second);
        });

    if (m_aircraftByID.size() > limit) {
        std::vector<std::pair<double, QString>> ranked;
        ranked.reserve(size_t(m_aircraftByID.size()));
        for (const SmoothedAircraft &a : std::as_const(m_aircraftByID))
            ranked.emplace_back(haveCenter ? distance(a.obsLat, a.obsLon) : now - a.lastPacketTime,
                                a.id());
        std::nth_element(ranked.begin(), ranked.begin() + limit, ranked.end());
        for (auto it = ranked.begin() + limit; it != ranked.end(); ++it)
            m_aircraftByID.remove(it->second);
    }

    // The trails this poll filled move to their next block over the frames
    // to come (step), not all at the next poll: aircraft that appeared
    // together fill their blocks together.
    m_fullTrails.clear();
    if (filledTrails > 0) {
        for (SmoothedAircraft &a : m_aircraftByID) {
            if (fillsItsBlock(a.liveTrail.size()))
                m_fullTrails.push_back(&a);
        }
        m_trailGrowthPerFrame =
            (qsizetype(m_fullTrails.size()) + trailGrowthFrames - 1) / trailGrowthFrames;
    }
}

void RadarKinematicsEngine::step(double now, double dt)
{
    if (m_aircraftByID.isEmpty())
        return;

    // NaN and anything at or above the cap take the capped step.
    const double h = dt < maxFrameSeconds ? std::max(dt, minFrameSeconds) : maxFrameSeconds;
    const double aPos = 1.0 - std::exp(-h / positionTimeConstantSeconds);
    const double aAlt = 1.0 - std::exp(-altitudeRatePerSecond * h);
    const double aTrack = 1.0 - std::exp(-h / trackTimeConstantSeconds);
    const double rotorIncrement = rotorRadPerSecond * h;

    // A few of the trails the last poll filled move to their next block.
    if (!m_fullTrails.empty()) {
        if (!m_aircraftByID.isDetached()) {
            m_fullTrails.clear(); // the records are about to move to a table of our own
        } else {
            for (qsizetype n = 0; n < m_trailGrowthPerFrame && !m_fullTrails.empty(); ++n) {
                Trail &trail = m_fullTrails.back()->liveTrail;
                trail.reserve(trail.size() + 1);
                m_fullTrails.pop_back();
            }
        }
    }

    m_stepTrig.resize(size_t(m_aircraftByID.size()));
    StepTrig *trig = m_stepTrig.data();
    for (auto it = m_aircraftByID.begin(), end = m_aircraftByID.end(); it != end; ++it, ++trig) {
        SmoothedAircraft &a = it.value();

        const double sinceReport = now - a.lastPacketTime;
        const double tau = std::isnan(sinceReport)
                               ? maxPredictionSeconds
                               : std::clamp(sinceReport, 0.0, maxPredictionSeconds);

        double targetLat = a.obsLat;
        double targetLon = a.obsLon;
        if (a.obsSpeedKts >= deadReckonMinSpeedKts) {
            const double tA = std::min(tau, maxAccelerationSeconds);
            const double meanSpeedKts = a.obsSpeedKts + 0.5 * a.obsAccelKtsPerSec * tA;
            const double distanceM = std::max(meanSpeedKts, 0.0) * metresPerSecondPerKnot * tau;
            // Equal inputs give equal results: a report's trigonometry is
            // computed once, not every frame (NaN never compares equal).
            if (!(trig->obsLat == a.obsLat && trig->obsTrackDeg == a.obsTrackDeg)) {
                const double theta = a.obsTrackDeg * GeoMath::radiansPerDegree;
                const double lonScale = std::cos(a.obsLat * GeoMath::radiansPerDegree);
                trig->obsLat = a.obsLat;
                trig->obsTrackDeg = a.obsTrackDeg;
                trig->cosTrack = std::cos(theta);
                trig->sinTrack = std::sin(theta);
                trig->metresPerDegreeLon =
                    metresPerDegreeLonAtEquator *
                    (lonScale >= minLongitudeScale ? lonScale : minLongitudeScale);
            }
            targetLat = a.obsLat + distanceM * trig->cosTrack / metresPerDegreeLat;
            targetLon = a.obsLon + distanceM * trig->sinTrack / trig->metresPerDegreeLon;
        }

        const double climbFt = std::clamp(a.obsVRateFpm / 60.0 * std::min(tau, maxClimbSeconds),
                                          -maxClimbFt, maxClimbFt);
        const double targetAltFt = std::max(a.obsAltFt + climbFt, 0.0);
        const double targetSpeedKts = std::max(
            a.obsSpeedKts + a.obsAccelKtsPerSec * std::min(tau, maxSpeedPredictionSeconds), 0.0);

        a.renderLat = approach(a.renderLat, targetLat, aPos);
        a.renderLon = approach(a.renderLon, targetLon, aPos);
        a.renderAltFt = approach(a.renderAltFt, targetAltFt, aAlt);
        a.renderSpeedKts = approach(a.renderSpeedKts, targetSpeedKts, aPos);

        // Track along the shorter arc, stored in [0, 360).
        const double renderTrack =
            std::isfinite(a.renderTrackDeg) ? a.renderTrackDeg : a.obsTrackDeg;
        double delta = remainderOf360(a.obsTrackDeg - renderTrack);
        if (delta > 180.0)
            delta -= 360.0;
        if (delta < -180.0)
            delta += 360.0;
        double track = remainderOf360(renderTrack + delta * aTrack);
        if (track < 0.0)
            track += 360.0;
        // A tiny negative remainder plus 360 rounds to 360 itself.
        a.renderTrackDeg = track >= 360.0 ? 0.0 : track;

        if (a.silhouette == AircraftSilhouette::helicopter) {
            const double phase = a.rotorPhase + rotorIncrement;
            a.rotorPhase = std::abs(phase) < twoPi ? phase : std::fmod(phase, twoPi);
        }
    }
}

void RadarKinematicsEngine::enrichMetadata(const QString &id, const QString &fullModelName,
                                           const QString &originIATA,
                                           const QString &destinationIATA)
{
    if (!m_aircraftByID.contains(id))
        return;
    SmoothedAircraft &a = m_aircraftByID[id];
    const QString modelName = DisplayText::filtered(fullModelName);
    const QString origin = DisplayText::filtered(originIATA);
    const QString destination = DisplayText::filtered(destinationIATA);
    const AircraftTexts &kept = *a.texts;
    if (!replaces(modelName, kept.modelName) && !replaces(origin, kept.originIATA) &&
        !replaces(destination, kept.destinationIATA))
        return;
    a.textsBatch = 0; // no longer what the last report made them
    AircraftTexts &t = a.editTexts();
    replaceIfNonEmpty(t.modelName, modelName);
    replaceIfNonEmpty(t.originIATA, origin);
    replaceIfNonEmpty(t.destinationIATA, destination);
}

void RadarKinematicsEngine::clear()
{
    m_fullTrails.clear();
    m_aircraftByID.clear();
}
