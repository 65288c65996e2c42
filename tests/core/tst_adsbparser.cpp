// The ADS-B parser: every recorded real answer and hand-made edge cases.

#include "FeedParserBodies.h"

#include <QTest>

// Runs Feeds::parseADSBv2JSON against recorded bodies and against single-aircraft bodies built by
// hand, checking which aircraft survive and how their fields are read.
class tst_AdsbParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realADSB_data();
    void realADSB();
    void realADSBFullRecord();
    void adsbAircraft_data();
    void adsbAircraft();
    void adsbListChoice_data();
    void adsbListChoice();
    void adsbTexts();
};

void tst_AdsbParser::realADSB_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("probeId"); // empty: no probe
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<double>("altitudeFt");
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<double>("ageSeconds");

    // The defaults leave the probe columns empty, so a row with only a name, file and count checks
    // just the count and the rules every aircraft must meet.
    const auto row = [](const char *name, const char *file, int count, const char *id = "",
                        const char *callsign = "", double alt = 0, const char *type = "",
                        double age = 0) {
        QTest::newRow(name) << QString::fromLatin1(file) << count << QString::fromLatin1(id)
                            << QString::fromLatin1(callsign) << alt << QString::fromLatin1(type)
                            << age;
    };
    // 716 aircraft: 116 on the ground and the C2 ground vehicles go.
    row("kjfk", "adsblol-point-kjfk-250nm-716ac-full.json", 600, "A3C9B4", "DAL1375", 32000, "A320",
        0.298);
    // A non-ICAO address gets the TISB- prefix, keeps an empty callsign and reports an age of
    // 8.663 s.
    row("kjfk non-icao", "adsblol-point-kjfk-250nm-716ac-full.json", 600, "TISB-279B9B", "", 8700,
        "", 8.663);
    row("kjfk helicopter", "adsblol-point-kjfk-250nm-716ac-full.json", 600, "AE0C73", "G26533",
        7200, "H60", 2.546);
    // Ground traffic and a tower are filtered out, leaving one airborne aircraft.
    row("egll ground and tower dropped", "adsblol-point-egll-trimmed.json", 1, "4079F7", "BAW548",
        5400, "A20N", 0.044);
    // With only the tower in the file, nothing survives.
    row("egll tower alone", "adsblol-closest-egll-twr.json", 0);
    row("military", "adsblol-mil-trimmed-helicopter.json", 2, "AE26B2", "C6592", 425, "AS65",
        0.383);
    row("military without callsign", "adsblol-mil-trimmed-helicopter.json", 2, "AE67D4", "", 33000,
        "", 0.166);
    row("empty", "adsblol-empty.json", 0);
    row("katowice", "adsblol-point-katowice-2ac-raw.json", 2, "48ADA9", "LOT6PZ", 33600, "E195",
        0.430);
    row("andorra", "adsblol-point-andorra-19ac-raw.json", 19, "4CA243", "RYR84KM", 41000, "B738",
        0);
    // No "gs": kept on its altitude; "seen_pos" 21.854 is capped at 10 s.
    row("andorra slow helicopter", "adsblol-point-andorra-19ac-raw.json", 19, "398553", "", 7775,
        "EC20", 10);
    row("rio", "adsblol-point-rio-7ac-raw.json", 7, "E48E07", "PPMPB", 10350, "E55P", 0);
    row("airplanes.live", "airplaneslive-callsign-rch4525-c17.json", 1, "AE4F14", "RCH4525", 31000,
        "C17", 0.321);
    // "aircraft" list, duplicates kept in order, two without position.
    row("dump1090 reno", "dump1090fa-aircraft-reno-roach.json", 5, "A61D00", "UAL2176", 11500, "",
        10);
    row("dump1090 seattle", "dump1090fa-aircraft-seattle-19ac-jwyman.json", 9, "AA54FD", "", 1400,
        "", 10);
    // The old member names give no altitude and no speed: everything reads as on the ground.
    row("legacy format", "legacy-dump1090-mutability-aircraft-96ac-billglover.json", 0);
}

