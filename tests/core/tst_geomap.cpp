/*
 * Tests the built-in binary world map and the scenes built from it around a centre point, drawn
 * into a disc of radiusPx pixels. sceneAround builds a scene with a distance-and-bearing
 * projection. The tests then walk the scene's shared points buffer through runs of first index and
 * count. The checks cover: loading, and rejecting damaged bytes; keeping source vertices within
 * each level's tolerance; picking the level from the scale; telling land from sea by even-odd
 * fill; and making sure no drawn segment leaps across the disc at the antimeridian or a pole.
 */
#include "GeoMap.h"
#include "GeoMapScene.h"
#include "GeoMath.h"

#include <QResource>
#include <QTest>
#include <cmath>
#include <cstring>

Q_DECLARE_METATYPE(GeoMap::Layer)

namespace {

// The scope's projection: distance and bearing from the centre, scaled.
struct ScopeLikeProjection
{
    GeoMath::Origin origin;
    double pxPerMile;

    // Up on screen is north and y grows downward, so north becomes negative y. For example, 10
    // miles due north at 20 px per mile maps to (0, -200).
    QPointF operator()(double lat, double lon) const
    {
        const GeoMath::Origin::Offset o = origin.offsetTo(lat, lon);
        return {o.distanceMiles * pxPerMile * o.sinBearing,
                -o.distanceMiles * pxPerMile * o.cosBearing};
    }
};

// Every scene fills this radius, so px per mile is 400 / radiusMiles; a 40-mile disc gives 10 px
// per mile.
constexpr double radiusPx = 400;

GeoMapScene sceneAround(double lat, double lon, double radiusMiles)
{
    const ScopeLikeProjection project{GeoMath::Origin(lat, lon), radiusPx / radiusMiles};
    // The scale passed is miles per pixel (radiusMiles / radiusPx). The projection is the same one
    // the tests use for their probe points, so both are in the same pixel space.
    return GeoMapScene::build(GeoMap::builtIn(), lat, lon, radiusMiles, radiusMiles / radiusPx,
                              project);
}

// Even-odd inside test over all land rings together, as they are filled.
bool onLand(const GeoMapScene &scene, QPointF p)
{
    // Ray casting: an edge toggles `inside` when it straddles the horizontal line through p and
    // crosses it to the right of p. The strict `>` on both ends counts a vertex on that line once.
    // Straddling guarantees a.y() != b.y(), so the division is defined.
    bool inside = false;
    for (const GeoMapScene::Run &run : scene.landRings) {
        // j starts at the last vertex, so the closing edge from last to first is included.
        for (int i = 0, j = run.count - 1; i < run.count; j = i++) {
            const QPointF a = scene.points[std::size_t(run.first + i)];
            const QPointF b = scene.points[std::size_t(run.first + j)];
            if ((a.y() > p.y()) != (b.y() > p.y()) &&
                p.x() < a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
                inside = !inside;
        }
    }
    return inside;
}

// Planar distance in degrees from (lat, lon) to the segment a-b, longitude
// scaled by the cosine of the latitude.
double segmentDistanceDeg(double lat, double lon, double aLat, double aLon, double bLat,
                          double bLon)
{
    // Longitude degrees are shrunk by cos(lat) so that both axes are roughly equal ground
    // distances near the probe.
    const double k = std::cos(lat * GeoMath::radiansPerDegree);
    const double ax = (aLon - lon) * k, ay = aLat - lat;
    const double dx = (bLon - aLon) * k, dy = bLat - aLat;
    const double len2 = dx * dx + dy * dy;
    // t is the projection of the probe onto the segment, clamped to its ends. A zero-length
    // segment gives the distance to a.
    const double t = len2 > 0 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(ax + t * dx, ay + t * dy);
}

QByteArray resourceBytes()
{
    // The raw bytes behind the same resource that the built-in map comes from, used as the good
    // base for damaged copies.
    const QResource resource(QStringLiteral(":/geomap.bin"));
    return QByteArray(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size()));
}

} // namespace

