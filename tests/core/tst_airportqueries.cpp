/*
 * Each case builds a small table from text or a fixture, queries it, and compares lists of names,
 * so a failure shows both which airports were chosen and their order. Airports are placed at exact
 * distances due north of a centre with degreesNorth, which lets a radius be tested at, just inside
 * and just outside its edge. The tier limit is checked both as the value of maxTierForRadius and
 * as its effect on airportsNear.
 */
#include "AirportDatabase.h"
#include "AirportTables.h"
#include "GeoMath.h"
#include "RecordStrings.h"
#include "TestPaths.h"

#include <QTest>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace AirportTables;

// The queries over a loaded table: the nearby search (tiers by radius, the
// circle's edge, prominence before distance, distance and bearing) and the
// lookup of a typed code, indicator, city or name.
namespace {

// Latitude offset, in degrees, of a point `miles` due north on the haversine sphere.
double degreesNorth(double miles)
{
    // Miles over the earth radius gives the arc in radians, and times 180/π gives degrees. It uses
    // the same radius as GeoMath::distanceMiles, so a point placed r miles north measures r miles.
    return miles / GeoMath::earthRadiusMiles * 180.0 / std::numbers::pi;
}

// Reduces results to their names, in order, so a whole result list compares in one QCOMPARE.
QStringList names(const QList<NearbyAirport> &airports)
{
    QStringList result;
    for (const NearbyAirport &a : airports)
        result.append(a.airport.name);
    return result;
}

} // namespace

class tst_AirportQueries : public QObject
{
    Q_OBJECT

private:
    AirportTableFiles m_files;

private Q_SLOTS:
    void tierLimitByRadius_data();
    void tierLimitByRadius();
    void radiusBoundary();
    void prominenceThenDistance_data();
    void prominenceThenDistance();
    void distanceAndBearing();
    void emptyDatabaseAnswersNothing();
    void lookupOrder_data();
    void lookupOrder();
};

void tst_AirportQueries::tierLimitByRadius_data()
{
    // The tier limit steps down at 22 and 85 miles, each boundary inclusive: 22 allows tier 4,
    // 22.01 only tier 3, 85 allows tier 3 and 85.01 only tier 2.
    QTest::addColumn<double>("radiusMiles");
    QTest::addColumn<int>("maxTier");
    QTest::newRow("2 mi") << 2.0 << 4;
    QTest::newRow("exactly 22 mi") << 22.0 << 4;
    QTest::newRow("22.01 mi") << 22.01 << 3;
    QTest::newRow("exactly 85 mi") << 85.0 << 3;
    QTest::newRow("85.01 mi") << 85.01 << 2;
    QTest::newRow("250 mi") << 250.0 << 2;
}

void tst_AirportQueries::tierLimitByRadius()
{
    QFETCH(double, radiusMiles);
    QFETCH(int, maxTier);
    QCOMPARE(AirportDatabase::maxTierForRadius(radiusMiles), maxTier);

    // One airport of each tier a mile north of the centre, plus an unknown tier 5.
    QStringList lines{header};
    // Tier 5 is never returned, since maxTier is at most 4, so the expected list always stops
    // before it.
    for (int tier = 1; tier <= 5; ++tier)
        lines.append(
            row(tier, u"T%1"_s.arg(tier), u"Tier %1"_s.arg(tier), 40 + degreesNorth(1), -100));
    const auto db = m_files.databaseFromText(lines.join(u'\n'));
    QStringList expected;
    for (int tier = 1; tier <= maxTier; ++tier)
        expected.append(u"Tier %1"_s.arg(tier));
    // All five airports lie at the same distance, so the list running Tier 1 to Tier maxTier also
    // checks that ties go to the more prominent tier.
    QCOMPARE(names(db->airportsNear(40, -100, radiusMiles, 40)), expected);
}

