// End to end through the real binary (path in NIMBREL_BIN), headless, against
// hand-made feed answers served on 127.0.0.1 or the built-in simulator.
#include "FeedRequests.h"
#include "LiveAircraftMerge.h"
#include "LoopbackServer.h"
#include "RadarCLIOptions.h"
#include "RadarPalette.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>
#include <csignal>

namespace {

// The area every test asks about matches the coordinates and radius in areaArgs() and the path
// registered in initTestCase(), so all three must change together.
constexpr double centerLat = 37.6;
constexpr double centerLon = -122.4;
constexpr double radiusMiles = 20;
// Miles per degree of latitude, used to place aircraft a given distance from the centre; for
// example latMiles(5) = 37.6 + 5 / 69.05 ≈ 37.6724.
constexpr double milesPerDegreeLat = 69.05;

double latMiles(double miles)
{
    return centerLat + miles / milesPerDegreeLat;
}

// A degree of longitude shrinks by cos(latitude); at 37.6° that is about 0.792, so lonMiles(8) ≈
// -122.4 + 8 / 54.7 ≈ -122.2538, eight miles due east.
double lonMiles(double miles)
{
    return centerLon + miles / (milesPerDegreeLat * std::cos(centerLat * M_PI / 180.0));
}

// Builds one entry of the ADS-B answer with a fixed track of 90 and squawk 1200; `altitude` is a
// QJsonValue so it can be a number or the string "ground".
QJsonObject adsb(const QString &hex, const QString &flight, const QString &type,
                 const QJsonValue &altitude, double speed, double lat, double lon,
                 const QString &category)
{
    QJsonObject o{{u"hex"_qs, hex},           {u"flight"_qs, flight}, {u"t"_qs, type},
                  {u"alt_baro"_qs, altitude}, {u"gs"_qs, speed},      {u"track"_qs, 90.0},
                  {u"lat"_qs, lat},           {u"lon"_qs, lon},       {u"squawk"_qs, u"1200"_qs}};
    // An empty category leaves the key out altogether rather than sending an empty string.
    if (!category.isEmpty())
        o.insert(u"category"_qs, category);
    return o;
}

// The answers of one area around (centerLat, centerLon): an airliner that
// both sources report, a helicopter, a callsign carrying terminal escape
// sequences, ground traffic that must vanish and aircraft beyond the circle.
QByteArray adsbBody(bool withHelicopter)
{
    // Distances from the centre: ab0001 one mile north at "ground", ab0002 a typeless C1 vehicle
    // one mile south, ab0004 eight miles east, ab0005 21 miles north (just past the 20-mile
    // radius) and ab0006 30 miles north; the airliner's callsign carries trailing spaces.
    QJsonArray ac{
        adsb(u"a1b2c3"_qs, u"UAL123  "_qs, u"B738"_qs, 12000, 320, latMiles(5), centerLon,
             u"A3"_qs),
        adsb(u"ab0001"_qs, u"SWA1"_qs, u"B737"_qs, u"ground"_qs, 3, latMiles(1), centerLon,
             u"A3"_qs),
        adsb(u"ab0002"_qs, u"TUG7"_qs, QString(), 0, 15, latMiles(-1), centerLon, u"C1"_qs),
        adsb(u"ab0004"_qs, u"EVIL\x1b[31m\x07\u0085X"_qs, u"C172"_qs, 3500, 110, centerLat,
             lonMiles(8), u"A1"_qs),
        adsb(u"ab0005"_qs, u"OUTER1"_qs, u"A320"_qs, 30000, 450, latMiles(21), centerLon, u"A3"_qs),
        adsb(u"ab0006"_qs, u"FAR1"_qs, u"A320"_qs, 30000, 450, latMiles(30), centerLon, u"A3"_qs),
    };
    // The helicopter, two miles south, is the only aircraft toggled, so the snapshot tests can
    // check the run with and without a third image.
    if (withHelicopter)
        ac.append(
            adsb(u"ab0003"_qs, u"LIFE1"_qs, u"R44"_qs, 800, 60, latMiles(-2), centerLon, u"A7"_qs));
    // "total" follows the array, 7 with the helicopter and 6 without.
    return QJsonDocument(QJsonObject{{u"ac"_qs, ac}, {u"total"_qs, ac.size()}}).toJson();
}

QByteArray zoneBody()
{
    // A positional zone-feed record at the same spot as ADS-B a1b2c3, with 12000 and 320 where
    // ADS-B has alt_baro and gs; listJson expects the two to merge into one aircraft that gains
    // route and fr24Id.
    const QJsonArray airliner{u"A1B2C3"_qs,
                              latMiles(5),
                              centerLon,
                              90,
                              12000,
                              320,
                              u"1200"_qs,
                              u"T-KSFO1"_qs,
                              u"B738"_qs,
                              u"N12345"_qs,
                              1700000000,
                              u"SFO"_qs,
                              u"JFK"_qs,
                              u"UA123"_qs,
                              0,
                              0,
                              u"UAL123"_qs,
                              0,
                              u"UAL"_qs};
    // Half a mile north, with 0 and 8 where the airliner has 12000 and 320 and a 1 in the
    // fifteenth slot where the airliner has 0; listJson expects this entry to be dropped.
    const QJsonArray taxiing{u"AB0007"_qs,
                             latMiles(0.5),
                             centerLon,
                             10,
                             0,
                             8,
                             u"1200"_qs,
                             u"T-KSFO1"_qs,
                             u"A320"_qs,
                             u"N55555"_qs,
                             1700000000,
                             u"SFO"_qs,
                             u"LAX"_qs,
                             u"UA9"_qs,
                             1,
                             0,
                             u"UAL9"_qs,
                             0,
                             u"UAL"_qs};
    // The record keys are the values listJson later reads back as fr24Id; full_count and version
    // sit beside them as plain members.
    return QJsonDocument(QJsonObject{{u"full_count"_qs, 2},
                                     {u"version"_qs, 4},
                                     {u"2f3e4d5c"_qs, airliner},
                                     {u"2f3e4d5d"_qs, taxiing}})
        .toJson(QJsonDocument::Compact);
}

// True for C0 controls (below U+0020), DEL and the C1 range U+0080–U+009F; newline counts too,
// which is why the table test exempts it.
bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// Pixels of the followed aircraft's colour (glyph, ring and tag of the selection).
int followedColourPixels(const QImage &image)
{
    // Counts pixels within 6 of the selection colour on each channel, so blended edge pixels near
    // that colour still count, while the unfollowed image must have none at all.
    const QColor target = RadarPalette::fr24Selected;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - target.red()) <= 6 &&
                std::abs(c.green() - target.green()) <= 6 &&
                std::abs(c.blue() - target.blue()) <= 6)
                ++count;
        }
    }
    return count;
}

} // namespace

