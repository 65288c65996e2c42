// The feed parsers and their value coercions: every recorded real answer,
// hand-made edge cases of each format, and hostile bodies.

#include "AdsbV2Parser.h"
#include "AircraftAddress.h"
#include "FeedJson.h"
#include "FlightDetailsParser.h"
#include "GeolocationParsers.h"
#include "NumberText.h"
#include "RecordStrings.h"
#include "TestPaths.h"
#include "ZoneFeedParser.h"

#include <QRandomGenerator>
#include <QTest>
#include <limits>
#include <optional>

using Observations = QList<LiveAircraftObservation>;

namespace {

constexpr double now = 1000.0;

QByteArray adsbBody(const QByteArray &aircraft)
{
    return "{\"ac\":[" + aircraft + "]}";
}

QByteArray fr24Body(const QByteArray &key, const QByteArray &flight)
{
    return "{\"full_count\":1,\"version\":4,\"" + key + "\":" + flight + "}";
}

const LiveAircraftObservation *findId(const Observations &list, const QString &id)
{
    for (const LiveAircraftObservation &obs : list) {
        if (obs.id == id)
            return &obs;
    }
    return nullptr;
}

// Parses every body shape each parser must survive, to catch crashes.
void parseWithEveryParser(QByteArrayView body)
{
    (void)Feeds::parseADSBv2JSON(body, now);
    (void)Feeds::parseFR24FeedJSON(body, now);
    (void)Feeds::parseFR24ClickhandlerJSON(body);
    (void)Feeds::parseIPWhoIsJSON(body);
    (void)Feeds::parseIPInfoJSON(body);
    (void)Feeds::parseGeoJSJSON(body);
}

} // namespace

using OptDouble = std::optional<double>;
using OptInt = std::optional<qint64>;
Q_DECLARE_METATYPE(OptDouble)
Q_DECLARE_METATYPE(OptInt)
Q_DECLARE_METATYPE(TrailPoint)
Q_DECLARE_METATYPE(LocationPoint)

class tst_FeedParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void coercions_data();
    void coercions();
    void normalizeHex_data();
    void normalizeHex();
    void fixedText_data();
    void fixedText();

    void nonObjectBodies_data();
    void nonObjectBodies();
    void mutatedRealBodiesNeverCrash();

    void realADSB_data();
    void realADSB();
    void realADSBFullRecord();
    void adsbAircraft_data();
    void adsbAircraft();
    void adsbListChoice_data();
    void adsbListChoice();
    void adsbTexts();

    void realFR24Feed_data();
    void realFR24Feed();
    void fr24Flight_data();
    void fr24Flight();
    void fr24MetadataOnly();

    void realClickhandler_data();
    void realClickhandler();
    void clickhandlerEmptyObject();
    void clickhandlerMembers();
    void clickhandlerTrail_data();
    void clickhandlerTrail();

    void realGeolocation_data();
    void realGeolocation();
    void geolocationAnswers_data();
    void geolocationAnswers();
    void fallbackLocation();
};

