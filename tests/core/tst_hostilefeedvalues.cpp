// What one bad value in an answer costs: only itself or its record. Numbers
// the parser cannot hold, broken strings, wrong kinds, positions that name no
// place on Earth and texts no real value comes near, in every feed format.

#include "AdsbV2Parser.h"
#include "FeedJson.h"
#include "FeedLimits.h"
#include "FlightDetailsParser.h"
#include "GeolocationParsers.h"
#include "ZoneFeedParser.h"

#include <QTest>
#include <optional>

// Qt Test case that feeds hand-built bodies with bad values to every feed parser; each name_data
// slot fills a table, and QTest runs the slot of the same name once per row.
class tst_HostileFeedValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void adsbRecords_data();
    void adsbRecords();
    void zoneFeedRecords_data();
    void zoneFeedRecords();
    void textsAreCappedWhenRead();
    void detailsTrailAndNames();
    void geolocationOutOfRange_data();
    void geolocationOutOfRange();
    void bodyWithOnlyAnUnreadableValue_data();
    void bodyWithOnlyAnUnreadableValue();
    void neutralizeKeepsLengthAndJson_data();
    void neutralizeKeepsLengthAndJson();
};

using namespace Qt::StringLiterals;
using Observations = QList<LiveAircraftObservation>;

namespace {

// Fixed current time passed to every ADS-B and zone parser call, so no result depends on the
// clock.
constexpr double now = 1000.0;

// One airborne aircraft at (lat, lon); `extra` adds or overrides members.
// (A member named twice counts the first time, so `extra` comes first.)
QByteArray aircraft(const QByteArray &hex, const QByteArray &lat = "47.1",
                    const QByteArray &lon = "8.2", const QByteArray &extra = {})
{
    // With the defaults this yields
    // {"hex":"4b1805","lat":47.1,"lon":8.2,"alt_baro":12000,"gs":300,"flight":"SWR12 "}; `extra`
    // must begin with a comma and lands before the fixed members, which is how an extra "flight"
    // shadows the default one.
    return R"({"hex":")" + hex + R"(","lat":)" + lat + R"(,"lon":)" + lon + extra +
           R"(,"alt_baro":12000,"gs":300,"flight":"SWR12 "})";
}

QByteArray adsb(const QList<QByteArray> &list, const QByteArray &rootExtra = {})
{
    // `rootExtra` goes before "ac" and must end with its own comma, e.g. R"("now":1,)".
    QByteArray body = "{" + rootExtra + R"("ac":[)";
    for (const QByteArray &item : list)
        body += item + ',';
    // Drops the comma after the last item; an empty list gives {"ac":[]}.
    if (!list.isEmpty())
        body.chop(1);
    return body + "]}";
}

// Keeps the parser's output order, so comparing against `expected` also checks that records come
// back in input order.
QStringList ids(const Observations &list)
{
    QStringList out;
    for (const LiveAircraftObservation &obs : list)
        out.append(obs.id);
    return out;
}

QByteArray zoneFlight(const QByteArray &key, const QByteArray &lat, const QByteArray &lon,
                      const QByteArray &squawk = "\"1234\"")
{
    // One member "key":[...] of a zone object: latitude and longitude sit at indices 1 and 2 and
    // the squawk at index 6. The default squawk is quoted text, so passing a bare number gives it
    // the wrong kind. Callers add the enclosing braces.
    return '"' + key + R"(":["4b1805",)" + lat + ',' + lon + ",90,12000,300," + squawk +
           R"(,"F","A320","HB-JLT",0,"ZRH","LHR","LX318",0,0,"SWR318",0,"SWR"])";
}

} // namespace

