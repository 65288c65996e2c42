#include "AirportDatabase.h"
#include "GeoMath.h"
#include "RecordStrings.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

const QString header =
    u"tier\tcode\ticao\tname\tcity\tcountry\tlat\tlon\televation_ft\trunway_heading_deg"_s;

QString row(int tier, const QString &code, const QString &name, double lat, double lon)
{
    return u"%1\t%2\tK%2\t%3\tCity\tTestland\t%4\t%5\t0\t"_s.arg(tier)
        .arg(code, name)
        .arg(QString::number(lat, 'g', 17), QString::number(lon, 'g', 17));
}

// Latitude offset, in degrees, of a point `miles` due north on the haversine sphere.
double degreesNorth(double miles)
{
    return miles / GeoMath::earthRadiusMiles * 180.0 / std::numbers::pi;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Locations that lead nowhere: nothing but what a test puts there is found.
AirportFileLocations nowhere(const QTemporaryDir &dir)
{
    AirportFileLocations locations;
    locations.executableDirectory = dir.filePath(u"bin"_s);
    locations.homeDirectory = dir.filePath(u"home"_s);
    return locations;
}

QStringList names(const QList<NearbyAirport> &airports)
{
    QStringList result;
    for (const NearbyAirport &a : airports)
        result.append(a.airport.name);
    return result;
}

QString nameOf(const std::optional<AirportRecord> &record)
{
    return record ? record->name : u"<none>"_s;
}

AirportRecord record(int tier, const QString &code, const QString &icao, const QString &name,
                     double lat, double lon, int elevationFt, std::optional<double> heading)
{
    AirportRecord r;
    r.tier = tier;
    r.code = code;
    r.icao = icao;
    r.name = name;
    r.city = u"City"_s;
    r.country = u"Land"_s;
    r.lat = lat;
    r.lon = lon;
    r.elevationFt = elevationFt;
    r.runwayHeadingDeg = heading;
    return r;
}

} // namespace

class tst_AirportDatabase : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_fileCounter = 0;

    // A database holding exactly the rows of `text`.
    std::unique_ptr<AirportDatabase> databaseFromText(const QString &text)
    {
        const QString path = m_dir.filePath(u"db%1.tsv"_s.arg(++m_fileCounter));
        if (!writeFile(path, text.toUtf8()))
            qFatal("cannot write %s", qPrintable(path));
        auto db = std::make_unique<AirportDatabase>(nowhere(m_dir));
        db->loadBundledAirports(path);
        return db;
    }

private Q_SLOTS:
    void columnRules_data();
    void columnRules();
    void lineTerminators_data();
    void lineTerminators();
    void utf8TextIsKept();
    void indexPrecedence_data();
    void indexPrecedence();
    void candidateOrder();
    void fileSearch_data();
    void fileSearch();
    void reloadKeepsOrEmptiesTables();
    void invalidCustomFileFallsThroughToBundledResource();
    void executableDirectoryIsThisProcess();
    void tierLimitByRadius_data();
    void tierLimitByRadius();
    void radiusBoundary();
    void prominenceThenDistance_data();
    void prominenceThenDistance();
    void distanceAndBearing();
    void emptyDatabaseAnswersNothing();
    void lookupOrder_data();
    void lookupOrder();
    void shippedFileLoads();
    void shippedCodesResolveToTheirOwnRow();
};