void tst_FeedParsers::coercions_data()
{
    QTest::addColumn<QByteArray>("json"); // the member's value; empty = member missing
    QTest::addColumn<OptDouble>("asDouble");
    QTest::addColumn<OptInt>("asInt");

    const OptDouble noD;
    const OptInt noI;
    QTest::newRow("padded numeric string") << QByteArray("\" 37.5 \"") << OptDouble(37.5) << noI;
    QTest::newRow("string with unit") << QByteArray("\"37.5ft\"") << noD << noI;
    QTest::newRow("empty string") << QByteArray("\"\"") << noD << noI;
    QTest::newRow("blank string") << QByteArray("\" \\t\\n \"") << noD << noI;
    QTest::newRow("integer") << QByteArray("12") << OptDouble(12.0) << OptInt(12);
    QTest::newRow("null") << QByteArray("null") << noD << noI;
    QTest::newRow("array") << QByteArray("[1]") << noD << noI;
    QTest::newRow("object") << QByteArray("{\"a\":1}") << noD << noI;
    QTest::newRow("missing") << QByteArray() << noD << noI;
    QTest::newRow("boolean") << QByteArray("true") << noD << noI;
    QTest::newRow("negative string") << QByteArray("\"-42\"") << OptDouble(-42) << OptInt(-42);
    QTest::newRow("plus string") << QByteArray("\"+7\"") << OptDouble(7) << OptInt(7);
    QTest::newRow("fraction string") << QByteArray("\"4.0\"") << OptDouble(4) << noI;
    QTest::newRow("fraction number") << QByteArray("3.9") << OptDouble(3.9) << OptInt(3);
    QTest::newRow("negative fraction") << QByteArray("-3.9") << OptDouble(-3.9) << OptInt(-3);
    QTest::newRow("line breaks around") << QByteArray("\"\\n 2.5e3\\t\"") << OptDouble(2500) << noI;
    QTest::newRow("leading point") << QByteArray("\".5\"") << OptDouble(0.5) << noI;
    QTest::newRow("trailing point") << QByteArray("\"5.\"") << OptDouble(5) << noI;
    QTest::newRow("comma decimal") << QByteArray("\"1,5\"") << noD << noI;
    QTest::newRow("lone point") << QByteArray("\".\"") << noD << noI;
    QTest::newRow("lone sign") << QByteArray("\"-\"") << noD << noI;
    QTest::newRow("two signs") << QByteArray("\"+-1\"") << noD << noI;
    QTest::newRow("bare exponent") << QByteArray("\"1e\"") << noD << noI;
    QTest::newRow("nan text") << QByteArray("\"nan\"") << noD << noI;
    QTest::newRow("inf text") << QByteArray("\"-Infinity\"") << noD << noI;
    QTest::newRow("hex text") << QByteArray("\"0x10\"") << noD << noI;
    QTest::newRow("overflowing text") << QByteArray("\"1e999\"") << noD << noI;
    QTest::newRow("inner blank") << QByteArray("\"1 2\"") << noD << noI;
    QTest::newRow("non-ascii digits") << QByteArray("\"\xd9\xa1\xd9\xa2\"") << noD << noI;
    QTest::newRow("20 digits") << QByteArray("\"12345678901234567890\"")
                               << OptDouble(12345678901234567890.0) << noI;
    QTest::newRow("int64 max text")
        << QByteArray("\"9223372036854775807\"") << OptDouble(9223372036854775807.0)
        << OptInt(std::numeric_limits<qint64>::max());
    QTest::newRow("int64 min text")
        << QByteArray("\"-9223372036854775808\"") << OptDouble(-9223372036854775808.0)
        << OptInt(std::numeric_limits<qint64>::min());
    QTest::newRow("one past int64")
        << QByteArray("\"9223372036854775808\"") << OptDouble(9223372036854775808.0) << noI;
    QTest::newRow("uint64 number")
        << QByteArray("18446744073709551615") << OptDouble(18446744073709551615.0) << noI;
    QTest::newRow("huge double") << QByteArray("1.5e308") << OptDouble(1.5e308) << noI;
    QTest::newRow("large exact double")
        << QByteArray("-4e18") << OptDouble(-4e18) << OptInt(-4000000000000000000);
}

void tst_FeedParsers::coercions()
{
    QFETCH(QByteArray, json);
    QFETCH(OptDouble, asDouble);
    QFETCH(OptInt, asInt);

    const QByteArray body = json.isEmpty() ? QByteArray("{}") : "{\"v\":" + json + "}";
    const FeedJson::Document document(body);
    const auto &root = document.object();
    QVERIFY(root);
    const auto value = FeedJson::lookup(*root)["v"];
    QCOMPARE(FeedJson::doubleValue(value), asDouble);
    QCOMPARE(FeedJson::intValue(value), asInt);
}

void tst_FeedParsers::fixedText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    // Exact binary ties (odd multiples of 1/32 or 1/16) go to the even digit.
    QTest::newRow("tie at 4 decimals, down") << 0.03125 << 4 << QStringLiteral("0.0312");
    QTest::newRow("negative tie at 4 decimals") << -122.03125 << 4 << QStringLiteral("-122.0312");
    QTest::newRow("tie at 4 decimals, up") << 0.09375 << 4 << QStringLiteral("0.0938");
    QTest::newRow("tie at 3 decimals, down") << 37.0625 << 3 << QStringLiteral("37.062");
    QTest::newRow("tie at 3 decimals, up") << 0.1875 << 3 << QStringLiteral("0.188");
    QTest::newRow("just above a tie") << 0.0625000000001 << 3 << QStringLiteral("0.063");
    QTest::newRow("padded with zeros") << 2.5 << 4 << QStringLiteral("2.5000");
    QTest::newRow("negative rounding to zero") << -0.00001 << 4 << QStringLiteral("-0.0000");
    QTest::newRow("whole degrees") << -180.0 << 3 << QStringLiteral("-180.000");
    QTest::newRow("23 digits") << 1e22 << 3 << QStringLiteral("10000000000000000000000.000");
}

void tst_FeedParsers::fixedText()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(NumberText::fixed(value, decimals), text);
}

void tst_FeedParsers::normalizeHex_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");

    QTest::newRow("padded lower case") << QStringLiteral("  a1b2c3 ") << QStringLiteral("A1B2C3");
    QTest::newRow("non-icao") << QStringLiteral("~1a2b3c") << QStringLiteral("TISB-1A2B3C");
    QTest::newRow("lone tilde") << QStringLiteral("~") << QStringLiteral("TISB-");
    QTest::newRow("non-icao kept unfiltered")
        << QStringLiteral(" ~ab-cd ") << QStringLiteral("TISB-AB-CD");
    QTest::newRow("separators dropped") << QStringLiteral("A1-B2-C3") << QStringLiteral("A1B2C3");
    QTest::newRow("five digits") << QStringLiteral("a1b2c") << QStringLiteral("fallback");
    QTest::newRow("eight digits") << QStringLiteral("a1b2c3d4") << QStringLiteral("fallback");
    QTest::newRow("empty") << QString() << QStringLiteral("fallback");
    // Only ASCII hexadecimal digits count: look-alikes are dropped like separators.
    QTest::newRow("fullwidth look-alikes")
        << QStringLiteral("\uff21\uff11b2c3d4") << QStringLiteral("B2C3D4");
}

