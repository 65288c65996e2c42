// The view model's radius, polls, debounce and frame loop.

#include "ViewModelScenario.h"

#include <QSignalSpy>
#include <QTest>
#include <limits>

class tst_ViewModelPolling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void radiusClamping_data();
    void radiusClamping();
    void debounceAfterBurst();
    void pollSkippedWhileInFlight();
    void cancelledPollFreesGuard();
    void frameLoop();
    void lockedCameraRefreshesAirportsEvery30Frames();

private:
    QTemporaryDir m_dir;
};

void tst_ViewModelPolling::initTestCase()
{
    loadTestAirports(m_dir);
}

void tst_ViewModelPolling::radiusClamping_data()
{
    QTest::addColumn<double>("assigned");
    QTest::addColumn<double>("stored");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("in range") << 42.5 << 42.5;
    QTest::newRow("same value again") << 30.0 << 30.0;
    QTest::newRow("above") << 500.0 << 250.0;
    QTest::newRow("below") << 1.0 << 2.0;
    QTest::newRow("negative") << -40.0 << 2.0;
    QTest::newRow("lower bound") << 2.0 << 2.0;
    QTest::newRow("upper bound") << 250.0 << 250.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 250.0;
    QTest::newRow("infinity") << inf << 250.0;
    QTest::newRow("minus infinity") << -inf << 2.0;
}

void tst_ViewModelPolling::radiusClamping()
{
    QFETCH(double, assigned);
    QFETCH(double, stored);

    Harness h(coordinateOptions(37.3394, -121.895, 30));
    h.scheduler.resetCounts();
    QSignalSpy radius(h.vm.get(), &RadarViewModel::radiusMilesChanged);
    QSignalSpy airports(h.vm.get(), &RadarViewModel::nearbyAirportsChanged);

    h.vm->setRadiusMiles(assigned);
    QCOMPARE(h.vm->radiusMiles(), stored);
    // One published change, one airport refresh and one debounce per assignment.
    QCOMPARE(radius.count(), 1);
    QCOMPARE(airports.count(), 1);
    QCOMPARE(h.scheduler.startCount(RadarTimerKind::debounce), 1);

    // The options are clamped the same way at construction.
    Harness fromOptions(coordinateOptions(37.3394, -121.895, assigned));
    QCOMPARE(fromOptions.vm->radiusMiles(), stored);
    QCOMPARE(fromOptions.scheduler.startCount(RadarTimerKind::debounce), 1);
}

void tst_ViewModelPolling::debounceAfterBurst()
{
    Harness h;
    h.start();
    h.scheduler.fire(RadarTimerKind::debounce); // the construction's debounce
    QCOMPARE(h.feed.live.size(), 2);
    h.feed.answerLive(1, {});

    // A slider drag: many assignments, one poll when it stops.
    h.scheduler.resetCounts();
    for (int miles = 40; miles <= 60; ++miles)
        h.vm->setRadiusMiles(miles);
    QCOMPARE(h.scheduler.startCount(RadarTimerKind::debounce), 21);
    QCOMPARE(h.feed.live.size(), 2);
    QCOMPARE(h.scheduler.fire(RadarTimerKind::debounce), 1);
    QCOMPARE(h.feed.live.size(), 3);
    QCOMPARE(h.feed.live[2].radiusMiles, 60.0);
    QCOMPARE(h.scheduler.fire(RadarTimerKind::debounce), 0); // single shot

    // Debounced while a poll is in flight: dropped, not queued.
    h.vm->setRadiusMiles(70);
    QCOMPARE(h.scheduler.fire(RadarTimerKind::debounce), 1);
    QCOMPARE(h.feed.live.size(), 3);
    h.feed.answerLive(2, {});
    QCOMPARE(h.feed.live.size(), 3);
    h.scheduler.fire(RadarTimerKind::poll);
    QCOMPARE(h.feed.live.size(), 4);
    QCOMPARE(h.feed.live[3].radiusMiles, 70.0);
}

