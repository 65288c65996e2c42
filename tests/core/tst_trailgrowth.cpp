#include "RadarKinematicsEngine.h"

#include <QTest>

// Trails of aircraft that appeared together fill their blocks together; the
// engine moves them to their next block over the frames after the poll that
// filled them, so the next poll appends in place, and the trails hold the
// same points as without the frames.

namespace {

TrailPoint point(int i)
{
    return TrailPoint{40 + 0.01 * i, -73, 1000.0 + i, 100.0 + i};
}

Trail trailOf(int points)
{
    Trail trail;
    for (int i = 0; i < points; ++i)
        trail.append(point(i));
    return trail;
}

QList<LiveAircraftObservation> poll(int n, int count)
{
    QList<LiveAircraftObservation> batch;
    for (int i = 0; i < count; ++i) {
        LiveAircraftObservation o;
        o.id = QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0'));
        o.lat = 40 + 0.01 * i + 0.01 * n; // about 0.7 miles a poll: a point every poll
        o.lon = -73;
        o.altitudeFt = 12000;
        o.groundSpeedKts = 300;
        o.typeCode = QStringLiteral("B738");
        batch.append(o);
    }
    return batch;
}

} // namespace

class tst_TrailGrowth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reserve_data();
    void reserve();
    void filledTrailsMoveBetweenPolls();
};

void tst_TrailGrowth::reserve_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("reserved");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<int>("capacity");

    QTest::newRow("full block: the next size") << 8 << 9 << false << true << 16;
    QTest::newRow("room enough: stays") << 9 << 10 << false << false << 16;
    QTest::newRow("held by a copy: a block of its own") << 9 << 10 << true << true << 16;
    QTest::newRow("empty: a first block") << 0 << 1 << false << true << 8;
}

void tst_TrailGrowth::reserve()
{
    QFETCH(int, points);
    QFETCH(int, reserved);
    QFETCH(bool, held);
    QFETCH(bool, moves);
    QFETCH(int, capacity);

    Trail trail = trailOf(points);
    const Trail copy = held ? trail : Trail();
    const TrailPoint *before = trail.constData();
    trail.reserve(reserved);
    QCOMPARE(trail.capacity(), capacity);
    if (points > 0)
        QCOMPARE(trail.constData() != before, moves);
    QVERIFY(trail == trailOf(points));
    if (held)
        QVERIFY(copy == trailOf(points));

    // The next point goes in place, and the copy does not see it.
    const TrailPoint *reservedAt = trail.constData();
    trail.append(point(points));
    QVERIFY(trail == trailOf(points + 1));
    if (points > 0)
        QCOMPARE(trail.constData(), reservedAt);
    if (held)
        QCOMPARE(copy.size(), points);
}

void tst_TrailGrowth::filledTrailsMoveBetweenPolls()
{
    constexpr int count = 90;
    RadarKinematicsEngine framed; // frames between the polls
    RadarKinematicsEngine unframed;
    double now = 100;
    for (int n = 1; n <= 20; ++n) {
        now += 2.5;
        // Where each trail is before the poll: one with room must not move.
        QHash<QString, const TrailPoint *> roomy;
        for (const SmoothedAircraft &a : framed.aircraftByID()) {
            if (a.liveTrail.size() < a.liveTrail.capacity())
                roomy.insert(a.id(), a.liveTrail.constData());
        }
        framed.ingest(poll(n, count), now);
        unframed.ingest(poll(n, count), now);
        QCOMPARE(framed.aircraftByID().size(), count);
        for (const SmoothedAircraft &a : framed.aircraftByID()) {
            QVERIFY(a.liveTrail == unframed.aircraftByID().value(a.id()).liveTrail);
            if (roomy.contains(a.id()))
                QCOMPARE(a.liveTrail.constData(), roomy.value(a.id()));
        }
        if (n == 1)
            continue;
        // Every trail this poll filled has room again within a second of frames.
        for (int frame = 0; frame < 60; ++frame)
            framed.step(now + frame / 60.0, 1 / 60.0);
        for (const SmoothedAircraft &a : framed.aircraftByID())
            QVERIFY2(a.liveTrail.size() < a.liveTrail.capacity(),
                     qPrintable(QStringLiteral("poll %1: %2 of %3 points")
                                    .arg(n)
                                    .arg(a.liveTrail.size())
                                    .arg(a.liveTrail.capacity())));
    }
    // The frames moved blocks early, never to another size.
    for (const SmoothedAircraft &a : unframed.aircraftByID())
        QCOMPARE(framed.aircraftByID().value(a.id()).liveTrail.capacity(), a.liveTrail.capacity());
}

QTEST_GUILESS_MAIN(tst_TrailGrowth)
#include "tst_trailgrowth.moc"