// The slots run in declaration order against one loopback server, and each test that depends on
// the helicopter sets m_withHelicopter before starting the binary.
class tst_CliE2E : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void help_data();
    void help();
    void listJson();
    void listTableStripsControlCharacters();
    void demoListRunsOffline();
    void snapshotWritesThreeImages();
    void snapshotWithoutHelicopterWritesTwo();
    void interruptEndsAtOnce_data();
    void interruptEndsAtOnce();

private:
    // Points --feeds at the loopback server and gives the same centre and radius as the constants
    // above.
    QStringList areaArgs() const;
    // Runs the binary to its end; fails the test if it takes longer than `timeoutMs`.
    bool run(const QStringList &args, int timeoutMs, QByteArray *out, QByteArray *err,
             int *exitCode, qint64 *elapsedMs = nullptr);

    // Path of the binary from NIMBREL_BIN; initTestCase skips every test when it is unset or
    // missing.
    QString m_binary;
    LoopbackServer m_server;
    // Read by the ADS-B route on every request, so setting it before run() decides which answer
    // the binary gets.
    std::atomic<bool> m_withHelicopter{true};
};

void tst_CliE2E::initTestCase()
{
    m_binary = qEnvironmentVariable("NIMBREL_BIN");
    if (m_binary.isEmpty() || !QFile::exists(m_binary))
        QSKIP("NIMBREL_BIN does not name the built nimbrel executable");

    // The path must match the one the binary requests byte for byte: four-decimal coordinates and
    // the radius in nautical miles derived from the same query distance; any formatting difference
    // leaves the route unmatched.
    const double queryMiles = Feeds::liveQueryMiles(radiusMiles);
    const QString adsbPath =
        u"/v2/point/37.6000/-122.4000/%1"_qs.arg(Feeds::adsbRadiusNm(queryMiles));
    // The ADS-B answer is built per request so it follows the current flag; the zone answer below
    // is fixed once.
    m_server.route(adsbPath, [this](const LoopbackServer::Request &) {
        return LoopbackServer::Response::json(adsbBody(m_withHelicopter.load()));
    });
    m_server.route(u"/zones/fcgi/feed.js"_qs, LoopbackServer::Response::json(zoneBody()));
}

