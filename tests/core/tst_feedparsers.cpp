// The value coercions every feed parser shares, and bodies no parser may crash
// on: non-objects and mutated recorded answers.

#include "FeedParserBodies.h"

#include <QTest>

// Covers the shared JSON value coercions, hexadecimal address normalisation and fixed-decimal
// formatting. It also checks that every parser rejects bodies that are not one whole JSON object
// and survives randomly mutated recorded answers.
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
};

// The expectations say a string is trimmed and must then be one complete decimal number. Units,
// commas, hex, nan, infinity, inner blanks and values that overflow are all rejected. intValue
// truncates JSON numbers toward zero, so 3.9 → 3 and -3.9 → -3. Numeric strings must be integral
// text, so "4.0" gives none. Any value outside qint64 gives none. Booleans, null, arrays, objects
// and a missing member give no value for either.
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
    // Twenty digits still parse as a double but exceed qint64, so only the double is present.
    QTest::newRow("20 digits") << QByteArray("\"12345678901234567890\"")
                               << OptDouble(12345678901234567890.0) << noI;
    QTest::newRow("int64 max text")
        << QByteArray("\"9223372036854775807\"") << OptDouble(9223372036854775807.0)
        << OptInt(std::numeric_limits<qint64>::max());
    QTest::newRow("int64 min text")
        << QByteArray("\"-9223372036854775808\"") << OptDouble(-9223372036854775808.0)
        << OptInt(std::numeric_limits<qint64>::min());
    // One past the int64 limit is rejected for int, while the exact limits on either side are
    // accepted.
    QTest::newRow("one past int64")
        << QByteArray("\"9223372036854775808\"") << OptDouble(9223372036854775808.0) << noI;
    QTest::newRow("uint64 number")
        << QByteArray("18446744073709551615") << OptDouble(18446744073709551615.0) << noI;
    QTest::newRow("huge double") << QByteArray("1.5e308") << OptDouble(1.5e308) << noI;
    // -4e18 is a whole number inside qint64, so the double converts to an exact integer.
    QTest::newRow("large exact double")
        << QByteArray("-4e18") << OptDouble(-4e18) << OptInt(-4000000000000000000);
}

void tst_FeedParsers::coercions()
{
    QFETCH(QByteArray, json);
    QFETCH(OptDouble, asDouble);
    QFETCH(OptInt, asInt);

    // An empty row means the member is absent, so the body is "{}" and the lookup of "v" yields a
    // missing value rather than null.
    const QByteArray body = json.isEmpty() ? QByteArray("{}") : "{\"v\":" + json + "}";
    const FeedJson::Document document(body);
    const auto &root = document.object();
    // object() is empty unless the body parsed as a JSON object, so a failure here points at the
    // fixture text, not the coercions.
    QVERIFY(root);
    const auto value = FeedJson::lookup(*root)["v"];
    QCOMPARE(FeedJson::doubleValue(value), asDouble);
    QCOMPARE(FeedJson::intValue(value), asInt);
}

void tst_FeedParsers::normalizeHex_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");

    // Input is trimmed and upper-cased. A leading "~" gets the "TISB-" prefix with the rest kept
    // unfiltered. Otherwise non-hex characters are dropped and exactly six digits must remain, or
    // the fallback is returned.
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
    // A value just past the tie rounds up, showing that only exact ties go to the even digit.
    QTest::newRow("just above a tie") << 0.0625000000001 << 3 << QStringLiteral("0.063");
    QTest::newRow("padded with zeros") << 2.5 << 4 << QStringLiteral("2.5000");
    // The sign is kept even when every printed digit is zero.
    QTest::newRow("negative rounding to zero") << -0.00001 << 4 << QStringLiteral("-0.0000");
    QTest::newRow("whole degrees") << -180.0 << 3 << QStringLiteral("-180.000");
    // Large values are written out in full with no exponent form.
    QTest::newRow("23 digits") << 1e22 << 3 << QStringLiteral("10000000000000000000000.000");
}

void tst_FeedParsers::fixedText()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(NumberText::fixed(value, decimals), text);
}

// Every body here is rejected: empty, not an object, unfinished, followed by more text, nested
// 100000 or 5000 levels deep, or holding a NUL byte. The test expects each parser to return an
// empty list or an empty optional without crashing.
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
    // Cutting a real answer in half leaves it broken inside nested structures.
    QTest::newRow("truncated real answer") << kjfk.left(kjfk.size() / 2);
    QTest::newRow("trailing garbage") << QByteArray("{\"latitude\":1,\"longitude\":2} x");
    QTest::newRow("two objects") << QByteArray("{} {}");
    QTest::newRow("deep arrays") << QByteArray("{\"ac\":") + QByteArray(100000, '[') +
                                        QByteArray(100000, ']') + "}";
    QTest::newRow("deep objects") << QByteArray("{\"a\":").repeated(5000) + "1" +
                                         QByteArray(5000, '}');
    // sizeof - 1 drops only the final terminator, so the NUL inside the text reaches the parsers;
    // the one-argument QByteArray constructor would stop there.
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
    // A fixed seed makes every run apply the same mutations, so any crash can be reproduced.
    QRandomGenerator random(20240611);
    int parsedAfterMutation = 0;
    for (const QString &file : files) {
        const QByteArray original = TestPaths::readFixture(file);
        for (int round = 0; round < 400; ++round) {
            QByteArray body = original;
            // Each round applies one to four edits, chosen at random from three kinds. It can
            // overwrite a byte or insert one from junk, or remove one to eight bytes.
            const int edits = 1 + int(random.bounded(4));
            for (int i = 0; i < edits; ++i) {
                const auto at = qsizetype(random.bounded(int(body.size())));
                switch (random.bounded(3)) {
                case 0:
                    // Junk holds JSON punctuation, digits and number characters, so many mutations
                    // keep the body close to valid JSON.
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
            // No result is checked; the round passes as long as parsing returns.
            parseWithEveryParser(body);
            // Counts mutated bodies that still parse as an object, so the check below can show the
            // parsers' record-building paths also ran.
            if (FeedJson::Document(body).object())
                ++parsedAfterMutation;
        }
    }
    // Some mutations keep the JSON valid, so the record-building paths ran too.
    QVERIFY(parsedAfterMutation > 0);
}

QTEST_APPLESS_MAIN(tst_FeedParsers)
#include "tst_feedparsers.moc"
