// The merge of the two live sources, the fusion of one aircraft's two
// reports, the source label and the pure rules of the live poll.

#include "FeedRequests.h"
#include "GeoMath.h"
#include "LiveAircraftMerge.h"
#include "RecordStrings.h"

#include <QTest>
#include <cmath>
#include <numbers>

using Observations = QList<LiveAircraftObservation>;

namespace {

// Every merge call centres on this point, and the helpers place aircraft due north of it, so miles
// north equals distance from the centre.
constexpr double centerLat = 40.0;
constexpr double centerLon = -74.0;

// Latitude degrees per statute mile along a meridian.
constexpr double degreesPerMile = 180.0 / (std::numbers::pi * GeoMath::earthRadiusMiles);

// Builds the ADS-B-role report. Its values differ from fr24At's in every shared field, so a fused
// result shows which source each field came from. Its observedAt of 99.5 is older than the zone
// feed's 100, so timing that comes from here is not just the newest time.
LiveAircraftObservation adsbAt(const QString &id, double milesNorth, double altitudeFt)
{
    LiveAircraftObservation obs;
    obs.id = id;
    obs.lat = centerLat + milesNorth * degreesPerMile;
    obs.lon = centerLon;
    obs.altitudeFt = altitudeFt;
    obs.groundSpeedKts = 300;
    obs.trackDeg = 90;
    obs.verticalRateFpm = 0;
    obs.typeCode = QStringLiteral("B738");
    obs.adsbCategory = QStringLiteral("A3");
    obs.callsign = QStringLiteral("DAL12");
    obs.registration = QStringLiteral("N123DL");
    obs.squawk = QStringLiteral("1200");
    obs.observedAt = 99.5;
    return obs;
}

// Builds the zone-feed report with a details key and route fields that adsbAt leaves empty. An id
// starting "FR-" stands for a record without an aircraft address, which can only be matched by
// position.
LiveAircraftObservation fr24At(const QString &id, const QString &key, double milesNorth,
                               double altitudeFt)
{
    LiveAircraftObservation obs;
    obs.id = id;
    obs.fr24Id = key;
    obs.lat = centerLat + milesNorth * degreesPerMile;
    obs.lon = centerLon;
    obs.altitudeFt = altitudeFt;
    obs.groundSpeedKts = 310;
    obs.trackDeg = 95;
    obs.verticalRateFpm = -640;
    obs.typeCode = QStringLiteral("B38M");
    obs.callsign = QStringLiteral("DAL12X");
    obs.flightNumber = QStringLiteral("DL12");
    obs.registration = QStringLiteral("N999DL");
    obs.originIATA = QStringLiteral("JFK");
    obs.destinationIATA = QStringLiteral("ATL");
    obs.airlineCode = QStringLiteral("DAL");
    obs.squawk = QStringLiteral("7000");
    obs.observedAt = 100;
    return obs;
}

// Returns a pointer into list, valid only while that list lives unchanged; nullptr when no record
// has the id.
const LiveAircraftObservation *findId(const Observations &list, const QString &id)
{
    for (const LiveAircraftObservation &obs : list) {
        if (obs.id == id)
            return &obs;
    }
    return nullptr;
}

// Sorting makes the checks independent of the order mergeFeeds returns records in.
QStringList sortedIds(const Observations &list)
{
    QStringList ids;
    for (const LiveAircraftObservation &obs : list)
        ids.append(obs.id);
    ids.sort();
    return ids;
}

} // namespace

class tst_FeedMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fusionRoles();
    void fusionFallsBackToADSBValues();
    void fusionVerticalRate_data();
    void fusionVerticalRate();
    void sameAddressMergedOnce();
    void addresslessFold_data();
    void addresslessFold();
    void foldSearchesEarlierZoneRecords();
    void distanceCut();
    void laterADSBReportWins();
    void emptySources();
    void sourceLabel_data();
    void sourceLabel();
    void pollRadii_data();
    void pollRadii();
    void adsbRadius_data();
    void adsbRadius();
    void zoneTiles();
};