void tst_FeedParsers::normalizeHex()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    QCOMPARE(Feeds::normalizeHex(raw, QStringLiteral("fallback")), expected);
}

void tst_FeedParsers::nonObjectBodies_data()
{
    QTest::addColumn<QByteArray>("body");

    const QByteArray kjfk =
        TestPaths::readFixture(QStringLiteral("adsb-v2/adsblol-point-kjfk-250nm-716ac-full.json"));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blank") << QByteArray(" \n ");
    QTest::newRow("array") << QByteArray("[{\"ac\":[]}]");
    QTest::newRow("string") << QByteArray("\"{}\"");
    QTest::newRow("number") << QByteArray("42");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("html") << QByteArray("<html><body>502 Bad Gateway</body></html>");
    QTest::newRow("unclosed object") << QByteArray("{\"ac\":[{\"lat\":1,\"lon\":2}");
    QTest::newRow("truncated real answer") << kjfk.left(kjfk.size() / 2);
    QTest::newRow("trailing garbage") << QByteArray("{\"latitude\":1,\"longitude\":2} x");
    QTest::newRow("two objects") << QByteArray("{} {}");
    QTest::newRow("deep arrays") << QByteArray("{\"ac\":") + QByteArray(100000, '[') +
                                        QByteArray(100000, ']') + "}";
    QTest::newRow("deep objects") << QByteArray("{\"a\":").repeated(5000) + "1" +
                                         QByteArray(5000, '}');
    static constexpr char withNul[] = "{\"latitude\":1,\0\"longitude\":2}";
    QTest::newRow("nul byte") << QByteArray(withNul, sizeof(withNul) - 1);
}

void tst_FeedParsers::nonObjectBodies()
{
    QFETCH(QByteArray, body);
    QVERIFY(Feeds::parseADSBv2JSON(body, now).isEmpty());
    QVERIFY(Feeds::parseFR24FeedJSON(body, now).isEmpty());
    QVERIFY(!Feeds::parseFR24ClickhandlerJSON(body));
    QVERIFY(!Feeds::parseIPWhoIsJSON(body));
    QVERIFY(!Feeds::parseIPInfoJSON(body));
    QVERIFY(!Feeds::parseGeoJSJSON(body));
}

void tst_FeedParsers::mutatedRealBodiesNeverCrash()
{
    const QStringList files = {
        QStringLiteral("adsb-v2/adsblol-point-egll-trimmed.json"),
        QStringLiteral("fr24-feed/lyon-bounds-1ac-with-stats-2019-whole.json"),
        QStringLiteral("fr24-feed/melbourne-3ac-18elem-2016-trimmed.json"),
        QStringLiteral("ipgeo/ipwhois-192.30.255.113-seattle-wtfis.json"),
        QStringLiteral("ipgeo/geojs-geo-cairo-ipv6-city-region.json"),
    };
    const QByteArray junk = "\"{}[],:0123456789.-eE \\~";
    QRandomGenerator random(20240611);
    int parsedAfterMutation = 0;
    for (const QString &file : files) {
        const QByteArray original = TestPaths::readFixture(file);
        for (int round = 0; round < 400; ++round) {
            QByteArray body = original;
            const int edits = 1 + int(random.bounded(4));
            for (int i = 0; i < edits; ++i) {
                const auto at = qsizetype(random.bounded(int(body.size())));
                switch (random.bounded(3)) {
                case 0:
                    body[at] = junk.at(random.bounded(int(junk.size())));
                    break;
                case 1:
                    body.remove(at, 1 + random.bounded(8));
                    break;
                default:
                    body.insert(at, junk.at(random.bounded(int(junk.size()))));
                    break;
                }
            }
            parseWithEveryParser(body);
            if (FeedJson::Document(body).object())
                ++parsedAfterMutation;
        }
    }
    // Some mutations keep the JSON valid, so the record-building paths ran too.
    QVERIFY(parsedAfterMutation > 0);
}

void tst_FeedParsers::realADSB_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("probeId"); // empty: no probe
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<double>("altitudeFt");
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<double>("ageSeconds");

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
    row("kjfk non-icao", "adsblol-point-kjfk-250nm-716ac-full.json", 600, "TISB-279B9B", "", 8700,
        "", 8.663);
    row("kjfk helicopter", "adsblol-point-kjfk-250nm-716ac-full.json", 600, "AE0C73", "G26533",
        7200, "H60", 2.546);
    row("egll ground and tower dropped", "adsblol-point-egll-trimmed.json", 1, "4079F7", "BAW548",
        5400, "A20N", 0.044);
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

