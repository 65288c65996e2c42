#pragma once

// Reports and checks shared by the kinematics engine tests.

#include "RadarKinematicsEngine.h"
#include "RecordStrings.h"

#include <QTest>
#include <cmath>
#include <limits>
#include <numbers>

inline LiveAircraftObservation report(double lat, double lon, double altFt = 10000,
                                      double speedKts = 0, double trackDeg = 0, double vRateFpm = 0)
{
    LiveAircraftObservation o;
    o.id = QStringLiteral("4CA1F2");
    o.lat = lat;
    o.lon = lon;
    o.altitudeFt = altFt;
    o.groundSpeedKts = speedKts;
    o.trackDeg = trackDeg;
    o.verticalRateFpm = vRateFpm;
    o.typeCode = QStringLiteral("B738");
    return o;
}

inline LiveAircraftObservation withId(LiveAircraftObservation o, const QString &id)
{
    o.id = id;
    return o;
}

// The one aircraft the engine tracks; fails the test when it tracks none or several.
inline const SmoothedAircraft &only(const RadarKinematicsEngine &engine)
{
    if (engine.aircraftByID().size() != 1) {
        QTest::qFail("the engine should track exactly one aircraft", __FILE__, __LINE__);
        static const SmoothedAircraft none;
        return none;
    }
    return *engine.aircraftByID().cbegin();
}

// Enough 0.05 s steps at a fixed `now` to settle every rendered value on its target.
inline void settle(RadarKinematicsEngine &engine, double now)
{
    for (int i = 0; i < 1000; ++i)
        engine.step(now, 0.05);
}

inline bool near(double actual, double expected, double tolerance)
{
    return std::abs(actual - expected) <= tolerance;
}
