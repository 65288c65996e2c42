// The aircraft the view model shows: within the radius, in order of distance,
// around the followed aircraft when the camera is locked to it.

#include "GeoMath.h"
#include "ViewModelScenario.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <numbers>

class tst_ViewModelVisible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void visibleAircraftRadiusAndOrder();
    void visibleAircraftSharesTexts();
    void cameraLockFallsBackWhenDropped();

private:
    QTemporaryDir m_dir;
};

void tst_ViewModelVisible::initTestCase()
{
    loadTestAirports(m_dir);
}

void tst_ViewModelVisible::visibleAircraftRadiusAndOrder()
{
    Harness h;
    const double cLat = 37.3394;
    const double cLon = -121.895;
    h.start({
        observation(u"AAAAA1"_qs, 37.50, -121.895),  // ~11 mi north
        observation(u"AAAAA2"_qs, 37.3394, -121.80), // ~5 mi east
        observation(u"AAAAA3"_qs, 37.10, -121.60),   // ~23 mi south-east
        observation(u"AAAAA4"_qs, 38.60, -121.895),  // ~87 mi north
    });
    QList<PositionedAircraft> visible = h.vm->visibleAircraft();
    QCOMPARE(visible.size(), 3);
    QCOMPARE(visible[0].id(), u"AAAAA2"_qs);
    QCOMPARE(visible[1].id(), u"AAAAA1"_qs);
    QCOMPARE(visible[2].id(), u"AAAAA3"_qs);
    QVERIFY(std::abs(visible[1].bearingFromCenterRad) < 1e-9 ||
            std::abs(visible[1].bearingFromCenterRad - 2 * std::numbers::pi) < 1e-9);
    QCOMPARE(visible[0].distanceFromUserMiles, visible[0].distanceFromCenterMiles);

    // On the circle is inside; a hair beyond is outside.
    const double far = GeoMath::distanceMiles(cLat, cLon, 38.60, -121.895);
    h.vm->setRadiusMiles(far);
    QCOMPARE(h.vm->visibleAircraft().size(), 4);
    QCOMPARE(h.vm->visibleAircraft().last().distanceFromCenterMiles, far);
    h.vm->setRadiusMiles(std::nextafter(far, 0.0));
    QCOMPARE(h.vm->visibleAircraft().size(), 3);

    // A followed aircraft outside the circle is still the followed one.
    h.vm->selectAircraft(u"AAAAA4"_qs);
    const auto followed = h.vm->followedPositionedAircraft();
    QVERIFY(followed);
    QCOMPARE(followed->id(), u"AAAAA4"_qs);
    QCOMPARE(followed->distanceFromCenterMiles, far);
    h.vm->selectAircraft(std::nullopt);
    QVERIFY(!h.vm->followedPositionedAircraft());
}

void tst_ViewModelVisible::visibleAircraftSharesTexts()
{
    Harness h;
    h.start(twoAircraft);
    // A few reports along the way so the trails hold several points.
    for (int i = 1; i <= 5; ++i) {
        h.clock.value += 2.6;
        h.scheduler.fire(RadarTimerKind::poll);
        h.feed.answerLive(i, {observation(u"A1B2C3"_qs, 37.40 + 0.01 * i, -121.90 + 0.01 * i)});
    }
    const QList<PositionedAircraft> visible = h.vm->visibleAircraft();
    const auto it = std::find_if(visible.cbegin(), visible.cend(), [](const PositionedAircraft &p) {
        return p.id() == u"A1B2C3"_qs;
    });
    QVERIFY(it != visible.cend());
    const SmoothedAircraft &engine = *h.tracked(u"A1B2C3"_qs);
    QCOMPARE(engine.liveTrail.size(), 6);
    // The frame's value is the engine's state, texts shared instead of
    // duplicated; the trail stays with the engine's record alone.
    QVERIFY(it->aircraft.texts == engine.texts);
    QCOMPARE(it->aircraft.texts->callsign, engine.texts->callsign);
    QCOMPARE(it->aircraft.renderLat, engine.renderLat);
    QCOMPARE(it->aircraft.renderLon, engine.renderLon);
    QCOMPARE(it->aircraft.obsVRateFpm, engine.obsVRateFpm);
}

void tst_ViewModelVisible::cameraLockFallsBackWhenDropped()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"D4E5F6"_qs);
    h.vm->setLockCameraToFollowed(true);
    const SmoothedAircraft *followed = h.tracked(u"D4E5F6"_qs);
    QCOMPARE(h.vm->effectiveCenter(),
             (RadarViewModel::Center{followed->renderLat, followed->renderLon}));

    const QList<PositionedAircraft> visible = h.vm->visibleAircraft();
    QCOMPARE(visible[0].id(), u"D4E5F6"_qs);
    QCOMPARE(visible[0].distanceFromCenterMiles, 0.0);
    QCOMPARE(visible[0].distanceFromUserMiles,
             GeoMath::distanceMiles(37.3394, -121.895, followed->renderLat, followed->renderLon));
    QVERIFY(visible[0].distanceFromUserMiles > 5);

    // The followed aircraft goes stale and is dropped; the lock stays on but
    // the centre falls back to the chosen location.
    h.clock.value += 21;
    h.scheduler.fire(RadarTimerKind::poll);
    h.feed.answerLive(1, {twoAircraft[0]});
    QVERIFY(!h.tracked(u"D4E5F6"_qs));
    QVERIFY(h.vm->lockCameraToFollowed());
    QCOMPARE(h.vm->effectiveCenter(), (RadarViewModel::Center{37.3394, -121.895}));
    QVERIFY(!h.vm->followedPositionedAircraft());
    QCOMPARE(h.vm->followedAircraftID(), OptString(u"D4E5F6"_qs));
}

QTEST_GUILESS_MAIN(tst_ViewModelVisible)
#include "tst_viewmodelvisible.moc"