class tst_GeoMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInMapLoads();
    void damagedBytesGiveAnEmptyMap_data();
    void damagedBytesGiveAnEmptyMap();
    void sourcePointsAreKept_data();
    void sourcePointsAreKept();
    void levelFollowsTheScale();
    void landAndSea_data();
    void landAndSea();
    void midOceanDrawsNothing();
    void noLineCrossesTheDisc_data();
    void noLineCrossesTheDisc();
};

// Expects three levels, with level 0 exact (tolerance 0) and tolerances rising strictly. Each
// layer must have chunks at every level, and the whole map must stay under 8 MiB.
void tst_GeoMap::builtInMapLoads()
{
    const GeoMap &map = GeoMap::builtIn();
    QVERIFY(map.isValid());
    QCOMPARE(map.levelCount(), 3);
    QCOMPARE(map.toleranceDegrees(0), 0.0);
    for (int level = 1; level < map.levelCount(); ++level)
        QVERIFY(map.toleranceDegrees(level) > map.toleranceDegrees(level - 1));
    for (int level = 0; level < map.levelCount(); ++level) {
        for (const GeoMap::Layer layer :
             {GeoMap::Layer::Land, GeoMap::Layer::Borders, GeoMap::Layer::States})
            QVERIFY(!map.chunks(level, layer).empty());
    }
    QVERIFY(map.byteSize() < 8 * 1024 * 1024);
    // builtIn hands back the same object on each call.
    QCOMPARE(&GeoMap::builtIn(), &map);
}

void tst_GeoMap::damagedBytesGiveAnEmptyMap_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // If the resource itself fails to load, this QVERIFY stops the data function, so no row runs
    // against a bad base.
    const QByteArray good = resourceBytes();
    QVERIFY(GeoMap::fromBytes(good).isValid());
    // Replaces bytes in place in a copy of the good data. The length is unchanged, so only the
    // patched field differs.
    const auto patched = [&](qsizetype at, QByteArray with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("wrong magic") << patched(0, "XMAP");
    QTest::newRow("unknown version") << patched(4, QByteArray("\x03\0\0\0", 4));
    QTest::newRow("no levels") << patched(12, QByteArray(4, '\0'));
    // The byte length must match exactly: one byte too few or one too many both give an invalid
    // map.
    QTest::newRow("truncated") << good.left(good.size() - 1);
    QTest::newRow("trailing byte") << good + '\0';
    // Header (20) + three tolerances (12) + the first chunk count (4): the
    // first chunk's bounds and part count, then its first part's bounds,
    // point count and first point.
    QTest::newRow("inverted bounds") << patched(36 + 8, QByteArray("\0\0\0\x80", 4));
    QTest::newRow("huge part count") << patched(36 + 16, QByteArray("\xff\xff\xff\x0f", 4));
    QTest::newRow("part outside its chunk") << patched(56, QByteArray("\0\0\0\x80", 4));
    QTest::newRow("point outside its part") << patched(76, QByteArray("\xff\x7f\xff\x7f", 4));
}

void tst_GeoMap::damagedBytesGiveAnEmptyMap()
{
    QFETCH(QByteArray, bytes);
    // Any of these faults yields a map with no levels rather than a partly read one.
    const GeoMap map = GeoMap::fromBytes(bytes);
    QVERIFY(!map.isValid());
    QCOMPARE(map.levelCount(), 0);
}

