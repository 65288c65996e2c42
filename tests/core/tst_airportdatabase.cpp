/*
 * Tests the tab-separated airport table in three stages: how AirportDatabase::parse keeps or drops
 * a single line column by column, which characters end a line, and how the code and indicator
 * indexes settle rows that share a key. The later cases cover loading. They write files under
 * temporary directories or read fixtures from the source tree, then query through allAirports,
 * lookup and airportsNear. A failed load either keeps the previous tables or empties them,
 * depending on whether the file could be read as text. The last two cases check the table compiled
 * into the binary against the copy in the source tree.
 */
#include "AirportDatabase.h"
#include "AirportTables.h"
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
using namespace AirportTables;

namespace {

// Builds the record a parse case expects. City and country are fixed to the values every test line
// carries, so only the varying columns are arguments. An empty heading stands for a heading column
// the parser discards.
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
    // Shared fixture: its dir() passed through nowhere gives locations where no airport file is
    // found, as the empty-database query test shows. Its databaseFromText runs text through the
    // file loader.
    AirportTableFiles m_files;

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
    void shippedFileLoads();
    void shippedCodesResolveToTheirOwnRow();
};

// Each row is one input line and the single record parse must keep, or an empty optional when the
// whole line must be dropped. Bad tier or coordinates drop the line. A bad elevation or heading
// only falls back to a default, so the row survives.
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
    // Columns past the tenth are ignored rather than making the line invalid.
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
    // 99999999999 does not fit in an int, so the tier fails just like the padded and fractional
    // ones.
    QTest::newRow("tier out of range") << u"99999999999\tA\tKA\tN\tCity\tLand\t1\t2\t3\t"_s << none;
    QTest::newRow("latitude not a number") << u"1\tA\tKA\tN\tCity\tLand\tx\t2\t3\t"_s << none;
    QTest::newRow("empty longitude") << u"1\tA\tKA\tN\tCity\tLand\t1\t\t3\t"_s << none;
    QTest::newRow("latitude nan") << u"1\tA\tKA\tN\tCity\tLand\tnan\t2\t3\t"_s << none;
    QTest::newRow("longitude inf") << u"1\tA\tKA\tN\tCity\tLand\t1\tinf\t3\t"_s << none;
    // Coordinates only have to be finite numbers; 91.5 and -200 are stored as they stand.
    QTest::newRow("no range limit on coordinates")
        << u"1\tA\tKA\tN\tCity\tLand\t91.5\t-200\t3\t"_s
        << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 91.5, -200, 3, {}));
    // The coordinate parser accepts a sign, a leading point and an exponent: +1.5e1 reads as 15
    // and -.5 as -0.5.
    QTest::newRow("exponent and plus sign in coordinates")
        << u"1\tA\tKA\tN\tCity\tLand\t+1.5e1\t-.5\t3\t"_s
        << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 15, -0.5, 3, {}));
    // Elevation falls back to 0 instead of dropping the line, both for an empty field and, in the
    // next row, for 12.5, which is not an integer.
    QTest::newRow("empty elevation is zero") << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t\t"_s
                                             << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 0, {}));
    QTest::newRow("fractional elevation is zero")
        << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t12.5\t"_s
        << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, 0, {}));
    QTest::newRow("negative elevation") << u"1\tA\tKA\tN\tCity\tLand\t1\t2\t-30\t"_s
                                        << R(record(1, u"A"_s, u"KA"_s, u"N"_s, 1, 2, -30, {}));
    // The heading range is inclusive at both ends: 0 and 360 are kept, while 360.01, -0.5, text
    // and nan all become no heading.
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
    // Code and indicator may be empty, and the name is stored untrimmed.
    QTest::newRow("empty code and indicator, blanks kept")
        << u"4\t\t\t Spaced Name \tCity\tLand\t1\t2\t3\t"_s
        << R(record(4, QString(), QString(), u" Spaced Name "_s, 1, 2, 3, {}));
}