void tst_FeedMerge::fusionRoles()
{
    // The two reports are 0.2 mi and 100 ft apart, but they share an id, so they are fused on the
    // address alone.
    const LiveAircraftObservation a = adsbAt(QStringLiteral("A1B2C3"), 1, 12000);
    LiveAircraftObservation f =
        fr24At(QStringLiteral("A1B2C3"), QStringLiteral("3a1b"), 1.2, 11900);
    const LiveAircraftObservation m = Feeds::fuseObservation(a, f);

    // Position, motion, identity and timing from the ADS-B role.
    QCOMPARE(m.id, a.id);
    QCOMPARE(m.lat, a.lat);
    QCOMPARE(m.lon, a.lon);
    QCOMPARE(m.altitudeFt, 12000.0);
    QCOMPARE(m.groundSpeedKts, 300.0);
    QCOMPARE(m.trackDeg, 90.0);
    QCOMPARE(m.typeCode, QStringLiteral("B738"));
    QCOMPARE(m.adsbCategory, a.adsbCategory);
    QCOMPARE(m.callsign, QStringLiteral("DAL12"));
    QCOMPARE(m.registration, QStringLiteral("N123DL"));
    QCOMPARE(m.squawk, QStringLiteral("1200"));
    QCOMPARE(m.observedAt, 99.5);
    // Route data and the details key from the zone-feed role.
    QCOMPARE(m.fr24Id, std::optional<QString>(QStringLiteral("3a1b")));
    QCOMPARE(m.flightNumber, QStringLiteral("DL12"));
    QCOMPARE(m.originIATA, QStringLiteral("JFK"));
    QCOMPARE(m.destinationIATA, QStringLiteral("ATL"));
    QCOMPARE(m.airlineCode, QStringLiteral("DAL"));
}

// The test expects the ADS-B value wherever it is usable and the zone-feed value otherwise. Zero
// speed and altitude and empty strings count as unusable. For the key and route fields the roles
// swap, so the zone feed's reset key and cleared route fields leave the ADS-B ones in place.
// modelDescription comes from ADS-B even though the zone feed offers one.
void tst_FeedMerge::fusionFallsBackToADSBValues()
{
    LiveAircraftObservation a = adsbAt(QStringLiteral("A1B2C3"), 0, 0);
    a.fr24Id = QStringLiteral("old-key");
    a.groundSpeedKts = 0;
    a.typeCode.clear();
    a.callsign.clear();
    a.registration.clear();
    a.squawk.clear();
    a.flightNumber = QStringLiteral("AA1");
    a.originIATA = QStringLiteral("BOS");
    a.modelDescription = QStringLiteral("Boeing 737-800");

    LiveAircraftObservation f = fr24At(QStringLiteral("A1B2C3"), QString(), 0, 9000);
    f.fr24Id.reset();
    f.flightNumber.clear();
    f.originIATA.clear();
    f.modelDescription = QStringLiteral("never used");

    const LiveAircraftObservation m = Feeds::fuseObservation(a, f);
    QCOMPARE(m.fr24Id, std::optional<QString>(QStringLiteral("old-key")));
    QCOMPARE(m.altitudeFt, 9000.0); // ADS-B reports 0
    QCOMPARE(m.groundSpeedKts, 310.0);
    QCOMPARE(m.typeCode, QStringLiteral("B38M"));
    QCOMPARE(m.callsign, QStringLiteral("DAL12X"));
    QCOMPARE(m.registration, QStringLiteral("N999DL"));
    QCOMPARE(m.squawk, QStringLiteral("7000"));
    QCOMPARE(m.flightNumber, QStringLiteral("AA1"));
    QCOMPARE(m.originIATA, QStringLiteral("BOS"));
    QCOMPARE(m.destinationIATA, QStringLiteral("ATL"));
    QCOMPARE(m.modelDescription, a.modelDescription);
    QCOMPARE(m.trackDeg, a.trackDeg);
}

void tst_FeedMerge::fusionVerticalRate_data()
{
    QTest::addColumn<double>("adsbRate");
    QTest::addColumn<double>("fused");
    // A zero ADS-B rate counts as missing, so the zone feed's -640 is used; any non-zero rate,
    // climbing or descending, is kept.
    QTest::newRow("ads-b level") << 0.0 << -640.0;
    QTest::newRow("ads-b descending") << -64.0 << -64.0;
    QTest::newRow("ads-b climbing") << 1088.0 << 1088.0;
}

void tst_FeedMerge::fusionVerticalRate()
{
    QFETCH(double, adsbRate);
    QFETCH(double, fused);
    LiveAircraftObservation a = adsbAt(QStringLiteral("A1B2C3"), 0, 5000);
    a.verticalRateFpm = adsbRate;
    const LiveAircraftObservation f =
        fr24At(QStringLiteral("A1B2C3"), QStringLiteral("k"), 0, 5000);
    QCOMPARE(Feeds::fuseObservation(a, f).verticalRateFpm, fused);
}