void tst_FeedParsers::realADSB()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    QFETCH(QString, probeId);

    const Observations list =
        Feeds::parseADSBv2JSON(TestPaths::readFixture(QStringLiteral("adsb-v2/") + file), now);
    QCOMPARE(list.size(), count);
    for (const LiveAircraftObservation &obs : list) {
        QVERIFY(!obs.id.isEmpty());
        QVERIFY(!obs.fr24Id);
        QVERIFY(obs.altitudeFt >= 0);
        QVERIFY(obs.observedAt <= now && obs.observedAt >= now - 10);
        QCOMPARE(obs.callsign, obs.callsign.trimmed().toUpper());
    }
    if (probeId.isEmpty())
        return;

    QFETCH(QString, callsign);
    QFETCH(double, altitudeFt);
    QFETCH(QString, typeCode);
    QFETCH(double, ageSeconds);
    const LiveAircraftObservation *obs = findId(list, probeId);
    QVERIFY2(obs, qPrintable(probeId));
    QCOMPARE(obs->callsign, callsign);
    QCOMPARE(obs->altitudeFt, altitudeFt);
    QCOMPARE(obs->typeCode, typeCode);
    QCOMPARE(obs->observedAt, now - ageSeconds);
}

void tst_FeedParsers::realADSBFullRecord()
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
    QVERIFY(!a.modelDescription);
    QCOMPARE(a.registration, QStringLiteral("G-TTNN"));
    QCOMPARE(a.squawk, QStringLiteral("0550"));
    QVERIFY(a.flightNumber.isEmpty() && a.originIATA.isEmpty() && a.airlineCode.isEmpty());

    const Observations c17 = Feeds::parseADSBv2JSON(
        TestPaths::readFixture(QStringLiteral("adsb-v2/airplaneslive-callsign-rch4525-c17.json")),
        now);
    QCOMPARE(c17.size(), 1);
    QCOMPARE(c17.first().modelDescription,
             std::optional<QString>(QStringLiteral("Boeing C-17A Globemaster III")));
}

