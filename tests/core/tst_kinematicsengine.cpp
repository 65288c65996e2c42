// RadarKinematicsEngine taking reports: new records, speed and track estimates,
// trails, stale removal and metadata.

#include "KinematicsReports.h"

#include <QTest>

// Tests of RadarKinematicsEngine::ingest and its bookkeeping, using report(), withId() and only()
// from KinematicsReports.h; the assertions show that report() gives id 4CA1F2, type B738, altitude
// 10000 unless told otherwise, and no callsign.
class tst_KinematicsEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstReportCreatesRecord()
    {
        RadarKinematicsEngine engine;
        // A new engine removes aircraft after 20 s without a report.
        QCOMPARE(engine.staleTimeoutSeconds, 20.0);
        // The arguments of report(), as the comparisons below confirm, are latitude, longitude,
        // altitude in ft, speed in kt, track in degrees and vertical rate in fpm.
        LiveAircraftObservation o = report(51.5, -0.2, 12000, 1.0, 0.0, -640);
        o.callsign = QStringLiteral("BAW12");
        o.squawk = QStringLiteral("7000");
        o.observedAt = 999; // not used by the engine
        engine.ingest({o}, 100.0);

        const SmoothedAircraft &a = only(engine);
        QCOMPARE(a.id(), QStringLiteral("4CA1F2"));
        QVERIFY(!a.texts->fr24Id.has_value());
        QCOMPARE(a.obsLat, 51.5);
        QCOMPARE(a.obsLon, -0.2);
        QCOMPARE(a.obsAltFt, 12000.0);
        QCOMPARE(a.obsSpeedKts, 1.0);
        QCOMPARE(a.obsTrackDeg, 0.0); // a new record takes even a slow zero track
        QCOMPARE(a.obsVRateFpm, -640.0);
        // No earlier speed exists, so the acceleration starts at zero.
        QCOMPARE(a.obsAccelKtsPerSec, 0.0);
        QCOMPARE(a.lastPacketTime, 100.0);
        // A new record renders exactly at its report; smoothing only starts with later frames.
        QCOMPARE(a.renderLat, 51.5);
        QCOMPARE(a.renderLon, -0.2);
        QCOMPARE(a.renderAltFt, 12000.0);
        QCOMPARE(a.renderSpeedKts, 1.0);
        QCOMPARE(a.renderTrackDeg, 0.0);
        // The rotor phase is only bounded here, not pinned to a value.
        QVERIFY(a.rotorPhase >= 0.0 && a.rotorPhase <= 255 * 0.024 + 1e-12);
        QCOMPARE(a.texts->typeCode, QStringLiteral("B738"));
        QCOMPARE(a.texts->callsign, QStringLiteral("BAW12"));
        QCOMPARE(a.texts->squawk, QStringLiteral("7000"));
        // The trail starts with the report's point, stamped with the ingest time.
        QCOMPARE(a.liveTrail, Trail({TrailPoint{51.5, -0.2, 12000, 100.0}}));
    }

    // Reports at the given times and speeds; the last column is the final estimate.
    void acceleration_data()
    {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QList<double>>("speeds");
        QTest::addColumn<double>("expected");

        // Rule the rows bear out: a speed change over a gap of 0.8 to 12 s inclusive gives a rate
        // that is averaged half and half with the previous estimate, so +4 kt over 2 s is 2 kt/s
        // and the estimate becomes (0 + 2) / 2 = 1.
        QTest::newRow("2 s, +4 kt") << QList<double>{0, 2} << QList<double>{200, 204} << 1.0;
        // The estimate is held within ±3.5 kt/s.
        QTest::newRow("+100 kt clamped") << QList<double>{0, 2} << QList<double>{200, 300} << 3.5;
        QTest::newRow("-100 kt clamped") << QList<double>{0, 2} << QList<double>{300, 200} << -3.5;
        QTest::newRow("gap exactly 0.8 s")
            << QList<double>{0, 0.8} << QList<double>{200, 201.6} << 1.0;
        QTest::newRow("gap exactly 12 s") << QList<double>{0, 12} << QList<double>{200, 224} << 1.0;
        // Outside the window the speeds are ignored and the estimate is halved; from zero it stays
        // zero.
        QTest::newRow("gap 12.5 s ignores the speeds")
            << QList<double>{0, 12.5} << QList<double>{200, 300} << 0.0;
        // 0.5 s is below the window: the jump to 300 kt counts for nothing and 1 becomes 0.5.
        QTest::newRow("0.5 s after an estimate of 1 halves it")
            << QList<double>{0, 2, 2.5} << QList<double>{200, 204, 300} << 0.5;
        QTest::newRow("15 s after an estimate of 1 halves it")
            << QList<double>{0, 2, 17} << QList<double>{200, 204, 100} << 0.5;
        // The second sample is again 2 kt/s: (1 + 2) / 2 = 1.5.
        QTest::newRow("running mean")
            << QList<double>{0, 2, 4} << QList<double>{200, 204, 208} << 1.5;
        // A zero gap halves the estimate like any other gap outside the window.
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

        // Below 2 kt a track of 0 or 0.01 counts as no track, so the earlier 90 is kept; at 2 kt,
        // or with 0.02 degrees, the report's track is taken.
        QTest::newRow("1 kt, zero track kept") << 1.0 << 0.0 << 90.0;
        QTest::newRow("1.99 kt, 0.01 deg kept") << 1.99 << 0.01 << 90.0;
        QTest::newRow("2 kt, zero track accepted") << 2.0 << 0.0 << 0.0;
        QTest::newRow("1 kt, 0.02 deg accepted") << 1.0 << 0.02 << 0.02;
        // Even at 0 kt a clearly non-zero track is taken.
        QTest::newRow("stationary, real track accepted") << 0.0 << 45.0 << 45.0;
    }

    void trackAcceptance()
    {
        QFETCH(double, speedKts);
        QFETCH(double, trackDeg);
        QFETCH(double, expected);

        RadarKinematicsEngine engine;
        // The first report sets track 90 at 80 kt, so a rejected track shows up as 90; the tested
        // report follows 3 s later.
        engine.ingest({report(40, -74, 500, 80, 90)}, 0);
        engine.ingest({report(40, -74, 500, speedKts, trackDeg)}, 3);
        QCOMPARE(only(engine).obsTrackDeg, expected);
        // The speed is taken whether or not the track is.
        QCOMPARE(only(engine).obsSpeedKts, speedKts);
    }

    // As the second report shows, the 0.04 mi spacing is measured to the last trail point, not to
    // the last report: 10.0006 is only 0.0003 degrees from the previous report but 0.0006 from the
    // trail's point at 10.0.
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
        // The new point carries report()'s default altitude 10000 and the ingest time.
        QCOMPARE(only(engine).liveTrail.last(), (TrailPoint{10.0006, 20.0, 10000, 2}));
        engine.ingest({report(10.0011, 20.0)}, 3); // 0.0345 mi: nothing
        QCOMPARE(only(engine).liveTrail.size(), 2);
    }

    void trailKeepsTheLatest220Points_data()
    {
        // `moves` counts steps after the first report, `size` is the expected trail length and
        // `firstIndex` the timestamp of its oldest point.
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("firstIndex");

        // The loop makes moves + 1 reports: 219 moves give exactly 220 points, 220 give 221 so
        // time 0 goes, and 230 give 231, dropping times 0 to 10.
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
        // Consecutive timestamps show points were dropped only from the front, with none skipped.
        for (qsizetype i = 1; i < trail.size(); ++i)
            QCOMPARE(trail[i].timestamp, trail[i - 1].timestamp + 1);
    }

    void staleRemoval_data()
    {
        // The times end in .5 so their difference is exact in double, e.g. 120.5 - 100.5 = 20
        // exactly.
        QTest::addColumn<double>("timeout");
        QTest::addColumn<double>("reportedAt");
        QTest::addColumn<double>("ingestAt");
        QTest::addColumn<bool>("kept");

        QTest::newRow("19.9 s") << 20.0 << 100.5 << 120.4 << true;
        // A record stays while its age is at most the timeout; only an age strictly above it
        // removes the record.
        QTest::newRow("exactly 20 s stays") << 20.0 << 100.5 << 120.5 << true;
        QTest::newRow("just over 20 s") << 20.0 << 100.5 << 120.5001 << false;
        QTest::newRow("an hour") << 20.0 << 100.5 << 3700.5 << false;
        // A negative age keeps the record.
        QTest::newRow("clock went back") << 20.0 << 100.5 << 50.0 << true;
        // A NaN time fails the keep test, so the record is dropped.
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
        // 4CA1F2 is report()'s default id.
        QCOMPARE(engine.aircraftByID().contains(QStringLiteral("4CA1F2")), kept);
    }

    void staleRemovalSparesTheBatchJustIngested()
    {
        RadarKinematicsEngine engine;
        // Both aircraft arrive at time 0; at 30 only A00001 reports again, so 4CA1F2, now 30 s
        // old, is removed while A00001, refreshed by the same call, stays.
        engine.ingest({report(10, 20), withId(report(11, 21), QStringLiteral("A00001"))}, 0);
        engine.ingest({withId(report(11.5, 21), QStringLiteral("A00001"))}, 30);
        QCOMPARE(engine.aircraftByID().keys(), QList<QString>{QStringLiteral("A00001")});
    }

    void reappearingAircraftStartsAfresh()
    {
        RadarKinematicsEngine engine;
        engine.ingest({report(10, 20, 9000, 200, 90)}, 0);
        // 200 to 204 kt over 2 s gives 1 kt/s as in the acceleration rows, and 0.05 degrees of
        // longitude adds a second trail point.
        engine.ingest({report(10, 20.05, 9000, 204, 90)}, 2);
        QCOMPARE(only(engine).obsAccelKtsPerSec, 1.0);
        QCOMPARE(only(engine).liveTrail.size(), 2);
        settle(engine, 2);

        // 30 s after the last report is past the 20 s timeout.
        engine.ingest({}, 30); // gone
        QVERIFY(engine.aircraftByID().isEmpty());
        // The returning aircraft gets a new record: no acceleration, no old trail, and a render
        // state placed on the report instead of smoothed from the old one.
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
        // Both reports share one ingest time.
        engine.ingest({first, second}, 5);
        const SmoothedAircraft &a = only(engine);
        QCOMPARE(a.obsLat, 10.01);
        // The later report overwrites the observed values.
        QCOMPARE(a.obsTrackDeg, 95.0);
        QCOMPARE(a.obsAccelKtsPerSec, 0.0); // no time between them
        // The second report has no callsign, so the first one's stays.
        QCOMPARE(a.texts->callsign, QStringLiteral("DLH4AB"));
        QCOMPARE(a.renderLat, 10.0); // rendered state stays with the creating report
        // 0.01 degrees is far past the trail spacing, so both reports leave points.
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
        // An fr24Id holding an empty string counts as no value, just like the cleared type code.
        blank.fr24Id = QString();
        engine.ingest({blank}, 3);
        SmoothedAircraft a = only(engine);
        QCOMPARE(a.texts->fr24Id, std::optional<QString>(QStringLiteral("3a4b5c6d")));
        QCOMPARE(a.texts->typeCode, QStringLiteral("B738"));
        QCOMPARE(a.texts->callsign, QStringLiteral("SWR123"));
        QCOMPARE(a.texts->flightNumber, QStringLiteral("LX123"));
        QCOMPARE(a.texts->registration, QStringLiteral("HB-JVA"));
        QCOMPARE(a.texts->originIATA, QStringLiteral("ZRH"));
        QCOMPARE(a.texts->destinationIATA, QStringLiteral("LHR"));
        QCOMPARE(a.texts->airlineCode, QStringLiteral("SWR"));
        QCOMPARE(a.texts->squawk, QStringLiteral("1000"));

        // A reset optional also keeps the known id.
        blank.fr24Id.reset();
        engine.ingest({blank}, 6);
        QCOMPARE(only(engine).texts->fr24Id, std::optional<QString>(QStringLiteral("3a4b5c6d")));

        // New values win.
        LiveAircraftObservation changed = report(10, 20);
        // Non-empty values replace the old ones field by field; originIATA, not sent here, stays
        // ZRH.
        changed.typeCode = QStringLiteral("A20N");
        changed.fr24Id = QStringLiteral("3a4b5c70");
        changed.squawk = QStringLiteral("7700");
        changed.destinationIATA = QStringLiteral("GVA");
        engine.ingest({changed}, 9);
        a = only(engine);
        QCOMPARE(a.texts->fr24Id, std::optional<QString>(QStringLiteral("3a4b5c70")));
        QCOMPARE(a.texts->typeCode, QStringLiteral("A20N"));
        QCOMPARE(a.texts->squawk, QStringLiteral("7700"));
        QCOMPARE(a.texts->destinationIATA, QStringLiteral("GVA"));
        QCOMPARE(a.texts->originIATA, QStringLiteral("ZRH"));
    }

    void genericTypeIsUpgraded()
    {
        RadarKinematicsEngine engine;
        LiveAircraftObservation categoryOnly = report(10, 20);
        categoryOnly.typeCode.clear();
        // With no type code, the ADS-B category A1 gives the generic type LGT.
        categoryOnly.adsbCategory = QStringLiteral("A1");
        engine.ingest({categoryOnly}, 0);
        QCOMPARE(only(engine).texts->typeCode, QStringLiteral("LGT"));

        LiveAircraftObservation typed = report(10, 20);
        typed.typeCode = QStringLiteral("C172");
        // A real type code replaces the generic one and brings the model name and silhouette for
        // C172.
        engine.ingest({typed}, 3);
        QCOMPARE(only(engine).texts->typeCode, QStringLiteral("C172"));
        QCOMPARE(only(engine).texts->modelName, QStringLiteral("Cessna 172 Skyhawk"));
        QCOMPARE(only(engine).silhouette, AircraftSilhouette::lightProp);

        // A later category-only report does not downgrade the known type.
        engine.ingest({categoryOnly}, 6);
        QCOMPARE(only(engine).texts->typeCode, QStringLiteral("C172"));
        QCOMPARE(only(engine).texts->modelName, QStringLiteral("Cessna 172 Skyhawk"));
    }

    void enrichMetadata()
    {
        RadarKinematicsEngine engine;
        LiveAircraftObservation o = report(10, 20);
        o.originIATA = QStringLiteral("JFK");
        engine.ingest({o}, 0);
        const QString catalogName = only(engine).texts->modelName;

        // Empty arguments leave fields unchanged: the model name stays the catalog one while
        // origin and destination are replaced.
        engine.enrichMetadata(QStringLiteral("4CA1F2"), QString(), QStringLiteral("EWR"),
                              QStringLiteral("SFO"));
        QCOMPARE(only(engine).texts->modelName, catalogName);
        QCOMPARE(only(engine).texts->originIATA, QStringLiteral("EWR"));
        QCOMPARE(only(engine).texts->destinationIATA, QStringLiteral("SFO"));

        engine.enrichMetadata(QStringLiteral("4CA1F2"), QStringLiteral("Boeing 737-8 MAX"),
                              QString(), QString());
        QCOMPARE(only(engine).texts->modelName, QStringLiteral("Boeing 737-8 MAX"));
        QCOMPARE(only(engine).texts->originIATA, QStringLiteral("EWR"));
        QCOMPARE(only(engine).texts->typeCode, QStringLiteral("B738"));

        // An unknown id changes nothing and creates no record.
        engine.enrichMetadata(QStringLiteral("ABCDEF"), QStringLiteral("X"), QStringLiteral("Y"),
                              QStringLiteral("Z"));
        QCOMPARE(engine.aircraftByID().size(), 1);
        QVERIFY(!engine.aircraftByID().contains(QStringLiteral("ABCDEF")));

        // A report without route codes or type keeps the enrichment ...
        LiveAircraftObservation plain = report(10, 20);
        plain.typeCode.clear();
        engine.ingest({plain}, 3);
        QCOMPARE(only(engine).texts->modelName, QStringLiteral("Boeing 737-8 MAX"));
        QCOMPARE(only(engine).texts->destinationIATA, QStringLiteral("SFO"));
        // ... a report with a type code re-resolves the model name.
        engine.ingest({report(10, 20)}, 6);
        QCOMPARE(only(engine).texts->modelName, catalogName);
    }

    void clearKeepsTheTimeout()
    {
        RadarKinematicsEngine engine;
        engine.staleTimeoutSeconds = 7;
        engine.ingest({report(10, 20), withId(report(1, 2), QStringLiteral("A00001"))}, 0);
        // clear() drops every aircraft but leaves settings such as staleTimeoutSeconds.
        engine.clear();
        QVERIFY(engine.aircraftByID().isEmpty());
        QCOMPARE(engine.staleTimeoutSeconds, 7.0);
    }
};

// Runs the tests without a QApplication; the moc include supplies the meta-object code for this
// file's Q_OBJECT class.
QTEST_APPLESS_MAIN(tst_KinematicsEngine)
#include "tst_kinematicsengine.moc"