void tst_FeedMerge::sameAddressMergedOnce()
{
    // An altitude of -50 ft is treated like a missing value, so the fused record takes the zone
    // feed's 1200 ft.
    LiveAircraftObservation a = adsbAt(QStringLiteral("A1B2C3"), 2, -50);
    const LiveAircraftObservation f =
        fr24At(QStringLiteral("A1B2C3"), QStringLiteral("3a1b"), 2.5, 1200);
    // The second zone record has its own address and no ADS-B partner, so it passes through on its
    // own.
    const Observations merged =
        Feeds::mergeFeeds({f, fr24At(QStringLiteral("FFFFFF"), QStringLiteral("k2"), 5, 20000)},
                          {a}, centerLat, centerLon, 10);
    QCOMPARE(sortedIds(merged), (QStringList{u"A1B2C3"_qs, u"FFFFFF"_qs}));
    const LiveAircraftObservation *m = findId(merged, QStringLiteral("A1B2C3"));
    QVERIFY(m);
    QCOMPARE(m->lat, a.lat);
    QCOMPARE(m->trackDeg, a.trackDeg);
    QCOMPARE(m->observedAt, a.observedAt);
    QCOMPARE(m->altitudeFt, 1200.0); // ADS-B reported 0 or less
    QCOMPARE(m->originIATA, QStringLiteral("JFK"));
    QCOMPARE(m->flightNumber, QStringLiteral("DL12"));
    QCOMPARE(m->airlineCode, QStringLiteral("DAL"));
    QCOMPARE(m->fr24Id, f.fr24Id);
}

// The rows bracket the thresholds for folding a record without an address into an ADS-B record. It
// folds at 0.54 mi and 500 ft but not at 0.6 mi or 600 ft, and the altitude check applies both
// above and below.
void tst_FeedMerge::addresslessFold_data()
{
    QTest::addColumn<double>("milesApart");
    QTest::addColumn<double>("feetApart");
    QTest::addColumn<bool>("folded");

    QTest::newRow("0.3 mi, 200 ft") << 0.3 << 200.0 << true;
    QTest::newRow("0.3 mi, 200 ft below") << 0.3 << -200.0 << true;
    QTest::newRow("0.54 mi, 500 ft") << 0.54 << 500.0 << true;
    QTest::newRow("0.6 mi") << 0.6 << 200.0 << false;
    QTest::newRow("600 ft") << 0.3 << 600.0 << false;
    QTest::newRow("600 ft below") << 0.3 << -600.0 << false;
}

void tst_FeedMerge::addresslessFold()
{
    QFETCH(double, milesApart);
    QFETCH(double, feetApart);
    QFETCH(bool, folded);

    const LiveAircraftObservation a = adsbAt(QStringLiteral("A1B2C3"), 1, 8000);
    const LiveAircraftObservation f =
        fr24At(QStringLiteral("FR-3a1b"), QStringLiteral("3a1b"), 1 + milesApart, 8000 + feetApart);
    // Radius 20 keeps both records well inside the cut, so only the fold rule decides the outcome.
    const Observations merged = Feeds::mergeFeeds({f}, {a}, centerLat, centerLon, 20);
    if (!folded) {
        QCOMPARE(sortedIds(merged), (QStringList{u"A1B2C3"_qs, u"FR-3a1b"_qs}));
        // A record left unfolded gives the ADS-B record no details key.
        QVERIFY(!findId(merged, QStringLiteral("A1B2C3"))->fr24Id);
        return;
    }
    QCOMPARE(merged.size(), 1);
    QCOMPARE(merged.first().id, QStringLiteral("A1B2C3"));
    QCOMPARE(merged.first().fr24Id, std::optional<QString>(QStringLiteral("3a1b")));
    QCOMPARE(merged.first().lat, a.lat);
    QCOMPARE(merged.first().originIATA, QStringLiteral("JFK"));
}

