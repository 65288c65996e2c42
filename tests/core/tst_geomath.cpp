/*
 * Tests GeoMath: great-circle distance in miles, initial bearing in radians within [0, 2π), the
 * compass name for a bearing, a bounding box around a point clipped at ±180 longitude, and
 * Origin::offsetTo. Each table row feeds one test slot through QFETCH. The last test checks that
 * the precomputed Origin gives the same distance and direction as the free functions. Across these
 * rows the Earth's radius is taken as 3958.7613 miles.
 */
#include "GeoMath.h"

#include <QTest>
#include <cmath>
#include <numbers>

using std::numbers::pi;

class tst_GeoMath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void distance_data();
    void distance();
    void bearing_data();
    void bearing();
    void compass_data();
    void compass();
    void boundingBox_data();
    void boundingBox();
    void originAgreesWithDistanceAndBearing();
};

void tst_GeoMath::distance_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    // Half the equator is π times the radius; the tight tolerance pins the radius down to that
    // value.
    QTest::newRow("half the earth") << 0.0 << 0.0 << 0.0 << 180.0 << pi * 3958.7613 << 1e-9;
    // One degree along a great circle is 3958.7613 × π / 180 ≈ 69.0935 miles, within 0.01 of
    // 69.09.
    QTest::newRow("1 deg latitude") << 0.0 << 0.0 << 1.0 << 0.0 << 69.09 << 0.01;
    QTest::newRow("1 deg longitude at equator") << 0.0 << 0.0 << 0.0 << 1.0 << 69.09 << 0.01;
    QTest::newRow("same point") << 37.0 << -122.0 << 37.0 << -122.0 << 0.0 << 0.0;
    // An exactly opposite point must also give π times the radius, with a looser tolerance than
    // half the equator.
    QTest::newRow("antipodes") << 45.0 << 10.0 << -45.0 << -170.0 << pi * 3958.7613 << 1e-6;
}

void tst_GeoMath::distance()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    const double d = GeoMath::distanceMiles(lat1, lon1, lat2, lon2);
    QVERIFY(!std::isnan(d));
    QVERIFY(d >= 0);
    QVERIFY2(std::abs(d - expected) <= tolerance, qPrintable(QString::number(d, 'g', 17)));
}

void tst_GeoMath::bearing_data()
{
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<double>("expected");
    QTest::newRow("east") << 0.0 << 1.0 << pi / 2;
    // Identical points give bearing 0, i.e. north.
    QTest::newRow("same point is north") << 0.0 << 0.0 << 0.0;
    // -π/2 is wrapped into the range as 3π/2.
    QTest::newRow("west wraps to 3pi/2") << 0.0 << -1.0 << 3 * pi / 2;
    QTest::newRow("south") << -1.0 << 0.0 << pi;
}

void tst_GeoMath::bearing()
{
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(double, expected);
    const double b = GeoMath::bearingRadians(0, 0, lat2, lon2);
    // Bearings lie in [0, 2π): 2π itself never comes back.
    QVERIFY(b >= 0 && b < 2 * pi);
    QVERIFY(std::abs(b - expected) < 1e-12);
}

void tst_GeoMath::compass_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0.0 << u"N"_qs;
    // Eight sectors of 45° centred on N, NE and so on. A value on a boundary goes to the clockwise
    // sector: 22.5 is NE, while 337.4 stays NW.
    QTest::newRow("22.5 boundary goes clockwise") << 22.5 << u"NE"_qs;
    QTest::newRow("just short of N/NW boundary") << 337.4 << u"NW"_qs;
    QTest::newRow("on N/NW boundary") << 337.5 << u"N"_qs;
    // Input is wrapped first: -10 becomes 350 (N), -30 becomes 330 (NW), and 720 becomes 0 (N).
    QTest::newRow("-10") << -10.0 << u"N"_qs;
    QTest::newRow("-30") << -30.0 << u"NW"_qs;
    QTest::newRow("720") << 720.0 << u"N"_qs;
    QTest::newRow("180") << 180.0 << u"S"_qs;
    // 250 lies in the W sector, which runs from 247.5 to 292.5.
    QTest::newRow("250") << 250.0 << u"W"_qs;
}

