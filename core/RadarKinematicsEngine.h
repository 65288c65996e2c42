#pragma once

#include "LiveAircraftObservation.h"
#include "SmoothedAircraft.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtNumeric>
#include <vector>

// A feed batch made ready for ingest, on any thread (the feeds' worker, say):
// every text made displayable, and each report marked when its texts are
// those of the same aircraft's last report in the batch before it, the one
// ingested last. A record whose texts that report set or confirmed keeps them
// as they are, so ingest then compares none of them. Immutable once made.
class PreparedReports
{
public:
    // `previous`: the batch ingested before this one (or null: no report is
    // marked). `serial`: a number no other batch given to the same engine has
    // (0: the batch cannot serve as the previous one of another).
    PreparedReports(const QList<LiveAircraftObservation> &observations,
                    const PreparedReports *previous, quint64 serial);

    qsizetype size() const { return m_observations.size(); }
    // The report, its texts displayable.
    const LiveAircraftObservation &at(qsizetype i) const
    {
        return m_filteredIndex.empty() || m_filteredIndex[size_t(i)] < 0
                   ? m_observations[i]
                   : m_filtered[size_t(m_filteredIndex[size_t(i)])];
    }
    bool textsAsBefore(qsizetype i) const { return m_textsAsBefore[size_t(i)] != 0; }
    quint64 serial() const { return m_serial; }
    quint64 previousSerial() const { return m_previousSerial; }

private:
    QList<LiveAircraftObservation> m_observations;   // as reported
    std::vector<LiveAircraftObservation> m_filtered; // those whose texts needed filtering
    std::vector<qint32> m_filteredIndex;       // per report, into m_filtered or -1; empty: none
    std::vector<quint8> m_textsAsBefore;       // per report
    QHash<QString, qsizetype> m_lastIndexByID; // with a serial only: for the next batch
    quint64 m_serial = 0;
    quint64 m_previousSerial = 0;
};

// Turns sparse feed batches into smooth per-frame motion. Main thread only.
class RadarKinematicsEngine
{
public:
    RadarKinematicsEngine() = default;

    // Applies one merged feed batch observed at `now` (seconds of the media
    // clock), in list order, then drops aircraft unreported for more than
    // staleTimeoutSeconds. Only ingest grows the live trails.
    void ingest(const QList<LiveAircraftObservation> &observations, double now);
    // The same, and beyond maxTrackedAircraft it keeps the aircraft nearest
    // (centerLat, centerLon): of the batch before it is applied, and of the
    // table afterwards. Without a centre (not a number) it keeps the batch's
    // first observations and the most recently reported aircraft.
    void ingest(const QList<LiveAircraftObservation> &observations, double now, double centerLat,
                double centerLon);
    // The same with a batch made ready beforehand: what the table holds
    // afterwards does not depend on where or how the batch was made.
    void ingest(const PreparedReports &reports, double now, double centerLat, double centerLon);
    // Moves every rendered state towards its dead-reckoned target; `dt` is the
    // time since the previous frame. Leaves trails shared and allocates only
    // when the table has grown beyond any size it had before.
    void step(double now, double dt);
    // Better model name and route codes from the followed flight's details;
    // empty arguments leave the fields as they are.
    void enrichMetadata(const QString &id, const QString &fullModelName, const QString &originIATA,
                        const QString &destinationIATA);
    void clear(); // the timeout stays

    const QHash<QString, SmoothedAircraft> &aircraftByID() const { return m_aircraftByID; }

    double staleTimeoutSeconds = 20.0;
    // Far more than any real sky holds (a busy 250-mile circle has about 2,000);
    // it bounds memory and the time per frame whatever a feed reports.
    qsizetype maxTrackedAircraft = 20000;

private:
    QHash<QString, SmoothedAircraft> m_aircraftByID;

    // step()'s trigonometry of each aircraft's last report (position in the
    // table's order), recomputed only when that report's latitude or track
    // differ: at most one entry per tracked aircraft (maxTrackedAircraft).
    struct StepTrig
    {
        double obsLat = qQNaN();
        double obsTrackDeg = qQNaN();
        double cosTrack = 0;
        double sinTrack = 0;
        double metresPerDegreeLon = 0;
    };
    std::vector<StepTrig> m_stepTrig;

    // The trails whose block the last poll filled (records of the table as it
    // was then: dropped at every change of the table), and how many of them
    // each frame moves to their next block. At most one entry per record.
    std::vector<SmoothedAircraft *> m_fullTrails;
    qsizetype m_trailGrowthPerFrame = 0;
};