QStringList tst_CliE2E::areaArgs() const
{
    return {u"--feeds"_qs, m_server.baseUrl(), u"--lat"_qs, u"37.6"_qs,
            u"--lon"_qs,   u"-122.4"_qs,       u"-r"_qs,    u"20"_qs};
}

// Returns false if the binary does not start within 5 s or outlives `timeoutMs`; the output
// pointers are only written on success, and a crash reports exit code -1.
bool tst_CliE2E::run(const QStringList &args, int timeoutMs, QByteArray *out, QByteArray *err,
                     int *exitCode, qint64 *elapsedMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the binary create its window and render images with no display.
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(m_binary, args);
    if (!process.waitForStarted(5000))
        return false;
    // On timeout the child is killed and reaped before returning, so a hung binary cannot linger
    // into later tests.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    if (elapsedMs)
        *elapsedMs = clock.elapsed();
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return true;
}

// -h must win even where it would be taken as an option's value (after -a or --snapshot) and after
// listing options.
void tst_CliE2E::help_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("-h") << QStringList{u"-h"_qs};
    QTest::newRow("--help") << QStringList{u"--help"_qs};
    QTest::newRow("as a location value") << QStringList{u"-a"_qs, u"-h"_qs};
    QTest::newRow("as the snapshot directory") << QStringList{u"--snapshot"_qs, u"--help"_qs};
    QTest::newRow("after the listing options")
        << QStringList{u"--list"_qs, u"--json"_qs, u"--demo"_qs, u"-r"_qs, u"40"_qs, u"-h"_qs};
}

void tst_CliE2E::help()
{
    QFETCH(QStringList, args);
    QByteArray out;
    QByteArray err;
    int code = -1;
    QVERIFY(run(args, 10000, &out, &err, &code));
    QCOMPARE(code, 0);
    // Help goes to standard output exactly, with one trailing newline and nothing else.
    QCOMPARE(out, QByteArray(RadarCLIOptions::usageText) + '\n');
}