void tst_FeedParsers::adsbAircraft_data()
{
    QTest::addColumn<QByteArray>("aircraft");
    QTest::addColumn<QString>("id"); // empty: the element is dropped
    QTest::addColumn<double>("altitudeFt");
    QTest::addColumn<double>("groundSpeedKts");
    QTest::addColumn<double>("observedAt");

    const QByteArray base = R"("hex":"a1b2c3","lat":40.5,"lon":-73.9)";
    const auto row = [&](const char *name, const QByteArray &members, const char *id,
                         double alt = 0, double gs = 0, double observed = now) {
        QTest::newRow(name) << "{" + base + "," + members + "}" << QString::fromLatin1(id) << alt
                            << gs << observed;
    };
    row("airborne", R"("alt_baro":3000,"gs":200)", "A1B2C3", 3000, 200);
    row("ground upper case", R"("alt_baro":"GROUND","gs":200)", "");
    row("ground mixed case", R"("alt_baro":"Ground","gs":200,"category":"A7")", "");
    row("surface vehicle", R"("alt_baro":3000,"gs":200,"category":"C1")", "");
    row("obstacle lower case", R"("alt_baro":3000,"gs":200,"category":" c3 ")", "");
    row("still light aircraft", R"("t":"C172")", "");
    row("still helicopter by type", R"("t":"R44")", "A1B2C3", 0, 0);
    row("still helicopter by category", R"("category":"A7")", "A1B2C3", 0, 0);
    row("slow and low", R"("alt_baro":25,"gs":34,"t":"B738")", "");
    row("just high enough", R"("alt_baro":26,"gs":34,"t":"B738")", "A1B2C3", 26, 34);
    row("just fast enough", R"("alt_baro":25,"gs":35,"t":"B738")", "A1B2C3", 25, 35);
    row("geometric altitude", R"("alt_geom":3500,"gs":100)", "A1B2C3", 3500, 100);
    row("below sea level", R"("alt_baro":-200,"gs":120)", "A1B2C3", 0, 120);
    row("below sea level and slow", R"("alt_baro":-200,"alt_geom":3000,"gs":20)", "");
    row("negative speed", R"("alt_baro":3000,"gs":-5)", "A1B2C3", 3000, 0);
    row("numeric strings", R"("alt_baro":" 3000 ","gs":"150.5","lat":"1")", "A1B2C3", 3000, 150.5);
    row("position seen", R"("alt_baro":3000,"gs":200,"seen_pos":3.2,"seen":0.1)", "A1B2C3", 3000,
        200, now - 3.2);
    row("stale position", R"("alt_baro":3000,"gs":200,"seen_pos":45)", "A1B2C3", 3000, 200,
        now - 10);
    row("only seen", R"("alt_baro":3000,"gs":200,"seen":1.5)", "A1B2C3", 3000, 200, now - 1.5);
    row("negative age", R"("alt_baro":3000,"gs":200,"seen_pos":-4)", "A1B2C3", 3000, 200, now);
    QTest::newRow("non-icao") << QByteArray(
                                     R"({"hex":"~2f00b1","lat":1,"lon":2,"alt_baro":900,"gs":90})")
                              << QStringLiteral("TISB-2F00B1") << 900.0 << 90.0 << now;
    QTest::newRow("short hex") << QByteArray(
                                      R"({"hex":" abc ","lat":1,"lon":2,"alt_baro":900,"gs":90})")
                               << QStringLiteral("ABC") << 900.0 << 90.0 << now;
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

void tst_FeedParsers::adsbAircraft()
{
    QFETCH(QByteArray, aircraft);
    QFETCH(QString, id);
    QFETCH(double, altitudeFt);
    QFETCH(double, groundSpeedKts);
    QFETCH(double, observedAt);

    const Observations list = Feeds::parseADSBv2JSON(adsbBody(aircraft), now);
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

void tst_FeedParsers::adsbListChoice_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("ids");

    const QByteArray a = R"({"hex":"aaaaaa","lat":1,"lon":2,"alt_baro":900,"gs":90})";
    const QByteArray b = R"({"hex":"bbbbbb","lat":1,"lon":2,"alt_baro":900,"gs":90})";
    QTest::newRow("both lists") << "{\"aircraft\":[" + b + "],\"ac\":[" + a + "]}"
                                << QStringList{QStringLiteral("AAAAAA")};
    QTest::newRow("empty ac wins") << "{\"ac\":[],\"aircraft\":[" + b + "]}" << QStringList{};
    // One element that is not an aircraft costs only itself.
    QTest::newRow("ac not all objects") << "{\"ac\":[" + a + ",7],\"aircraft\":[" + b + "]}"
                                        << QStringList{QStringLiteral("AAAAAA")};
    QTest::newRow("ac without any object")
        << "{\"ac\":[7,\"x\"],\"aircraft\":[" + b + "]}" << QStringList{QStringLiteral("BBBBBB")};
    QTest::newRow("ac an object") << "{\"ac\":" + a + ",\"aircraft\":[" + b + "]}"
                                  << QStringList{QStringLiteral("BBBBBB")};
    QTest::newRow("neither") << QByteArray("{\"now\":1,\"total\":0}") << QStringList{};
    QTest::newRow("order kept") << "{\"ac\":[" + b + "," + a + "," + b + "]}"
                                << QStringList{QStringLiteral("BBBBBB"), QStringLiteral("AAAAAA"),
                                               QStringLiteral("BBBBBB")};
}

void tst_FeedParsers::adsbListChoice()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, ids);
    QStringList got;
    for (const LiveAircraftObservation &obs : Feeds::parseADSBv2JSON(body, now))
        got.append(obs.id);
    QCOMPARE(got, ids);
}

void tst_FeedParsers::adsbTexts()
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

void tst_FeedParsers::realFR24Feed_data()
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
    QTest::newRow("on the ground")
        << QStringLiteral("reg-filter-fguge-on-ground-mkorkmaz-issue5.json") << 0 << QString()
        << QString() << QStringList{} << 0.0 << 0.0;
    QTest::newRow("balloons") << QStringLiteral("two-balloons-us-go-sdk-trimmed.json") << 2
                              << QStringLiteral("3655152d") << QStringLiteral("AC0A9A")
                              << QStringList{u"HBAL645"_qs, QString(),  QString(),    QString(),
                                             QString(),     u"BALL"_qs, u"N875TH"_qs, QString()}
                              << 56100.0 << 8576.0;
}

void tst_FeedParsers::realFR24Feed()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    QFETCH(QString, key);

    const Observations list =
        Feeds::parseFR24FeedJSON(TestPaths::readFixture(QStringLiteral("fr24-feed/") + file), now);
    QCOMPARE(list.size(), count);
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
    QVERIFY(obs);
    QCOMPARE(obs->fr24Id, std::optional<QString>(key));
    const QStringList got{obs->callsign,        obs->flightNumber, obs->originIATA,
                          obs->destinationIATA, obs->airlineCode,  obs->typeCode,
                          obs->registration,    obs->squawk};
    QCOMPARE(got, texts);
    QCOMPARE(obs->altitudeFt, altitudeFt);
    QCOMPARE(obs->verticalRateFpm, verticalRateFpm);
}