void tst_GeoMap::sourcePointsAreKept_data()
{
    // Vertices of the source data (world-atlas countries-10m, us-atlas states-10m).
    QTest::addColumn<GeoMap::Layer>("layer");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    const GeoMap::Layer land = GeoMap::Layer::Land;
    QTest::newRow("coast, Golden Gate") << land << 37.81117928019327 << -122.4750247502475;
    QTest::newRow("coast, Bergen") << land << 60.389145955794845 << 5.178651786517861;
    QTest::newRow("coast, Viti Levu") << land << -17.623123912785843 << 177.41877418774192;
    QTest::newRow("coast, Taveuni east of 180") << land << -16.77039239149508 << -179.9891998919989;
    QTest::newRow("coast, Taveuni west of 180")
        << land << -16.827804018671088 << 179.97839978399787;
    QTest::newRow("coast, Ross Sea") << land << -77.52202540733481 << 169.36549365493659;
    QTest::newRow("border, France-Spain")
        << GeoMap::Layer::Borders << 42.976537148764436 << -1.0170101701016847;
    QTest::newRow("border, 49th parallel")
        << GeoMap::Layer::Borders << 48.99293796135649 << -100.01440014400144;
    QTest::newRow("state, California-Nevada")
        << GeoMap::Layer::States << 38.99951399242992 << -119.9993642903429;
    QTest::newRow("state, Texas-Oklahoma")
        << GeoMap::Layer::States << 34.33653799186991 << -99.21017348323483;
}

void tst_GeoMap::sourcePointsAreKept()
{
    QFETCH(GeoMap::Layer, layer);
    QFETCH(double, lat);
    QFETCH(double, lon);
    const GeoMap &map = GeoMap::builtIn();
    QVERIFY(map.isValid());
    // Coordinates are stored as integer steps; this is the size of one step in degrees.
    const double quantum = 1.0 / map.quantaPerDegree();
    for (int level = 0; level < map.levelCount(); ++level) {
        // Level 0 keeps the vertex itself, rounded to a quantum; the coarser
        // levels keep a line within their tolerance. Only drawn lines count:
        // for land, the coastline edges, never the antimeridian cuts. Land
        // rings run past 180 degrees: longitudes are taken near the point's.
        double nearestVertex = 1e9, nearestLine = 1e9;
        for (const GeoMap::Chunk &chunk : map.chunks(level, layer)) {
            for (std::uint32_t p = chunk.firstPart; p < chunk.firstPart + chunk.partCount; ++p) {
                const GeoMap::Part &part = map.part(p);
                // Borders and states are open polylines with count - 1 edges. Land rings are
                // closed, so the last point also joins the next one.
                const std::uint32_t edges =
                    layer == GeoMap::Layer::Land ? part.count : part.count - 1;
                for (std::uint32_t i = 0; i < edges; ++i) {
                    const GeoMap::Point a = part.at(i);
                    GeoMap::Point b = part.at((i + 1) % part.count);
                    // Edges starting at an artificial point are skipped, so only the real
                    // coastline is measured.
                    if (a.artificial())
                        continue;
                    // The next point of a ring may be in the next part.
                    const GeoMap::Part &bPart =
                        i + 1 < part.count ? part
                                           : map.part(chunk.firstPart +
                                                      (p + 1 - chunk.firstPart) % chunk.partCount);
                    if (i + 1 == part.count)
                        b = bPart.at(0);
                    const double aLat = (part.minLat + a.dy()) * quantum;
                    // std::remainder brings each longitude within 180 degrees of the probe's. For
                    // example, a stored 180.0108 against a probe at -179.9892 gives a remainder of
                    // 0, hence -179.9892.
                    const double aLon =
                        lon + std::remainder((part.minLon + a.dx()) * quantum - lon, 360.0);
                    const double bLat = (bPart.minLat + b.dy()) * quantum;
                    const double bLon =
                        lon + std::remainder((bPart.minLon + b.dx()) * quantum - lon, 360.0);
                    // The larger of the latitude and longitude gaps is used, matching per-axis
                    // rounding to the nearest step.
                    nearestVertex = std::min(nearestVertex,
                                             std::max(std::abs(aLat - lat), std::abs(aLon - lon)));
                    nearestLine =
                        std::min(nearestLine, segmentDistanceDeg(lat, lon, aLat, aLon, bLat, bLon));
                }
            }
        }
        // Rounding each axis to the nearest step moves it by at most half a step; 1e-12 absorbs
        // floating-point error.
        if (level == 0)
            QVERIFY2(nearestVertex <= quantum / 2 + 1e-12,
                     qPrintable(QString::number(nearestVertex)));
        // A coarser level may move a line by its tolerance, plus one step of quantisation.
        QVERIFY2(nearestLine <= map.toleranceDegrees(level) + quantum,
                 qPrintable(QStringLiteral("level %1: %2").arg(level).arg(nearestLine)));
    }
}

