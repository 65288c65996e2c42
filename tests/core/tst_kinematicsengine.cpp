#include "RadarKinematicsEngine.h"
#include "RecordStrings.h"

#include <QTest>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

LiveAircraftObservation report(double lat, double lon, double altFt = 10000, double speedKts = 0,
                               double trackDeg = 0, double vRateFpm = 0)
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

LiveAircraftObservation withId(LiveAircraftObservation o, const QString &id)
{
    o.id = id;
    return o;
}

// The one aircraft the engine tracks; fails the test when it tracks none or several.
const SmoothedAircraft &only(const RadarKinematicsEngine &engine)
{
    if (engine.aircraftByID().size() != 1) {
        QTest::qFail("the engine should track exactly one aircraft", __FILE__, __LINE__);
        static const SmoothedAircraft none;
        return none;
    }
    return *engine.aircraftByID().cbegin();
}

// Enough 0.05 s steps at a fixed `now` to settle every rendered value on its target.
void settle(RadarKinematicsEngine &engine, double now)
{
    for (int i = 0; i < 1000; ++i)
        engine.step(now, 0.05);
}

bool near(double actual, double expected, double tolerance)
{
    return std::abs(actual - expected) <= tolerance;
}

} // namespace

class tst_KinematicsEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstReportCreatesRecord()
    {
        RadarKinematicsEngine engine;
        QCOMPARE(engine.staleTimeoutSeconds, 20.0);
        LiveAircraftObservation o = report(51.5, -0.2, 12000, 1.0, 0.0, -640);
        o.callsign = QStringLiteral("BAW12");
        o.squawk = QStringLiteral("7000");
        o.observedAt = 999; // not used by the engine
        engine.ingest({o}, 100.0);

        const SmoothedAircraft &a = only(engine);
        QCOMPARE(a.id, QStringLiteral("4CA1F2"));
        QVERIFY(!a.fr24Id.has_value());
        QCOMPARE(a.obsLat, 51.5);
        QCOMPARE(a.obsLon, -0.2);
        QCOMPARE(a.obsAltFt, 12000.0);
        QCOMPARE(a.obsSpeedKts, 1.0);
        QCOMPARE(a.obsTrackDeg, 0.0); // a new record takes even a slow zero track
        QCOMPARE(a.obsVRateFpm, -640.0);
        QCOMPARE(a.obsAccelKtsPerSec, 0.0);
        QCOMPARE(a.lastPacketTime, 100.0);
        QCOMPARE(a.renderLat, 51.5);
        QCOMPARE(a.renderLon, -0.2);
        QCOMPARE(a.renderAltFt, 12000.0);
        QCOMPARE(a.renderSpeedKts, 1.0);
        QCOMPARE(a.renderTrackDeg, 0.0);
        QVERIFY(a.rotorPhase >= 0.0 && a.rotorPhase <= 255 * 0.024 + 1e-12);
        QCOMPARE(a.typeCode, QStringLiteral("B738"));
        QCOMPARE(a.callsign, QStringLiteral("BAW12"));
        QCOMPARE(a.squawk, QStringLiteral("7000"));
        QCOMPARE(a.liveTrail, Trail({TrailPoint{51.5, -0.2, 12000, 100.0}}));
    }

    // Reports at the given times and speeds; the last column is the final estimate.
    void acceleration_data()
    {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QList<double>>("speeds");
        QTest::addColumn<double>("expected");

        QTest::newRow("2 s, +4 kt") << QList<double>{0, 2} << QList<double>{200, 204} << 1.0;
        QTest::newRow("+100 kt clamped") << QList<double>{0, 2} << QList<double>{200, 300} << 3.5;
        QTest::newRow("-100 kt clamped") << QList<double>{0, 2} << QList<double>{300, 200} << -3.5;
        QTest::newRow("gap exactly 0.8 s")
            << QList<double>{0, 0.8} << QList<double>{200, 201.6} << 1.0;
        QTest::newRow("gap exactly 12 s") << QList<double>{0, 12} << QList<double>{200, 224} << 1.0;
        QTest::newRow("gap 12.5 s ignores the speeds")
            << QList<double>{0, 12.5} << QList<double>{200, 300} << 0.0;
        QTest::newRow("0.5 s after an estimate of 1 halves it")
            << QList<double>{0, 2, 2.5} << QList<double>{200, 204, 300} << 0.5;
        QTest::newRow("15 s after an estimate of 1 halves it")
            << QList<double>{0, 2, 17} << QList<double>{200, 204, 100} << 0.5;
        QTest::newRow("running mean")
            << QList<double>{0, 2, 4} << QList<double>{200, 204, 208} << 1.5;
        QTest::newRow("same batch time")
            << QList<double>{0, 2, 2} << QList<double>{200, 204, 300} << 0.5;
    }

    void acceleration()
    {
        QFETCH(QList<double>, times);
        QFETCH(QList<double>, speeds);
        QFETCH(double, expected);

        RadarKinematicsEngine engine;
        for (qsizetype i = 0; i < times.size(); ++i)
            engine.ingest({report(40, -74, 5000, speeds[i], 90)}, times[i]);
        QCOMPARE(only(engine).obsAccelKtsPerSec, expected);
    }

    void trackAcceptance_data()
    {
        QTest::addColumn<double>("speedKts");
        QTest::addColumn<double>("trackDeg");
        QTest::addColumn<double>("expected");

        QTest::newRow("1 kt, zero track kept") << 1.0 << 0.0 << 90.0;
        QTest::newRow("1.99 kt, 0.01 deg kept") << 1.99 << 0.01 << 90.0;
        QTest::newRow("2 kt, zero track accepted") << 2.0 << 0.0 << 0.0;
        QTest::newRow("1 kt, 0.02 deg accepted") << 1.0 << 0.02 << 0.02;
        QTest::newRow("stationary, real track accepted") << 0.0 << 45.0 << 45.0;
    }

    void trackAcceptance()
    {
        QFETCH(double, speedKts);
        QFETCH(double, trackDeg);
        QFETCH(double, expected);

        RadarKinematicsEngine engine;
        engine.ingest({report(40, -74, 500, 80, 90)}, 0);
        engine.ingest({report(40, -74, 500, speedKts, trackDeg)}, 3);
        QCOMPARE(only(engine).obsTrackDeg, expected);
        QCOMPARE(only(engine).obsSpeedKts, speedKts);
    }

    void trailSpacingIsMeasuredFromTheLastPoint()
    {
        // 0.04 mi is 0.000579 degrees of latitude.
        RadarKinematicsEngine engine;
        engine.ingest({report(10.0, 20.0)}, 0);
        engine.ingest({report(10.0003, 20.0)}, 1); // 0.021 mi: nothing
        QCOMPARE(only(engine).liveTrail.size(), 1);
        QCOMPARE(only(engine).obsLat, 10.0003);    // the observation itself is still taken
        engine.ingest({report(10.0006, 20.0)}, 2); // 0.041 mi from the last trail point
        QCOMPARE(only(engine).liveTrail.size(), 2);
        QCOMPARE(only(engine).liveTrail.last(), (TrailPoint{10.0006, 20.0, 10000, 2}));
        engine.ingest({report(10.0011, 20.0)}, 3); // 0.0345 mi: nothing
        QCOMPARE(only(engine).liveTrail.size(), 2);
    }

    void trailKeepsTheLatest220Points_data()
    {
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("firstIndex");

        QTest::newRow("219 moves fill it") << 219 << 220 << 0;
        QTest::newRow("220 moves drop one") << 220 << 220 << 1;
        QTest::newRow("230 moves drop eleven") << 230 << 220 << 11;
    }

    void trailKeepsTheLatest220Points()
    {
        QFETCH(int, moves);
        QFETCH(int, size);
        QFETCH(int, firstIndex);

        RadarKinematicsEngine engine;
        for (int i = 0; i <= moves; ++i) // point i at 0.069 mi steps, reported at time i
            engine.ingest({report(0.001 * i, 0)}, i);
        const Trail &trail = only(engine).liveTrail;
        QCOMPARE(trail.size(), size);
        QCOMPARE(trail.first().timestamp, double(firstIndex));
        QCOMPARE(trail.last().timestamp, double(moves));
        for (qsizetype i = 1; i < trail.size(); ++i)
            QCOMPARE(trail[i].timestamp, trail[i - 1].timestamp + 1);
    }

    void staleRemoval_data()
    {
        QTest::addColumn<double>("timeout");
        QTest::addColumn<double>("reportedAt");
        QTest::addColumn<double>("ingestAt");
        QTest::addColumn<bool>("kept");

        QTest::newRow("19.9 s") << 20.0 << 100.5 << 120.4 << true;
        QTest::newRow("exactly 20 s stays") << 20.0 << 100.5 << 120.5 << true;
        QTest::newRow("just over 20 s") << 20.0 << 100.5 << 120.5001 << false;
        QTest::newRow("an hour") << 20.0 << 100.5 << 3700.5 << false;
        QTest::newRow("clock went back") << 20.0 << 100.5 << 50.0 << true;
        QTest::newRow("now not a number")
            << 20.0 << 100.5 << std::numeric_limits<double>::quiet_NaN() << false;
        QTest::newRow("shorter timeout") << 5.0 << 100.5 << 106.0 << false;
        QTest::newRow("exactly the shorter timeout") << 5.0 << 100.5 << 105.5 << true;
    }

    void staleRemoval()
    {
        QFETCH(double, timeout);
        QFETCH(double, reportedAt);
        QFETCH(double, ingestAt);
        QFETCH(bool, kept);

        RadarKinematicsEngine engine;
        engine.staleTimeoutSeconds = timeout;
        engine.ingest({report(10, 20)}, reportedAt);
        // An empty batch is enough to drop stale aircraft.
        engine.ingest({}, ingestAt);
        QCOMPARE(engine.aircraftByID().contains(QStringLiteral("4CA1F2")), kept);
    }

    void staleRemovalSparesTheBatchJustIngested()
    {
        RadarKinematicsEngine engine;
        engine.ingest({report(10, 20), withId(report(11, 21), QStringLiteral("A00001"))}, 0);
        engine.ingest({withId(report(11.5, 21), QStringLiteral("A00001"))}, 30);
        QCOMPARE(engine.aircraftByID().keys(), QList<QString>{QStringLiteral("A00001")});
    }

    void reappearingAircraftStartsAfresh()
    {
        RadarKinematicsEngine engine;
        engine.ingest({report(10, 20, 9000, 200, 90)}, 0);
        engine.ingest({report(10, 20.05, 9000, 204, 90)}, 2);
        QCOMPARE(only(engine).obsAccelKtsPerSec, 1.0);
        QCOMPARE(only(engine).liveTrail.size(), 2);
        settle(engine, 2);

        engine.ingest({}, 30); // gone
        QVERIFY(engine.aircraftByID().isEmpty());
        engine.ingest({report(12, 22, 3000, 150, 180)}, 31);
        const SmoothedAircraft &a = only(engine);
        QCOMPARE(a.obsAccelKtsPerSec, 0.0);
        QCOMPARE(a.liveTrail.size(), 1);
        QCOMPARE(a.renderLat, 12.0);
        QCOMPARE(a.renderLon, 22.0);
        QCOMPARE(a.renderTrackDeg, 180.0);
    }

    void sameIdTwiceInOneBatch()
    {
        RadarKinematicsEngine engine;
        LiveAircraftObservation first = report(10, 20, 9000, 300, 90);
        first.callsign = QStringLiteral("DLH4AB");
        LiveAircraftObservation second = report(10.01, 20, 9100, 310, 95);
        engine.ingest({first, second}, 5);
        const SmoothedAircraft &a = only(engine);
        QCOMPARE(a.obsLat, 10.01);
        QCOMPARE(a.obsTrackDeg, 95.0);
        QCOMPARE(a.obsAccelKtsPerSec, 0.0); // no time between them
        QCOMPARE(a.callsign, QStringLiteral("DLH4AB"));
        QCOMPARE(a.renderLat, 10.0); // rendered state stays with the creating report
        QCOMPARE(a.liveTrail.size(), 2);
    }

    void metadataMerge()
    {
        RadarKinematicsEngine engine;
        LiveAircraftObservation o = report(10, 20);
        o.fr24Id = QStringLiteral("3a4b5c6d");
        o.callsign = QStringLiteral("SWR123");
        o.flightNumber = QStringLiteral("LX123");
        o.registration = QStringLiteral("HB-JVA");
        o.originIATA = QStringLiteral("ZRH");
        o.destinationIATA = QStringLiteral("LHR");
        o.airlineCode = QStringLiteral("SWR");
        o.squawk = QStringLiteral("1000");
        engine.ingest({o}, 0);

        // Nothing reported this time: everything known stays.
        LiveAircraftObservation blank = report(10, 20);
        blank.typeCode.clear();
        blank.fr24Id = QString();
        engine.ingest({blank}, 3);
        SmoothedAircraft a = only(engine);
        QCOMPARE(a.fr24Id, std::optional<QString>(QStringLiteral("3a4b5c6d")));
        QCOMPARE(a.typeCode, QStringLiteral("B738"));
        QCOMPARE(a.callsign, QStringLiteral("SWR123"));
        QCOMPARE(a.flightNumber, QStringLiteral("LX123"));
        QCOMPARE(a.registration, QStringLiteral("HB-JVA"));
        QCOMPARE(a.originIATA, QStringLiteral("ZRH"));
        QCOMPARE(a.destinationIATA, QStringLiteral("LHR"));
        QCOMPARE(a.airlineCode, QStringLiteral("SWR"));
        QCOMPARE(a.squawk, QStringLiteral("1000"));

        blank.fr24Id.reset();
        engine.ingest({blank}, 6);
        QCOMPARE(only(engine).fr24Id, std::optional<QString>(QStringLiteral("3a4b5c6d")));

        // New values win.
        LiveAircraftObservation changed = report(10, 20);
        changed.typeCode = QStringLiteral("A20N");
        changed.fr24Id = QStringLiteral("3a4b5c70");
        changed.squawk = QStringLiteral("7700");
        changed.destinationIATA = QStringLiteral("GVA");
        engine.ingest({changed}, 9);
        a = only(engine);
        QCOMPARE(a.fr24Id, std::optional<QString>(QStringLiteral("3a4b5c70")));
        QCOMPARE(a.typeCode, QStringLiteral("A20N"));
        QCOMPARE(a.squawk, QStringLiteral("7700"));
        QCOMPARE(a.destinationIATA, QStringLiteral("GVA"));
        QCOMPARE(a.originIATA, QStringLiteral("ZRH"));
    }

    void genericTypeIsUpgraded()
    {
        RadarKinematicsEngine engine;
        LiveAircraftObservation categoryOnly = report(10, 20);
        categoryOnly.typeCode.clear();
        categoryOnly.adsbCategory = QStringLiteral("A1");
        engine.ingest({categoryOnly}, 0);
        QCOMPARE(only(engine).typeCode, QStringLiteral("LGT"));

        LiveAircraftObservation typed = report(10, 20);
        typed.typeCode = QStringLiteral("C172");
        engine.ingest({typed}, 3);
        QCOMPARE(only(engine).typeCode, QStringLiteral("C172"));
        QCOMPARE(only(engine).modelName, QStringLiteral("Cessna 172 Skyhawk"));
        QCOMPARE(only(engine).silhouette, AircraftSilhouette::lightProp);

        // A later category-only report does not downgrade the known type.
        engine.ingest({categoryOnly}, 6);
        QCOMPARE(only(engine).typeCode, QStringLiteral("C172"));
        QCOMPARE(only(engine).modelName, QStringLiteral("Cessna 172 Skyhawk"));
    }

    void enrichMetadata()
    {
        RadarKinematicsEngine engine;
        LiveAircraftObservation o = report(10, 20);
        o.originIATA = QStringLiteral("JFK");
        engine.ingest({o}, 0);
        const QString catalogName = only(engine).modelName;

        engine.enrichMetadata(QStringLiteral("4CA1F2"), QString(), QStringLiteral("EWR"),
                              QStringLiteral("SFO"));
        QCOMPARE(only(engine).modelName, catalogName);
        QCOMPARE(only(engine).originIATA, QStringLiteral("EWR"));
        QCOMPARE(only(engine).destinationIATA, QStringLiteral("SFO"));

        engine.enrichMetadata(QStringLiteral("4CA1F2"), QStringLiteral("Boeing 737-8 MAX"),
                              QString(), QString());
        QCOMPARE(only(engine).modelName, QStringLiteral("Boeing 737-8 MAX"));
        QCOMPARE(only(engine).originIATA, QStringLiteral("EWR"));
        QCOMPARE(only(engine).typeCode, QStringLiteral("B738"));

        engine.enrichMetadata(QStringLiteral("ABCDEF"), QStringLiteral("X"), QStringLiteral("Y"),
                              QStringLiteral("Z"));
        QCOMPARE(engine.aircraftByID().size(), 1);
        QVERIFY(!engine.aircraftByID().contains(QStringLiteral("ABCDEF")));

        // A report without route codes or type keeps the enrichment ...
        LiveAircraftObservation plain = report(10, 20);
        plain.typeCode.clear();
        engine.ingest({plain}, 3);
        QCOMPARE(only(engine).modelName, QStringLiteral("Boeing 737-8 MAX"));
        QCOMPARE(only(engine).destinationIATA, QStringLiteral("SFO"));
        // ... a report with a type code re-resolves the model name.
        engine.ingest({report(10, 20)}, 6);
        QCOMPARE(only(engine).modelName, catalogName);
    }

    void clearKeepsTheTimeout()
    {
        RadarKinematicsEngine engine;
        engine.staleTimeoutSeconds = 7;
        engine.ingest({report(10, 20), withId(report(1, 2), QStringLiteral("A00001"))}, 0);
        engine.clear();
        QVERIFY(engine.aircraftByID().isEmpty());
        QCOMPARE(engine.staleTimeoutSeconds, 7.0);
    }

    // One frame towards a second report that moved every observed value; the
    // frame runs at the report's time, so the target is the report itself.
    void smoothingFractions_data()
    {
        QTest::addColumn<double>("dt");
        QTest::addColumn<double>("aPos");
        QTest::addColumn<double>("aAlt");
        QTest::addColumn<double>("aTrack");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("1/60 s") << 1.0 / 60 << 0.02984849630336983 << 0.0327838995179941
                                << 0.040810542890861834;
        QTest::newRow("0.05 s") << 0.05 << 0.0868992837177377 << 0.09516258196404048
                                << 0.11750309741540454;
        QTest::newRow("1 s is one 0.05 s step")
            << 1.0 << 0.0868992837177377 << 0.09516258196404048 << 0.11750309741540454;
        QTest::newRow("not a number is one 0.05 s step")
            << nan << 0.0868992837177377 << 0.09516258196404048 << 0.11750309741540454;
        QTest::newRow("zero is 1 ms")
            << 0.0 << 0.0018165299269177204 << 0.001998001332666921 << 0.0024968776025399153;
        QTest::newRow("negative is 1 ms")
            << -0.5 << 0.0018165299269177204 << 0.001998001332666921 << 0.0024968776025399153;
    }

    void smoothingFractions()
    {
        QFETCH(double, dt);
        QFETCH(double, aPos);
        QFETCH(double, aAlt);
        QFETCH(double, aTrack);

        RadarKinematicsEngine engine;
        engine.ingest({report(0, 0, 0, 0, 0)}, 0);
        engine.ingest({report(1, 2, 1000, 100, 90)}, 20);
        engine.step(20, dt);

        const SmoothedAircraft &a = only(engine);
        QVERIFY(near(a.renderLat, aPos, 1e-12));
        QVERIFY(near(a.renderLon, 2 * aPos, 1e-12));
        QVERIFY(near(a.renderSpeedKts, 100 * aPos, 1e-10));
        QVERIFY(near(a.renderAltFt, 1000 * aAlt, 1e-9));
        QVERIFY(near(a.renderTrackDeg, 90 * aTrack, 1e-10));
        // Only the rendered state moves.
        QCOMPARE(a.obsLat, 1.0);
        QCOMPARE(a.obsSpeedKts, 100.0);
        QCOMPARE(a.lastPacketTime, 20.0);
    }

    // Targets reached after settling at `tau` seconds past a single report.
    void deadReckoning_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("speedKts");
        QTest::addColumn<double>("trackDeg");
        QTest::addColumn<double>("tau");
        QTest::addColumn<double>("dLat");
        QTest::addColumn<double>("dLon");

        QTest::newRow("north 2 s") << 0.0 << 360.0 << 0.0 << 2.0 << 0.0033329731130547456 << 0.0;
        QTest::newRow("east 8.5 s") << 0.0 << 360.0 << 90.0 << 8.5 << 0.0 << 0.01414121329500539;
        QTest::newRow("east capped at 8.5 s")
            << 0.0 << 360.0 << 90.0 << 60.0 << 0.0 << 0.01414121329500539;
        QTest::newRow("east at 60N") << 60.0 << 300.0 << 90.0 << 3.0 << 0.0 << 0.008318360761767875;
        QTest::newRow("east near the pole uses 0.08")
            << 89.5 << 300.0 << 90.0 << 3.0 << 0.0 << 0.05198975476104923;
        QTest::newRow("north-east at 40N")
            << 40.0 << 100.0 << 45.0 << 4.0 << 0.0013093154943074714 << 0.0017063034675039383;
        QTest::newRow("3 kt moves")
            << 0.0 << 3.0 << 0.0 << 8.5 << 3 * 0.5144444 * 8.5 / 111132 << 0.0;
        QTest::newRow("2.9 kt holds") << 0.0 << 2.9 << 0.0 << 8.5 << 0.0 << 0.0;
        QTest::newRow("report in the future holds") << 0.0 << 360.0 << 0.0 << -5.0 << 0.0 << 0.0;
    }

    void deadReckoning()
    {
        QFETCH(double, lat);
        QFETCH(double, speedKts);
        QFETCH(double, trackDeg);
        QFETCH(double, tau);
        QFETCH(double, dLat);
        QFETCH(double, dLon);

        RadarKinematicsEngine engine;
        engine.ingest({report(lat, 10, 8000, speedKts, trackDeg)}, 100);
        settle(engine, 100 + tau);
        const SmoothedAircraft &a = only(engine);
        QVERIFY2(near(a.renderLat, lat + dLat, 1e-11),
                 qPrintable(QString::number(a.renderLat, 'g', 17)));
        QVERIFY2(near(a.renderLon, 10 + dLon, 1e-11),
                 qPrintable(QString::number(a.renderLon, 'g', 17)));
        QVERIFY(near(a.renderSpeedKts, speedKts, 1e-9));
        QVERIFY(near(a.renderAltFt, 8000, 1e-9));
    }

    void accelerationInThePrediction()
    {
        // 192 then 200 kt two seconds apart: 2 kt/s. Five seconds later the
        // mean speed is 200 + 0.5 * 2 * 3 = 203 kt, the speed 200 + 2 * 2.5 = 205 kt.
        RadarKinematicsEngine engine;
        engine.ingest({report(10, 20, 3000, 192, 0)}, 0);
        engine.ingest({report(10, 20, 3000, 200, 0)}, 2);
        QCOMPARE(only(engine).obsAccelKtsPerSec, 2.0);
        settle(engine, 7);
        const SmoothedAircraft &a = only(engine);
        QVERIFY(near(a.renderLat, 10 + 0.004698566263542454, 1e-11));
        QVERIFY(near(a.renderLon, 20, 1e-11));
        QVERIFY(near(a.renderSpeedKts, 205, 1e-9));
    }

    void strongDecelerationNeverReverses()
    {
        // 105 then 5 kt: -3.5 kt/s. Mean speed 5 - 5.25 < 0 travels nothing; speed held at 0.
        RadarKinematicsEngine engine;
        engine.ingest({report(10, 20, 3000, 105, 0)}, 0);
        engine.ingest({report(10, 20, 3000, 5, 0)}, 2);
        QCOMPARE(only(engine).obsAccelKtsPerSec, -3.5);
        settle(engine, 10);
        QVERIFY(near(only(engine).renderLat, 10, 1e-12));
        QVERIFY(near(only(engine).renderSpeedKts, 0, 1e-9));
    }

    void slowAircraftConvergesOnTheReport()
    {
        RadarKinematicsEngine engine;
        engine.ingest({report(10, 20, 300, 2, 90)}, 0);
        engine.ingest({report(10.01, 20.01, 300, 2, 90)}, 2.6);
        engine.step(8, 1.0 / 60);
        QVERIFY(only(engine).renderLat > 10 && only(engine).renderLat < 10.001);
        settle(engine, 8);
        QVERIFY(near(only(engine).renderLat, 10.01, 1e-12));
        QVERIFY(near(only(engine).renderLon, 20.01, 1e-12));
    }

    void altitudePrediction_data()
    {
        QTest::addColumn<double>("altFt");
        QTest::addColumn<double>("vRateFpm");
        QTest::addColumn<double>("tau");
        QTest::addColumn<double>("expected");

        QTest::newRow("climb 1200 fpm, 2 s") << 10000.0 << 1200.0 << 2.0 << 10040.0;
        QTest::newRow("climb 1200 fpm, held at 4 s") << 10000.0 << 1200.0 << 10.0 << 10080.0;
        QTest::newRow("descent 6000 fpm, at most 160 ft") << 10000.0 << -6000.0 << 4.0 << 9840.0;
        QTest::newRow("climb 6000 fpm, at most 160 ft") << 10000.0 << 6000.0 << 1.9 << 10160.0;
        QTest::newRow("never below 0 ft") << 100.0 << -6000.0 << 4.0 << 0.0;
        QTest::newRow("report below 0 ft is held at 0") << -50.0 << 0.0 << 1.0 << 0.0;
    }

    void altitudePrediction()
    {
        QFETCH(double, altFt);
        QFETCH(double, vRateFpm);
        QFETCH(double, tau);
        QFETCH(double, expected);

        RadarKinematicsEngine engine;
        engine.ingest({report(10, 20, altFt, 250, 0, vRateFpm)}, 50);
        settle(engine, 50 + tau);
        QVERIFY2(near(only(engine).renderAltFt, expected, 1e-9),
                 qPrintable(QString::number(only(engine).renderAltFt, 'g', 17)));
    }

    void trackTakesTheShorterArc_data()
    {
        QTest::addColumn<double>("fromDeg");
        QTest::addColumn<double>("toDeg");
        QTest::addColumn<double>("dt");
        QTest::addColumn<double>("expected");

        QTest::newRow("350 towards 10 passes 0") << 350.0 << 10.0 << 1.0 / 60 << 350.8162108578172;
        QTest::newRow("10 towards 350 passes 0") << 10.0 << 350.0 << 1.0 / 60 << 9.183789142182764;
        QTest::newRow("negative remainder plus 360") << 0.1 << 350.0 << 0.05 << 358.91321871610444;
        QTest::newRow("exactly 180 ahead turns right") << 0.0 << 180.0 << 0.05 << 21.15055753477282;
        QTest::newRow("exactly 180 behind turns left")
            << 180.0 << 0.0 << 0.05 << 158.84944246522718;
        QTest::newRow("on track") << 90.0 << 90.0 << 0.05 << 90.0;
    }

    void trackTakesTheShorterArc()
    {
        QFETCH(double, fromDeg);
        QFETCH(double, toDeg);
        QFETCH(double, dt);
        QFETCH(double, expected);

        RadarKinematicsEngine engine;
        // 2 kt: slow enough to stay put, fast enough for a zero track to count.
        engine.ingest({report(10, 20, 3000, 2, fromDeg)}, 0);
        engine.ingest({report(10, 20, 3000, 2, toDeg)}, 3);
        engine.step(3, dt);
        QVERIFY2(near(only(engine).renderTrackDeg, expected, 1e-9),
                 qPrintable(QString::number(only(engine).renderTrackDeg, 'g', 17)));
    }

    void trackNeverCrossesTheLongWay()
    {
        RadarKinematicsEngine engine;
        engine.ingest({report(10, 20, 3000, 0, 350)}, 0);
        engine.ingest({report(10, 20, 3000, 0, 10)}, 3);
        for (int i = 0; i < 600; ++i) {
            engine.step(3, 1.0 / 60);
            const double track = only(engine).renderTrackDeg;
            QVERIFY2((track >= 350 && track < 360) || (track >= 0 && track <= 10),
                     qPrintable(QString::number(track)));
        }
        QVERIFY(near(only(engine).renderTrackDeg, 10, 1e-3));
    }

    void rotorTurnsOnlyForHelicopters()
    {
        RadarKinematicsEngine engine;
        LiveAircraftObservation heli = withId(report(10, 20, 500, 60, 0), QStringLiteral("A1B2C3"));
        heli.typeCode = QStringLiteral("R44");
        engine.ingest({heli, report(11, 21, 500, 60, 0)}, 0);
        const SmoothedAircraft before = engine.aircraftByID().value(QStringLiteral("A1B2C3"));
        const double planePhase = engine.aircraftByID().value(QStringLiteral("4CA1F2")).rotorPhase;
        QCOMPARE(before.silhouette, AircraftSilhouette::helicopter);

        engine.step(0, 1.0 / 60);
        const double after = engine.aircraftByID().value(QStringLiteral("A1B2C3")).rotorPhase;
        QVERIFY(near(after, std::fmod(before.rotorPhase + 11.0 / 60, 2 * std::numbers::pi), 1e-12));
        QCOMPARE(engine.aircraftByID().value(QStringLiteral("4CA1F2")).rotorPhase, planePhase);

        engine.step(0, 1.0); // one 0.05 s step: 0.55 rad
        QVERIFY(near(engine.aircraftByID().value(QStringLiteral("A1B2C3")).rotorPhase,
                     std::fmod(after + 0.55, 2 * std::numbers::pi), 1e-12));
        for (int i = 0; i < 100; ++i) {
            engine.step(0, 0.05);
            const double phase = engine.aircraftByID().value(QStringLiteral("A1B2C3")).rotorPhase;
            QVERIFY(phase >= 0 && phase < 2 * std::numbers::pi);
        }
    }

    void rotorPhasesAreSpread()
    {
        RadarKinematicsEngine engine;
        QList<LiveAircraftObservation> batch;
        for (int i = 0; i < 64; ++i)
            batch.append(withId(report(10, 20), QString::number(0xA00000 + i, 16).toUpper()));
        engine.ingest(batch, 0);
        QSet<double> phases;
        for (const SmoothedAircraft &a : engine.aircraftByID())
            phases.insert(a.rotorPhase);
        QVERIFY(phases.size() > 32);
    }

    void malformedReportDoesNotFreezeTheAircraft()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        RadarKinematicsEngine engine;
        engine.ingest({report(10, 20, 3000, 200, 90)}, 0);
        engine.ingest({report(10, 20.01, nan, nan, nan, nan)}, 2);
        QVERIFY(std::isfinite(only(engine).obsAccelKtsPerSec));
        settle(engine, 3);
        engine.ingest({report(10, 20.02, 3000, 200, 90)}, 4);
        QCOMPARE(only(engine).obsAccelKtsPerSec, 0.0);
        settle(engine, 4);
        const SmoothedAircraft &a = only(engine);
        QVERIFY(near(a.renderLon, 20.02, 1e-9));
        QVERIFY(near(a.renderAltFt, 3000, 1e-9));
        QVERIFY(near(a.renderSpeedKts, 200, 1e-9));
        QVERIFY(near(a.renderTrackDeg, 90, 1e-9));
    }

    // The view model copies every record every frame: the step must leave the
    // trails shared, so those copies never deep-copy a trail.
    void stepKeepsTrailsShared()
    {
        RadarKinematicsEngine engine;
        engine.ingest({report(10, 20, 3000, 200, 90)}, 0);
        engine.ingest({report(10, 20.01, 3000, 200, 90)}, 2);
        const TrailPoint *trailData = only(engine).liveTrail.constData();

        const QHash<QString, SmoothedAircraft> heldByReader = engine.aircraftByID();
        engine.step(2.5, 1.0 / 60);
        QCOMPARE(only(engine).liveTrail.constData(), trailData);
        QCOMPARE(heldByReader.cbegin()->liveTrail.constData(), trailData);
        QVERIFY(only(engine).renderLon != heldByReader.cbegin()->renderLon);
    }
};

QTEST_APPLESS_MAIN(tst_KinematicsEngine)
#include "tst_kinematicsengine.moc"
