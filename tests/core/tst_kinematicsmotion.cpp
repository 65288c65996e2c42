// RadarKinematicsEngine between reports: smoothing towards the report, dead
// reckoning, altitude and track prediction, rotors, and trails kept shared.

#include "KinematicsReports.h"

#include <QTest>

// Tests of RadarKinematicsEngine::step, which moves each aircraft's render values towards a target
// predicted from its last report; settle(), near(), report(), withId() and only() come from
// KinematicsReports.h.
class tst_KinematicsMotion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One frame towards a second report that moved every observed value; the
    // frame runs at the report's time, so the target is the report itself.
    void smoothingFractions_data()
    {
        // Columns are the fractions of the remaining gap closed in one frame by position (also
        // used for speed), altitude and track.
        QTest::addColumn<double>("dt");
        QTest::addColumn<double>("aPos");
        QTest::addColumn<double>("aAlt");
        QTest::addColumn<double>("aTrack");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Each fraction equals 1 - exp(-k * dt), with k of 20/11 per second for position, 2 for
        // altitude and 2.5 for track; e.g. 0.05 s gives 1 - e^-0.1 ≈ 0.0952 for altitude.
        QTest::newRow("1/60 s") << 1.0 / 60 << 0.02984849630336983 << 0.0327838995179941
                                << 0.040810542890861834;
        QTest::newRow("0.05 s") << 0.05 << 0.0868992837177377 << 0.09516258196404048
                                << 0.11750309741540454;
        // Frames longer than 0.05 s count as 0.05 s.
        QTest::newRow("1 s is one 0.05 s step")
            << 1.0 << 0.0868992837177377 << 0.09516258196404048 << 0.11750309741540454;
        // NaN is treated like a long frame.
        QTest::newRow("not a number is one 0.05 s step")
            << nan << 0.0868992837177377 << 0.09516258196404048 << 0.11750309741540454;
        // Zero or negative frames count as 1 ms: 1 - e^-0.002 ≈ 0.001998 for altitude.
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
        // Starting from all zeros makes each rendered value the fraction times the report's value,
        // e.g. longitude 2 gives 2 * aPos; the 20 s gap lies outside the 0.8 to 12 s window, so no
        // acceleration enters the target.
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
        // dLat and dLon are the expected offsets from the report after settling at 100 + tau.
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("speedKts");
        QTest::addColumn<double>("trackDeg");
        QTest::addColumn<double>("tau");
        QTest::addColumn<double>("dLat");
        QTest::addColumn<double>("dLon");

        // 360 kt is 360 × 0.5144444 = 185.2 m/s; over 2 s that is 370.4 m, and 370.4 / 111132 ≈
        // 0.003333 degrees of latitude.
        QTest::newRow("north 2 s") << 0.0 << 360.0 << 0.0 << 2.0 << 0.0033329731130547456 << 0.0;
        // Projection stops 8.5 s past the report, as the 60 s row shows with the same offset.
        QTest::newRow("east 8.5 s") << 0.0 << 360.0 << 90.0 << 8.5 << 0.0 << 0.01414121329500539;
        QTest::newRow("east capped at 8.5 s")
            << 0.0 << 360.0 << 90.0 << 60.0 << 0.0 << 0.01414121329500539;
        // At 60N the same eastward distance spans twice the degrees it would at the equator, 1 /
        // cos 60°.
        QTest::newRow("east at 60N") << 60.0 << 300.0 << 90.0 << 3.0 << 0.0 << 0.008318360761767875;
        // Near the pole the cosine is floored at 0.08, so longitude offsets stay bounded.
        QTest::newRow("east near the pole uses 0.08")
            << 89.5 << 300.0 << 90.0 << 3.0 << 0.0 << 0.05198975476104923;
        QTest::newRow("north-east at 40N")
            << 40.0 << 100.0 << 45.0 << 4.0 << 0.0013093154943074714 << 0.0017063034675039383;
        // The row's own formula is the expected change: 3 kt is the slowest speed projected
        // forward.
        QTest::newRow("3 kt moves")
            << 0.0 << 3.0 << 0.0 << 8.5 << 3 * 0.5144444 * 8.5 / 111132 << 0.0;
        // Below 3 kt the target stays on the report.
        QTest::newRow("2.9 kt holds") << 0.0 << 2.9 << 0.0 << 8.5 << 0.0 << 0.0;
        // A negative age, with the report time after now, predicts no movement.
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
        // With zero acceleration and vertical rate, the speed and altitude targets equal the
        // report.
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
        // 192 to 200 kt over 2 s is 4 kt/s, averaged with the starting zero to give 2.
        QCOMPARE(only(engine).obsAccelKtsPerSec, 2.0);
        settle(engine, 7);
        const SmoothedAircraft &a = only(engine);
        // 203 kt × 0.5144444 × 5 s ≈ 522.2 m, and 522.2 / 111132 ≈ 0.0046986 degrees north.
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
        // 2 kt is below the 3 kt threshold, so the target is the second report itself, not a
        // projected point.
        engine.ingest({report(10, 20, 300, 2, 90)}, 0);
        engine.ingest({report(10.01, 20.01, 300, 2, 90)}, 2.6);
        // One 1/60 s frame closes only about 3 % of the 0.01 degree gap, about 0.0003 degrees.
        engine.step(8, 1.0 / 60);
        QVERIFY(only(engine).renderLat > 10 && only(engine).renderLat < 10.001);
        settle(engine, 8);
        // Settling lands exactly on the report.
        QVERIFY(near(only(engine).renderLat, 10.01, 1e-12));
        QVERIFY(near(only(engine).renderLon, 20.01, 1e-12));
    }

    void altitudePrediction_data()
    {
        QTest::addColumn<double>("altFt");
        QTest::addColumn<double>("vRateFpm");
        QTest::addColumn<double>("tau");
        QTest::addColumn<double>("expected");

        // 1200 fpm is 20 ft/s, so 2 s adds 40 ft; the climb counts for at most 4 s, giving 80 ft
        // at 10 s.
        QTest::newRow("climb 1200 fpm, 2 s") << 10000.0 << 1200.0 << 2.0 << 10040.0;
        QTest::newRow("climb 1200 fpm, held at 4 s") << 10000.0 << 1200.0 << 10.0 << 10080.0;
        // The offset from the reported altitude is limited to 160 ft either way.
        QTest::newRow("descent 6000 fpm, at most 160 ft") << 10000.0 << -6000.0 << 4.0 << 9840.0;
        QTest::newRow("climb 6000 fpm, at most 160 ft") << 10000.0 << 6000.0 << 1.9 << 10160.0;
        // The target altitude is never below 0 ft.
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

        // From 350 the short way to 10 is +20 degrees; with the 1/60 s track fraction 0.0408105
        // that gives 350 + 0.8162.
        QTest::newRow("350 towards 10 passes 0") << 350.0 << 10.0 << 1.0 / 60 << 350.8162108578172;
        QTest::newRow("10 towards 350 passes 0") << 10.0 << 350.0 << 1.0 / 60 << 9.183789142182764;
        // From 0.1 towards 350 is -10.1 degrees: 0.1 - 10.1 × 0.1175031 = -1.0868, wrapped by
        // adding 360 to give 358.9132.
        QTest::newRow("negative remainder plus 360") << 0.1 << 350.0 << 0.05 << 358.91321871610444;
        // An exact half-turn keeps its sign: +180 turns right to 180 × 0.1175031 = 21.1506, and
        // -180 turns left to 180 - 21.1506.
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
        // At time 3, the second report's own time, the target track is the reported one.
        engine.step(3, dt);
        QVERIFY2(near(only(engine).renderTrackDeg, expected, 1e-9),
                 qPrintable(QString::number(only(engine).renderTrackDeg, 'g', 17)));
    }

    void trackNeverCrossesTheLongWay()
    {
        RadarKinematicsEngine engine;
        // At 0 kt a non-zero track is taken, so the target moves from 350 to 10.
        engine.ingest({report(10, 20, 3000, 0, 350)}, 0);
        engine.ingest({report(10, 20, 3000, 0, 10)}, 3);
        // 600 frames of 1/60 s are 10 s at a fixed now of 3; every frame must stay on the
        // 20-degree arc through 0.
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
        // R44 makes this record a helicopter; the other aircraft keeps report()'s B738.
        heli.typeCode = QStringLiteral("R44");
        engine.ingest({heli, report(11, 21, 500, 60, 0)}, 0);
        // Copied by value, so it keeps the phase from before the step.
        const SmoothedAircraft before = engine.aircraftByID().value(QStringLiteral("A1B2C3"));
        const double planePhase = engine.aircraftByID().value(QStringLiteral("4CA1F2")).rotorPhase;
        QCOMPARE(before.silhouette, AircraftSilhouette::helicopter);

        engine.step(0, 1.0 / 60);
        const double after = engine.aircraftByID().value(QStringLiteral("A1B2C3")).rotorPhase;
        // The phase advances 11 rad/s, 11/60 per 1/60 s frame, wrapped into [0, 2π).
        QVERIFY(near(after, std::fmod(before.rotorPhase + 11.0 / 60, 2 * std::numbers::pi), 1e-12));
        // The plane's phase does not move.
        QCOMPARE(engine.aircraftByID().value(QStringLiteral("4CA1F2")).rotorPhase, planePhase);

        engine.step(0, 1.0); // one 0.05 s step: 0.55 rad
        QVERIFY(near(engine.aircraftByID().value(QStringLiteral("A1B2C3")).rotorPhase,
                     std::fmod(after + 0.55, 2 * std::numbers::pi), 1e-12));
        // Repeated steps keep the phase inside [0, 2π).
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
        // 64 ids, A00000 to A0003F, in upper-case hex.
        for (int i = 0; i < 64; ++i)
            batch.append(withId(report(10, 20), QString::number(0xA00000 + i, 16).toUpper()));
        engine.ingest(batch, 0);
        QSet<double> phases;
        for (const SmoothedAircraft &a : engine.aircraftByID())
            phases.insert(a.rotorPhase);
        // More than half distinct shows the starting phase varies between aircraft, even though
        // position and time are the same for all and only the id differs.
        QVERIFY(phases.size() > 32);
    }

    void malformedReportDoesNotFreezeTheAircraft()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        RadarKinematicsEngine engine;
        engine.ingest({report(10, 20, 3000, 200, 90)}, 0);
        // NaN altitude, speed, track and vertical rate.
        engine.ingest({report(10, 20.01, nan, nan, nan, nan)}, 2);
        // A NaN speed must not turn the acceleration into NaN.
        QVERIFY(std::isfinite(only(engine).obsAccelKtsPerSec));
        settle(engine, 3);
        engine.ingest({report(10, 20.02, 3000, 200, 90)}, 4);
        // The next valid report, 2 s later, gives an estimate of exactly 0.
        QCOMPARE(only(engine).obsAccelKtsPerSec, 0.0);
        // Settling brings every render value back to the valid report, so no NaN remains in them.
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
        // Address of the trail's storage, taken before any copy.
        const TrailPoint *trailData = only(engine).liveTrail.constData();

        // A reader's copy of the whole map, like the one the view model takes each frame.
        const QHash<QString, SmoothedAircraft> heldByReader = engine.aircraftByID();
        engine.step(2.5, 1.0 / 60);
        // Equal pointers show the step wrote render fields without detaching the trail, both in
        // the engine and in the reader's copy.
        QCOMPARE(only(engine).liveTrail.constData(), trailData);
        QCOMPARE(heldByReader.cbegin()->liveTrail.constData(), trailData);
        // The copy is a snapshot: the engine's render longitude moved on while the copy's stayed.
        QVERIFY(only(engine).renderLon != heldByReader.cbegin()->renderLon);
    }
};

// Runs the tests without a QApplication; the moc include supplies the meta-object code for this
// file's Q_OBJECT class.
QTEST_APPLESS_MAIN(tst_KinematicsMotion)
#include "tst_kinematicsmotion.moc"