void tst_AirportDatabase::columnRules_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<AirportRecord>>("expected");
    using R = std::optional<AirportRecord>;
    const R none;

    QTest::newRow("all ten columns")
        << u"1\tSJC\tKSJC\tSan Jose Intl\tCity\tLand\t37.36\t-121.93\t62\t138.8"_s
        << R(record(1, u"SJC"_s, u"KSJC"_s, u"San Jose Intl"_s, 37.36, -121.93, 62, 138.8));
    QTest::newRow("header line") << header << none;
    QTest::newRow("comment line with ten fields") << u"# 1\tA\tB\tC\tD\tE\t1\t1\t0\t0"_s << none;
    QTest::newRow("nine fields") << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t3"_s << none;
    QTest::newRow("eleven fields, the last ignored")
        << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t3\t90\textra"_s
        << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 3, 90));
    QTest::newRow("empty tier") << u"\tA\tKA\tN\tCity\tLand\t1\t2\t3\t"_s << none;
    QTest::newRow("tier with plus sign") << u"+2\tA\tKA\tN\tCity\tLand\t1\t2\t3\t"_s
                                         << R(record(2, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 3, {}));
    QTest::newRow("negative tier") << u"-1\tA\tKA\tN\tCity\tLand\t1\t2\t3\t"_s
                                   << R(record(-1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 3, {}));
    QTest::newRow("tier with a point") << u"1.0\tA\tKA\tN\tCity\tLand\t1\t2\t3\t"_s << none;
    QTest::newRow("tier with a blank") << u" 1\tA\tKA\tN\tCity\tLand\t1\t2\t3\t"_s << none;
    QTest::newRow("tier out of range") << u"99999999999\tA\tKA\tN\tCity\tLand\t1\t2\t3\t"_s << none;
    QTest::newRow("latitude not a number") << u"1\tA\tKA\tN\tCity\tLand\tx\t2\t3\t"_s << none;
    QTest::newRow("empty longitude") << u"1\tA\tKA\tN\tCity\tLand\t1\t\t3\t"_s << none;
    QTest::newRow("latitude nan") << u"1\tA\tKA\tN\tCity\tLand\tnan\t2\t3\t"_s << none;
    QTest::newRow("longitude inf") << u"1\tA\tKA\tN\tCity\tLand\t1\tinf\t3\t"_s << none;
    QTest::newRow("no range limit on coordinates")
        << u"1\tA\tKA\tN\tCity\tLand\t91.5\t-200\t3\t"_s
        << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 91.5, -200, 3, {}));
    QTest::newRow("exponent and plus sign in coordinates")
        << u"1\tA\tKA\tN\tCity\tLand\t+1.5e1\t-.5\t3\t"_s
        << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 15, -0.5, 3, {}));
    QTest::newRow("empty elevation is zero") << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t\t"_s
                                             << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 0, {}));
    QTest::newRow("fractional elevation is zero")
        << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t12.5\t"_s
        << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 0, {}));
    QTest::newRow("negative elevation") << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t-30\t"_s
                                        << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, -30, {}));
    QTest::newRow("heading 360 kept") << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t3\t360"_s
                                      << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 3, 360.0));
    QTest::newRow("heading 0 kept") << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t3\t0"_s
                                    << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 3, 0.0));
    QTest::newRow("heading just above 360") << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t3\t360.01"_s
                                            << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 3, {}));
    QTest::newRow("negative heading") << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t3\t-0.5"_s
                                      << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 3, {}));
    QTest::newRow("heading text") << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t3\trwy"_s
                                  << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 3, {}));
    QTest::newRow("heading nan") << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t3\tnan"_s
                                 << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 3, {}));
    QTest::newRow("empty code and indicator, blanks kept")
        << u"4\t\t\t Spaced Name \tCity\tLand\t1\t2\t3\t"_s
        << R(record(4, QString(), QString(), u" Spaced Name "_s, 1, 2, 3, {}));
}

void tst_AirportDatabase::columnRules()
{
    QFETCH(QString, line);
    QFETCH(std::optional<AirportRecord>, expected);

    const AirportDatabase::Tables tables = AirportDatabase::parse(line);
    if (!expected) {
        QCOMPARE(tables.airports.size(), 0);
        return;
    }
    QCOMPARE(tables.airports.size(), 1);
    const AirportRecord &actual = tables.airports.first();
    QCOMPARE(actual.tier, expected->tier);
    QCOMPARE(actual.code, expected->code);
    QCOMPARE(actual.icao, expected->icao);
    QCOMPARE(actual.name, expected->name);
    QCOMPARE(actual.lat, expected->lat);
    QCOMPARE(actual.lon, expected->lon);
    QCOMPARE(actual.elevationFt, expected->elevationFt);
    QCOMPARE(actual.runwayHeadingDeg, expected->runwayHeadingDeg);
    QVERIFY(actual == *expected);
}

void tst_AirportDatabase::lineTerminators_data()
{
    QTest::addColumn<QString>("terminator");
    QTest::newRow("LF") << u"\n"_s;
    QTest::newRow("CR LF") << u"\r\n"_s;
    QTest::newRow("CR") << u"\r"_s;
    QTest::newRow("vertical tab") << u"\v"_s;
    QTest::newRow("form feed") << u"\f"_s;
    QTest::newRow("next line") << u"\u0085"_s;
    QTest::newRow("line separator") << u"\u2028"_s;
    QTest::newRow("paragraph separator") << u"\u2029"_s;
}