void tst_HostileFeedValues::adsbRecords_data()
{
    // Rows give the ids the parser must return, in order, and the callsign of the first record.
    // Input addresses are lower case and "SWR12 " has a trailing space, so the expectations show
    // ids upper-cased and callsigns trimmed. An empty callsign means the record survived but that
    // one value was dropped.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("firstCallsign");

    const QByteArray good = aircraft("4b1805");
    const QStringList both{u"4B1805"_s, u"3C6444"_s};
    // 2^64 fits neither signed nor unsigned 64 bits; the neutralize rows below show such a number
    // becoming null, so only that member is lost.
    QTest::newRow("integer of 2^64 in a member nobody reads")
        << adsb({aircraft("4b1805", "47.1", "8.2", R"(,"x":18446744073709551616)"),
                 aircraft("3c6444")})
        << both << u"SWR12"_s;
    // 1e400 overflows a double and -99999999999999999999 lies below -2^63; neither unreadable root
    // number costs an aircraft.
    QTest::newRow("1e400 at the root")
        << adsb({good, aircraft("3c6444")}, R"("now":1e400,"total":-99999999999999999999,)") << both
        << u"SWR12"_s;
    // The neutralize row "1e400 and 0.5e400" shows an underflowing exponent left in place, so no
    // record is touched.
    QTest::newRow("1e-400 reads as zero, nothing lost")
        << adsb({aircraft("4b1805", "47.1", "8.2", R"(,"x":1e-400)"), aircraft("3c6444")}) << both
        << u"SWR12"_s;
    // An unreadable latitude leaves no usable position, so 4B1805 is dropped; the remaining
    // record's default callsign is again SWR12.
    QTest::newRow("unreadable latitude costs its record")
        << adsb({aircraft("4b1805", "1e400"), aircraft("3c6444")}) << QStringList{u"3C6444"_s}
        << u"SWR12"_s;
    // The bad "flight" comes before the default one and the first occurrence counts, so the
    // default cannot stand in: the callsign is empty while the record stays.
    QTest::newRow("invalid UTF-8 costs one callsign")
        << adsb({aircraft("4b1805", "47.1", "8.2", ",\"flight\":\"AB\xff\xfe\""),
                 aircraft("3c6444")})
        << both << QString();
    QTest::newRow("broken escape costs one callsign")
        << adsb({aircraft("4b1805", "47.1", "8.2", R"(,"flight":"AB\q")"), aircraft("3c6444")})
        << both << QString();
    // The neutralize rows show a bad byte in a name replaced by '?', so that name is merely
    // unknown and both records parse normally.
    QTest::newRow("invalid UTF-8 in a member name")
        << adsb({aircraft("4b1805", "47.1", "8.2", ",\"n\xc3\x28\":1"), aircraft("3c6444")}) << both
        << u"SWR12"_s;
    // The array callsign gives an empty string and the text speed costs only itself, not the
    // record.
    QTest::newRow("wrong kind costs the value")
        << adsb({aircraft("4b1805", "47.1", "8.2", R"(,"flight":["SWR"],"gs":"fast")"),
                 aircraft("3c6444")})
        << both << QString();
    // Built by hand to put a number, a string and null among the elements; they are skipped and
    // the two objects keep their order.
    QTest::newRow("an element that is not an object")
        << QByteArray(R"({"ac":[7,)" + good + R"(,"x",null,)" + aircraft("3c6444") + "]}") << both
        << u"SWR12"_s;
    // Latitudes must lie within -90..90 and longitudes within -180..180; out-of-range values drop
    // the record just as unreadable ones do.
    QTest::newRow("latitude 397.6 is no position")
        << adsb({aircraft("4b1805", "397.6"), aircraft("3c6444")}) << QStringList{u"3C6444"_s}
        << u"SWR12"_s;
    QTest::newRow("longitude -180.5 is no position")
        << adsb({aircraft("4b1805", "47.1", "-180.5"), aircraft("3c6444")})
        << QStringList{u"3C6444"_s} << u"SWR12"_s;
    // The bounds are inclusive: ±90 and ±180 are accepted.
    QTest::newRow("poles and the date line are positions")
        << adsb({aircraft("4b1805", "90", "-180"), aircraft("3c6444", "-90", "180")}) << both
        << u"SWR12"_s;
    // An 81-character address starting with '~' is rejected together with its record.
    QTest::newRow("an address no real one reaches")
        << adsb({aircraft("~" + QByteArray(80, 'a')), aircraft("3c6444")})
        << QStringList{u"3C6444"_s} << u"SWR12"_s;
}

void tst_HostileFeedValues::adsbRecords()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    QFETCH(QString, firstCallsign);

    // Every row keeps 3C6444, so the list is never empty and first() below is always valid.
    const Observations list = Feeds::parseADSBv2JSON(body, now);
    QCOMPARE(ids(list), expected);
    QCOMPARE(list.first().callsign, firstCallsign);
}