// Fields are compared one by one first so a failure names the differing column; the closing
// whole-record comparison also covers city and country.
void tst_AirportDatabase::columnRules()
{
    QFETCH(QString, line);
    QFETCH(std::optional<AirportRecord>, expected);

    const AirportDatabase::Tables tables = AirportDatabase::parse(line);
    // A rejected line leaves no record at all, never a partial one.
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

// Beyond LF and CR, parse must split on vertical tab, form feed and the Unicode next-line, line
// and paragraph separators.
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
    // Each terminator is tried once only between lines and once also after the last line, so a
    // trailing terminator must add no empty or extra record.
    for (const QString &ending : {QString(), terminator}) {
        const QString text = lines.join(terminator) + ending;
        const AirportDatabase::Tables tables = AirportDatabase::parse(text);
        QCOMPARE(tables.airports.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Row i carries tier i + 1 and heading 10 × (i + 1). The third row must therefore read
            // tier 3 and heading 30.0; a leftover CR or separator in that last field would turn
            // its heading into none.
            QCOMPARE(tables.airports.at(i).tier, i + 1);
            QCOMPARE(tables.airports.at(i).runwayHeadingDeg, std::optional<double>(10.0 * (i + 1)));
        }
    }

    // Through the file loader too, mixed with blank lines.
    const QString mixed = header + terminator + terminator + lines.at(1) + u"\r\n"_s + lines.at(2) +
                          terminator + lines.at(3);
    // Here the doubled terminator makes a blank line and one CR LF is mixed in. The loader must
    // skip the blank line and keep the three rows in file order, which the third row's code
    // confirms.
    const auto db = m_files.databaseFromText(mixed);
    QCOMPARE(db->allAirports().size(), 3);
    QCOMPARE(db->allAirports().at(2).code, u"CCC"_s);
}

void tst_AirportDatabase::utf8TextIsKept()
{
    // The file is read as UTF-8: the ü survives in the name, and a lower-case query for part of
    // the name finds the row.
    const auto db =
        m_files.databaseFromText(header + u"\n1\tZRH\tLSZH\tZürich Flughafen\tKloten\tSchweiz"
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
    // A row whose code lost to another keeps its own second indicator pointing at the row that won
    // the code.
    QTest::newRow("second indicator of a shared code") << u"KAA2"_s << u"Three Then One (1)"_s;
    QTest::newRow("keys are not case-folded") << u"hhh"_s << u"<none>"_s;
}

void tst_AirportDatabase::indexPrecedence()
{
    QFETCH(QString, query);
    QFETCH(QString, expected);
    // The database starts with no file to find, so the fixture's 13 rows are the whole table; the
    // size check confirms the fixture loaded before any lookup is judged.
    AirportDatabase db(nowhere(m_files.dir()));
    db.loadBundledAirports(TestPaths::source(u"tests/core/data/airports_index.tsv"_s));
    QCOMPARE(db.allAirports().size(), 13);
    QCOMPARE(nameOf(db.lookup(query)), expected);
}

void tst_AirportDatabase::candidateOrder()
{
    // The expected search order is the custom file, then the bundled resource, then Resources
    // beside the executable directory's parent, then Resources inside it. After those come the
    // parent's share/nimbrel and finally .local/share/nimbrel under home.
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
    // A file: URL yields the same local path as the plain form.
    QCOMPARE(AirportDatabase::candidatePaths(locations, u"file:///tmp/custom.tsv"_s), expected);
    // Without a custom file the list simply starts at the resource.
    QCOMPARE(AirportDatabase::candidatePaths(locations, std::nullopt), expected.mid(1));

    // A resource that is not in the binary is no candidate.
    locations.bundledResource = u":/missing.tsv"_s;
    // :/airports.tsv must therefore exist in this test binary's resources, since the first list
    // kept it while :/missing.tsv leaves only the four directory places.
    QCOMPARE(AirportDatabase::candidatePaths(locations, std::nullopt), expected.mid(2));
}

// Each row writes an airport file at every listed place and names the one that must be loaded,
// which is the earliest in the search order. An empty expected place means no file exists
// anywhere.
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
        // Every written airport is named after its own relative path, so the loaded name tells
        // which file was read.
        const QByteArray rowText = row(1, u"AAA"_s, place, 1, 1).toUtf8();
        QVERIFY(writeFile(root.filePath(place), header.toUtf8() + '\n' + rowText + '\n'));
    }
    // nowhere(root) roots the search at the temporary directory and, as the "nothing anywhere" row
    // shows, offers no usable bundled resource, so only the written files can be found.
    AirportDatabase db(nowhere(root));
    // custom.tsv is passed even in rows that never wrote it, so a missing custom file must fall
    // through to the remaining places.
    db.loadBundledAirports(root.filePath(u"custom.tsv"_s));
    // With no file anywhere, every query answers empty rather than failing.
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
        // The custom row is skipped because a fresh database would find the next place,
        // ../Resources, and report that name instead.
        AirportDatabase fresh(nowhere(root));
        QCOMPARE(fresh.allAirports().size(), 1);
        QCOMPARE(fresh.allAirports().first().name, expectedPlace);
    }
}