void tst_AirportDatabase::lineTerminators()
{
    QFETCH(QString, terminator);
    // Headings in the last column show that no terminator character sticks to a field.
    const QStringList lines{header, u"1\tAAA\tKAAA\tA\tCity\tLand\t1\t1\t0\t10"_s,
                            u"2\tBBB\tKBBB\tB\tCity\tLand\t2\t2\t0\t20"_s,
                            u"3\tCCC\tKCCC\tC\tCity\tLand\t3\t3\t0\t30"_s};
    for (const QString &ending : {QString(), terminator}) {
        const QString text = lines.join(terminator) + ending;
        const AirportDatabase::Tables tables = AirportDatabase::parse(text);
        QCOMPARE(tables.airports.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(tables.airports.at(i).tier, i + 1);
            QCOMPARE(tables.airports.at(i).runwayHeadingDeg, std::optional<double>(10.0 * (i + 1)));
        }
    }

    // Through the file loader too, mixed with blank lines.
    const QString mixed = header + terminator + terminator + lines.at(1) + u"\r\n"_s + lines.at(2) +
                          terminator + lines.at(3);
    const auto db = databaseFromText(mixed);
    QCOMPARE(db->allAirports().size(), 3);
    QCOMPARE(db->allAirports().at(2).code, u"CCC"_s);
}

void tst_AirportDatabase::utf8TextIsKept()
{
    const auto db = databaseFromText(header + u"\n1\tZRH\tLSZH\tZürich Flughafen\tKloten\tSchweiz"
                                              u"\t47.46\t8.55\t1416\t\n"_s);
    QCOMPARE(db->allAirports().size(), 1);
    QCOMPARE(db->allAirports().first().name, u"Zürich Flughafen"_s);
    QCOMPARE(nameOf(db->lookup(u"zürich"_s)), u"Zürich Flughafen"_s);
}

void tst_AirportDatabase::indexPrecedence_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");
    QTest::newRow("code: tier 3 then 1 keeps tier 1") << u"AAA"_s << u"Three Then One (1)"_s;
    QTest::newRow("code: tier 1 then 3 keeps tier 1") << u"BBB"_s << u"One Then Three (1)"_s;
    QTest::newRow("code: equal tiers keep the first") << u"CCC"_s << u"Equal Tiers (first)"_s;
    QTest::newRow("indicator: the first row wins") << u"KDDD"_s << u"Same Indicator (first)"_s;
    QTest::newRow("later code of a smaller tier replaces an indicator")
        << u"KEEE"_s << u"Indicator Then Code (code)"_s;
    QTest::newRow("indicator never replaces a code") << u"FFF"_s << u"Code Then Indicator (code)"_s;
    QTest::newRow("second indicator of a shared code") << u"KAA2"_s << u"Three Then One (1)"_s;
    QTest::newRow("keys are not case-folded") << u"hhh"_s << u"<none>"_s;
}

void tst_AirportDatabase::indexPrecedence()
{
    QFETCH(QString, query);
    QFETCH(QString, expected);
    AirportDatabase db(nowhere(m_dir));
    db.loadBundledAirports(TestPaths::source(u"tests/core/data/airports_index.tsv"_s));
    QCOMPARE(db.allAirports().size(), 13);
    QCOMPARE(nameOf(db.lookup(query)), expected);
}

void tst_AirportDatabase::candidateOrder()
{
    AirportFileLocations locations;
    locations.bundledResource = u":/airports.tsv"_s;
    locations.executableDirectory = u"/opt/nimbrel/bin"_s;
    locations.homeDirectory = u"/home/pilot"_s;
    const QStringList expected{u"/tmp/custom.tsv"_s,
                               u":/airports.tsv"_s,
                               u"/opt/nimbrel/Resources/airports.tsv"_s,
                               u"/opt/nimbrel/bin/Resources/airports.tsv"_s,
                               u"/opt/nimbrel/share/nimbrel/airports.tsv"_s,
                               u"/home/pilot/.local/share/nimbrel/airports.tsv"_s};
    QCOMPARE(AirportDatabase::candidatePaths(locations, u"/tmp/custom.tsv"_s), expected);
    QCOMPARE(AirportDatabase::candidatePaths(locations, u"file:///tmp/custom.tsv"_s), expected);
    QCOMPARE(AirportDatabase::candidatePaths(locations, std::nullopt), expected.mid(1));

    // A resource that is not in the binary is no candidate.
    locations.bundledResource = u":/missing.tsv"_s;
    QCOMPARE(AirportDatabase::candidatePaths(locations, std::nullopt), expected.mid(2));
}