void tst_AirportQueries::radiusBoundary()
{
    // A NaN radius gives the widest radii's limit of 2, but airportsNear still returns nothing for
    // it below.
    QCOMPARE(AirportDatabase::maxTierForRadius(std::nan("")), 2);

    const double radius = 50;
    const double onCircleLat = 30 + degreesNorth(radius);
    // The south point is half a percent past the radius. The east point uses a flat
    // miles-per-degree estimate scaled by cos 30° and lands about 0.4 percent outside.
    const double justOutsideLat = 30 - degreesNorth(radius * 1.005);
    const double eastOutsideLon =
        -90 + 1.004 * radius / (69.172 * std::cos(30 * std::numbers::pi / 180));
    const auto db = m_files.databaseFromText(
        QStringList{header, row(1, u"ON"_s, u"On circle"_s, onCircleLat, -90),
                    row(1, u"OUT"_s, u"Just outside"_s, justOutsideLat, -90),
                    row(1, u"EST"_s, u"East outside"_s, 30, eastOutsideLon),
                    row(1, u"IN"_s, u"Inside"_s, 30, -90.5)}
            .join(u'\n'));
    // The two outside airports lie inside the search box; the distance test rejects them.
    const GeoMath::BoundingBox box = GeoMath::boundingBox(30, -90, radius * 1.03);
    QVERIFY(justOutsideLat >= box.south);
    QVERIFY(eastOutsideLon <= box.east);

    // The radius comes from distanceMiles itself, so "On circle" lies exactly on the edge. It is
    // kept at that radius and dropped one representable step smaller, so the edge counts as
    // inside.
    const double exactRadius = GeoMath::distanceMiles(30, -90, onCircleLat, -90);
    QCOMPARE(names(db->airportsNear(30, -90, exactRadius, 40)),
             (QStringList{u"Inside"_s, u"On circle"_s}));
    QCOMPARE(names(db->airportsNear(30, -90, std::nextafter(exactRadius, 0.0), 40)),
             QStringList{u"Inside"_s});
    // NaN and negative radii both give an empty result.
    QVERIFY(db->airportsNear(30, -90, std::nan(""), 40).isEmpty());
    QVERIFY(db->airportsNear(30, -90, -5, 40).isEmpty());
}

void tst_AirportQueries::prominenceThenDistance_data()
{
    // Rows: "tier:miles north:name", in file order.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QStringList>("expected");
    // With A at 30 miles, B at 5 and C at 10, a limit of 2 keeps the tier 1 pair C and A and drops
    // the nearer tier 2 B, then orders the kept pair by distance. With room for all three, B comes
    // first.
    const QStringList example{u"1:30:A"_s, u"2:5:B"_s, u"1:10:C"_s};
    QTest::newRow("two most prominent, nearest first")
        << example << 2 << QStringList{u"C"_s, u"A"_s};
    QTest::newRow("all when fewer than maxCount")
        << example << 40 << QStringList{u"B"_s, u"C"_s, u"A"_s};
    // A limit of zero or below returns nothing.
    QTest::newRow("maxCount 0") << example << 0 << QStringList{};
    QTest::newRow("negative maxCount") << example << -3 << QStringList{};
    QTest::newRow("within a tier the nearest are kept")
        << QStringList{u"2:9:A"_s, u"2:3:B"_s, u"2:6:C"_s, u"1:15:D"_s} << 3
        << QStringList{u"B"_s, u"C"_s, u"D"_s};
    QTest::newRow("equal distances keep file order")
        << QStringList{u"1:4:First"_s, u"1:4:Second"_s, u"1:2:Near"_s} << 40
        << QStringList{u"Near"_s, u"First"_s, u"Second"_s};
    QStringList crowd;
    QStringList crowdNames;
    for (int i = 0; i < 40; ++i) {
        // Forty airports alternate tiers 1 and 2 and sit 4 miles out when i is a multiple of 3,
        // else 7, making many exact ties.
        crowd.append(u"%1:%2:P%3"_s.arg(1 + i % 2).arg(i % 3 == 0 ? 4 : 7).arg(i));
        crowdNames.append(u"P%1"_s.arg(i));
    }
    QStringList crowdExpected;
    // The expected order is tier 1 at 4 miles, tier 2 at 4, then tier 1 at 7, each group in file
    // order, starting with P0 and P6. The limit equals that count, 27, so the tier 2 airports at 7
    // miles are cut.
    for (const auto &[tier, miles] : {std::pair{1, 4}, {2, 4}, {1, 7}})
        for (int i = 0; i < 40; ++i)
            if (1 + i % 2 == tier && (i % 3 == 0 ? 4 : 7) == miles)
                crowdExpected.append(crowdNames[i]);
    QTest::newRow("many equal keys keep file order, both sorts stable")
        << crowd << static_cast<int>(crowdExpected.size()) << crowdExpected;
    QTest::newRow("equal distances: the more prominent first, whatever the file order")
        << QStringList{u"2:4:Medium"_s, u"1:4:Large"_s} << 40
        << QStringList{u"Large"_s, u"Medium"_s};
}

