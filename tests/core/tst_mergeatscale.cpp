// The merge's search for a partner of an address-less zone-feed record,
// which looks only at the entries nearby: it finds the same first partner a
// scan of the whole store finds, in crowds, at the poles and across the date
// line; and the cap on aircraft keeps the nearest.

#include "GeoMath.h"
#include "LiveAircraftMerge.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using Observations = QList<LiveAircraftObservation>;

namespace {

LiveAircraftObservation at(const QString &id, double lat, double lon, double altitudeFt)
{
    LiveAircraftObservation o;
    o.id = id;
    if (id.startsWith(u"FR-"))
        o.fr24Id = id.mid(3);
    o.lat = lat;
    o.lon = lon;
    o.altitudeFt = altitudeFt;
    o.callsign = id;
    return o;
}

// The merge's rule with the fold searching the whole store, entry by entry.
Observations wholeStoreMerge(const Observations &fr24, const Observations &adsb, double lat,
                             double lon, double maxMiles)
{
    QHash<QString, qsizetype> index;
    Observations values;
    const auto inRange = [&](const LiveAircraftObservation &o) {
        return GeoMath::distanceMiles(lat, lon, o.lat, o.lon) <= maxMiles;
    };
    const auto put = [&](const LiveAircraftObservation &o) {
        if (const auto it = index.constFind(o.id); it != index.cend()) {
            values[*it] = o;
            return;
        }
        index.insert(o.id, values.size());
        values.append(o);
    };
    for (const LiveAircraftObservation &o : adsb) {
        if (inRange(o))
            put(o);
    }
    for (const LiveAircraftObservation &x : fr24) {
        if (!inRange(x))
            continue;
        if (const auto it = index.constFind(x.id); it != index.cend()) {
            values[*it] = Feeds::fuseObservation(values[*it], x);
            continue;
        }
        if (x.id.startsWith(u"FR-")) {
            const auto near =
                std::find_if(values.begin(), values.end(), [&](const LiveAircraftObservation &e) {
                    return std::abs(e.altitudeFt - x.altitudeFt) <= 500 &&
                           GeoMath::distanceMiles(e.lat, e.lon, x.lat, x.lon) <= 0.55;
                });
            if (near != values.end()) {
                *near = Feeds::fuseObservation(*near, x);
                continue;
            }
        }
        put(x);
    }
    return values;
}

// What tells two merge results apart: identity, partner key, altitude and texts, in order.
QStringList summary(const Observations &list)
{
    QStringList out;
    for (const LiveAircraftObservation &o : list)
        out.append(o.id + u'|' + o.fr24Id.value_or(u"-"_s) + u'|' + QString::number(o.altitudeFt) +
                   u'|' + o.callsign + u'|' + QString::number(o.lat, 'f', 6) + u'|' +
                   QString::number(o.lon, 'f', 6));
    return out;
}

struct Scene
{
    double lat;
    double lon;
    double spreadDeg; // how far around the centre the aircraft are placed
};

} // namespace

Q_DECLARE_METATYPE(Scene)

class tst_MergeAtScale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameFirstPartnerAsAWholeScan_data();
    void sameFirstPartnerAsAWholeScan();
    void capKeepsTheNearestInTheirOrder();
};

void tst_MergeAtScale::sameFirstPartnerAsAWholeScan_data()
{
    QTest::addColumn<Scene>("scene");
    QTest::addColumn<int>("seed");

    for (int seed = 1; seed <= 3; ++seed) {
        const QByteArray s = " #" + QByteArray::number(seed);
        QTest::newRow(("crowd over Zurich" + s).constData()) << Scene{47.0, 8.0, 0.05} << seed;
        QTest::newRow(("across the date line" + s).constData())
            << Scene{-16.5, 179.99, 0.04} << seed;
        QTest::newRow(("near the north pole" + s).constData()) << Scene{89.97, 30.0, 0.03} << seed;
        QTest::newRow(("wide circle" + s).constData()) << Scene{40.0, -100.0, 3.0} << seed;
    }
}

void tst_MergeAtScale::sameFirstPartnerAsAWholeScan()
{
    QFETCH(Scene, scene);
    QFETCH(int, seed);

    // Dense enough that most zone records have several partners to choose
    // from, with duplicates, re-reported addresses and altitudes of 0 (which
    // a fold replaces, moving the entry between altitude cells).
    QRandomGenerator random{quint32(seed)};
    const auto place = [&](const QString &id) {
        double lon = scene.lon + random.bounded(2 * scene.spreadDeg) - scene.spreadDeg;
        if (lon > 180)
            lon -= 360;
        const double lat =
            std::min(90.0, scene.lat + random.bounded(2 * scene.spreadDeg) - scene.spreadDeg);
        const double altitude = random.bounded(5) == 0 ? 0 : double(random.bounded(6000));
        return at(id, lat, lon, altitude);
    };
    Observations adsb;
    Observations fr24;
    for (int i = 0; i < 1500; ++i)
        adsb.append(place(QString::number(random.bounded(1400) + 0x100000, 16).toUpper()));
    for (int i = 0; i < 1500; ++i) {
        const bool addressless = random.bounded(3) != 0;
        fr24.append(place(addressless
                              ? u"FR-"_s + QString::number(i)
                              : QString::number(random.bounded(1600) + 0x100000, 16).toUpper()));
    }

    const double maxMiles = 1000;
    const Observations merged = Feeds::mergeFeeds(fr24, adsb, scene.lat, scene.lon, maxMiles);
    const Observations expected = wholeStoreMerge(fr24, adsb, scene.lat, scene.lon, maxMiles);
    if (scene.spreadDeg < 1) // many folds happened
        QVERIFY(merged.size() < adsb.size() + fr24.size() - 500);
    QCOMPARE(summary(merged), summary(expected));
}

void tst_MergeAtScale::capKeepsTheNearestInTheirOrder()
{
    // Five aircraft due north, listed far to near and shuffled; keep three.
    const Observations list{at(u"D"_s, 47.4, 8, 1000), at(u"A"_s, 47.1, 8, 1000),
                            at(u"E"_s, 47.5, 8, 1000), at(u"C"_s, 47.3, 8, 1000),
                            at(u"B"_s, 47.2, 8, 1000)};
    QStringList kept;
    for (const LiveAircraftObservation &o : Feeds::nearestFirstCapped(list, 47, 8, 3))
        kept.append(o.id);
    QCOMPARE(kept, (QStringList{u"A"_s, u"C"_s, u"B"_s}));
    QCOMPARE(summary(Feeds::nearestFirstCapped(list, 47, 8, 5)), summary(list));
    QVERIFY(Feeds::nearestFirstCapped(list, 47, 8, 0).isEmpty());
}

QTEST_APPLESS_MAIN(tst_MergeAtScale)
#include "tst_mergeatscale.moc"