void tst_AirportDatabase::fileSearch_data()
{
    // Places relative to a temporary root with bin/ as the executable's directory.
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QString>("expectedPlace");
    const QString custom = u"custom.tsv"_s;
    const QString besideResources = u"Resources/airports.tsv"_s;
    const QString binResources = u"bin/Resources/airports.tsv"_s;
    const QString installed = u"share/nimbrel/airports.tsv"_s;
    const QString home = u"home/.local/share/nimbrel/airports.tsv"_s;

    QTest::newRow("custom first") << QStringList{custom, besideResources, home} << custom;
    QTest::newRow("build tree: ../Resources")
        << QStringList{besideResources, binResources, installed, home} << besideResources;
    QTest::newRow("Resources beside the executable")
        << QStringList{binResources, installed, home} << binResources;
    QTest::newRow("installed tree: ../share/nimbrel") << QStringList{installed, home} << installed;
    QTest::newRow("home directory") << QStringList{home} << home;
    QTest::newRow("nothing anywhere") << QStringList{} << QString();
}

void tst_AirportDatabase::fileSearch()
{
    QFETCH(QStringList, places);
    QFETCH(QString, expectedPlace);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString &place : places) {
        const QByteArray rowText = row(1, u"AAA"_s, place, 1, 1).toUtf8();
        QVERIFY(writeFile(root.filePath(place), header.toUtf8() + '\n' + rowText + '\n'));
    }
    AirportDatabase db(nowhere(root));
    db.loadBundledAirports(root.filePath(u"custom.tsv"_s));
    if (expectedPlace.isEmpty()) {
        QVERIFY(db.allAirports().isEmpty());
        QVERIFY(db.airportsNear(1, 1, 10, 40).isEmpty());
        QVERIFY(!db.lookup(u"AAA"_s));
        return;
    }
    QCOMPARE(db.allAirports().size(), 1);
    QCOMPARE(db.allAirports().first().name, expectedPlace);

    // The constructor alone searches the same places, without the custom file.
    if (expectedPlace != u"custom.tsv"_s) {
        AirportDatabase fresh(nowhere(root));
        QCOMPARE(fresh.allAirports().size(), 1);
        QCOMPARE(fresh.allAirports().first().name, expectedPlace);
    }
}

void tst_AirportDatabase::reloadKeepsOrEmptiesTables()
{
    QTemporaryDir root;
    const QString valid = root.filePath(u"valid.tsv"_s);
    const QString notUtf8 = root.filePath(u"latin1.tsv"_s);
    const QString empty = root.filePath(u"empty.tsv"_s);
    QVERIFY(writeFile(valid, (row(1, u"AAA"_s, u"Valid"_s, 1, 1) + u'\n').toUtf8()));
    QVERIFY(writeFile(notUtf8, "1\tBBB\tKBBB\tZ\xfcrich\tCity\tLand\t1\t1\t0\t\n"));
    QVERIFY(writeFile(empty, QByteArray()));

    AirportDatabase db(nowhere(root));
    QVERIFY(db.allAirports().isEmpty());
    db.loadBundledAirports(valid);
    QCOMPARE(db.allAirports().size(), 1);

    // Nothing readable: the tables stay as they were.
    for (const QString &unreadable :
         {root.filePath(u"missing.tsv"_s), notUtf8, empty, root.path()}) {
        db.loadBundledAirports(unreadable);
        QCOMPARE(db.allAirports().size(), 1);
        QVERIFY(db.lookup(u"AAA"_s));
    }

    // Readable but without a valid row: both tables are emptied.
    db.loadBundledAirports(TestPaths::source(u"tests/core/data/airports_invalid.tsv"_s));
    QVERIFY(db.allAirports().isEmpty());
    QVERIFY(!db.lookup(u"AAA"_s));
}

void tst_AirportDatabase::invalidCustomFileFallsThroughToBundledResource()
{
    AirportFileLocations locations = nowhere(m_dir);
    locations.bundledResource = u":/airports.tsv"_s;
    AirportDatabase db(locations);
    const qsizetype bundled = db.allAirports().size();
    QVERIFY(bundled > 10000);

    db.loadBundledAirports(TestPaths::source(u"tests/core/data/airports_invalid.tsv"_s));
    QCOMPARE(db.allAirports().size(), bundled);
    QVERIFY(db.lookup(u"SFO"_s));
}

