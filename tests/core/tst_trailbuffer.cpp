// Live trails and the engine's table under long polling while readers hold
// copies, and the cap on tracked aircraft.
#include "GeoMath.h"
#include "RadarKinematicsEngine.h"

#include <QHash>
#include <QList>
#include <QTest>
#include <algorithm>

namespace {

TrailPoint point(int i)
{
    return TrailPoint{0.001 * i, 0, 1000.0 + i, double(i)};
}

LiveAircraftObservation report(const QString &id, double lat, double lon)
{
    LiveAircraftObservation o;
    o.id = id;
    o.lat = lat;
    o.lon = lon;
    o.altitudeFt = 10000;
    o.groundSpeedKts = 300;
    o.trackDeg = 0;
    o.typeCode = QStringLiteral("A320");
    return o;
}

// Aircraft i of `count`, `i` hundredths of a degree north of (0, 0), moved
// 0.07 miles further north at every poll so that each poll adds a trail point.
QList<LiveAircraftObservation> poll(int count, int pollIndex, int firstId = 0)
{
    QList<LiveAircraftObservation> batch;
    for (int i = 0; i < count; ++i)
        batch.append(report(QString::number(0x100000 + firstId + i, 16).toUpper(),
                            0.01 * (firstId + i) + 0.001 * pollIndex, 0));
    return batch;
}

} // namespace