void tst_AdsbParser::realADSB()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    QFETCH(QString, probeId);

    // observedAt is measured back from the fixed now, so each age column equals now minus
    // observedAt.
    const Observations list =
        Feeds::parseADSBv2JSON(TestPaths::readFixture(QStringLiteral("adsb-v2/") + file), now);
    QCOMPARE(list.size(), count);
    // Every surviving observation must have an id, no fr24 key, a non-negative altitude, an age of
    // 0 to 10 s, and a callsign that is already trimmed and upper-cased.
    for (const LiveAircraftObservation &obs : list) {
        QVERIFY(!obs.id.isEmpty());
        QVERIFY(!obs.fr24Id);
        QVERIFY(obs.altitudeFt >= 0);
        QVERIFY(obs.observedAt <= now && obs.observedAt >= now - 10);
        QCOMPARE(obs.callsign, obs.callsign.trimmed().toUpper());
    }
    // Count-only rows stop here; the probe columns are fetched only when they are needed.
    if (probeId.isEmpty())
        return;

    QFETCH(QString, callsign);
    QFETCH(double, altitudeFt);
    QFETCH(QString, typeCode);
    QFETCH(double, ageSeconds);
    // findId yields null when the id is absent, and QVERIFY2 then names the missing id.
    const LiveAircraftObservation *obs = findId(list, probeId);
    QVERIFY2(obs, qPrintable(probeId));
    QCOMPARE(obs->callsign, callsign);
    QCOMPARE(obs->altitudeFt, altitudeFt);
    QCOMPARE(obs->typeCode, typeCode);
    QCOMPARE(obs->observedAt, now - ageSeconds);
}

// Reads one complete record so that every mapped field comes through, not just the ones the table
// probes.
void tst_AdsbParser::realADSBFullRecord()
{
    const Observations list = Feeds::parseADSBv2JSON(
        TestPaths::readFixture(QStringLiteral("adsb-v2/adsblol-point-egll-trimmed.json")), now);
    QCOMPARE(list.size(), 1);
    const LiveAircraftObservation &a = list.first();
    QCOMPARE(a.id, QStringLiteral("4079F7"));
    QCOMPARE(a.lat, 51.401771);
    QCOMPARE(a.lon, -0.617371);
    QCOMPARE(a.groundSpeedKts, 272.9);
    QCOMPARE(a.trackDeg, 148.64);
    QCOMPARE(a.verticalRateFpm, 1088.0);
    QCOMPARE(a.adsbCategory, std::optional<QString>(QStringLiteral("A3")));
    // This record has no description, so modelDescription stays empty; the second body below has
    // one.
    QVERIFY(!a.modelDescription);
    QCOMPARE(a.registration, QStringLiteral("G-TTNN"));
    QCOMPARE(a.squawk, QStringLiteral("0550"));
    // Flight number, origin and airline code stay empty for this ADS-B record.
    QVERIFY(a.flightNumber.isEmpty() && a.originIATA.isEmpty() && a.airlineCode.isEmpty());

    const Observations c17 = Feeds::parseADSBv2JSON(
        TestPaths::readFixture(QStringLiteral("adsb-v2/airplaneslive-callsign-rch4525-c17.json")),
        now);
    QCOMPARE(c17.size(), 1);
    QCOMPARE(c17.first().modelDescription,
             std::optional<QString>(QStringLiteral("Boeing C-17A Globemaster III")));
}