void tst_FeedMerge::foldSearchesEarlierZoneRecords()
{
    // An address-less record is folded into a zone-feed record stored just before it,
    // which keeps its own id; one far from everything is stored under its "FR-" id.
    const LiveAircraftObservation first =
        fr24At(QStringLiteral("FR-one"), QStringLiteral("one"), 3, 10000);
    // second lies 0.1 mi and 100 ft from first. It is folded into first, which keeps its id and
    // position but takes second's key and route. lonely, 5 mi away, matches nothing.
    LiveAircraftObservation second =
        fr24At(QStringLiteral("FR-two"), QStringLiteral("two"), 3.1, 10100);
    second.originIATA = QStringLiteral("BOS");
    const LiveAircraftObservation lonely =
        fr24At(QStringLiteral("FR-three"), QStringLiteral("three"), 8, 30000);
    const Observations merged =
        Feeds::mergeFeeds({first, second, lonely}, {}, centerLat, centerLon, 20);
    QCOMPARE(sortedIds(merged), (QStringList{u"FR-one"_qs, u"FR-three"_qs}));
    const LiveAircraftObservation *m = findId(merged, QStringLiteral("FR-one"));
    QCOMPARE(m->fr24Id, std::optional<QString>(QStringLiteral("two")));
    QCOMPARE(m->originIATA, QStringLiteral("BOS"));
    QCOMPARE(m->lat, first.lat);
}

// maxMiles is measured to the edge aircraft itself, so the test expects a report exactly at the
// limit to be kept. A report 0.1% beyond is dropped, as is a zone record 0.2 mi beyond.
void tst_FeedMerge::distanceCut()
{
    const double radius = 50;
    LiveAircraftObservation edge = adsbAt(QStringLiteral("EDGE00"), 0, 9000);
    edge.lon = centerLon + 0.9; // about 47.6 mi east at 40° N
    const double maxMiles =
        GeoMath::distanceMiles(centerLat, centerLon, edge.lat, edge.lon); // exactly at the limit
    const LiveAircraftObservation beyond = adsbAt(QStringLiteral("FAR000"), maxMiles * 1.001, 9000);
    const LiveAircraftObservation fr24Beyond =
        fr24At(QStringLiteral("FR-far"), QStringLiteral("far"), maxMiles + 0.2, 9000);
    const LiveAircraftObservation fr24Inside =
        fr24At(QStringLiteral("ABCDEF"), QStringLiteral("in"), radius * 0.5, 9000);

    const Observations merged =
        Feeds::mergeFeeds({fr24Beyond, fr24Inside}, {edge, beyond}, centerLat, centerLon, maxMiles);
    QCOMPARE(sortedIds(merged), (QStringList{u"ABCDEF"_qs, u"EDGE00"_qs}));

    // An out-of-range zone record near an in-range aircraft is not folded into it.
    const LiveAircraftObservation inside = adsbAt(QStringLiteral("IN0000"), maxMiles - 0.1, 9000);
    const Observations edgeFold =
        Feeds::mergeFeeds({fr24Beyond}, {inside}, centerLat, centerLon, maxMiles);
    QCOMPARE(edgeFold.size(), 1);
    QVERIFY(!edgeFold.first().fr24Id);

    // 50 mi × 1.12 = 56, the same ratio the pollRadii rows use.
    QCOMPARE(Feeds::liveMaxMiles(radius), 56.0);
}

void tst_FeedMerge::laterADSBReportWins()
{
    // Both reports share an address and observedAt, so only list order separates them; the one
    // later in the list replaces the earlier.
    LiveAircraftObservation early = adsbAt(QStringLiteral("A1B2C3"), 1, 5000);
    LiveAircraftObservation late = adsbAt(QStringLiteral("A1B2C3"), 1.5, 5200);
    late.callsign = QStringLiteral("LATE");
    const Observations merged = Feeds::mergeFeeds({}, {early, late}, centerLat, centerLon, 10);
    QCOMPARE(merged.size(), 1);
    QCOMPARE(merged.first().callsign, QStringLiteral("LATE"));
    QCOMPARE(merged.first().altitudeFt, 5200.0);
}

void tst_FeedMerge::emptySources()
{
    // Empty inputs give an empty result, and a lone zone record keeps its "FR-" id when there is
    // nothing to fold it into.
    QVERIFY(Feeds::mergeFeeds({}, {}, centerLat, centerLon, 10).isEmpty());
    const Observations onlyFR24 =
        Feeds::mergeFeeds({fr24At(QStringLiteral("FR-x"), QStringLiteral("x"), 1, 100)}, {},
                          centerLat, centerLon, 10);
    QCOMPARE(onlyFR24.size(), 1);
    QCOMPARE(onlyFR24.first().id, QStringLiteral("FR-x"));
}

void tst_FeedMerge::sourceLabel_data()
{
    QTest::addColumn<bool>("fr24");
    QTest::addColumn<bool>("adsb");
    QTest::addColumn<QString>("label");
    QTest::newRow("both") << true << true << QStringLiteral("FR24 + ADS-B Live");
    QTest::newRow("zone feed only") << true << false << QStringLiteral("Flightradar24 Live");
    QTest::newRow("ads-b only") << false << true << QStringLiteral("ADS-B Live");
    QTest::newRow("none") << false << false << QStringLiteral("Scanning...");
}

