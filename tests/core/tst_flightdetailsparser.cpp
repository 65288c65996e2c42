// The flight details parser: every recorded real answer, members and trails.

#include "FeedParserBodies.h"

#include <QTest>

// Every test calls Feeds::parseFR24ClickhandlerJSON directly on bytes, with no network, and
// compares whole FollowedFlightDetails or TrailPoint values where it can.
class tst_FlightDetailsParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realClickhandler_data();
    void realClickhandler();
    void clickhandlerEmptyObject();
    void clickhandlerMembers();
    void clickhandlerTrail_data();
    void clickhandlerTrail();
};

// The oldest and newest columns are the first and last points of the parsed trail. The parser must
// reorder the answer's points oldest first.
void tst_FlightDetailsParser::realClickhandler_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("texts"); // model, airline, origin code and name,
                                            // destination code and name, status
    QTest::addColumn<int>("trailCount");
    QTest::addColumn<TrailPoint>("oldest");
    QTest::addColumn<TrailPoint>("newest");

    QTest::newRow("aal625") << QStringLiteral("aal625-phx-sat-finocchiaro.json")
                            << QStringList{u"Airbus A320-232"_qs,
                                           u"American Airlines"_qs,
                                           u"PHX"_qs,
                                           u"Phoenix Sky Harbor International Airport"_qs,
                                           u"SAT"_qs,
                                           u"San Antonio International Airport"_qs,
                                           u"Estimated- 13:05"_qs}
                            << 235 << TrailPoint{33.43745, -111.996445, 0, 1728142897}
                            << TrailPoint{32.191479, -108.155693, 37000, 1728147218};
    // 1396 points, newest first: the first 260 are the end of the flight.
    QTest::newRow("cpa806") << QStringLiteral("cpa-a35k-hkg-ord-jromie.json")
                            << QStringList{u"Airbus A350-1041"_qs,
                                           u"Cathay Pacific"_qs,
                                           u"HKG"_qs,
                                           u"Hong Kong International Airport"_qs,
                                           u"ORD"_qs,
                                           u"Chicago O'Hare International Airport"_qs,
                                           u"Estimated- 13:12"_qs}
                            << 260 << TrailPoint{46.440559, -91.045761, 39025, 1729444612}
                            << TrailPoint{41.965942, -87.784943, 1825, 1729447854};
}

void tst_FlightDetailsParser::realClickhandler()
{
    QFETCH(QString, file);
    QFETCH(QStringList, texts);
    QFETCH(int, trailCount);
    QFETCH(TrailPoint, oldest);
    QFETCH(TrailPoint, newest);

    // The file name is joined to the fixture folder, so rows name only the file.
    const auto details = Feeds::parseFR24ClickhandlerJSON(
        TestPaths::readFixture(QStringLiteral("fr24-clickhandler/") + file));
    QVERIFY(details);
    const QStringList got{details->fullModelName,   details->airlineName,
                          details->originCode,      details->originName,
                          details->destinationCode, details->destinationName,
                          details->statusText};
    QCOMPARE(got, texts);
    QCOMPARE(details->trail.size(), trailCount);
    QCOMPARE(details->trail.first(), oldest);
    QCOMPARE(details->trail.last(), newest);
    // The check is non-decreasing rather than strictly increasing, so two recorded points with the
    // same time pass.
    for (qsizetype i = 1; i < details->trail.size(); ++i)
        QVERIFY(details->trail[i - 1].timestamp <= details->trail[i].timestamp);
}

void tst_FlightDetailsParser::clickhandlerEmptyObject()
{
    // An empty object still parses to a value, with every member empty.
    const auto details = Feeds::parseFR24ClickhandlerJSON("{}");
    QVERIFY(details);
    QCOMPARE(*details, FollowedFlightDetails{});

    // Every member of the wrong kind reads as empty, never as absent.
    const auto odd = Feeds::parseFR24ClickhandlerJSON(
        R"({"aircraft":{"model":"A320"},"airline":[],"airport":{"origin":7,"destination":{"code":null}},"status":{"text":5},"trail":{"lat":1}})");
    QVERIFY(odd);
    QCOMPARE(*odd, FollowedFlightDetails{});
}

void tst_FlightDetailsParser::clickhandlerMembers()
{
    // The airline name is a number here, so the parser must fall back to the owner's name. The
    // destination iata is null, so the icao code is used instead.
    const auto details = Feeds::parseFR24ClickhandlerJSON(R"({
        "airline": {"name": 42}, "owner": {"name": "Private"},
        "airport": {
            "origin": {"code": {"iata": "LHR", "icao": "EGLL"}, "name": " Heathrow "},
            "destination": {"code": {"iata": null, "icao": "LFPG"}}
        }})");
    QVERIFY(details);
    QCOMPARE(details->airlineName, QStringLiteral("Private"));
    QCOMPARE(details->originCode, QStringLiteral("LHR"));
    QCOMPARE(details->originName, QStringLiteral(" Heathrow ")); // used unchanged
    QCOMPARE(details->destinationCode, QStringLiteral("LFPG"));

    // An empty iata string does not fall back to icao the way null does, and a string airline name
    // takes precedence over the owner's name.
    const auto emptyIata = Feeds::parseFR24ClickhandlerJSON(
        R"({"airline":{"name":"Air One"},"owner":{"name":"Other"},"airport":{"origin":{"code":{"iata":"","icao":"EGLL"}}}})");
    QVERIFY(emptyIata);
    QCOMPARE(emptyIata->airlineName, QStringLiteral("Air One"));
    QCOMPARE(emptyIata->originCode, QString());
}