void tst_CliE2E::listJson()
{
    m_withHelicopter = true;
    QByteArray out;
    QByteArray err;
    int code = -1;
    QVERIFY(run(areaArgs() << u"--list"_qs << u"--json"_qs, 20000, &out, &err, &code));
    QCOMPARE(code, 0);

    // Standard output is the JSON object and nothing else; the start-up line
    // went to standard error.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, out.constData());
    // The object is followed by a single newline, so a consumer reading line by line gets one
    // complete document.
    QVERIFY(out.endsWith("}\n"));
    // The separators are non-ASCII UTF-8 bytes, so the check is on raw bytes and the coordinates
    // are printed with four decimals.
    QVERIFY2(
        err.contains("nimbrel \xC2\xB7 37.6000, -122.4000 (37.6000, -122.4000 \xC2\xB7 20 mi)"),
        err.constData());

    const QJsonObject root = doc.object();
    QCOMPARE(root[u"center"][u"lat"].toDouble(), 37.6);
    QCOMPARE(root[u"center"][u"lon"].toDouble(), -122.4);
    QCOMPARE(root[u"radiusMiles"].toDouble(), 20.0);
    QCOMPARE(root[u"source"].toString(), u"FR24 + ADS-B Live"_qs);

    const QJsonArray aircraft = root[u"aircraft"].toArray();
    QStringList ids;
    // Starting at -1 lets the first distance pass; each later one must not be smaller, so the list
    // is sorted nearest first.
    double previous = -1;
    for (const QJsonValue &value : aircraft) {
        ids.append(value[u"id"].toString());
        const double distance = value[u"distanceMiles"].toDouble();
        QVERIFY(distance >= previous);
        QVERIFY(distance <= radiusMiles);
        previous = distance;
    }
    // Ground traffic, the surface vehicle, the taxiing zone-feed flight and
    // everything beyond the circle are gone; the airliner both sources report
    // is one aircraft.
    QCOMPARE(ids, (QStringList{u"AB0003"_qs, u"A1B2C3"_qs, u"AB0004"_qs}));

    const QJsonObject airliner = aircraft[1].toObject();
    QCOMPARE(airliner[u"fr24Id"].toString(), u"2f3e4d5c"_qs);
    QCOMPARE(airliner[u"originIATA"].toString(), u"SFO"_qs);
    QCOMPARE(airliner[u"destinationIATA"].toString(), u"JFK"_qs);
    // The trailing spaces of "UAL123  " are gone.
    QCOMPARE(airliner[u"callsign"].toString(), u"UAL123"_qs);
    QCOMPARE(airliner[u"typeCode"].toString(), u"B738"_qs);
    QVERIFY(!airliner[u"modelName"].toString().isEmpty());
    QCOMPARE(airliner[u"altitudeFt"].toDouble(), 12000.0);
    // The airliner sits 5 miles due north, so its distance is close to 5 and its bearing close to
    // 0.
    QVERIFY(qAbs(airliner[u"distanceMiles"].toDouble() - 5.0) < 0.1);
    QVERIFY(qAbs(airliner[u"bearingDeg"].toDouble()) < 1.0);

    const QJsonObject heli = aircraft[0].toObject();
    QCOMPARE(heli[u"silhouette"].toString(), u"helicopter"_qs);
    // The helicopter comes from ADS-B alone, so it has no zone-feed id.
    QVERIFY(heli[u"fr24Id"].isNull());

    const QString evil = aircraft[2][u"callsign"].toString();
    QVERIFY(evil.startsWith(u"EVIL"));
    for (const QChar c : evil)
        QVERIFY2(!isControl(c), qPrintable(evil));

    const QJsonArray airports = root[u"airports"].toArray();
    previous = -1;
    for (const QJsonValue &value : airports) {
        QVERIFY(!value[u"code"].toString().isEmpty());
        QVERIFY(value[u"distanceMiles"].toDouble() >= previous);
        previous = value[u"distanceMiles"].toDouble();
    }
}

void tst_CliE2E::listTableStripsControlCharacters()
{
    m_withHelicopter = true;
    QByteArray out;
    int code = -1;
    // --mph switches speeds in the table to miles per hour.
    QVERIFY(run(areaArgs() << u"--list"_qs << u"--mph"_qs, 20000, &out, nullptr, &code));
    QCOMPARE(code, 0);

    const QString text = QString::fromUtf8(out);
    for (const QChar c : text)
        QVERIFY2(c == u'\n' || !isControl(c), qPrintable(text));
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // One header line plus the three aircraft inside the circle.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith(u"FLIGHT"));
    QVERIFY(lines[1].startsWith(u"LIFE1"));
    QVERIFY(lines[2].startsWith(u"UAL123"));
    // 320 knots × 1.15078 ≈ 368.25, shown as 368 mph.
    QVERIFY(lines[2].contains(u"368 mph"));
    // The parser upper-cases callsigns; the escape, the bell and the C1 control are gone.
    QVERIFY2(lines[3].startsWith(u"EVIL[31MX "), qPrintable(lines[3]));
}

// No --feeds and a place code instead of coordinates: the built-in simulator answers, so no
// network is needed.
void tst_CliE2E::demoListRunsOffline()
{
    QByteArray out;
    int code = -1;
    QVERIFY(run({u"--demo"_qs, u"--list"_qs, u"--json"_qs, u"-a"_qs, u"SFO"_qs, u"-r"_qs, u"40"_qs},
                20000, &out, nullptr, &code));
    QCOMPARE(code, 0);
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    QVERIFY2(!root[u"aircraft"].toArray().isEmpty(), out.constData());
    QVERIFY(root[u"center"][u"label"].toString().contains(u"SFO"));
    QVERIFY(root[u"source"].toString().endsWith(u"Live"));
}