void tst_GeoMap::levelFollowsTheScale()
{
    const GeoMap &map = GeoMap::builtIn();
    // 2 miles on 400 pixels shows the source as it is; 250 miles on 400
    // pixels, a simplified level; a thumbnail, the coarsest.
    QCOMPARE(map.levelForScale(2.0 / 400), 0);
    QCOMPARE(map.levelForScale(250.0 / 400), 1);
    QCOMPARE(map.levelForScale(250.0 / 60), 2);
    // Never simplified further than three quarters of a pixel.
    for (const double milesPerPixel : {0.01, 0.3, 0.6, 1.0, 4.0}) {
        // Divides miles by the miles in one degree of great-circle arc (about 69.09) to get
        // degrees per pixel.
        const double degreesPerPixel =
            milesPerPixel / (GeoMath::earthRadiusMiles * GeoMath::radiansPerDegree);
        QVERIFY(map.toleranceDegrees(map.levelForScale(milesPerPixel)) <= 0.75 * degreesPerPixel);
    }
}

void tst_GeoMap::landAndSea_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("radiusMiles");
    QTest::addColumn<double>("probeLat");
    QTest::addColumn<double>("probeLon");
    QTest::addColumn<bool>("land");
    QTest::newRow("SF: Oakland") << 37.62 << -122.37 << 40.0 << 37.80 << -122.25 << true;
    QTest::newRow("SF: Pacific") << 37.62 << -122.37 << 40.0 << 37.75 << -122.65 << false;
    QTest::newRow("Bergen: city") << 60.39 << 5.32 << 2.0 << 60.39 << 5.33 << true;
    QTest::newRow("Bergen: North Sea") << 60.39 << 5.32 << 50.0 << 60.39 << 4.2 << false;
    // Fiji lies across the antimeridian; the circle takes in both sides.
    QTest::newRow("Fiji: Viti Levu") << -17.0 << 180.0 << 250.0 << -17.8 << 178.0 << true;
    QTest::newRow("Fiji: Taveuni east") << -17.0 << 180.0 << 250.0 << -16.85 << -179.93 << true;
    QTest::newRow("Fiji: Taveuni west") << -17.0 << 180.0 << 250.0 << -16.96 << 179.95 << true;
    QTest::newRow("Fiji: sea east") << -17.0 << 180.0 << 250.0 << -17.5 << -178.2 << false;
    QTest::newRow("Fiji: sea south") << -17.0 << 180.0 << 250.0 << -19.6 << 179.4 << false;
    // A centre at -180 must behave like the same place at 180.
    QTest::newRow("Fiji: sea off Koro") << -17.0 << -180.0 << 250.0 << -17.0 << 179.0 << false;
    // Antarctica closes round the pole.
    QTest::newRow("South Pole") << -90.0 << 0.0 << 250.0 << -87.0 << 123.0 << true;
    QTest::newRow("South Pole, by the date line")
        << -88.0 << 0.0 << 250.0 << -88.0 << 179.9 << true;
    QTest::newRow("near the South Pole") << -88.5 << 60.0 << 250.0 << -89.9 << -150.0 << true;
    QTest::newRow("North Pole") << 90.0 << 0.0 << 250.0 << 88.0 << 100.0 << false;
}