void tst_FlightDetailsParser::clickhandlerTrail_data()
{
    QTest::addColumn<QByteArray>("trail");
    // The latitudes column lists the expected lat of each resulting point, in the same order as
    // the timestamps.
    QTest::addColumn<QList<double>>("timestamps"); // of the result, in order
    QTest::addColumn<QList<double>>("latitudes");

    // The input is out of order, and the parser must sort it by ts.
    QTest::newRow("sorted by time")
        << QByteArray(
               R"([{"lat":3,"lng":0,"ts":30},{"lat":1,"lng":0,"ts":10},{"lat":2,"lng":0,"ts":20}])")
        << QList<double>{10, 20, 30} << QList<double>{1, 2, 3};
    // A point without lng is dropped whole, and the remaining points are still sorted.
    QTest::newRow("point without lng dropped")
        << QByteArray(R"([{"lat":3,"lng":0,"ts":30},{"lat":1,"ts":10},{"lat":2,"lng":0,"ts":20}])")
        << QList<double>{20, 30} << QList<double>{2, 3};
    // The three points at ts 5 come out with latitudes 1, 2 and 3, their input order, so the sort
    // must be stable.
    QTest::newRow("equal times keep order")
        << QByteArray(
               R"([{"lat":1,"lng":0,"ts":5},{"lat":2,"lng":0,"ts":5},{"lat":0,"lng":0,"ts":1},{"lat":3,"lng":0,"ts":5}])")
        << QList<double>{1, 5, 5, 5} << QList<double>{0, 1, 2, 3};
    // Numbers given as strings are read. A missing ts reads as 0, and a missing altitude does not
    // drop the point.
    QTest::newRow("missing time and altitude")
        << QByteArray(R"([{"lat":"7.5","lng":"8"}])") << QList<double>{0} << QList<double>{7.5};
    // A null element is dropped on its own, and the valid point beside it stays.
    QTest::newRow("one element not a map costs itself")
        << QByteArray(R"([{"lat":1,"lng":0,"ts":1},null])") << QList<double>{1} << QList<double>{1};
    QTest::newRow("not an array") << QByteArray("\"none\"") << QList<double>{} << QList<double>{};

    // 300 points, newest first: the first 260 elements (ts 300 down to 41) are kept,
    // and the malformed ones among them still count toward the 260.
    QByteArray many = "[";
    QList<double> kept;
    for (int i = 0; i < 300; ++i) {
        const int ts = 300 - i;
        // Elements with i % 50 == 7 have a null lat. Within the first 260 these are i = 7, 57,
        // 107, 157, 207 and 257, so 6 of the 260 are dropped and 254 points remain.
        if (i % 50 == 7)
            many += "{\"lat\":null,\"lng\":0,\"ts\":" + QByteArray::number(ts) + "},";
        else
            many += "{\"lat\":1,\"lng\":2,\"alt\":100,\"ts\":" + QByteArray::number(ts) + "},";
        // The input is newest first, so prepending builds the expected list oldest first: i = 259
        // gives ts 41 at the front, and i = 0 gives ts 300 at the end.
        if (i < 260 && i % 50 != 7)
            kept.prepend(ts);
    }
    many.chop(1);
    many += "]";
    // Every well-formed element has lat 1, so the expected latitudes are all ones.
    QList<double> ones(kept.size(), 1.0);
    QTest::newRow("capped at 260") << many << kept << ones;
}

void tst_FlightDetailsParser::clickhandlerTrail()
{
    QFETCH(QByteArray, trail);
    QFETCH(QList<double>, timestamps);
    QFETCH(QList<double>, latitudes);
    // Each row's trail value is wrapped in an object so that only the trail member differs between
    // rows.
    const auto details = Feeds::parseFR24ClickhandlerJSON("{\"trail\":" + trail + "}");
    QVERIFY(details);
    QList<double> gotTimes;
    QList<double> gotLats;
    for (const TrailPoint &point : details->trail) {
        gotTimes.append(point.timestamp);
        gotLats.append(point.lat);
    }
    QCOMPARE(gotTimes, timestamps);
    QCOMPARE(gotLats, latitudes);
}

QTEST_APPLESS_MAIN(tst_FlightDetailsParser)
#include "tst_flightdetailsparser.moc"
