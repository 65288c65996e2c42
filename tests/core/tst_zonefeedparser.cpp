// The zone-feed parser: every recorded real answer and hand-made edge cases.

#include "FeedParserBodies.h"

#include <QTest>

// Tests Feeds::parseFR24FeedJSON against recorded feed bodies and single flight arrays: which
// entries are kept, the id each gets, and how its texts are normalised.
class tst_ZoneFeedParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realFR24Feed_data();
    void realFR24Feed();
    void fr24Flight_data();
    void fr24Flight();
    void fr24MetadataOnly();
};

// Each row names a fixture and the number of aircraft it should yield; a non-empty key probes the
// aircraft with that id, and a null string in texts means that field is expected empty.
void tst_ZoneFeedParser::realFR24Feed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("key"); // empty: no probe
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("texts"); // callsign, flight, origin, destination, airline,
                                            // type, registration, squawk
    QTest::addColumn<double>("altitudeFt");
    QTest::addColumn<double>("verticalRateFpm");

    QTest::newRow("lyon") << QStringLiteral("lyon-bounds-1ac-with-stats-2019-whole.json") << 1
                          << QStringLiteral("1f9e0f95") << QStringLiteral("4BAA42")
                          << QStringList{u"THY7JK"_qs, u"TK1810"_qs, u"LYS"_qs,    u"IST"_qs,
                                         u"THY"_qs,    u"A321"_qs,   u"TC-JRB"_qs, u"4065"_qs}
                          << 4050.0 << 896.0;
    QTest::newRow("melbourne 18 elements")
        << QStringLiteral("melbourne-3ac-18elem-2016-trimmed.json") << 3
        << QStringLiteral("b164829") << QStringLiteral("7C6B0C")
        << QStringList{u"JST603"_qs, u"JQ603"_qs, u"SYD"_qs,    u"AVV"_qs,
                       QString(),    u"A320"_qs,  u"VH-VFI"_qs, u"3256"_qs}
        << 5650.0 << -1280.0;
    // This fixture yields no aircraft, so its probe columns stay empty and are never fetched.
    QTest::newRow("on the ground")
        << QStringLiteral("reg-filter-fguge-on-ground-mkorkmaz-issue5.json") << 0 << QString()
        << QString() << QStringList{} << 0.0 << 0.0;
    // The balloon keeps callsign, type and registration, with flight, route, airline and squawk
    // empty.
    QTest::newRow("balloons") << QStringLiteral("two-balloons-us-go-sdk-trimmed.json") << 2
                              << QStringLiteral("3655152d") << QStringLiteral("AC0A9A")
                              << QStringList{u"HBAL645"_qs, QString(),  QString(),    QString(),
                                             QString(),     u"BALL"_qs, u"N875TH"_qs, QString()}
                              << 56100.0 << 8576.0;
}

void tst_ZoneFeedParser::realFR24Feed()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    QFETCH(QString, key);

    const Observations list =
        Feeds::parseFR24FeedJSON(TestPaths::readFixture(QStringLiteral("fr24-feed/") + file), now);
    QCOMPARE(list.size(), count);
    // Every entry must carry an fr24 key and the time passed in as observedAt, and neither an
    // ADS-B category nor a model description.
    for (const LiveAircraftObservation &obs : list) {
        QVERIFY(obs.fr24Id);
        QCOMPARE(obs.observedAt, now);
        QVERIFY(!obs.adsbCategory && !obs.modelDescription);
    }
    if (key.isEmpty())
        return;

    QFETCH(QString, id);
    QFETCH(QStringList, texts);
    QFETCH(double, altitudeFt);
    QFETCH(double, verticalRateFpm);
    const LiveAircraftObservation *obs = findId(list, id);
    // Stops the test on a null result before obs is dereferenced.
    QVERIFY(obs);
    QCOMPARE(obs->fr24Id, std::optional<QString>(key));
    const QStringList got{obs->callsign,        obs->flightNumber, obs->originIATA,
                          obs->destinationIATA, obs->airlineCode,  obs->typeCode,
                          obs->registration,    obs->squawk};
    QCOMPARE(got, texts);
    QCOMPARE(obs->altitudeFt, altitudeFt);
    QCOMPARE(obs->verticalRateFpm, verticalRateFpm);
}