void tst_AdsbParser::adsbAircraft_data()
{
    QTest::addColumn<QByteArray>("aircraft");
    QTest::addColumn<QString>("id"); // empty: the element is dropped
    QTest::addColumn<double>("altitudeFt");
    QTest::addColumn<double>("groundSpeedKts");
    QTest::addColumn<double>("observedAt");

    // Each row adds members to a shared hex, latitude and longitude; an empty id means the
    // aircraft must be dropped.
    const QByteArray base = R"("hex":"a1b2c3","lat":40.5,"lon":-73.9)";
    const auto row = [&](const char *name, const QByteArray &members, const char *id,
                         double alt = 0, double gs = 0, double observed = now) {
        QTest::newRow(name) << "{" + base + "," + members + "}" << QString::fromLatin1(id) << alt
                            << gs << observed;
    };
    row("airborne", R"("alt_baro":3000,"gs":200)", "A1B2C3", 3000, 200);
    // A ground altitude, in any letter case, drops the aircraft, even with a helicopter category
    // and a speed.
    row("ground upper case", R"("alt_baro":"GROUND","gs":200)", "");
    row("ground mixed case", R"("alt_baro":"Ground","gs":200,"category":"A7")", "");
    // Surface and obstacle categories C1 and C3 drop it too; the category is trimmed and compared
    // without regard to case.
    row("surface vehicle", R"("alt_baro":3000,"gs":200,"category":"C1")", "");
    row("obstacle lower case", R"("alt_baro":3000,"gs":200,"category":" c3 ")", "");
    // Without altitude or speed an aircraft reads as stationary on the ground. A light aircraft is
    // then dropped, but a helicopter, known by type or by category A7, is kept at 0 ft and 0 kt.
    row("still light aircraft", R"("t":"C172")", "");
    row("still helicopter by type", R"("t":"R44")", "A1B2C3", 0, 0);
    row("still helicopter by category", R"("category":"A7")", "A1B2C3", 0, 0);
    // Staying in the list needs more than 25 ft or at least 35 kt: 25 ft at 34 kt is dropped,
    // while 26 ft or 35 kt is kept.
    row("slow and low", R"("alt_baro":25,"gs":34,"t":"B738")", "");
    row("just high enough", R"("alt_baro":26,"gs":34,"t":"B738")", "A1B2C3", 26, 34);
    row("just fast enough", R"("alt_baro":25,"gs":35,"t":"B738")", "A1B2C3", 25, 35);
    // alt_geom is used when alt_baro is missing.
    row("geometric altitude", R"("alt_geom":3500,"gs":100)", "A1B2C3", 3500, 100);
    // A negative altitude is clamped to 0, and at 120 kt the aircraft is still kept.
    row("below sea level", R"("alt_baro":-200,"gs":120)", "A1B2C3", 0, 120);
    // alt_baro wins over alt_geom even when it is negative, so this aircraft counts as 0 ft and is
    // dropped at 20 kt.
    row("below sea level and slow", R"("alt_baro":-200,"alt_geom":3000,"gs":20)", "");
    // A negative speed is clamped to 0, and the 3000 ft altitude alone keeps the aircraft.
    row("negative speed", R"("alt_baro":3000,"gs":-5)", "A1B2C3", 3000, 0);
    // Numbers given as text, blanks included, are read as numbers.
    row("numeric strings", R"("alt_baro":" 3000 ","gs":"150.5","lat":"1")", "A1B2C3", 3000, 150.5);
    // seen_pos is preferred over seen for the age.
    row("position seen", R"("alt_baro":3000,"gs":200,"seen_pos":3.2,"seen":0.1)", "A1B2C3", 3000,
        200, now - 3.2);
    // An age above 10 s is capped at 10, so 45 gives now minus 10.
    row("stale position", R"("alt_baro":3000,"gs":200,"seen_pos":45)", "A1B2C3", 3000, 200,
        now - 10);
    // seen alone is used when seen_pos is missing.
    row("only seen", R"("alt_baro":3000,"gs":200,"seen":1.5)", "A1B2C3", 3000, 200, now - 1.5);
    // A negative age counts as 0, so observedAt is now.
    row("negative age", R"("alt_baro":3000,"gs":200,"seen_pos":-4)", "A1B2C3", 3000, 200, now);
    // A hex starting with a tilde becomes TISB- followed by the rest in upper case.
    QTest::newRow("non-icao") << QByteArray(
                                     R"({"hex":"~2f00b1","lat":1,"lon":2,"alt_baro":900,"gs":90})")
                              << QStringLiteral("TISB-2F00B1") << 900.0 << 90.0 << now;
    // The hex is trimmed and upper-cased, and three characters are enough.
    QTest::newRow("short hex") << QByteArray(
                                      R"({"hex":" abc ","lat":1,"lon":2,"alt_baro":900,"gs":90})")
                               << QStringLiteral("ABC") << 900.0 << 90.0 << now;
    // A blank or numeric hex drops the aircraft, as does a missing or non-numeric latitude.
    QTest::newRow("blank hex") << QByteArray(
                                      R"({"hex":"  ","lat":1,"lon":2,"alt_baro":900,"gs":90})")
                               << QString() << 0.0 << 0.0 << now;
    QTest::newRow("numeric hex") << QByteArray(
                                        R"({"hex":123456,"lat":1,"lon":2,"alt_baro":900,"gs":90})")
                                 << QString() << 0.0 << 0.0 << now;
    QTest::newRow("no latitude") << QByteArray(R"({"hex":"a1b2c3","lon":2,"alt_baro":900,"gs":90})")
                                 << QString() << 0.0 << 0.0 << now;
    QTest::newRow("text latitude")
        << QByteArray(R"({"hex":"a1b2c3","lat":"north","lon":2,"alt_baro":900,"gs":90})")
        << QString() << 0.0 << 0.0 << now;
}