void tst_AirportDatabase::executableDirectoryIsThisProcess()
{
    const AirportFileLocations locations = AirportFileLocations::forThisProcess();
    QCOMPARE(locations.bundledResource, u":/airports.tsv"_s);
    QVERIFY(
        QFileInfo::exists(QDir(locations.executableDirectory).filePath(u"tst_airportdatabase"_s)));
    QVERIFY(!locations.homeDirectory.isEmpty());
}

void tst_AirportDatabase::tierLimitByRadius_data()
{
    QTest::addColumn<double>("radiusMiles");
    QTest::addColumn<int>("maxTier");
    QTest::newRow("2 mi") << 2.0 << 4;
    QTest::newRow("exactly 22 mi") << 22.0 << 4;
    QTest::newRow("22.01 mi") << 22.01 << 3;
    QTest::newRow("exactly 85 mi") << 85.0 << 3;
    QTest::newRow("85.01 mi") << 85.01 << 2;
    QTest::newRow("250 mi") << 250.0 << 2;
}

void tst_AirportDatabase::tierLimitByRadius()
{
    QFETCH(double, radiusMiles);
    QFETCH(int, maxTier);
    QCOMPARE(AirportDatabase::maxTierForRadius(radiusMiles), maxTier);

    // One airport of each tier a mile north of the centre, plus an unknown tier 5.
    QStringList lines{header};
    for (int tier = 1; tier <= 5; ++tier)
        lines.append(
            row(tier, u"T%1"_s.arg(tier), u"Tier %1"_s.arg(tier), 40 + degreesNorth(1), -100));
    const auto db = databaseFromText(lines.join(u'\n'));
    QStringList expected;
    for (int tier = 1; tier <= maxTier; ++tier)
        expected.append(u"Tier %1"_s.arg(tier));
    QCOMPARE(names(db->airportsNear(40, -100, radiusMiles, 40)), expected);
}

void tst_AirportDatabase::radiusBoundary()
{
    QCOMPARE(AirportDatabase::maxTierForRadius(std::nan("")), 2);

    const double radius = 50;
    const double onCircleLat = 30 + degreesNorth(radius);
    const double justOutsideLat = 30 - degreesNorth(radius * 1.005);
    const double eastOutsideLon =
        -90 + 1.004 * radius / (69.172 * std::cos(30 * std::numbers::pi / 180));
    const auto db =
        databaseFromText(QStringList{header, row(1, u"ON"_s, u"On circle"_s, onCircleLat, -90),
                                     row(1, u"OUT"_s, u"Just outside"_s, justOutsideLat, -90),
                                     row(1, u"EST"_s, u"East outside"_s, 30, eastOutsideLon),
                                     row(1, u"IN"_s, u"Inside"_s, 30, -90.5)}
                             .join(u'\n'));
    // The two outside airports lie inside the search box; the distance test rejects them.
    const GeoMath::BoundingBox box = GeoMath::boundingBox(30, -90, radius * 1.03);
    QVERIFY(justOutsideLat >= box.south);
    QVERIFY(eastOutsideLon <= box.east);

    const double exactRadius = GeoMath::distanceMiles(30, -90, onCircleLat, -90);
    QCOMPARE(names(db->airportsNear(30, -90, exactRadius, 40)),
             (QStringList{u"Inside"_s, u"On circle"_s}));
    QCOMPARE(names(db->airportsNear(30, -90, std::nextafter(exactRadius, 0.0), 40)),
             QStringList{u"Inside"_s});
    QVERIFY(db->airportsNear(30, -90, std::nan(""), 40).isEmpty());
    QVERIFY(db->airportsNear(30, -90, -5, 40).isEmpty());
}

void tst_AirportDatabase::prominenceThenDistance_data()
{
    // Rows: "tier:miles north:name", in file order.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QStringList>("expected");
    const QStringList example{u"1:30:A"_s, u"2:5:B"_s, u"1:10:C"_s};
    QTest::newRow("two most prominent, nearest first")
        << example << 2 << QStringList{u"C"_s, u"A"_s};
    QTest::newRow("all when fewer than maxCount")
        << example << 40 << QStringList{u"B"_s, u"C"_s, u"A"_s};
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
        crowd.append(u"%1:%2:P%3"_s.arg(1 + i % 2).arg(i % 3 == 0 ? 4 : 7).arg(i));
        crowdNames.append(u"P%1"_s.arg(i));
    }
    QStringList crowdExpected;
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