// Each row is one flight array; an empty id means the parser must drop it.
void tst_ZoneFeedParser::fr24Flight_data()
{
    QTest::addColumn<QByteArray>("flight");
    QTest::addColumn<QString>("id"); // empty: dropped
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("airline");
    QTest::addColumn<double>("verticalRateFpm");

    // Index:        0        1    2   3  4    5   6       7  8      9        10 11    12    13
    const QByteArray head14 = R"("4baa42",45.1,5.1,90,3000,250,"7000","R",)";
    // With 14 elements the callsign is index 13 trimmed and upper-cased, and the airline stays
    // empty.
    QTest::newRow("14 elements") << QByteArray("[" + head14 +
                                               R"("A321","TC-JRB",0,"lys","ist"," tk1810 "])")
                                 << QStringLiteral("4BAA42") << QStringLiteral("TK1810")
                                 << QString() << 0.0;
    // With 19 elements the vertical rate comes from index 15, the callsign from 16 and the airline
    // from 18, the texts trimmed and upper-cased.
    QTest::newRow("19 elements")
        << QByteArray("[" + head14 +
                      R"("A321","TC-JRB",0,"LYS","IST","TK1810",0,-640," thy7jk ",0,"thy"])")
        << QStringLiteral("4BAA42") << QStringLiteral("THY7JK") << QStringLiteral("THY") << -640.0;
    // Thirteen elements are too few, and the flight is dropped.
    QTest::newRow("13 elements") << QByteArray("[" + head14 + R"("A321","TC-JRB",0,"LYS","IST"])")
                                 << QString() << QString() << QString() << 0.0;
    QTest::newRow("not an array") << QByteArray(R"({"0":"4baa42"})") << QString() << QString()
                                  << QString() << 0.0;
    // A null latitude drops the flight.
    QTest::newRow("no latitude")
        << QByteArray(R"(["4baa42",null,5.1,90,3000,250,"","R","A321","X",0,"","","F1"])")
        << QString() << QString() << QString() << 0.0;
    // Coordinates sent as strings, even with a leading blank, are still accepted.
    QTest::newRow("text position")
        << QByteArray(R"(["4baa42","45.1"," 5.1",90,3000,250,"","R","A321","X",0,"","","F1"])")
        << QStringLiteral("4BAA42") << QStringLiteral("F1") << QString() << 0.0;
    // Builds a flight at altitude 0 with the given speed, the type at index 8, callsign F1 and the
    // on-ground flag at index 14.
    const auto ground = [](const char *flag, const char *speed, const char *type) {
        return QByteArray(R"(["4baa42",45.1,5.1,90,0,)") + speed + R"(,"","R",")" + type +
               R"(","X",0,"","","F1",)" + flag + "]";
    };
    // On the ground at 12 kt the flight is dropped, whether the flag is a number or text; at 45 kt
    // it is kept.
    QTest::newRow("on ground slow")
        << ground("1", "12", "A320") << QString() << QString() << QString() << 0.0;
    QTest::newRow("on ground as text")
        << ground("\"1\"", "12", "A320") << QString() << QString() << QString() << 0.0;
    QTest::newRow("on ground fast") << ground("1", "45", "A320") << QStringLiteral("4BAA42")
                                    << QStringLiteral("F1") << QString() << 0.0;
    // A helicopter on the ground is dropped, one not flagged but still is kept, and a still
    // airliner is dropped; an unreadable flag is handled like 0.
    QTest::newRow("on ground helicopter")
        << ground("1", "0", "R44") << QString() << QString() << QString() << 0.0;
    QTest::newRow("still helicopter") << ground("0", "0", "R44") << QStringLiteral("4BAA42")
                                      << QStringLiteral("F1") << QString() << 0.0;
    QTest::newRow("still airliner")
        << ground("0", "0", "B738") << QString() << QString() << QString() << 0.0;
    QTest::newRow("flag not a number") << ground("\"x\"", "0", "R44") << QStringLiteral("4BAA42")
                                       << QStringLiteral("F1") << QString() << 0.0;
    // These types are dropped even at 100 kt; " veh " shows the type is trimmed and case-folded
    // before the check.
    QTest::newRow("ground vehicle")
        << ground("0", "100", "GRND") << QString() << QString() << QString() << 0.0;
    QTest::newRow("vehicle") << ground("0", "100", " veh ") << QString() << QString() << QString()
                             << 0.0;
    QTest::newRow("tower") << ground("0", "100", "TWR") << QString() << QString() << QString()
                           << 0.0;
    // An empty or five-character address gives an id made from the feed key, FR-key1; an address
    // starting with ~ gives TISB- and the rest upper-cased.
    QTest::newRow("empty address")
        << QByteArray(R"(["",45.1,5.1,90,3000,250,"","R","A321","X",0,"","","F1"])")
        << QStringLiteral("FR-key1") << QStringLiteral("F1") << QString() << 0.0;
    QTest::newRow("short address")
        << QByteArray(R"(["4baa4",45.1,5.1,90,3000,250,"","R","A321","X",0,"","","F1"])")
        << QStringLiteral("FR-key1") << QStringLiteral("F1") << QString() << 0.0;
    QTest::newRow("non-icao address")
        << QByteArray(R"(["~a1b2c3",45.1,5.1,90,3000,250,"","R","A321","X",0,"","","F1"])")
        << QStringLiteral("TISB-A1B2C3") << QStringLiteral("F1") << QString() << 0.0;
}