class tst_TrailBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Appending keeps every copy's view as it was, whoever appends.
    void copiesKeepTheirPoints()
    {
        Trail writer{point(0), point(1)};
        const Trail reader = writer;
        writer.append(point(2));
        QCOMPARE(reader.size(), 2);
        QCOMPARE(reader.last(), point(1));
        QCOMPARE(writer.size(), 3);
        QVERIFY(writer.constData() == reader.constData()); // appended in place

        // The reader appends too: it may not write over the writer's point.
        Trail other = reader;
        other.append(point(7));
        QCOMPARE(writer.last(), point(2));
        QCOMPARE(other.last(), point(7));
        QCOMPARE(other.first(), point(0));
        QVERIFY(writer != other);

        // Dropping the oldest points of one copy leaves the others whole.
        writer.removeFirst(2);
        QCOMPARE(writer, (Trail{point(2)}));
        QCOMPARE(reader, (Trail{point(0), point(1)}));

        // Writable access gives the writer its own points.
        Trail sorted = reader;
        sorted[0] = point(9);
        QCOMPARE(reader.first(), point(0));
        QCOMPARE(sorted.first(), point(9));
    }

    // A trail no copy shares stays in its block: at the block's end its points
    // slide to the front. A copy held at that moment makes it move instead,
    // and the copy keeps reading its own points.
    void unsharedTrailSlidesWithinItsBlock()
    {
        Trail trail;
        for (int i = 0; i < 220; ++i)
            trail.append(point(i));
        QCOMPARE(trail.capacity(), 256);
        const TrailPoint *block = trail.constData();
        for (int i = 220; i < 1000; ++i) {
            trail.append(point(i));
            trail.removeFirst(trail.size() - 220);
            QVERIFY(trail.constData() >= block && trail.constData() + 220 <= block + 256);
        }
        QCOMPARE(trail.first(), point(780));
        QCOMPARE(trail.last(), point(999));
        for (qsizetype i = 0; i < trail.size(); ++i)
            QCOMPARE(trail.at(i), point(780 + int(i)));

        // Up to the block's end again, then a copy is held across the next append.
        while (trail.constData() + trail.size() < block + 256) {
            trail.append(point(int(trail.last().timestamp) + 1));
            trail.removeFirst(1);
        }
        const Trail held = trail;
        trail.append(point(int(trail.last().timestamp) + 1));
        QVERIFY(trail.constData() < block || trail.constData() >= block + 256);
        QCOMPARE(held.constData() + held.size(), block + 256);
        QCOMPARE(held.last().timestamp + 1, trail.last().timestamp);
        QCOMPARE(held.first(), trail.first());
    }

    // A trail held at 220 points while a reader keeps last poll's copy: the
    // points are never copied per poll and the storage never grows past 256.
    void engineTrailKeepsItsCapacityWhileRecordsAreHeld()
    {
        RadarKinematicsEngine engine;
        QList<SmoothedAircraft> held;
        constexpr int polls = 1000;
        int relocations = 0; // polls whose new point did not land right behind the last one
        for (int p = 0; p < polls; ++p) {
            const TrailPoint *last = engine.aircraftByID().isEmpty()
                                         ? nullptr
                                         : &engine.aircraftByID().cbegin()->liveTrail.last();
            held = engine.aircraftByID().values(); // what last frame's views still hold
            engine.ingest(poll(3, p), p * 2.6);
            const Trail &trail = engine.aircraftByID().cbegin()->liveTrail;
            if (!last || &trail.last() != last + 1)
                ++relocations;
            QVERIFY(trail.capacity() <= 256);
        }
        // Growing to 256 takes six moves, then one move per 36 points.
        QVERIFY2(relocations <= 8 + polls / 36, qPrintable(QString::number(relocations)));
        for (const SmoothedAircraft &a : engine.aircraftByID()) {
            QCOMPARE(a.liveTrail.size(), 220);
            QCOMPARE(a.liveTrail.capacity(), 256);
            QCOMPARE(a.liveTrail.last().timestamp, (polls - 1) * 2.6);
            QCOMPARE(a.liveTrail.first().timestamp, (polls - 220) * 2.6);
            for (qsizetype i = 1; i < a.liveTrail.size(); ++i)
                QVERIFY(a.liveTrail[i].lat > a.liveTrail[i - 1].lat);
        }
        // The copies of the previous poll still read their own 220 points.
        for (const SmoothedAircraft &a : held) {
            QCOMPARE(a.liveTrail.size(), 220);
            QCOMPARE(a.liveTrail.last().timestamp, (polls - 2) * 2.6);
            QCOMPARE(a.liveTrail.first().timestamp, (polls - 221) * 2.6);
        }
    }

    void trackedAircraftAreCappedNearestFirst_data()
    {
        QTest::addColumn<int>("tracked");  // already in the table, near the centre
        QTest::addColumn<int>("reported"); // in the new batch, farther out
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("withCenter");

        QTest::newRow("batch over the limit") << 0 << 50 << 20 << true;
        QTest::newRow("table over the limit") << 15 << 15 << 20 << true;
        QTest::newRow("under the limit") << 5 << 10 << 20 << true;
        QTest::newRow("batch over the limit, no centre") << 0 << 50 << 20 << false;
    }

    void trackedAircraftAreCappedNearestFirst()
    {
        QFETCH(int, tracked);
        QFETCH(int, reported);
        QFETCH(int, limit);
        QFETCH(bool, withCenter);

        RadarKinematicsEngine engine;
        engine.maxTrackedAircraft = limit;
        const double lat = withCenter ? 0.0 : qQNaN();
        engine.ingest(poll(tracked, 0), 100, lat, 0);
        // Reported nearest last, so that list order and distance disagree.
        QList<LiveAircraftObservation> batch = poll(reported, 0, tracked);
        std::reverse(batch.begin(), batch.end());
        engine.ingest(batch, 101, lat, 0);

        const int total = tracked + reported;
        QCOMPARE(engine.aircraftByID().size(), std::min(total, limit));
        // Kept: the nearest with a centre; the batch's first ones without.
        for (int i = 0; i < total; ++i) {
            const QString id = QString::number(0x100000 + i, 16).toUpper();
            const bool expected = withCenter ? i < limit : i >= total - limit;
            QVERIFY2(engine.aircraftByID().contains(id) == expected, qPrintable(id));
        }
    }
};

QTEST_APPLESS_MAIN(tst_TrailBuffer)
#include "tst_trailbuffer.moc"