void tst_AirportDatabase::prominenceThenDistance()
{
    QFETCH(QStringList, rows);
    QFETCH(int, maxCount);
    QFETCH(QStringList, expected);
    QStringList lines{header};
    int n = 0;
    for (const QString &entry : rows) {
        const QStringList parts = entry.split(u':');
        lines.append(row(parts[0].toInt(), u"C%1"_s.arg(++n), parts[2],
                         -20 + degreesNorth(parts[1].toDouble()), 150));
    }
    const auto db = databaseFromText(lines.join(u'\n'));
    QCOMPARE(names(db->airportsNear(-20, 150, 40, maxCount)), expected);
}

void tst_AirportDatabase::distanceAndBearing()
{
    const auto db = databaseFromText(QStringList{header, row(1, u"EEE"_s, u"East"_s, 0, 0.2),
                                                 row(1, u"SSS"_s, u"South"_s, -0.1, 0)}
                                         .join(u'\n'));
    const QList<NearbyAirport> near = db->airportsNear(0, 0, 20, 40);
    QCOMPARE(near.size(), 2);
    QCOMPARE(near[0].airport.name, u"South"_s);
    QCOMPARE(near[0].distanceMiles, GeoMath::distanceMiles(0, 0, -0.1, 0));
    QCOMPARE(near[0].bearingRadians, std::numbers::pi);
    QCOMPARE(near[1].distanceMiles, GeoMath::distanceMiles(0, 0, 0, 0.2));
    QCOMPARE(near[1].bearingRadians, std::numbers::pi / 2);
    QCOMPARE(near[1].id(), u"KEEE-EEE"_s);
    QCOMPARE(near[1].airport, db->allAirports().at(0));
}

void tst_AirportDatabase::emptyDatabaseAnswersNothing()
{
    AirportDatabase db(nowhere(m_dir));
    QVERIFY(db.allAirports().isEmpty());
    QVERIFY(db.airportsNear(37, -122, 250, 40).isEmpty());
    QVERIFY(!db.lookup(u"SFO"_s));
    QVERIFY(!db.lookup(u"San"_s));
}

void tst_AirportDatabase::lookupOrder_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");
    QTest::newRow("code with blanks, lower case") << u"  abc \n"_s << u"Capital Airport"_s;
    QTest::newRow("indicator") << u"kdef"_s << u"Springfield Downtown"_s;
    QTest::newRow("three letters through the K form") << u"jkl"_s << u"Jay Kay"_s;
    QTest::newRow("three letters that are a code win over the K form")
        << u"MNO"_s << u"Direct Code"_s;
    QTest::newRow("city, any case: first of that city") << u"SPRINGFIELD"_s << u"Capital Airport"_s;
    QTest::newRow("an earlier name containing the query wins over a city")
        << u"Shelbyville"_s << u"Shelbyville Field"_s;
    QTest::newRow("part of a name") << u"downtown"_s << u"Springfield Downtown"_s;
    QTest::newRow("city equality before a later name") << u"capital city"_s << u"Direct Code"_s;
    QTest::newRow("only inside a city name") << u"haver"_s << u"Shelbyville Field"_s;
    QTest::newRow("the K form only for three letters") << u"WXYZ"_s << u"<none>"_s;
    QTest::newRow("no match") << u"Atlantis"_s << u"<none>"_s;
    QTest::newRow("empty") << QString() << u"<none>"_s;
    QTest::newRow("blank") << u" \t\r\n "_s << u"<none>"_s;
}

void tst_AirportDatabase::lookupOrder()
{
    QFETCH(QString, query);
    QFETCH(QString, expected);
    AirportDatabase db(nowhere(m_dir));
    db.loadBundledAirports(TestPaths::source(u"tests/core/data/airports_lookup.tsv"_s));
    QCOMPARE(db.allAirports().size(), 8);
    QCOMPARE(nameOf(db.lookup(query)), expected);
}