void tst_FeedParsers::fr24Flight_data()
{
    QTest::addColumn<QByteArray>("flight");
    QTest::addColumn<QString>("id"); // empty: dropped
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("airline");
    QTest::addColumn<double>("verticalRateFpm");

    // Index:        0        1    2   3  4    5   6       7  8      9        10 11    12    13
    const QByteArray head14 = R"("4baa42",45.1,5.1,90,3000,250,"7000","R",)";
    QTest::newRow("14 elements") << QByteArray("[" + head14 +
                                               R"("A321","TC-JRB",0,"lys","ist"," tk1810 "])")
                                 << QStringLiteral("4BAA42") << QStringLiteral("TK1810")
                                 << QString() << 0.0;
    QTest::newRow("19 elements")
        << QByteArray("[" + head14 +
                      R"("A321","TC-JRB",0,"LYS","IST","TK1810",0,-640," thy7jk ",0,"thy"])")
        << QStringLiteral("4BAA42") << QStringLiteral("THY7JK") << QStringLiteral("THY") << -640.0;
    QTest::newRow("13 elements") << QByteArray("[" + head14 + R"("A321","TC-JRB",0,"LYS","IST"])")
                                 << QString() << QString() << QString() << 0.0;
    QTest::newRow("not an array") << QByteArray(R"({"0":"4baa42"})") << QString() << QString()
                                  << QString() << 0.0;
    QTest::newRow("no latitude")
        << QByteArray(R"(["4baa42",null,5.1,90,3000,250,"","R","A321","X",0,"","","F1"])")
        << QString() << QString() << QString() << 0.0;
    QTest::newRow("text position")
        << QByteArray(R"(["4baa42","45.1"," 5.1",90,3000,250,"","R","A321","X",0,"","","F1"])")
        << QStringLiteral("4BAA42") << QStringLiteral("F1") << QString() << 0.0;
    const auto ground = [](const char *flag, const char *speed, const char *type) {
        return QByteArray(R"(["4baa42",45.1,5.1,90,0,)") + speed + R"(,"","R",")" + type +
               R"(","X",0,"","","F1",)" + flag + "]";
    };
    QTest::newRow("on ground slow")
        << ground("1", "12", "A320") << QString() << QString() << QString() << 0.0;
    QTest::newRow("on ground as text")
        << ground("\"1\"", "12", "A320") << QString() << QString() << QString() << 0.0;
    QTest::newRow("on ground fast") << ground("1", "45", "A320") << QStringLiteral("4BAA42")
                                    << QStringLiteral("F1") << QString() << 0.0;
    QTest::newRow("on ground helicopter")
        << ground("1", "0", "R44") << QString() << QString() << QString() << 0.0;
    QTest::newRow("still helicopter") << ground("0", "0", "R44") << QStringLiteral("4BAA42")
                                      << QStringLiteral("F1") << QString() << 0.0;
    QTest::newRow("still airliner")
        << ground("0", "0", "B738") << QString() << QString() << QString() << 0.0;
    QTest::newRow("flag not a number") << ground("\"x\"", "0", "R44") << QStringLiteral("4BAA42")
                                       << QStringLiteral("F1") << QString() << 0.0;
    QTest::newRow("ground vehicle")
        << ground("0", "100", "GRND") << QString() << QString() << QString() << 0.0;
    QTest::newRow("vehicle") << ground("0", "100", " veh ") << QString() << QString() << QString()
                             << 0.0;
    QTest::newRow("tower") << ground("0", "100", "TWR") << QString() << QString() << QString()
                           << 0.0;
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