void tst_AdsbParser::adsbAircraft()
{
    QFETCH(QByteArray, aircraft);
    QFETCH(QString, id);
    QFETCH(double, altitudeFt);
    QFETCH(double, groundSpeedKts);
    QFETCH(double, observedAt);

    const Observations list = Feeds::parseADSBv2JSON(adsbBody(aircraft), now);
    // An empty id marks a row whose aircraft must be filtered out, so only an empty list passes.
    if (id.isEmpty()) {
        QVERIFY(list.isEmpty());
        return;
    }
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().id, id);
    QCOMPARE(list.first().altitudeFt, altitudeFt);
    QCOMPARE(list.first().groundSpeedKts, groundSpeedKts);
    QCOMPARE(list.first().observedAt, observedAt);
}

void tst_AdsbParser::adsbListChoice_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("ids");

    const QByteArray a = R"({"hex":"aaaaaa","lat":1,"lon":2,"alt_baro":900,"gs":90})";
    const QByteArray b = R"({"hex":"bbbbbb","lat":1,"lon":2,"alt_baro":900,"gs":90})";
    // When both lists exist, "ac" is read and "aircraft" is ignored.
    QTest::newRow("both lists") << "{\"aircraft\":[" + b + "],\"ac\":[" + a + "]}"
                                << QStringList{QStringLiteral("AAAAAA")};
    // An empty "ac" array still counts as the list, giving no aircraft rather than falling back to
    // "aircraft".
    QTest::newRow("empty ac wins") << "{\"ac\":[],\"aircraft\":[" + b + "]}" << QStringList{};
    // One element that is not an aircraft costs only itself.
    QTest::newRow("ac not all objects") << "{\"ac\":[" + a + ",7],\"aircraft\":[" + b + "]}"
                                        << QStringList{QStringLiteral("AAAAAA")};
    // An "ac" array holding no object at all, or an "ac" that is not an array, makes the parser
    // read "aircraft" instead.
    QTest::newRow("ac without any object")
        << "{\"ac\":[7,\"x\"],\"aircraft\":[" + b + "]}" << QStringList{QStringLiteral("BBBBBB")};
    QTest::newRow("ac an object") << "{\"ac\":" + a + ",\"aircraft\":[" + b + "]}"
                                  << QStringList{QStringLiteral("BBBBBB")};
    // With neither list present, the result is empty.
    QTest::newRow("neither") << QByteArray("{\"now\":1,\"total\":0}") << QStringList{};
    // Order and duplicates survive exactly as they appear.
    QTest::newRow("order kept") << "{\"ac\":[" + b + "," + a + "," + b + "]}"
                                << QStringList{QStringLiteral("BBBBBB"), QStringLiteral("AAAAAA"),
                                               QStringLiteral("BBBBBB")};
}

void tst_AdsbParser::adsbListChoice()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, ids);
    QStringList got;
    for (const LiveAircraftObservation &obs : Feeds::parseADSBv2JSON(body, now))
        got.append(obs.id);
    QCOMPARE(got, ids);
}

// Text members are trimmed, newlines and a trailing non-breaking space included, and all but the
// description are upper-cased. The description keeps its case and accented letters.
void tst_AdsbParser::adsbTexts()
{
    const Observations list = Feeds::parseADSBv2JSON(adsbBody(QByteArray(R"({
        "hex":"a1b2c3","lat":1,"lon":2,"alt_baro":900,"gs":90,
        "flight":"ual123   ","r":" n123ab","t":" b738\n","category":" a3 ","squawk":7700,
        "desc":" A\u00e9rospatiale \u00c9cureuil\u00a0"})")),
                                                     now);
    QCOMPARE(list.size(), 1);
    const LiveAircraftObservation &a = list.first();
    QCOMPARE(a.callsign, QStringLiteral("UAL123"));
    QCOMPARE(a.registration, QStringLiteral("N123AB"));
    QCOMPARE(a.typeCode, QStringLiteral("B738"));
    QCOMPARE(a.adsbCategory, std::optional<QString>(QStringLiteral("A3")));
    QCOMPARE(a.squawk, QString()); // a number, not a string
    QCOMPARE(a.modelDescription,
             std::optional<QString>(QStringLiteral("A\u00e9rospatiale \u00c9cureuil")));
    QVERIFY(!a.fr24Id);
}

QTEST_APPLESS_MAIN(tst_AdsbParser)
#include "tst_adsbparser.moc"