void tst_HostileFeedValues::zoneFeedRecords_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expectedKeys");

    // This second flight is valid in every row and must survive each of them.
    const QByteArray other = zoneFlight("2f3a9b1c", "47.2", "8.3");
    QTest::newRow("latitude 397.6")
        << "{" + zoneFlight("1a", "397.6", "8.2") + "," + other + "}" << QStringList{u"2f3a9b1c"_s};
    QTest::newRow("longitude beyond the date line")
        << "{" + zoneFlight("1a", "47.1", "181") + "," + other + "}" << QStringList{u"2f3a9b1c"_s};
    // A 65-character key drops its flight.
    QTest::newRow("a key no real one reaches")
        << "{" + zoneFlight(QByteArray(65, 'f'), "47.1", "8.2") + "," + other + "}"
        << QStringList{u"2f3a9b1c"_s};
    // A squawk of the wrong kind costs only that value; both flights are kept.
    QTest::newRow("integer of 2^64 as squawk")
        << "{" + zoneFlight("1a", "47.1", "8.2", "18446744073709551616") + "," + other + "}"
        << QStringList{u"1a"_s, u"2f3a9b1c"_s};
    // The byte 0xff in the key becomes '?', giving "1?", which still sorts before "2f3a9b1c".
    QTest::newRow("invalid UTF-8 in a key")
        << "{" + zoneFlight("1\xff", "47.1", "8.2") + "," + other + "}"
        << QStringList{u"1?"_s, u"2f3a9b1c"_s};
}

void tst_HostileFeedValues::zoneFeedRecords()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expectedKeys);

    QStringList keys;
    // A flight without an fr24Id contributes an empty string; the keys are then sorted so the
    // comparison does not depend on the order records are returned in.
    for (const LiveAircraftObservation &obs : Feeds::parseFR24FeedJSON(body, now))
        keys.append(obs.fr24Id.value_or(QString()));
    keys.sort();
    QCOMPARE(keys, expectedKeys);
}

void tst_HostileFeedValues::textsAreCappedWhenRead()
{
    // A 5 MB callsign, a long description and a squawk, each cut where no real one reaches;
    // the cut never splits a surrogate pair.
    const QByteArray longCallsign = QByteArray(5 << 20, 'w');
    const QByteArray emoji = "\xf0\x9f\x9b\xa9"; // one character, two UTF-16 units
    // One single-unit "A" followed by 200 two-unit characters: 401 UTF-16 units, where a cut after
    // an even count would split a pair.
    const QByteArray description = "A" + emoji.repeated(200);
    // The callsign is preceded by two spaces and written in lower case; the expectations show it
    // trimmed, upper-cased and cut to maxCodeChars.
    const Observations list = Feeds::parseADSBv2JSON(
        adsb({aircraft("4b1805", "47.1", "8.2",
                       ",\"flight\":\"  " + longCallsign + "\",\"desc\":\"" + description +
                           "\",\"squawk\":\"" + QByteArray(40, '7') + "\",\"r\":\"" +
                           emoji.repeated(20) + "\"")}),
        now);
    QCOMPARE(list.size(), 1);
    const LiveAircraftObservation &obs = list.first();
    QCOMPARE(obs.callsign, QString(Feeds::maxCodeChars, u'W'));
    QCOMPARE(obs.squawk, QString(Feeds::maxCodeChars, u'7'));
    QCOMPARE(obs.modelDescription->size(), Feeds::maxNameChars - 1); // "A", then whole pairs
    // One unit short of maxNameChars: the cap fell inside a pair, and the lone high surrogate was
    // dropped instead of being left at the end.
    QVERIFY(!obs.modelDescription->back().isHighSurrogate());
    // Twenty two-unit characters make 40 units; this check shows the maxCodeChars cut ends on a
    // pair boundary with no unit dropped.
    QCOMPARE(obs.registration.size(), Feeds::maxCodeChars);
    QVERIFY(!obs.registration.back().isHighSurrogate());
}