void tst_GeoMap::landAndSea()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, radiusMiles);
    QFETCH(double, probeLat);
    QFETCH(double, probeLon);
    QFETCH(bool, land);
    const GeoMapScene scene = sceneAround(lat, lon, radiusMiles);
    const ScopeLikeProjection project{GeoMath::Origin(lat, lon), radiusPx / radiusMiles};
    // The probe goes through the same projection as the scene, so onLand compares points in one
    // pixel space.
    QCOMPARE(onLand(scene, project(probeLat, probeLon)), land);
}

void tst_GeoMap::midOceanDrawsNothing()
{
    QVERIFY(sceneAround(30.0, -140.0, 250.0).isEmpty());
    QVERIFY(sceneAround(-40.0, -120.0, 2.0).isEmpty());
    // Near shore, even a 2-mile disc draws something, so the two empty results above are not just
    // small radii.
    QVERIFY(!sceneAround(37.62, -122.37, 2.0).isEmpty());
}

void tst_GeoMap::noLineCrossesTheDisc_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("radiusMiles");
    QTest::addColumn<int>("minLines");
    QTest::newRow("Fiji, 250 mi over the date line") << -17.0 << 180.0 << 250.0 << 10;
    QTest::newRow("Fiji from the east") << -16.8 << -179.5 << 250.0 << 10;
    QTest::newRow("Chukotka, 250 mi") << 66.0 << 179.0 << 250.0 << 2;
    QTest::newRow("South Pole") << -90.0 << 0.0 << 250.0 << 0;
    QTest::newRow("Ross Ice Shelf edge") << -85.0 << 180.0 << 250.0 << 1;
    QTest::newRow("North Pole") << 90.0 << 0.0 << 250.0 << 0;
    QTest::newRow("north of Greenland") << 84.0 << -35.0 << 250.0 << 1;
    QTest::newRow("Aegean, 2 mi") << 37.94 << 23.64 << 2.0 << 1;
}

void tst_GeoMap::noLineCrossesTheDisc()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, radiusMiles);
    QFETCH(int, minLines);
    const GeoMapScene scene = sceneAround(lat, lon, radiusMiles);
    // Every drawn segment that comes near the disc is short: a stroke that
    // jumped across the antimeridian or round a pole would span the disc.
    // Segments span at most half a degree of latitude and of longitude.
    const double longest =
        0.75 * GeoMath::earthRadiusMiles * GeoMath::radiansPerDegree * radiusPx / radiusMiles;
    int linesInDisc = 0;
    for (const auto *lines : {&scene.coastLines, &scene.borderLines, &scene.stateLines}) {
        for (const GeoMapScene::Run &run : *lines) {
            bool inDisc = false;
            for (int i = 1; i < run.count; ++i) {
                const QPointF a = scene.points[std::size_t(run.first + i - 1)];
                const QPointF b = scene.points[std::size_t(run.first + i)];
                // Segments with both ends beyond 1.2 times the radius are left out of both the
                // length check and the count.
                if (std::hypot(a.x(), a.y()) > 1.2 * radiusPx &&
                    std::hypot(b.x(), b.y()) > 1.2 * radiusPx)
                    continue;
                // A line counts as in the disc once the start point of one of its checked segments
                // lies inside the radius.
                inDisc = inDisc || std::hypot(a.x(), a.y()) < radiusPx;
                QVERIFY2(std::hypot(b.x() - a.x(), b.y() - a.y()) <= longest,
                         qPrintable(QStringLiteral("segment (%1, %2) - (%3, %4)")
                                        .arg(a.x())
                                        .arg(a.y())
                                        .arg(b.x())
                                        .arg(b.y())));
            }
            linesInDisc += inDisc ? 1 : 0;
        }
    }
    QVERIFY2(linesInDisc >= minLines, qPrintable(QString::number(linesInDisc)));
    // A minimum of zero means the disc must hold no lines at all, as at the poles.
    if (minLines == 0)
        QCOMPARE(linesInDisc, 0);
}

QTEST_GUILESS_MAIN(tst_GeoMap)
#include "tst_geomap.moc"