void tst_GeoMath::compass()
{
    QFETCH(double, degrees);
    QFETCH(QString, expected);
    QCOMPARE(GeoMath::compassCardinal(degrees * pi / 180), expected);
    // Non-finite input returns normally.
    QVERIFY(!GeoMath::compassCardinal(std::nan("")).isEmpty());
    QVERIFY(!GeoMath::compassCardinal(INFINITY).isEmpty());
}

void tst_GeoMath::boundingBox_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("miles");
    QTest::addColumn<double>("north");
    QTest::addColumn<double>("south");
    QTest::addColumn<double>("west");
    QTest::addColumn<double>("east");
    // Longitude half-width uses 69.172 miles per degree times cos(lat). At 40°: 100 / (69.172 ×
    // 0.766) ≈ 1.887°. Latitude uses 69.05 miles per degree, about 1.448° for 100 miles.
    const double dLon40 = 100 / (69.172 * std::cos(40 * pi / 180));
    QTest::newRow("mid latitude") << 40.0 << -74.0 << 100.0 << 40 + 100 / 69.05 << 40 - 100 / 69.05
                                  << -74 - dLon40 << -74 + dLon40;
    // North is capped at 89.9 instead of passing the pole.
    QTest::newRow("near the pole")
        << 89.0 << 0.0 << 100.0 << 89.9 << 89 - 100 / 69.05 << -100 / 5.53376 << 100 / 5.53376;
    // Boxes are clipped at ±180 rather than wrapped, so east stops at 180.0 and, in the next row,
    // west at -180.0.
    QTest::newRow("antimeridian clip")
        << 0.0 << 179.0 << 200.0 << 200 / 69.05 << -200 / 69.05 << 179 - 200 / 69.172 << 180.0;
    QTest::newRow("west clip") << 0.0 << -179.5 << 200.0 << 200 / 69.05 << -200 / 69.05 << -180.0
                               << -179.5 + 200 / 69.172;
}

void tst_GeoMath::boundingBox()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, miles);
    QFETCH(double, north);
    QFETCH(double, south);
    QFETCH(double, west);
    QFETCH(double, east);
    const auto box = GeoMath::boundingBox(lat, lon, miles);
    // North and south use QCOMPARE's fuzzy compare; west and east use an absolute 1e-12, which
    // still works near zero and ±180.
    QCOMPARE(box.north, north);
    QCOMPARE(box.south, south);
    QVERIFY(std::abs(box.west - west) < 1e-12);
    QVERIFY(std::abs(box.east - east) < 1e-12);
}

void tst_GeoMath::originAgreesWithDistanceAndBearing()
{
    // Centres include one beside the antimeridian and one near the pole. Offsets include zero, and
    // a small offset due south.
    const double centers[][2] = {{37.36, -121.93}, {0, 179.5}, {-33.9, 151.2}, {89.5, 10}};
    const double offsets[][2] = {{0, 0}, {0.5, 0.5}, {-1.2, 0.1}, {2, -3}, {0, 0.3}, {-0.01, 0}};
    for (const auto &c : centers) {
        const GeoMath::Origin origin(c[0], c[1]);
        for (const auto &o : offsets) {
            const double lat = c[0] + o[0];
            const double lon = c[1] + o[1];
            const auto offset = origin.offsetTo(lat, lon);
            const double d = GeoMath::distanceMiles(c[0], c[1], lat, lon);
            const double b = GeoMath::bearingRadians(c[0], c[1], lat, lon);
            QVERIFY(std::abs(offset.distanceMiles - d) < 1e-9);
            // Compare as east/north displacements so that north (0 vs 2π) is one direction.
            QVERIFY(std::abs(d * offset.sinBearing - d * std::sin(b)) < 1e-9);
            QVERIFY(std::abs(d * offset.cosBearing - d * std::cos(b)) < 1e-9);
        }
    }
    // The origin itself is north, as atan2(0, 0) is.
    const auto self = GeoMath::Origin(10, 20).offsetTo(10, 20);
    // At zero distance the direction is exactly north: sin 0 and cos 1, with no rounding.
    QCOMPARE(self.distanceMiles, 0.0);
    QCOMPARE(self.sinBearing, 0.0);
    QCOMPARE(self.cosBearing, 1.0);
}

QTEST_APPLESS_MAIN(tst_GeoMath)
#include "tst_geomath.moc"