void tst_HostileFeedValues::detailsTrailAndNames()
{
    // The name and the code are cut to their caps. Of the five trail points, ts 3 (latitude 1e300)
    // and ts 1 (longitude -1e300) are out of range and ts 4 (1e400) is unreadable, leaving only ts
    // 2 and 5.
    const QByteArray body =
        R"({"airline":{"name":")" + QByteArray(1 << 20, 'n') +
        R"("},"airport":{"origin":{"code":{"iata":")" + QByteArray(300, 'L') +
        R"("}}},"trail":[{"lat":1e300,"lng":8,"ts":3},{"lat":47,"lng":8,"ts":2},)"
        R"({"lat":47,"lng":-1e300,"ts":1},{"lat":1e400,"lng":8,"ts":4},)"
        R"({"lat":46.5,"lng":7.5,"ts":5}]})";
    const auto details = Feeds::parseFR24ClickhandlerJSON(body);
    // Overlong texts and bad trail points never make the whole parse fail.
    QVERIFY(details);
    QCOMPARE(details->airlineName, QString(Feeds::maxNameChars, u'n'));
    QCOMPARE(details->originCode, QString(Feeds::maxCodeChars, u'L'));
    QCOMPARE(details->trail.size(), 2);
    QCOMPARE(details->trail.at(0).timestamp, 2.0);
    QCOMPARE(details->trail.at(1).timestamp, 5.0);
}

void tst_HostileFeedValues::geolocationOutOfRange_data()
{
    // `provider` picks the parser (1 parseIPWhoIsJSON, 2 parseIPInfoJSON, 3 parseGeoJSJSON) and
    // `point` says whether a position must come back.
    QTest::addColumn<int>("provider");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("point");

    // 1e308 is a finite double but no latitude, and 1e400 is not even readable; neither gives a
    // point.
    QTest::newRow("whois latitude 1e308")
        << 1 << QByteArray(R"({"latitude":1e308,"longitude":2})") << false;
    QTest::newRow("whois latitude 1e400")
        << 1 << QByteArray(R"({"latitude":1e400,"longitude":2})") << false;
    // parseIPInfoJSON reads both coordinates from one "lat,lon" text; 91 is past the pole, while
    // 90,-180 sits on both bounds and passes.
    QTest::newRow("ipinfo 91,0") << 2 << QByteArray(R"({"loc":"91,0"})") << false;
    QTest::newRow("ipinfo 90,-180") << 2 << QByteArray(R"({"loc":"90,-180"})") << true;
    // 180.0001 is just past the bound; the next row shows -90 and 180, given as numbers, accepted.
    QTest::newRow("geojs longitude as text 180.0001")
        << 3 << QByteArray(R"({"latitude":"1","longitude":"180.0001"})") << false;
    QTest::newRow("geojs whole range")
        << 3 << QByteArray(R"({"latitude":-90,"longitude":180})") << true;
}

void tst_HostileFeedValues::geolocationOutOfRange()
{
    QFETCH(int, provider);
    QFETCH(QByteArray, body);
    QFETCH(bool, point);

    const auto parsed = provider == 1   ? Feeds::parseIPWhoIsJSON(body)
                        : provider == 2 ? Feeds::parseIPInfoJSON(body)
                                        : Feeds::parseGeoJSJSON(body);
    QCOMPARE(parsed.has_value(), point);
    // A city no real one reaches is cut where it is read.
    if (point) {
        QByteArray withCity = body;
        // Inserting at index 1 puts a 5 MiB city first, right after the opening brace, with its
        // own comma; every body here starts with '{' and already has a member, so the result stays
        // valid JSON.
        withCity.insert(1, "\"city\":\"" + QByteArray(5 << 20, 'c') + "\",");
        const auto labelled = provider == 1   ? Feeds::parseIPWhoIsJSON(withCity)
                              : provider == 2 ? Feeds::parseIPInfoJSON(withCity)
                                              : Feeds::parseGeoJSJSON(withCity);
        QVERIFY(labelled);
        QCOMPARE(labelled->label, QString(Feeds::maxNameChars, u'c'));
    }
}