void tst_AirportDatabase::shippedFileLoads()
{
    AirportDatabase db(nowhere(m_dir));
    db.loadBundledAirports(TestPaths::source(u"Resources/airports.tsv"_s));
    const QList<AirportRecord> &airports = db.allAirports();
    QVERIFY(airports.size() > 10000);
    QVERIFY(airports.size() <= AirportDatabase::reservedRows);

    // The copy compiled into the binary, found first by a default database, is the same table.
    const AirportDatabase bundled;
    QCOMPARE(bundled.allAirports().size(), airports.size());

    QSet<int> tiers;
    int headings = 0;
    for (const AirportRecord &a : airports) {
        tiers.insert(a.tier);
        headings += a.runwayHeadingDeg.has_value();
        QVERIFY2(!a.code.isEmpty() && !a.icao.isEmpty() && !a.name.isEmpty(), qPrintable(a.id()));
        QVERIFY2(a.lat >= -90 && a.lat <= 90 && a.lon >= -180 && a.lon <= 180, qPrintable(a.id()));
    }
    QCOMPARE(tiers, (QSet<int>{1, 2, 3, 4}));
    QVERIFY(headings > airports.size() / 2);

    struct Expected
    {
        QString query, code, icao, city;
        int tier;
    };
    for (const Expected &e : {Expected{u"SJC"_s, u"SJC"_s, u"KSJC"_s, u"San Jose"_s, 1},
                              Expected{u"sfo"_s, u"SFO"_s, u"KSFO"_s, u"San Francisco"_s, 1},
                              Expected{u"KJFK"_s, u"JFK"_s, u"KJFK"_s, u"New York"_s, 1},
                              Expected{u"LHR"_s, u"LHR"_s, u"EGLL"_s, u"London"_s, 1},
                              Expected{u"London"_s, u"LHR"_s, u"EGLL"_s, u"London"_s, 1},
                              Expected{u"e16"_s, u"E16"_s, u"KE16"_s, u"San Martin"_s, 4}}) {
        const std::optional<AirportRecord> found = db.lookup(e.query);
        QVERIFY2(found, qPrintable(e.query));
        QCOMPARE(found->code, e.code);
        QCOMPARE(found->icao, e.icao);
        QCOMPARE(found->city, e.city);
        QCOMPARE(found->tier, e.tier);
    }
    const std::optional<AirportRecord> sfo = db.lookup(u"SFO"_s);
    QVERIFY(sfo->runwayHeadingDeg);
    QVERIFY(std::abs(*sfo->runwayHeadingDeg - 118) < 5);

    // Around San Jose: small fields at 20 miles, only the large and medium at 250.
    const std::optional<AirportRecord> sjc = db.lookup(u"SJC"_s);
    const QList<NearbyAirport> local = db.airportsNear(sjc->lat, sjc->lon, 20, 40);
    QCOMPARE(local.first().airport.code, u"SJC"_s);
    QVERIFY(std::any_of(local.begin(), local.end(),
                        [](const NearbyAirport &n) { return n.airport.code == u"RHV"_s; }));
    const QList<NearbyAirport> wide = db.airportsNear(sjc->lat, sjc->lon, 250, 40);
    QCOMPARE(wide.size(), 40);
    for (qsizetype i = 0; i < wide.size(); ++i) {
        QVERIFY(wide[i].airport.tier <= 2);
        QVERIFY(wide[i].distanceMiles <= 250);
        if (i > 0)
            QVERIFY(wide[i - 1].distanceMiles <= wide[i].distanceMiles);
    }
    QVERIFY(std::any_of(wide.begin(), wide.end(),
                        [](const NearbyAirport &n) { return n.airport.code == u"SFO"_s; }));
}

void tst_AirportDatabase::shippedCodesResolveToTheirOwnRow()
{
    // A sidebar click re-centres by code: every code must lead back to its own row.
    const AirportDatabase db;
    QSet<QString> ids;
    for (const AirportRecord &a : db.allAirports()) {
        QVERIFY2(a.code == a.code.toUpper() && a.icao == a.icao.toUpper(), qPrintable(a.id()));
        const std::optional<AirportRecord> byCode = db.lookup(a.code);
        QVERIFY2(byCode && *byCode == a, qPrintable(a.id()));
        const std::optional<AirportRecord> byIcao = db.lookup(a.icao);
        QVERIFY2(byIcao && *byIcao == a, qPrintable(a.id()));
        ids.insert(a.id());
    }
    QCOMPARE(ids.size(), db.allAirports().size());
}

QTEST_APPLESS_MAIN(tst_AirportDatabase)
#include "tst_airportdatabase.moc"