void tst_AirportQueries::prominenceThenDistance()
{
    QFETCH(QStringList, rows);
    QFETCH(int, maxCount);
    QFETCH(QStringList, expected);
    QStringList lines{header};
    int n = 0;
    for (const QString &entry : rows) {
        const QStringList parts = entry.split(u':');
        // Each row gets its own code, C1, C2 and so on, so no row replaces another in the code
        // index; all the airports lie due north of the centre.
        lines.append(row(parts[0].toInt(), u"C%1"_s.arg(++n), parts[2],
                         -20 + degreesNorth(parts[1].toDouble()), 150));
    }
    const auto db = m_files.databaseFromText(lines.join(u'\n'));
    QCOMPARE(names(db->airportsNear(-20, 150, 40, maxCount)), expected);
}

void tst_AirportQueries::distanceAndBearing()
{
    // East is 0.2° of longitude away and South 0.1° of latitude, so at the equator South is
    // roughly half as far and comes first.
    const auto db = m_files.databaseFromText(QStringList{
        header, row(1, u"EEE"_s, u"East"_s, 0, 0.2), row(1, u"SSS"_s, u"South"_s, -0.1, 0)}
                                                 .join(u'\n'));
    const QList<NearbyAirport> near = db->airportsNear(0, 0, 20, 40);
    QCOMPARE(near.size(), 2);
    QCOMPARE(near[0].airport.name, u"South"_s);
    QCOMPARE(near[0].distanceMiles, GeoMath::distanceMiles(0, 0, -0.1, 0));
    // Bearings are radians clockwise from north, compared exactly: due south is π and due east
    // π/2.
    QCOMPARE(near[0].bearingRadians, std::numbers::pi);
    QCOMPARE(near[1].distanceMiles, GeoMath::distanceMiles(0, 0, 0, 0.2));
    QCOMPARE(near[1].bearingRadians, std::numbers::pi / 2);
    // The id is the indicator and the code joined by a dash, and the returned airport equals the
    // table row.
    QCOMPARE(near[1].id(), u"KEEE-EEE"_s);
    QCOMPARE(near[1].airport, db->allAirports().at(0));
}

void tst_AirportQueries::emptyDatabaseAnswersNothing()
{
    // With no file found, both the nearby search and lookup, by code or by part of a name, give
    // empty answers.
    AirportDatabase db(nowhere(m_files.dir()));
    QVERIFY(db.allAirports().isEmpty());
    QVERIFY(db.airportsNear(37, -122, 250, 40).isEmpty());
    QVERIFY(!db.lookup(u"SFO"_s));
    QVERIFY(!db.lookup(u"San"_s));
}

void tst_AirportQueries::lookupOrder_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");
    QTest::newRow("code with blanks, lower case") << u"  abc \n"_s << u"Capital Airport"_s;
    QTest::newRow("indicator") << u"kdef"_s << u"Springfield Downtown"_s;
    // jkl matches no code, so as a three-letter query it is tried again as the indicator KJKL.
    QTest::newRow("three letters through the K form") << u"jkl"_s << u"Jay Kay"_s;
    QTest::newRow("three letters that are a code win over the K form")
        << u"MNO"_s << u"Direct Code"_s;
    QTest::newRow("city, any case: first of that city") << u"SPRINGFIELD"_s << u"Capital Airport"_s;
    QTest::newRow("an earlier name containing the query wins over a city")
        << u"Shelbyville"_s << u"Shelbyville Field"_s;
    QTest::newRow("part of a name") << u"downtown"_s << u"Springfield Downtown"_s;
    QTest::newRow("city equality before a later name") << u"capital city"_s << u"Direct Code"_s;
    QTest::newRow("only inside a city name") << u"haver"_s << u"Shelbyville Field"_s;
    // WXYZ has four letters, so no K form is tried and nothing matches.
    QTest::newRow("the K form only for three letters") << u"WXYZ"_s << u"<none>"_s;
    QTest::newRow("no match") << u"Atlantis"_s << u"<none>"_s;
    // Empty and all-blank queries find nothing rather than matching whatever name comes first.
    QTest::newRow("empty") << QString() << u"<none>"_s;
    QTest::newRow("blank") << u" \t\r\n "_s << u"<none>"_s;
}

void tst_AirportQueries::lookupOrder()
{
    QFETCH(QString, query);
    QFETCH(QString, expected);
    AirportDatabase db(nowhere(m_files.dir()));
    db.loadBundledAirports(TestPaths::source(u"tests/core/data/airports_lookup.tsv"_s));
    // The fixture's eight rows are counted first, so a failed load is not mistaken for a lookup
    // miss.
    QCOMPARE(db.allAirports().size(), 8);
    QCOMPARE(nameOf(db.lookup(query)), expected);
}

QTEST_APPLESS_MAIN(tst_AirportQueries)
#include "tst_airportqueries.moc"