// Separates a file that cannot be read as text from one that reads but yields no row. The first
// keeps the loaded tables; the second replaces them with empty ones.
void tst_AirportDatabase::reloadKeepsOrEmptiesTables()
{
    QTemporaryDir root;
    const QString valid = root.filePath(u"valid.tsv"_s);
    const QString notUtf8 = root.filePath(u"latin1.tsv"_s);
    const QString empty = root.filePath(u"empty.tsv"_s);
    // valid.tsv has no header line, so the header is not required for a row to load.
    QVERIFY(writeFile(valid, (row(1, u"AAA"_s, u"Valid"_s, 1, 1) + u'\n').toUtf8()));
    // A lone 0xFC byte is not valid UTF-8, so the whole file counts as unreadable even though the
    // row is otherwise well formed.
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
    // The list and the lookup index are cleared together, so lookup never returns a row that
    // allAirports no longer holds.
    QVERIFY(db.allAirports().isEmpty());
    QVERIFY(!db.lookup(u"AAA"_s));
}

void tst_AirportDatabase::invalidCustomFileFallsThroughToBundledResource()
{
    // Unlike the reload case, the locations here name the bundled resource. A custom file without
    // valid rows therefore falls through to the resource instead of emptying the tables.
    AirportFileLocations locations = nowhere(m_files.dir());
    locations.bundledResource = u":/airports.tsv"_s;
    AirportDatabase db(locations);
    const qsizetype bundled = db.allAirports().size();
    // Over 10000 rows shows the full bundled table was found rather than a test fixture.
    QVERIFY(bundled > 10000);

    db.loadBundledAirports(TestPaths::source(u"tests/core/data/airports_invalid.tsv"_s));
    QCOMPARE(db.allAirports().size(), bundled);
    QVERIFY(db.lookup(u"SFO"_s));
}

void tst_AirportDatabase::executableDirectoryIsThisProcess()
{
    // forThisProcess must take the executable directory from the running test binary, named
    // tst_airportdatabase, and a non-empty home directory.
    const AirportFileLocations locations = AirportFileLocations::forThisProcess();
    QCOMPARE(locations.bundledResource, u":/airports.tsv"_s);
    QVERIFY(
        QFileInfo::exists(QDir(locations.executableDirectory).filePath(u"tst_airportdatabase"_s)));
    QVERIFY(!locations.homeDirectory.isEmpty());
}

void tst_AirportDatabase::shippedFileLoads()
{
    AirportDatabase db(nowhere(m_files.dir()));
    db.loadBundledAirports(TestPaths::source(u"Resources/airports.tsv"_s));
    const QList<AirportRecord> &airports = db.allAirports();
    QVERIFY(airports.size() > 10000);
    // The shipped table must stay within reservedRows; growing the file past that bound fails
    // here.
    QVERIFY(airports.size() <= AirportDatabase::reservedRows);

    // The copy compiled into the binary, found first by a default database, is the same table.
    const AirportDatabase bundled;
    QCOMPARE(bundled.allAirports().size(), airports.size());

    QSet<int> tiers;
    int headings = 0;
    // The parser accepts any finite coordinates, but each shipped row must carry a code, an
    // indicator and a name and lie within normal latitude and longitude ranges. All four tiers
    // must occur, and more than half the rows must have a runway heading.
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
    // Lookup resolves lower-case codes, indicators and a city name; e16 shows that a tier 4 field
    // is reachable by code.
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
    // The shipped heading for SFO is only required to lie within 5 degrees of 118.
    QVERIFY(std::abs(*sfo->runwayHeadingDeg - 118) < 5);

    // Around San Jose: small fields at 20 miles, only the large and medium at 250.
    const std::optional<AirportRecord> sjc = db.lookup(u"SJC"_s);
    // At 20 miles small fields such as RHV are included, and SJC itself comes first, being at zero
    // distance from the centre.
    const QList<NearbyAirport> local = db.airportsNear(sjc->lat, sjc->lon, 20, 40);
    QCOMPARE(local.first().airport.code, u"SJC"_s);
    QVERIFY(std::any_of(local.begin(), local.end(),
                        [](const NearbyAirport &n) { return n.airport.code == u"RHV"_s; }));
    // At 250 miles the 40-result cap is reached, every result is tier 1 or 2 and inside the
    // radius, and distances never decrease along the list.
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
