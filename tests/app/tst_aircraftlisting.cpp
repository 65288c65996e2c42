/*
 * Tests AircraftListing's text table and JSON output against one fixed snapshot holding two
 * aircraft and one airport. The second aircraft carries terminal escape sequences, a C1 control,
 * quotes and a backslash in its strings, along with a NaN altitude and an infinite speed. The
 * tests check that both outputs drop control characters, keep the table's columns aligned, print
 * missing numbers as a placeholder or null, and keep dot decimals under a German locale.
 * displayName is driven by rows that walk down the callsign, flight number, registration and id
 * fallback chain.
 */
#include "AircraftListing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>
#include <clocale>
#include <limits>

namespace {

// Observed and rendered values are set to the same numbers, so the assertions hold whichever of
// the two the listing reads. Distance and bearing from the centre are given directly and are not
// derived from lat/lon.
PositionedAircraft makeAircraft(const QString &id, double distanceMiles, double bearingRad)
{
    PositionedAircraft p;
    p.aircraft.editTexts().id = id;
    p.aircraft.obsLat = 37.5;
    p.aircraft.obsLon = -122.25;
    p.aircraft.obsAltFt = 35000;
    p.aircraft.renderAltFt = 35000;
    p.aircraft.obsSpeedKts = 450;
    p.aircraft.renderSpeedKts = 450;
    p.aircraft.obsTrackDeg = 275.4;
    p.aircraft.renderTrackDeg = 275.4;
    p.aircraft.obsVRateFpm = -640;
    p.aircraft.editTexts().typeCode = QStringLiteral("B738");
    p.aircraft.editTexts().modelName = QStringLiteral("Boeing 737-800");
    p.aircraft.silhouette = AircraftSilhouette::narrowbody;
    p.distanceFromCenterMiles = distanceMiles;
    p.bearingFromCenterRad = bearingRad;
    return p;
}

AircraftListing::Snapshot sampleSnapshot()
{
    AircraftListing::Snapshot s;
    s.center = LocationPoint{37.6189, -122.375, QStringLiteral("San Francisco (SFO)")};
    s.radiusMiles = 40;
    s.sourceLabel = QStringLiteral("FR24 + ADS-B Live");

    // 0.8 rad is 0.8 × 180/π ≈ 45.84°, which the table shows as NE and the JSON as bearingDeg ≈
    // 45.8366. 3.25 mi sits exactly on a rounding boundary, so the table may print 3.3 or 3.2.
    PositionedAircraft near = makeAircraft(QStringLiteral("A1B2C3"), 3.25, 0.8);
    near.aircraft.editTexts().fr24Id = QStringLiteral("3a4b5c");
    near.aircraft.editTexts().callsign = QStringLiteral("UAL123");
    near.aircraft.editTexts().originIATA = QStringLiteral("SFO");
    near.aircraft.editTexts().destinationIATA = QStringLiteral("LAX");

    // 3.2 rad ≈ 183.3°, which falls in the S sector; 12.5 mi needs no rounding at one decimal.
    PositionedAircraft heli = makeAircraft(QStringLiteral("ABCDEF"), 12.5, 3.2);
    // ESC and BEL are control characters, while "[2J" is printable. Once the controls are removed,
    // "N911[2JXY" remains, and both outputs are expected to show exactly that.
    heli.aircraft.editTexts().flightNumber = QStringLiteral("N911\x1b[2J\x07XY");
    heli.aircraft.editTexts().typeCode = QStringLiteral("EC35");
    heli.aircraft.editTexts().modelName = QStringLiteral("Airbus \"H135\" \\ \u009b31m");
    heli.aircraft.silhouette = AircraftSilhouette::helicopter;
    // The NaN altitude must appear as "-- ft" in the table and as null in the JSON; the infinite
    // speed must also be null in the JSON.
    heli.aircraft.obsAltFt = std::numeric_limits<double>::quiet_NaN();
    heli.aircraft.renderAltFt = std::numeric_limits<double>::quiet_NaN();
    heli.aircraft.obsSpeedKts = std::numeric_limits<double>::infinity();

    s.aircraft = {near, heli};

    NearbyAirport sfo;
    sfo.airport.code = QStringLiteral("SFO");
    sfo.airport.icao = QStringLiteral("KSFO");
    sfo.airport.name = QStringLiteral("San Francisco International");
    sfo.distanceMiles = 0.5;
    s.airports = {sfo};
    return s;
}

// Treats C0 codes below 0x20, DEL and the C1 range 0x7F–0x9F as control characters. Line feed can
// be exempted because both outputs are line-based; tab and carriage return still count.
bool hasControlCharacter(const QString &text, bool allowLineFeed)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (allowLineFeed && u == u'\n')
            continue;
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return true;
    }
    return false;
}

} // namespace

class tst_AircraftListing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayName_data();
    void displayName();
    void tableIsAlignedAndClean();
    void tableInMilesPerHour();
    void emptyTableIsTheHeader();
    void jsonHoldsEveryField();
    void jsonIgnoresTheProcessLocale();
};

