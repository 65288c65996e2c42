#pragma once

#include "LiveAircraftObservation.h"
#include "SmoothedAircraft.h"

#include <QHash>
#include <QList>
#include <QString>

// Turns sparse feed batches into smooth per-frame motion. Main thread only.
class RadarKinematicsEngine
{
public:
    RadarKinematicsEngine() = default;

    void ingest(const QList<LiveAircraftObservation> &observations, double now);
    void step(double now, double dt);
    void enrichMetadata(const QString &id, const QString &fullModelName, const QString &originIATA,
                        const QString &destinationIATA);
    void clear();

    const QHash<QString, SmoothedAircraft> &aircraftByID() const { return m_aircraftByID; }

    double staleTimeoutSeconds = 20.0;

private:
    QHash<QString, SmoothedAircraft> m_aircraftByID;
};
