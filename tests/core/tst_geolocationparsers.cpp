// The geolocation parsers: every recorded real answer, hand-made answers and the
// fallback location.

#include "FeedParserBodies.h"

#include <QTest>

// Each `_data` slot fills the rows for the test slot of the same name. QTest then runs that slot
// once per row, reading the columns with QFETCH.
class tst_GeolocationParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realGeolocation_data();
    void realGeolocation();
    void geolocationAnswers_data();
    void geolocationAnswers();
    void fallbackLocation();
};

// Picks which of the three Feeds parsers a row is sent to. Q_DECLARE_METATYPE lets it be a QTest
// column type.
enum class Provider { ipWhoIs, ipInfo, geoJS };
Q_DECLARE_METATYPE(Provider)

static std::optional<LocationPoint> parseAs(Provider provider, const QByteArray &body)
{
    // The switch covers every enumerator, so the nullopt below is reached only for a value outside
    // the enum.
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

void tst_GeolocationParsers::realGeolocation_data()
{
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<QString>("file");
    QTest::addColumn<LocationPoint>("expected");

    // Each row is named after its fixture file, and that same name is the file that is read, so
    // file names must be unique across rows.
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
    // With this expected label, the answer's coordinates themselves are shown at three decimals.
    row("geojs-geo-8.8.8.8-server-test.json", Provider::geoJS, 37.751, -97.822,
        u"37.751, -97.822"_qs);
    row("geojs-geo-8.8.8.8-docs-2018-empty-timezone.json", Provider::geoJS, 37.751, -97.822,
        u"37.751, -97.822"_qs);
    row("geojs-geo-bastrop-tx-ipv6-city-region.json", Provider::geoJS, 30.1388, -97.2921,
        u"Bastrop, Texas"_qs);
    row("geojs-geo-cairo-ipv6-city-region.json", Provider::geoJS, 30.0507, 31.2489,
        u"Cairo, Cairo Governorate"_qs);
}

void tst_GeolocationParsers::realGeolocation()
{
    QFETCH(Provider, provider);
    QFETCH(QString, file);
    QFETCH(LocationPoint, expected);
    // Fixtures are read from the ipgeo folder. For doubles, QCOMPARE is a fuzzy compare, so the
    // rounded coordinates written in the rows must match closely, not bit for bit.
    const auto point = parseAs(provider, TestPaths::readFixture(QStringLiteral("ipgeo/") + file));
    QVERIFY(point);
    QCOMPARE(point->label, expected.label);
    QCOMPARE(point->lat, expected.lat);
    QCOMPARE(point->lon, expected.lon);
}

void tst_GeolocationParsers::geolocationAnswers_data()
{
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("label"); // empty: no point

    // A JSON boolean false rejects the answer even though both coordinates are present.
    QTest::newRow("ipwhois failure")
        << Provider::ipWhoIs << QByteArray(R"({"success":false,"latitude":1,"longitude":2})")
        << QString();
    // The text "false" is not a failure: only a real boolean counts. The row expects the city and
    // region code joined by ", ".
    QTest::newRow("ipwhois success as text")
        << Provider::ipWhoIs
        << QByteArray(
               R"({"success":"false","latitude":1,"longitude":2,"city":"Sacramento","region_code":"CA"})")
        << QStringLiteral("Sacramento, CA");
    // An empty region code does not bring in the region name when a city is present; the label is
    // the city alone.
    QTest::newRow("ipwhois empty region code")
        << Provider::ipWhoIs
        << QByteArray(
               R"({"latitude":1,"longitude":2,"city":"Sacramento","region_code":"","region":"California"})")
        << QStringLiteral("Sacramento");
    // A number for the city and a null region code leave only the region name.
    QTest::newRow("ipwhois region only")
        << Provider::ipWhoIs
        << QByteArray(
               R"({"latitude":1,"longitude":2,"city":5,"region_code":null,"region":"California"})")
        << QStringLiteral("California");
    QTest::newRow("ipwhois no longitude")
        << Provider::ipWhoIs << QByteArray(R"({"latitude":1,"longitude":"east"})") << QString();
    // The loc text must give exactly two numbers. Three pieces are refused, and so is a single
    // piece below.
    QTest::newRow("ipinfo three parts")
        << Provider::ipInfo << QByteArray(R"({"loc":"1.5,2.5,3.5"})") << QString();
    // A space after the comma rejects the answer, so pieces are taken as they are, not trimmed.
    QTest::newRow("ipinfo blank after comma")
        << Provider::ipInfo << QByteArray(R"({"loc":"1.5, 2.5"})") << QString();
    // Empty pieces are dropped before counting: ",1.5,,2.5," leaves the two pieces 1.5 and 2.5.
    QTest::newRow("ipinfo empty pieces dropped")
        << Provider::ipInfo << QByteArray(R"({"loc":",1.5,,2.5,","city":"X"})")
        << QStringLiteral("X");
    QTest::newRow("ipinfo numbers as array")
        << Provider::ipInfo << QByteArray(R"({"loc":[1.5,2.5]})") << QString();
    QTest::newRow("ipinfo one piece")
        << Provider::ipInfo << QByteArray(R"({"loc":"1.5"})") << QString();
    // With no place names, the label is the coordinates at three decimals: -33.86789 gives -33.868
    // and 151.2 gives 151.200.
    QTest::newRow("ipinfo no place names")
        << Provider::ipInfo << QByteArray(R"({"loc":"-33.86789,151.2"})")
        << QStringLiteral("-33.868, 151.200");
    // 37.0625 and 122.0625 are exact in binary, so these are true ties. They round to the even
    // digit: 37.062 and -122.062.
    QTest::newRow("ipinfo coordinates on exact ties")
        << Provider::ipInfo << QByteArray(R"({"loc":"37.0625,-122.0625"})")
        << QStringLiteral("37.062, -122.062");
    // Numeric coordinates are accepted here, and an empty city falls back to the region.
    QTest::newRow("geojs numbers")
        << Provider::geoJS
        << QByteArray(R"({"latitude":48.1,"longitude":11.5,"city":"","region":"Bavaria"})")
        << QStringLiteral("Bavaria");
    QTest::newRow("geojs nan text")
        << Provider::geoJS << QByteArray(R"({"latitude":"nan","longitude":"1"})") << QString();
}

void tst_GeolocationParsers::geolocationAnswers()
{
    QFETCH(Provider, provider);
    QFETCH(QByteArray, body);
    QFETCH(QString, label);
    const auto point = parseAs(provider, body);
    // An empty expected label means the parser must return no point at all.
    if (label.isEmpty()) {
        QVERIFY(!point);
        return;
    }
    QVERIFY(point);
    QCOMPARE(point->label, label);
}

void tst_GeolocationParsers::fallbackLocation()
{
    // The comparison goes through LocationPoint's equality, covering both coordinates and the
    // label.
    QCOMPARE(Feeds::fallbackLocation(),
             (LocationPoint{37.3394, -121.895, QStringLiteral("San Jose, CA")}));
}

// No QCoreApplication is created; these parsers run without an event loop.
QTEST_APPLESS_MAIN(tst_GeolocationParsers)
#include "tst_geolocationparsers.moc"