void tst_HostileFeedValues::bodyWithOnlyAnUnreadableValue_data()
{
    QTest::addColumn<QByteArray>("body");
    // The 0xff byte sits inside the "loc" text, so that whole value is unreadable, while the
    // 24-digit integer in the next row exceeds 64 bits.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"loc\":\"1,2\xff\",\"city\":\"Bern\"}");
    QTest::newRow("number beyond 64 bits")
        << QByteArray(R"({"latitude":123456789012345678901234,"longitude":7})");
}

void tst_HostileFeedValues::bodyWithOnlyAnUnreadableValue()
{
    // Still an object: the details are a record of empty texts, the value itself is no
    // coordinate, so no provider gives a point.
    QFETCH(QByteArray, body);
    const auto details = Feeds::parseFR24ClickhandlerJSON(body);
    QVERIFY(details);
    QVERIFY(details->trail.isEmpty());
    QVERIFY(!Feeds::parseIPWhoIsJSON(body));
    QVERIFY(!Feeds::parseIPInfoJSON(body));
    QVERIFY(!Feeds::parseGeoJSJSON(body));
}

void tst_HostileFeedValues::neutralizeKeepsLengthAndJson_data()
{
    // An empty `expected` means the text must come back unchanged and the call must return false.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // Each replacement keeps the byte count: the 20 digits of 2^64 become "null" and 16 spaces, so
    // everything after it keeps its offset.
    QTest::newRow("2^64") << QByteArray(R"({"a":18446744073709551616})")
                          << QByteArray(R"({"a":null                })");
    // 2^64 - 1 fits unsigned 64 bits and -2^63 fits signed 64 bits, so integers within either
    // range are kept; one step outside both is replaced.
    QTest::newRow("2^64 - 1 stays") << QByteArray(R"({"a":18446744073709551615})") << QByteArray();
    QTest::newRow("-2^63 stays") << QByteArray(R"({"a":-9223372036854775808})") << QByteArray();
    QTest::newRow("-2^63 - 1") << QByteArray(R"({"a":-9223372036854775809})")
                               << QByteArray(R"({"a":null                })");
    // 1e400 (5 bytes) becomes "null " and 0.5e400 (7 bytes) becomes "null" plus three spaces;
    // 1e-400 underflows to zero instead of overflowing, so it stays.
    QTest::newRow("1e400 and 0.5e400")
        << QByteArray(R"([1e400,0.5e400,1e-400])") << QByteArray(R"([null ,null   ,1e-400])");
    // Only number tokens are checked; digits inside a string are plain text.
    QTest::newRow("numbers inside strings stay") << QByteArray(R"({"a":"1e400"})") << QByteArray();
    // The four bytes from quote to quote fit "null" exactly.
    QTest::newRow("bad byte in a value")
        << QByteArray("{\"a\":\"x\xff\"}") << QByteArray("{\"a\":null}");
    // A three-byte string has no room for "null", so it becomes "{}" and a space: still one JSON
    // value of the same length.
    QTest::newRow("short bad value") << QByteArray("[\"\xff\"]") << QByteArray("[{} ]");
    // The nine bytes of a string that opens with a lone low-surrogate escape become "null" and
    // five spaces.
    QTest::newRow("lone surrogate") << QByteArray(R"(["\udc00x"])") << QByteArray(R"([null     ])");
    // A name cannot be null, so only the bad byte is replaced by '?', keeping the name a string.
    QTest::newRow("bad byte in a name")
        << QByteArray("{\"a\xff\" : 1}") << QByteArray("{\"a?\" : 1}");
    // Every standard escape and a proper surrogate pair are readable, so nothing changes.
    QTest::newRow("valid escapes stay")
        << QByteArray(R"(["\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"])") << QByteArray();
}

void tst_HostileFeedValues::neutralizeKeepsLengthAndJson()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    QByteArray text = input;
    // Works in place on the buffer given by pointer and size; since lengths never change, the
    // QByteArray needs no resize.
    const bool changed = FeedJson::neutralizeUnreadableValues(text.data(), size_t(text.size()));
    QCOMPARE(changed, !expected.isEmpty());
    QCOMPARE(text, expected.isEmpty() ? input : expected);
}

// Runs the tests without creating a QApplication; the moc include supplies the meta-object code
// for the Q_OBJECT class declared in this file.
QTEST_APPLESS_MAIN(tst_HostileFeedValues)
#include "tst_hostilefeedvalues.moc"