void tst_AircraftListing::displayName_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("flightNumber");
    QTest::addColumn<QString>("registration");
    QTest::addColumn<QString>("expected");

    // Each row blanks one more field, which shows the precedence callsign > flight number >
    // registration > id.
    QTest::newRow("callsign") << u"UAL1"_qs << u"UA1"_qs << u"N1"_qs << u"UAL1"_qs;
    QTest::newRow("flight number") << u""_qs << u"UA1"_qs << u"N1"_qs << u"UA1"_qs;
    QTest::newRow("registration") << u""_qs << u""_qs << u"N1"_qs << u"N1"_qs;
    QTest::newRow("id") << u""_qs << u""_qs << u""_qs << u"A1B2C3"_qs;
    // A callsign made only of control characters is empty once cleaned, so the flight number wins.
    QTest::newRow("control-only callsign falls through")
        << u"\x1b\x07"_qs << u"UA1"_qs << u""_qs << u"UA1"_qs;
}

void tst_AircraftListing::displayName()
{
    QFETCH(QString, callsign);
    QFETCH(QString, flightNumber);
    QFETCH(QString, registration);
    QFETCH(QString, expected);
    SmoothedAircraft a;
    a.editTexts().id = QStringLiteral("A1B2C3");
    a.editTexts().callsign = callsign;
    a.editTexts().flightNumber = flightNumber;
    a.editTexts().registration = registration;
    QCOMPARE(AircraftListing::displayName(a), expected);
}

void tst_AircraftListing::tableIsAlignedAndClean()
{
    const QString text = AircraftListing::table(sampleSnapshot(), SpeedUnit::knots);
    QVERIFY(text.endsWith(u'\n'));
    QVERIFY2(!hasControlCharacter(text, true), qPrintable(text));

    // SkipEmptyParts drops the empty piece after the final newline, leaving the header plus one
    // line per aircraft.
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(u"FLIGHT"));
    QVERIFY(lines[1].startsWith(u"UAL123 "));
    // ESC and BEL are removed while the printable remainder stays; the trailing space shows the
    // name is padded to its column.
    QVERIFY(lines[2].startsWith(u"N911[2JXY "));

    // Every column starts at the same place on every line, and the right-aligned
    // last column ends every line at the same width.
    const qsizetype typeColumn = lines[0].indexOf(u"TYPE");
    // The column position is taken from the header, so the check holds at any column width.
    QCOMPARE(lines[1].indexOf(u"B738"), typeColumn);
    QCOMPARE(lines[2].indexOf(u"EC35"), typeColumn);
    // Equal lengths hold only if every column is padded and the last one is right-aligned.
    QCOMPARE(lines[1].size(), lines[0].size());
    QCOMPARE(lines[2].size(), lines[0].size());

    QVERIFY(lines[1].contains(u"35,000 ft"));
    QVERIFY(lines[1].contains(u"450 kt"));
    QVERIFY(lines[1].contains(u"275\u00B0"));
    QVERIFY(lines[1].endsWith(u"3.3 mi NE") || lines[1].endsWith(u"3.2 mi NE"));
    // A NaN altitude prints as a placeholder, not as "nan ft".
    QVERIFY(lines[2].contains(u"-- ft"));
    QVERIFY(lines[2].endsWith(u"12.5 mi S"));
    QVERIFY(lines[2].contains(u"Airbus \"H135\" \\ 31m"));
}

void tst_AircraftListing::tableInMilesPerHour()
{
    const QString text = AircraftListing::table(sampleSnapshot(), SpeedUnit::mph);
    // 450 kt × 1.15078 ≈ 517.85 mph, which rounds to 518.
    QVERIFY(text.contains(u"518 mph"));
}

void tst_AircraftListing::emptyTableIsTheHeader()
{
    AircraftListing::Snapshot s = sampleSnapshot();
    s.aircraft.clear();
    const QString text = AircraftListing::table(s, SpeedUnit::knots);
    // With no aircraft, only the header line and its newline remain.
    QCOMPARE(text.count(u'\n'), 1);
    QVERIFY(text.startsWith(u"FLIGHT"));
}