void tst_FeedParsers::fr24Flight()
{
    QFETCH(QByteArray, flight);
    QFETCH(QString, id);
    const Observations list = Feeds::parseFR24FeedJSON(fr24Body("key1", flight), now);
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

void tst_FeedParsers::fr24MetadataOnly()
{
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
    QCOMPARE(list.first().typeCode, QStringLiteral("A320"));
    QCOMPARE(list.first().registration, QStringLiteral("N1"));
    QCOMPARE(list.first().originIATA, QStringLiteral("JFK"));
    QCOMPARE(list.first().destinationIATA, QStringLiteral("LAX"));
}

void tst_FeedParsers::realClickhandler_data()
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

void tst_FeedParsers::realClickhandler()
{
    QFETCH(QString, file);
    QFETCH(QStringList, texts);
    QFETCH(int, trailCount);
    QFETCH(TrailPoint, oldest);
    QFETCH(TrailPoint, newest);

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
    for (qsizetype i = 1; i < details->trail.size(); ++i)
        QVERIFY(details->trail[i - 1].timestamp <= details->trail[i].timestamp);
}

void tst_FeedParsers::clickhandlerEmptyObject()
{
    const auto details = Feeds::parseFR24ClickhandlerJSON("{}");
    QVERIFY(details);
    QCOMPARE(*details, FollowedFlightDetails{});

    // Every member of the wrong kind reads as empty, never as absent.
    const auto odd = Feeds::parseFR24ClickhandlerJSON(
        R"({"aircraft":{"model":"A320"},"airline":[],"airport":{"origin":7,"destination":{"code":null}},"status":{"text":5},"trail":{"lat":1}})");
    QVERIFY(odd);
    QCOMPARE(*odd, FollowedFlightDetails{});
}

void tst_FeedParsers::clickhandlerMembers()
{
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

    const auto emptyIata = Feeds::parseFR24ClickhandlerJSON(
        R"({"airline":{"name":"Air One"},"owner":{"name":"Other"},"airport":{"origin":{"code":{"iata":"","icao":"EGLL"}}}})");
    QVERIFY(emptyIata);
    QCOMPARE(emptyIata->airlineName, QStringLiteral("Air One"));
    QCOMPARE(emptyIata->originCode, QString());
}

void tst_FeedParsers::clickhandlerTrail_data()
{
    QTest::addColumn<QByteArray>("trail");
    QTest::addColumn<QList<double>>("timestamps"); // of the result, in order
    QTest::addColumn<QList<double>>("latitudes");

    QTest::newRow("sorted by time")
        << QByteArray(
               R"([{"lat":3,"lng":0,"ts":30},{"lat":1,"lng":0,"ts":10},{"lat":2,"lng":0,"ts":20}])")
        << QList<double>{10, 20, 30} << QList<double>{1, 2, 3};
    QTest::newRow("point without lng dropped")
        << QByteArray(R"([{"lat":3,"lng":0,"ts":30},{"lat":1,"ts":10},{"lat":2,"lng":0,"ts":20}])")
        << QList<double>{20, 30} << QList<double>{2, 3};
    QTest::newRow("equal times keep order")
        << QByteArray(
               R"([{"lat":1,"lng":0,"ts":5},{"lat":2,"lng":0,"ts":5},{"lat":0,"lng":0,"ts":1},{"lat":3,"lng":0,"ts":5}])")
        << QList<double>{1, 5, 5, 5} << QList<double>{0, 1, 2, 3};
    QTest::newRow("missing time and altitude")
        << QByteArray(R"([{"lat":"7.5","lng":"8"}])") << QList<double>{0} << QList<double>{7.5};
    QTest::newRow("one element not a map costs itself")
        << QByteArray(R"([{"lat":1,"lng":0,"ts":1},null])") << QList<double>{1} << QList<double>{1};
    QTest::newRow("not an array") << QByteArray("\"none\"") << QList<double>{} << QList<double>{};

    // 300 points, newest first: the first 260 elements (ts 300 down to 41) are kept,
    // and the malformed ones among them still count toward the 260.
    QByteArray many = "[";
    QList<double> kept;
    for (int i = 0; i < 300; ++i) {
        const int ts = 300 - i;
        if (i % 50 == 7)
            many += "{\"lat\":null,\"lng\":0,\"ts\":" + QByteArray::number(ts) + "},";
        else
            many += "{\"lat\":1,\"lng\":2,\"alt\":100,\"ts\":" + QByteArray::number(ts) + "},";
        if (i < 260 && i % 50 != 7)
            kept.prepend(ts);
    }
    many.chop(1);
    many += "]";
    QList<double> ones(kept.size(), 1.0);
    QTest::newRow("capped at 260") << many << kept << ones;
}

void tst_FeedParsers::clickhandlerTrail()
{
    QFETCH(QByteArray, trail);
    QFETCH(QList<double>, timestamps);
    QFETCH(QList<double>, latitudes);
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

enum class Provider { ipWhoIs, ipInfo, geoJS };
Q_DECLARE_METATYPE(Provider)

static std::optional<LocationPoint> parseAs(Provider provider, const QByteArray &body)
{
    switch (provider) {
    case Provider::ipWhoIs:
        return Feeds::parseIPWhoIsJSON(body);
    case Provider::ipInfo:
        return Feeds::parseIPInfoJSON(body);
    case Provider::geoJS:
        return Feeds::parseGeoJSJSON(body);
    }
    return std::nullopt;
}

void tst_FeedParsers::realGeolocation_data()
{
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<QString>("file");
    QTest::addColumn<LocationPoint>("expected");

    const auto row = [](const char *file, Provider provider, double lat, double lon,
                        const QString &label) {
        QTest::newRow(file) << provider << QString::fromLatin1(file)
                            << LocationPoint{lat, lon, label};
    };
    row("ipwhois-192.30.255.113-seattle-wtfis.json", Provider::ipWhoIs, 47.6062095, -122.3320708,
        u"Seattle, WA"_qs);
    row("ipwhois-13.234.210.38-mumbai-wtfis.json", Provider::ipWhoIs, 19.0759837, 72.8776559,
        u"Mumbai, MH"_qs);
    row("ipinfo-1.1.1.1-anycast-wtfis.json", Provider::ipInfo, -27.4816, 153.0175,
        u"Brisbane, Queensland"_qs);
    row("ipinfo-192.30.255.113-seattle-wtfis.json", Provider::ipInfo, 47.6062, -122.3321,
        u"Seattle, Washington"_qs);
    row("ipinfo-13.234.210.38-mumbai-hostname-wtfis.json", Provider::ipInfo, 19.0728, 72.8826,
        u"Mumbai, Maharashtra"_qs);
    row("geojs-geo-8.8.8.8-server-test.json", Provider::geoJS, 37.751, -97.822,
        u"37.751, -97.822"_qs);
    row("geojs-geo-8.8.8.8-docs-2018-empty-timezone.json", Provider::geoJS, 37.751, -97.822,
        u"37.751, -97.822"_qs);
    row("geojs-geo-bastrop-tx-ipv6-city-region.json", Provider::geoJS, 30.1388, -97.2921,
        u"Bastrop, Texas"_qs);
    row("geojs-geo-cairo-ipv6-city-region.json", Provider::geoJS, 30.0507, 31.2489,
        u"Cairo, Cairo Governorate"_qs);
}

void tst_FeedParsers::realGeolocation()
{
    QFETCH(Provider, provider);
    QFETCH(QString, file);
    QFETCH(LocationPoint, expected);
    const auto point = parseAs(provider, TestPaths::readFixture(QStringLiteral("ipgeo/") + file));
    QVERIFY(point);
    QCOMPARE(point->label, expected.label);
    QCOMPARE(point->lat, expected.lat);
    QCOMPARE(point->lon, expected.lon);
}

void tst_FeedParsers::geolocationAnswers_data()
{
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("label"); // empty: no point

    QTest::newRow("ipwhois failure")
        << Provider::ipWhoIs << QByteArray(R"({"success":false,"latitude":1,"longitude":2})")
        << QString();
    QTest::newRow("ipwhois success as text")
        << Provider::ipWhoIs
        << QByteArray(
               R"({"success":"false","latitude":1,"longitude":2,"city":"Sacramento","region_code":"CA"})")
        << QStringLiteral("Sacramento, CA");
    QTest::newRow("ipwhois empty region code")
        << Provider::ipWhoIs
        << QByteArray(
               R"({"latitude":1,"longitude":2,"city":"Sacramento","region_code":"","region":"California"})")
        << QStringLiteral("Sacramento");
    QTest::newRow("ipwhois region only")
        << Provider::ipWhoIs
        << QByteArray(
               R"({"latitude":1,"longitude":2,"city":5,"region_code":null,"region":"California"})")
        << QStringLiteral("California");
    QTest::newRow("ipwhois no longitude")
        << Provider::ipWhoIs << QByteArray(R"({"latitude":1,"longitude":"east"})") << QString();
    QTest::newRow("ipinfo three parts")
        << Provider::ipInfo << QByteArray(R"({"loc":"1.5,2.5,3.5"})") << QString();
    QTest::newRow("ipinfo blank after comma")
        << Provider::ipInfo << QByteArray(R"({"loc":"1.5, 2.5"})") << QString();
    QTest::newRow("ipinfo empty pieces dropped")
        << Provider::ipInfo << QByteArray(R"({"loc":",1.5,,2.5,","city":"X"})")
        << QStringLiteral("X");
    QTest::newRow("ipinfo numbers as array")
        << Provider::ipInfo << QByteArray(R"({"loc":[1.5,2.5]})") << QString();
    QTest::newRow("ipinfo one piece")
        << Provider::ipInfo << QByteArray(R"({"loc":"1.5"})") << QString();
    QTest::newRow("ipinfo no place names")
        << Provider::ipInfo << QByteArray(R"({"loc":"-33.86789,151.2"})")
        << QStringLiteral("-33.868, 151.200");
    QTest::newRow("ipinfo coordinates on exact ties")
        << Provider::ipInfo << QByteArray(R"({"loc":"37.0625,-122.0625"})")
        << QStringLiteral("37.062, -122.062");
    QTest::newRow("geojs numbers")
        << Provider::geoJS
        << QByteArray(R"({"latitude":48.1,"longitude":11.5,"city":"","region":"Bavaria"})")
        << QStringLiteral("Bavaria");
    QTest::newRow("geojs nan text")
        << Provider::geoJS << QByteArray(R"({"latitude":"nan","longitude":"1"})") << QString();
}

void tst_FeedParsers::geolocationAnswers()
{
    QFETCH(Provider, provider);
    QFETCH(QByteArray, body);
    QFETCH(QString, label);
    const auto point = parseAs(provider, body);
    if (label.isEmpty()) {
        QVERIFY(!point);
        return;
    }
    QVERIFY(point);
    QCOMPARE(point->label, label);
}

void tst_FeedParsers::fallbackLocation()
{
    QCOMPARE(Feeds::fallbackLocation(),
             (LocationPoint{37.3394, -121.895, QStringLiteral("San Jose, CA")}));
}

QTEST_APPLESS_MAIN(tst_FeedParsers)
#include "tst_feedparsers.moc"