void tst_ViewModelPolling::pollSkippedWhileInFlight()
{
    Harness h;
    QCoreApplication::processEvents();
    QCOMPARE(h.feed.live.size(), 1);
    QVERIFY(h.vm->isPolling());

    // A slow answer: the timer firings meanwhile are skipped, not queued.
    QCOMPARE(h.scheduler.fire(RadarTimerKind::poll, 3), 3);
    h.vm->triggerImmediatePoll();
    QCOMPARE(h.feed.live.size(), 1);
    QCOMPARE(h.vm->feedStatus(), u"Connecting..."_qs);

    // Ingested with a fresh clock reading, not the request's.
    QCOMPARE(h.feed.live[0].now, 1000.0);
    h.clock.value = 1004.0;
    h.feed.answerLive(0, twoAircraft, u"ADS-B + FR24"_qs);
    QVERIFY(!h.vm->isPolling());
    QCOMPARE(h.vm->feedStatus(), u"ADS-B + FR24"_qs);
    QCOMPARE(h.vm->kinematics().aircraftByID().size(), 2);
    QCOMPARE(h.tracked(u"A1B2C3"_qs)->lastPacketTime, 1004.0);
    QCOMPARE(h.feed.live.size(), 1);

    // The next firing polls again, around the centre and radius of that moment.
    h.vm->setRadiusMiles(80);
    h.scheduler.fire(RadarTimerKind::poll);
    QCOMPARE(h.feed.live.size(), 2);
    QCOMPARE(h.feed.live[1].radiusMiles, 80.0);
    QCOMPARE(h.feed.live[1].now, 1004.0);
}

void tst_ViewModelPolling::cancelledPollFreesGuard()
{
    Harness h;
    QCoreApplication::processEvents();
    QCOMPARE(h.feed.live.size(), 1);
    // The feed gives up on the request without an answer.
    h.feed.live[0].promise.reset();
    QVERIFY(!h.vm->isPolling());
    QCOMPARE(h.vm->feedStatus(), u"Connecting..."_qs);
    h.scheduler.fire(RadarTimerKind::poll);
    QCOMPARE(h.feed.live.size(), 2);
}

void tst_ViewModelPolling::frameLoop()
{
    Harness h;
    h.start(twoAircraft);
    const SmoothedAircraft before = *h.tracked(u"A1B2C3"_qs);
    QSignalSpy ticks(h.vm.get(), &RadarViewModel::frameTickChanged);
    for (int i = 1; i <= 5; ++i) {
        h.clock.value += 1.0 / 60.0;
        h.scheduler.fire(RadarTimerKind::frame);
    }
    QCOMPARE(h.vm->frameTick(), quint64(5));
    QCOMPARE(ticks.count(), 5);
    // The engine was stepped: the rendered position moves along the track (north-east).
    const SmoothedAircraft after = *h.tracked(u"A1B2C3"_qs);
    QVERIFY(after.renderLat > before.renderLat);
    QVERIFY(after.renderLon > before.renderLon);
}

void tst_ViewModelPolling::lockedCameraRefreshesAirportsEvery30Frames()
{
    Harness h;
    h.start(twoAircraft);
    QSignalSpy airports(h.vm.get(), &RadarViewModel::nearbyAirportsChanged);
    h.scheduler.fire(RadarTimerKind::frame, 61);
    QCOMPARE(airports.count(), 0); // not locked: only explicit changes refresh

    h.vm->selectAircraft(u"A1B2C3"_qs);
    h.vm->setLockCameraToFollowed(true);
    airports.clear();
    // The refresh comes on the frames whose tick (before the increment) is a
    // multiple of 30: of the ticks 61 to 150, on 90, 120 and 150.
    QCOMPARE(h.vm->frameTick(), quint64(61));
    h.scheduler.fire(RadarTimerKind::frame, 90);
    QCOMPARE(airports.count(), 3);
    QCOMPARE(h.vm->frameTick(), quint64(151));
}

QTEST_GUILESS_MAIN(tst_ViewModelPolling)
#include "tst_viewmodelpolling.moc"
