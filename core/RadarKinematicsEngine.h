#pragma once

#include "LiveAircraftObservation.h"
#include "SmoothedAircraft.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtNumeric>
#include <vector>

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
};