// The key passed to fr24Body, key1, must come back as the entry's fr24Id.
void tst_ZoneFeedParser::fr24Flight()
{
    QFETCH(QByteArray, flight);
    QFETCH(QString, id);
    const Observations list = Feeds::parseFR24FeedJSON(fr24Body("key1", flight), now);
    // Rows expecting a drop fetch only the flight and id columns.
    if (id.isEmpty()) {
        QVERIFY(list.isEmpty());
        return;
    }
    QFETCH(QString, callsign);
    QFETCH(QString, airline);
    QFETCH(double, verticalRateFpm);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().id, id);
    QCOMPARE(list.first().fr24Id, std::optional<QString>(QStringLiteral("key1")));
    QCOMPARE(list.first().callsign, callsign);
    QCOMPARE(list.first().airlineCode, airline);
    QCOMPARE(list.first().verticalRateFpm, verticalRateFpm);
}

void tst_ZoneFeedParser::fr24MetadataOnly()
{
    // A body with counts and a 15-number selected-aircraft array but no flight entries yields
    // nothing.
    QVERIFY(
        Feeds::parseFR24FeedJSON(
            R"({"full_count":5,"version":4,"stats":{"total":{}},"selected-aircraft":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]})",
            now)
            .isEmpty());

    // The squawk is taken as sent, blanks included; the other texts are trimmed.
    const Observations list = Feeds::parseFR24FeedJSON(
        fr24Body("k",
                 R"(["a1b2c3",1,2,3,4000,5," 1234 ","R"," a320 "," n1 ",0," jfk","lax ","aa1"])"),
        now);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().squawk, QStringLiteral(" 1234 "));
    // The type, registration and airport codes are upper-cased as well as trimmed.
    QCOMPARE(list.first().typeCode, QStringLiteral("A320"));
    QCOMPARE(list.first().registration, QStringLiteral("N1"));
    QCOMPARE(list.first().originIATA, QStringLiteral("JFK"));
    QCOMPARE(list.first().destinationIATA, QStringLiteral("LAX"));
}

QTEST_APPLESS_MAIN(tst_ZoneFeedParser)
#include "tst_zonefeedparser.moc"