// The label depends only on the two flags saying which sources delivered, as the four rows show.
void tst_FeedMerge::sourceLabel()
{
    QFETCH(bool, fr24);
    QFETCH(bool, adsb);
    QFETCH(QString, label);
    QCOMPARE(Feeds::sourceLabel(fr24, adsb), label);
}

// In every row the cut radius is 1.12 × the chosen radius: 3 → 3.36, 50 → 56, 250 → 280. The query
// radius follows no such single ratio.
void tst_FeedMerge::pollRadii_data()
{
    QTest::addColumn<double>("radiusMiles");
    QTest::addColumn<double>("queryMiles");
    QTest::addColumn<double>("maxMiles");
    QTest::newRow("3 mi") << 3.0 << 6.0 << 3.36;
    QTest::newRow("50 mi") << 50.0 << 57.0 << 56.0;
    QTest::newRow("250 mi") << 250.0 << 265.0 << 280.0;
}

void tst_FeedMerge::pollRadii()
{
    QFETCH(double, radiusMiles);
    QFETCH(double, queryMiles);
    QFETCH(double, maxMiles);
    QCOMPARE(Feeds::liveQueryMiles(radiusMiles), queryMiles);
    QCOMPARE(Feeds::liveMaxMiles(radiusMiles), maxMiles);
}

// The expected values fit query miles turned into nautical miles, rounded up and clamped to 8–250.
// For example, 100 mi is 86.9 nm and gives 87, and 265 mi is 230.3 nm and gives 231. 2 mi and NaN
// get the floor of 8, while 400 mi and infinity get the ceiling of 250.
void tst_FeedMerge::adsbRadius_data()
{
    QTest::addColumn<double>("queryMiles");
    QTest::addColumn<int>("radiusNm");
    QTest::newRow("2 mi") << 2.0 << 8;
    QTest::newRow("100 mi") << 100.0 << 87;
    QTest::newRow("400 mi") << 400.0 << 250;
    QTest::newRow("265 mi") << 265.0 << 231;
    QTest::newRow("nan") << std::nan("") << 8;
    QTest::newRow("infinite") << HUGE_VAL << 250;
}

void tst_FeedMerge::adsbRadius()
{
    QFETCH(double, queryMiles);
    QFETCH(int, radiusNm);
    QCOMPARE(Feeds::adsbRadiusNm(queryMiles), radiusNm);
}

void tst_FeedMerge::zoneTiles()
{
    const auto one = Feeds::zoneTiles(centerLat, centerLon, 55);
    QCOMPARE(one.size(), 1);
    const GeoMath::BoundingBox whole = GeoMath::boundingBox(centerLat, centerLon, 55);
    QCOMPARE(one.first().north, whole.north);
    QCOMPARE(one.first().east, whole.east);

    const auto four = Feeds::zoneTiles(centerLat, centerLon, 55.01);
    QCOMPARE(four.size(), 4);
    const GeoMath::BoundingBox box = GeoMath::boundingBox(centerLat, centerLon, 55.01);
    const double midLat = (box.north + box.south) / 2;
    const double midLon = (box.west + box.east) / 2;
    // North-west, north-east, south-west, south-east, meeting exactly at the midpoint.
    QCOMPARE(four[0].north, box.north);
    QCOMPARE(four[0].south, midLat);
    QCOMPARE(four[0].west, box.west);
    QCOMPARE(four[0].east, midLon);
    QCOMPARE(four[1].west, midLon);
    QCOMPARE(four[1].east, box.east);
    QCOMPARE(four[2].north, midLat);
    QCOMPARE(four[2].south, box.south);
    QCOMPARE(four[3].north, midLat);
    QCOMPARE(four[3].west, midLon);

    // Near the pole the box's north edge is held at 89.9. The split then uses the middle of that
    // held edge and the south edge, not the unclamped one.
    const auto polar = Feeds::zoneTiles(89.5, 10, 100);
    QCOMPARE(polar.size(), 4);
    QCOMPARE(polar[0].north, 89.9);
    QCOMPARE(polar[0].south, (89.9 + polar[2].south) / 2);
}

// The tests need no application object, so the runner skips creating one.
QTEST_APPLESS_MAIN(tst_FeedMerge)
#include "tst_feedmerge.moc"