void tst_AircraftListing::jsonHoldsEveryField()
{
    const QString text = AircraftListing::json(sampleSnapshot());
    QVERIFY(text.endsWith(u"}\n"));
    QVERIFY2(!hasControlCharacter(text, true), qPrintable(text));

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject root = doc.object();
    // The members keep their documented order.
    QVERIFY(text.indexOf(u"\"center\"") < text.indexOf(u"\"radiusMiles\""));
    // Comparing positions in the raw text checks the emitted order, which the parsed QJsonObject
    // would not preserve.
    QVERIFY(text.indexOf(u"\"source\"") < text.indexOf(u"\"aircraft\""));
    QVERIFY(text.indexOf(u"\"aircraft\"") < text.indexOf(u"\"airports\""));

    QCOMPARE(root[u"center"][u"lat"].toDouble(), 37.6189);
    QCOMPARE(root[u"center"][u"lon"].toDouble(), -122.375);
    QCOMPARE(root[u"center"][u"label"].toString(), u"San Francisco (SFO)"_qs);
    QCOMPARE(root[u"radiusMiles"].toDouble(), 40.0);
    QCOMPARE(root[u"source"].toString(), u"FR24 + ADS-B Live"_qs);

    const QJsonArray aircraft = root[u"aircraft"].toArray();
    QCOMPARE(aircraft.size(), 2);
    const QJsonObject first = aircraft[0].toObject();
    const QStringList keys{u"id"_qs,
                           u"fr24Id"_qs,
                           u"callsign"_qs,
                           u"flightNumber"_qs,
                           u"registration"_qs,
                           u"typeCode"_qs,
                           u"modelName"_qs,
                           u"silhouette"_qs,
                           u"altitudeFt"_qs,
                           u"groundSpeedKts"_qs,
                           u"trackDeg"_qs,
                           u"verticalRateFpm"_qs,
                           u"originIATA"_qs,
                           u"destinationIATA"_qs,
                           u"airlineCode"_qs,
                           u"squawk"_qs,
                           u"emergency"_qs,
                           u"watched"_qs,
                           u"lat"_qs,
                           u"lon"_qs,
                           u"distanceMiles"_qs,
                           u"bearingDeg"_qs};
    for (const QString &key : keys)
        QVERIFY2(first.contains(key), qPrintable(key));
    // The matching count shows there are no extra keys beyond the 22 listed.
    QCOMPARE(first.size(), keys.size());
    QCOMPARE(first[u"id"].toString(), u"A1B2C3"_qs);
    QCOMPARE(first[u"fr24Id"].toString(), u"3a4b5c"_qs);
    QCOMPARE(first[u"silhouette"].toString(),
             AircraftSilhouette(AircraftSilhouette::narrowbody).rawValue());
    QCOMPARE(first[u"altitudeFt"].toDouble(), 35000.0);
    QCOMPARE(first[u"trackDeg"].toDouble(), 275.4);
    QCOMPARE(first[u"verticalRateFpm"].toDouble(), -640.0);
    QCOMPARE(first[u"lat"].toDouble(), 37.5);
    QCOMPARE(first[u"distanceMiles"].toDouble(), 3.25);
    // 0.8 rad converted to degrees is 45.8366°, compared within a tolerance because of
    // floating-point error.
    QVERIFY(qAbs(first[u"bearingDeg"].toDouble() - 45.8366) < 1e-3);

    const QJsonObject heli = aircraft[1].toObject();
    // Unset texts and non-finite numbers appear as JSON null; the keys are not dropped.
    QVERIFY(heli[u"fr24Id"].isNull());
    QVERIFY(heli[u"altitudeFt"].isNull());
    QVERIFY(heli[u"groundSpeedKts"].isNull());
    QCOMPARE(heli[u"flightNumber"].toString(), u"N911[2JXY"_qs);
    QCOMPARE(heli[u"modelName"].toString(), u"Airbus \"H135\" \\ 31m"_qs);
    QCOMPARE(heli[u"silhouette"].toString(),
             AircraftSilhouette(AircraftSilhouette::helicopter).rawValue());

    const QJsonArray airports = root[u"airports"].toArray();
    QCOMPARE(airports.size(), 1);
    QCOMPARE(airports[0][u"code"].toString(), u"SFO"_qs);
    QCOMPARE(airports[0][u"icao"].toString(), u"KSFO"_qs);
    QCOMPARE(airports[0][u"name"].toString(), u"San Francisco International"_qs);
    QCOMPARE(airports[0][u"distanceMiles"].toDouble(), 0.5);
}

void tst_AircraftListing::jsonIgnoresTheProcessLocale()
{
    // Copies the current locale name first, because the next setlocale call may overwrite the
    // returned string. A null result falls back to "C".
    const char *previous = std::setlocale(LC_ALL, nullptr);
    const QByteArray saved = previous ? QByteArray(previous) : QByteArray("C");
    // The C library locale may not be installed, in which case only Qt's default changes and the
    // test still runs.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // German formatting uses a comma as the decimal separator, so any locale-aware formatting in
    // the output would produce "37,6189".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    const QString text = AircraftListing::json(sampleSnapshot());
    const QString table = AircraftListing::table(sampleSnapshot(), SpeedUnit::knots);

    // Both locales are restored before any assertion, because a failing QVERIFY returns early and
    // would otherwise leave later tests in German.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, saved.constData());

    QVERIFY(text.contains(u"\"lat\": 37.6189"));
    QVERIFY(text.contains(u"\"distanceMiles\": 3.25"));
    QVERIFY(table.contains(u"12.5 mi"));
    if (!german)
        qInfo("de_DE.UTF-8 is not installed; only Qt's default locale was switched");
}

// These tests need no QApplication.
QTEST_APPLESS_MAIN(tst_AircraftListing)
#include "tst_aircraftlisting.moc"