void tst_CliE2E::snapshotWritesThreeImages()
{
    m_withHelicopter = true;
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // A nested directory that does not exist yet, so the binary has to create the whole path.
    const QString dir = tmp.path() + u"/not/yet/there"_qs;

    int code = -1;
    qint64 elapsed = 0;
    QVERIFY(run(areaArgs() << u"--snapshot"_qs << dir, 30000, nullptr, nullptr, &code, &elapsed));
    QCOMPARE(code, 0);
    // Images at 3.2, 5.0 and 6.2 s after launch, then the end.
    QVERIFY2(elapsed >= 5500 && elapsed < 20000, qPrintable(QString::number(elapsed)));

    const QImage unfollowed(dir + u"/unfollowed_live.png"_qs, "PNG");
    const QImage followed(dir + u"/followed_live.png"_qs, "PNG");
    const QImage helicopter(dir + u"/helicopter_live.png"_qs, "PNG");
    for (const QImage *image : {&unfollowed, &followed, &helicopter}) {
        QVERIFY(!image->isNull());
        QCOMPARE(image->size(), QSize(1120, 750));
    }
    // Nothing is followed in the first image, so the selection colour must not appear at all.
    QCOMPARE(followedColourPixels(unfollowed), 0);
    QVERIFY(followedColourPixels(followed) > 20);
    QVERIFY(followedColourPixels(helicopter) > 20);
}

void tst_CliE2E::snapshotWithoutHelicopterWritesTwo()
{
    m_withHelicopter = false;
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // A helicopter image of an earlier run is left as it is.
    const QString stale = tmp.path() + u"/helicopter_live.png"_qs;
    {
        QFile file(stale);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier run");
    }

    int code = -1;
    qint64 elapsed = 0;
    // The trailing slash must be accepted as the same directory.
    QVERIFY(run(areaArgs() << u"--snapshot"_qs << tmp.path() + u"/"_qs, 30000, nullptr, nullptr,
                &code, &elapsed));
    QCOMPARE(code, 0);
    // Without the helicopter the sequence ends after the second image, so the lower bound is a
    // second lower than with it.
    QVERIFY2(elapsed >= 4500 && elapsed < 20000, qPrintable(QString::number(elapsed)));
    QVERIFY(!QImage(tmp.path() + u"/unfollowed_live.png"_qs, "PNG").isNull());
    QVERIFY(followedColourPixels(QImage(tmp.path() + u"/followed_live.png"_qs, "PNG")) > 20);
    QFile file(stale);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("earlier run"));
    // Put back so later tests that do not set it, such as interruptEndsAtOnce, see the helicopter
    // again.
    m_withHelicopter = true;
}

void tst_CliE2E::interruptEndsAtOnce_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("plain") << QStringList{};
    // The toolkit's own options are nothing special: skipped, or taken as a value.
    QTest::newRow("toolkit options are ordinary arguments")
        << QStringList{u"-a"_qs, u"-platform"_qs, u"nosuchplatform"_qs, u"-reverse"_qs};
}

void tst_CliE2E::interruptEndsAtOnce()
{
    QFETCH(QStringList, extra);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    process.setProcessEnvironment(env);
    process.start(m_binary, areaArgs() + extra);
    QVERIFY(process.waitForStarted(5000));

    // Running: the window is up and the start-up line is out.
    QByteArray out;
    QElapsedTimer wait;
    wait.start();
    // Polls in 500 ms steps for up to 15 s until a full line has arrived; in window mode the
    // start-up line comes on standard output.
    while (!out.contains('\n') && wait.elapsed() < 15000) {
        process.waitForReadyRead(500);
        out += process.readAllStandardOutput();
    }
    QVERIFY2(out.startsWith("nimbrel \xC2\xB7 "), out.constData());

    QElapsedTimer clock;
    clock.start();
    // POSIX kill sends SIGINT directly; NormalExit with status 0 then shows the binary treats it
    // as a clean quit rather than dying from the signal.
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(clock.elapsed() < 5000);
}

// The test process itself needs no GUI application; only the child binary draws, under the
// offscreen platform.
QTEST_GUILESS_MAIN(tst_CliE2E)
#include "tst_clie2e.moc"
