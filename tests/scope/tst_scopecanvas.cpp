#include "RadarPalette.h"
#include "RadarScopeCanvas.h"
#include "ScopeTagLayout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

namespace {

// The scene sits on the equator, where one degree is 69.09 miles either way.
constexpr double milesPerDegree = 69.0934;
constexpr QPointF centerPt{300, 300};
constexpr double radiusPx = 200;

QColor over(const QColor &top, double opacity, const QColor &bottom)
{
    const double a = top.alphaF() * opacity;
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

bool near(QColor actual, QColor expected, int tolerance = 10)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QString describe(QColor actual, QColor expected)
{
    return QStringLiteral("got %1, expected %2").arg(actual.name(), expected.name());
}

PositionedAircraft aircraft(const QString &id, double eastMiles, double northMiles,
                            double trackDeg = 0,
                            AircraftSilhouette silhouette = AircraftSilhouette::narrowbody)
{
    PositionedAircraft entry;
    SmoothedAircraft &a = entry.aircraft;
    a.id = id;
    a.renderLat = northMiles / milesPerDegree;
    a.renderLon = eastMiles / milesPerDegree;
    a.renderTrackDeg = trackDeg;
    a.renderAltFt = 12000;
    a.renderSpeedKts = 300;
    a.silhouette = silhouette;
    a.typeCode = QStringLiteral("A320");
    a.callsign = QStringLiteral("TST") + id;
    entry.distanceFromCenterMiles = std::hypot(eastMiles, northMiles);
    return entry;
}

RadarScene baseScene(double radiusMiles = 20)
{
    RadarScene scene;
    scene.canvasSize = QSizeF(600, 600);
    scene.centerPt = centerPt;
    scene.radiusPx = radiusPx;
    scene.background = RadarPalette::windowBg;
    scene.radiusMiles = radiusMiles;
    scene.effectiveCenter = LocationPoint{0, 0, QStringLiteral("centre")};
    scene.showCompactTags = false;
    return scene;
}

QImage render(RadarScopeCanvas &canvas, const RadarScene &scene)
{
    QImage image(scene.canvasSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    canvas.drawRadarCanvas(painter, scene);
    return image;
}

QImage render(const RadarScene &scene)
{
    RadarScopeCanvas canvas;
    return render(canvas, scene);
}

// Pixel at a given distance from the centre along a screen direction (0 = up, clockwise).
QColor pixelAlong(const QImage &image, double directionDeg, double distance)
{
    const double a = directionDeg * std::numbers::pi / 180;
    return image.pixelColor(int(std::floor(centerPt.x() + distance * std::sin(a))),
                            int(std::floor(centerPt.y() - distance * std::cos(a))));
}

int brightness(QColor c)
{
    return c.red() + c.green() + c.blue();
}

} // namespace

class tst_ScopeCanvas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rings where the step rule puts them, each labelled just inside its top.
    void rangeRings_data()
    {
        QTest::addColumn<double>("radiusMiles");
        QTest::addColumn<QList<double>>("rings");
        QTest::newRow("30") << 30.0 << QList<double>{10, 20, 30};
        QTest::newRow("25") << 25.0 << QList<double>{10, 20, 25};
        QTest::newRow("2") << 2.0 << QList<double>{2};
        QTest::newRow("12.5") << 12.5 << QList<double>{5, 10, 12.5};
    }

    void rangeRings()
    {
        QFETCH(double, radiusMiles);
        QFETCH(QList<double>, rings);
        const QImage image = render(baseScene(radiusMiles));

        // Walk outwards at 155 degrees (between compass ticks, away from the
        // labels) in half-point steps;
        // each run of lit pixels is one ring, found at the run's middle.
        const int well = brightness(RadarPalette::radarWellBg);
        QList<double> peaks;
        double runStart = -1;
        double d = 3;
        for (; d < radiusPx + 1; d += 0.5) {
            const bool lit = brightness(pixelAlong(image, 155, d)) > well + 10;
            if (lit && runStart < 0)
                runStart = d;
            if (!lit && runStart >= 0) {
                peaks.append((runStart + d - 0.5) / 2);
                runStart = -1;
            }
        }
        if (runStart >= 0) // the rim
            peaks.append((runStart + d - 0.5) / 2);
        QCOMPARE(peaks.size(), rings.size());
        for (qsizetype i = 0; i < rings.size(); ++i) {
            const double expected = rings[i] / radiusMiles * radiusPx;
            QVERIFY2(std::abs(peaks[i] - expected) <= 1.6,
                     qPrintable(QStringLiteral("ring %1 at %2, expected %3")
                                    .arg(i)
                                    .arg(peaks[i])
                                    .arg(expected)));
        }

        // Labels: ink that starts near cx + 4 and is as wide as the text, centred
        // 9 points below each ring's top.
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(9.5 * 72.0 / image.logicalDpiY());
        font.setWeight(QFont::Medium);
        const QFontMetricsF metrics(font, &image);
        for (double miles : rings) {
            const double rho = miles / radiusMiles * radiusPx;
            const double midY = centerPt.y() - rho + 9;
            int left = 10000, right = -1, top = 10000, bottom = -1;
            for (int y = int(midY) - 8; y <= int(midY) + 8; ++y) {
                for (int x = int(centerPt.x()) + 2; x < int(centerPt.x()) + 80; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (near(c, RadarPalette::textMuted, 45) && brightness(c) > well + 60) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
            const QString label = RadarScopeCanvas::ringLabel(miles);
            const double width = metrics.horizontalAdvance(label);
            QVERIFY2(right > left, qPrintable(label));
            QVERIFY2(std::abs(left - (centerPt.x() + 4)) <= 2.5, qPrintable(label));
            QVERIFY2(std::abs((right + 1 - left) - width) <= 4,
                     qPrintable(QStringLiteral("%1: ink %2, advance %3")
                                    .arg(label)
                                    .arg(right + 1 - left)
                                    .arg(width)));
            QVERIFY2(std::abs((top + bottom + 1) / 2.0 - midY) <= 2.5, qPrintable(label));
        }
    }

    // The "N" sits 14 points above the disc's top; twelve labels lie outside the rim.
    void compassLabels()
    {
        const QImage image = render(baseScene());
        double sumX = 0, sumY = 0;
        int count = 0;
        for (int y = 70; y < 102; ++y) {
            for (int x = 285; x < 316; ++x) {
                if (near(image.pixelColor(x, y), RadarPalette::textPrimary, 60)) {
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++count;
                }
            }
        }
        QVERIFY(count > 8);
        QVERIFY2(std::abs(sumX / count - 300) < 1.5, qPrintable(QString::number(sumX / count)));
        QVERIFY2(std::abs(sumY / count - (300 - 200 - 14)) < 1.5,
                 qPrintable(QString::number(sumY / count)));
        // Something is drawn 14 points outside the rim at every 30 degrees.
        for (int degrees = 0; degrees < 360; degrees += 30) {
            bool ink = false;
            for (int dx = -6; dx <= 6 && !ink; ++dx)
                for (int dy = -5; dy <= 5 && !ink; ++dy) {
                    const double a = degrees * std::numbers::pi / 180;
                    const QColor c = image.pixelColor(int(300 + 214 * std::sin(a)) + dx,
                                                      int(300 - 214 * std::cos(a)) + dy);
                    ink = brightness(c) > brightness(RadarPalette::windowBg) + 80;
                }
            QVERIFY2(ink, qPrintable(QString::number(degrees)));
        }
    }

    void glyphAtHeading90PointsRight()
    {
        RadarScene scene = baseScene();
        scene.visible = {aircraft(QStringLiteral("A1"), 0, -8, 90)}; // at (300, 380)
        const QImage image = render(scene);
        // Narrowbody at scale 0.96: the thin nose reaches 12 points to the right.
        const auto gold = [&](int x, int y) {
            return near(image.pixelColor(x, y), RadarPalette::fr24Gold, 60);
        };
        // The wings and tail lie behind the reference point, so the ink's centre
        // of mass sits on the side away from the nose.
        double sumX = 0, sumY = 0;
        int count = 0;
        for (int y = 360; y < 400; ++y)
            for (int x = 280; x < 320; ++x)
                if (near(image.pixelColor(x, y), RadarPalette::fr24Gold, 90)) {
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++count;
                }
        QVERIFY(count > 20);
        QVERIFY2(sumX / count < 299.5, qPrintable(QString::number(sumX / count)));
        QVERIFY2(std::abs(sumY / count - 380) < 1, qPrintable(QString::number(sumY / count)));
        QVERIFY(gold(309, 379) || gold(309, 380));
        QVERIFY(!gold(299, 369) && !gold(300, 369) && !gold(299, 390) && !gold(300, 390));
    }

    void fillColoursByState()
    {
        RadarScene scene = baseScene();
        scene.visible = {
            aircraft(QStringLiteral("PLAIN"), -10, 0, 0),
            aircraft(QStringLiteral("HOVER"), 0, 10, 0),
            aircraft(QStringLiteral("FOLLOW"), 10, 0, 0),
            aircraft(QStringLiteral("HELI"), 0, -10, 0, AircraftSilhouette::helicopter)};
        scene.visible[3].aircraft.rotorPhase = std::numbers::pi / 4; // blades off the body's axis
        scene.hoveredAircraftID = QStringLiteral("HOVER");
        scene.followedAircraftID = QStringLiteral("FOLLOW");
        scene.followedAircraft = scene.visible[2].aircraft;
        const QImage image = render(scene);
        // Points on each fuselage, 4 points ahead of the reference point.
        const QColor plain = image.pixelColor(200, 296);
        const QColor hover = image.pixelColor(300, 196);
        const QColor follow = image.pixelColor(400, 296);
        const QColor heli = image.pixelColor(300, 394);
        QVERIFY2(near(plain, RadarPalette::fr24Gold),
                 qPrintable(describe(plain, RadarPalette::fr24Gold)));
        QVERIFY2(near(hover, RadarPalette::fr24Hover),
                 qPrintable(describe(hover, RadarPalette::fr24Hover)));
        QVERIFY2(near(follow, RadarPalette::fr24Selected),
                 qPrintable(describe(follow, RadarPalette::fr24Selected)));
        QVERIFY2(near(heli, RadarPalette::fr24HeliGold),
                 qPrintable(describe(heli, RadarPalette::fr24HeliGold)));
        // The followed ring (diameter 30) and the hover ring (diameter 26).
        QVERIFY(near(image.pixelColor(400, 285),
                     over(RadarPalette::fr24Selected, 0.85, RadarPalette::radarWellBg), 60));
        QVERIFY(brightness(image.pixelColor(313, 200)) >
                brightness(RadarPalette::radarWellBg) + 100);
    }

    // The followed aircraft is drawn above the hovered one, the hovered above ordinary ones.
    void drawOrderByRank()
    {
        RadarScene scene = baseScene();
        scene.visible = {aircraft(QStringLiteral("FOLLOW"), 0, 0, 0),
                         aircraft(QStringLiteral("HOVER"), 0, 0, 0),
                         aircraft(QStringLiteral("PLAIN"), 0, 0, 0)};
        scene.followedAircraftID = QStringLiteral("FOLLOW");
        scene.hoveredAircraftID = QStringLiteral("HOVER");
        QVERIFY(near(render(scene).pixelColor(300, 296), RadarPalette::fr24Selected));
        scene.followedAircraftID.reset();
        QVERIFY(near(render(scene).pixelColor(300, 296), RadarPalette::fr24Hover));
    }

    void clipAtTheRim()
    {
        RadarScene scene = baseScene();
        // A heavy jet on the east rim heading east: half of it lies outside the disc.
        scene.visible = {
            aircraft(QStringLiteral("EDGE"), 20, 0, 90, AircraftSilhouette::heavyQuad)};
        const QImage image = render(scene);
        QVERIFY(near(image.pixelColor(496, 300), RadarPalette::fr24Gold, 30));
        QVERIFY(near(image.pixelColor(504, 300), RadarPalette::windowBg, 4));
        QVERIFY(near(image.pixelColor(510, 300), RadarPalette::windowBg, 4));
        // The user's position outside the radius is cut off too.
        RadarScene user = baseScene();
        user.userLocation = LocationPoint{0, 20.5 / milesPerDegree, QString()};
        const QImage userImage = render(user);
        QVERIFY(near(userImage.pixelColor(506, 300), RadarPalette::windowBg, 4));
        QVERIFY(brightness(userImage.pixelColor(498, 300)) >
                brightness(RadarPalette::radarWellBg) + 60);
    }

    void trailColouredByLaterPoint()
    {
        RadarScene scene = baseScene();
        PositionedAircraft followed = aircraft(QStringLiteral("F1"), 0, 0, 0);
        followed.aircraft.renderAltFt = 35000;
        scene.visible = {followed};
        scene.followedAircraftID = QStringLiteral("F1");
        scene.followedAircraft = followed.aircraft;
        // A trail from the west along y = 300: x = 120, 150, …, 270, then the aircraft at 300.
        FollowedFlightDetails details;
        const QList<double> altitudes{100, 300, 2500, 8000, 15000, 25000};
        for (qsizetype i = 0; i < altitudes.size(); ++i)
            details.trail.append(
                TrailPoint{0, (-18 + 3 * double(i)) / milesPerDegree, altitudes[i], double(i)});
        scene.followedDetails = details;
        RadarScopeCanvas canvas;
        const QImage image = render(canvas, scene);
        QCOMPARE(canvas.lastFrameStats().trailSegments, int(altitudes.size()));
        // Segment i ends at point i and takes its colour; probe the middle of each.
        for (qsizetype i = 1; i < altitudes.size(); ++i) {
            const int x = int(120 + 30 * (double(i) - 0.5));
            const QColor expected =
                over(RadarPalette::trailColor(altitudes[i]), 0.88, RadarPalette::radarWellBg);
            const QColor actual = image.pixelColor(x, 299);
            QVERIFY2(near(actual, expected, 14), qPrintable(describe(actual, expected)));
        }
        // The last segment, to the aircraft, takes the aircraft's altitude (violet).
        const QColor last = image.pixelColor(280, 299);
        const QColor violet =
            over(RadarPalette::trailColor(35000), 0.88, RadarPalette::radarWellBg);
        QVERIFY2(near(last, violet, 14), qPrintable(describe(last, violet)));
    }

    void liveTrailWithOnePointDrawsOneSegment()
    {
        RadarScene scene = baseScene();
        PositionedAircraft followed = aircraft(QStringLiteral("F1"), 0, 0, 0);
        followed.aircraft.liveTrail = {TrailPoint{0, -5 / milesPerDegree, 5000, 1}};
        scene.visible = {followed};
        scene.followedAircraftID = QStringLiteral("F1");
        scene.followedAircraft = followed.aircraft;
        RadarScopeCanvas canvas;
        const QImage image = render(canvas, scene);
        QCOMPARE(canvas.lastFrameStats().trailSegments, 1);
        const QColor expected =
            over(RadarPalette::trailColor(12000), 0.88, RadarPalette::radarWellBg);
        QVERIFY(near(image.pixelColor(265, 299), expected, 14));
    }

    void followedTagFlipsLeftNearTheRightEdge()
    {
        RadarScene scene = baseScene();
        PositionedAircraft followed = aircraft(QStringLiteral("F1"), 15, 0, 0); // at (450, 300)
        followed.aircraft.flightNumber = QStringLiteral("NB123");
        scene.visible = {followed};
        scene.followedAircraftID = QStringLiteral("F1");
        scene.followedAircraft = followed.aircraft;
        RadarScopeCanvas canvas;
        const QImage image = render(canvas, scene);
        QVERIFY(canvas.lastFrameStats().followedTag);
        const auto texts = ScopeTagLayout::tagTexts(followed.aircraft, true, SpeedUnit::knots);
        const double width = ScopeTagLayout::tagWidth(texts);
        const double left = 450 - 11 - width;
        // Its left border in the followed colour, vertically centred on the aircraft.
        const QColor border = image.pixelColor(int(left), 300);
        QVERIFY2(border.red() > border.green() + 40, qPrintable(border.name()));
        // Its first line's text in the followed colour inside the tag.
        bool redText = false;
        for (int x = int(left) + 5; x < int(left + width) - 5 && !redText; ++x)
            for (int y = 291; y < 299 && !redText; ++y)
                redText = near(image.pixelColor(x, y), RadarPalette::fr24Selected, 40);
        QVERIFY(redText);
    }

    void tagCapAndToggle()
    {
        // A larger scope, 6.67 points per mile: three columns 200 points apart,
        // ten rows 40 points apart, so no tag touches anything.
        RadarScene scene = baseScene(60);
        scene.canvasSize = QSizeF(1000, 1000);
        scene.centerPt = QPointF(500, 500);
        scene.radiusPx = 400;
        QList<PositionedAircraft> all;
        for (int i = 0; i < 30; ++i)
            all.append(
                aircraft(QStringLiteral("G%1").arg(i), -45 + (i % 3) * 30, -27 + (i / 3) * 6, 0));
        std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
            return a.distanceFromCenterMiles < b.distanceFromCenterMiles;
        });
        all.append(aircraft(QStringLiteral("FOLLOW"), 0, 50, 0));
        scene.visible = all;
        scene.followedAircraftID = QStringLiteral("FOLLOW");
        scene.followedAircraft = all.last().aircraft;
        scene.showCompactTags = true;
        RadarScopeCanvas canvas;
        render(canvas, scene);
        QCOMPARE(canvas.lastFrameStats().ordinaryTags, 14);
        QVERIFY(canvas.lastFrameStats().followedTag);
        QCOMPARE(canvas.lastFrameStats().glyphs, 31);

        // The hovered aircraft comes after the 14 ordinary tags: no tag for it.
        scene.hoveredAircraftID = all[0].id();
        render(canvas, scene);
        QCOMPARE(canvas.lastFrameStats().ordinaryTags, 14);

        scene.showCompactTags = false;
        render(canvas, scene);
        QCOMPARE(canvas.lastFrameStats().ordinaryTags, 0);
        QVERIFY(canvas.lastFrameStats().followedTag);
    }

    void airportsAndLabels()
    {
        RadarScene scene = baseScene();
        NearbyAirport first;
        first.airport = AirportRecord{3,
                                      QStringLiteral("AAA"),
                                      QStringLiteral("KAAA"),
                                      {},
                                      {},
                                      {},
                                      0,
                                      -5 / milesPerDegree,
                                      0,
                                      90.0};
        NearbyAirport second = first;
        second.airport.code = QStringLiteral("BBB");
        second.airport.icao = QStringLiteral("KBBB");
        second.airport.lon = -3.8 / milesPerDegree; // 12 points east of the first: labels overlap
        second.airport.runwayHeadingDeg.reset();
        scene.nearbyAirports = {first, second};
        const auto labelInk = [](const QImage &image, int x0) {
            int ink = 0;
            for (int y = 294; y < 306; ++y)
                for (int x = x0; x < x0 + 22; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    ink += c.blue() > c.red() + 50;
                }
            return ink;
        };
        QImage image = render(scene);
        // Runway stroke of the first: horizontal through (250, 300), 4.8 each side.
        QVERIFY(near(image.pixelColor(246, 300),
                     over(RadarPalette::airportBlue, 0.78, RadarPalette::radarWellBg), 30));
        // Only the first label (x from 256); the second (from 266) is dropped,
        // so past the first label's width there is no ink.
        QVERIFY(labelInk(image, 256) > 10);
        QCOMPARE(labelInk(image, 276), 0);
        // Hovering the second shows both.
        scene.hoveredAirportID = second.airport.id();
        image = render(scene);
        QVERIFY(labelInk(image, 276) > 10);
        // Hidden airports draw nothing.
        scene.showAirports = false;
        image = render(scene);
        QCOMPARE(labelInk(image, 240), 0);
    }

    // Nothing of the aircraft layers shows outside the disc: glyphs, rings,
    // the followed tag and a trail that leave it are cut off at the rim, and
    // the picture there is the map alone, to the pixel.
    void nothingLeaksPastTheRim()
    {
        RadarScene scene = baseScene();
        scene.showCompactTags = true;
        PositionedAircraft followed =
            aircraft(QStringLiteral("F1"), 2, 19.4, 80, AircraftSilhouette::heavyQuad);
        followed.aircraft.flightNumber = QStringLiteral("NB777");
        FollowedFlightDetails details;
        for (int i = 0; i < 12; ++i) // from 30 miles west, outside, in towards the aircraft
            details.trail.append(
                TrailPoint{19 / milesPerDegree, (-30 + 2.5 * i) / milesPerDegree, 1000.0 * i, 0});
        scene.followedDetails = details;
        scene.followedAircraftID = followed.id();
        scene.followedAircraft = followed.aircraft;
        scene.visible = {
            aircraft(QStringLiteral("E"), 19.8, 0, 90, AircraftSilhouette::heavyQuad),
            aircraft(QStringLiteral("S"), 0, -19.9, 180, AircraftSilhouette::widebody),
            aircraft(QStringLiteral("W"), -19.7, 1, 270, AircraftSilhouette::helicopter),
            aircraft(QStringLiteral("H"), 14, -14, 135), followed};
        scene.hoveredAircraftID = QStringLiteral("H");
        RadarScene empty = scene;
        empty.visible.clear();
        empty.followedAircraftID.reset();
        empty.followedAircraft.reset();
        empty.hoveredAircraftID.reset();

        RadarScopeCanvas canvas;
        const QImage map = render(canvas, empty);
        const QImage image = render(canvas, scene);
        QCOMPARE(canvas.lastFrameStats().glyphs, 5);
        QVERIFY(canvas.lastFrameStats().followedTag);
        int inkInside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const double d = std::hypot(x + 0.5 - centerPt.x(), y + 0.5 - centerPt.y());
                if (d > radiusPx + 1.0)
                    QVERIFY2(image.pixel(x, y) == map.pixel(x, y),
                             qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                else if (d > radiusPx - 12)
                    inkInside += image.pixel(x, y) != map.pixel(x, y);
            }
        QVERIFY(inkInside > 200); // they do reach the rim from inside

        // The same picture as when the painter clips (a layer without its own
        // background is painted over the target, and the painter cuts at the rim).
        RadarScene clipped = scene;
        clipped.background = QColor();
        QImage reference(image.size(), QImage::Format_ARGB32_Premultiplied);
        reference.fill(RadarPalette::windowBg);
        {
            RadarScopeCanvas other;
            QPainter painter(&reference);
            other.drawRadarCanvas(painter, clipped);
        }
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                differing += !near(image.pixelColor(x, y), reference.pixelColor(x, y), 24);
        QVERIFY2(differing <= 12, qPrintable(QString::number(differing)));
    }

    // Whatever an earlier frame left in the canvas's caches, a frame looks as
    // it does from a fresh canvas.
    void warmCanvasMatchesAFreshOne_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("trail grows") << 0;
        QTest::newRow("centre moves") << 1;
        QTest::newRow("radius changes") << 2;
        QTest::newRow("tag texts change") << 3;
        QTest::newRow("canvas resized") << 4;
        QTest::newRow("aircraft moves") << 5;
    }

    void warmCanvasMatchesAFreshOne()
    {
        QFETCH(int, change);
        RadarScene scene = baseScene();
        scene.showCompactTags = true;
        PositionedAircraft followed = aircraft(QStringLiteral("F1"), 4, 3, 45);
        followed.aircraft.liveTrail = {TrailPoint{-1 / milesPerDegree, -6 / milesPerDegree, 900, 0},
                                       TrailPoint{1 / milesPerDegree, -2 / milesPerDegree, 4000, 1},
                                       TrailPoint{2 / milesPerDegree, 1 / milesPerDegree, 9000, 2}};
        scene.visible = {aircraft(QStringLiteral("A"), -5, 4, 10),
                         aircraft(QStringLiteral("B"), 6, -8, 200), followed};
        scene.followedAircraftID = followed.id();
        scene.followedAircraft = followed.aircraft;

        RadarScopeCanvas warm;
        render(warm, scene);
        switch (change) {
        case 0:
            scene.followedAircraft->liveTrail.append(
                TrailPoint{3 / milesPerDegree, 2 / milesPerDegree, 20000, 3});
            break;
        case 1:
            scene.effectiveCenter.lat = 1.5 / milesPerDegree;
            break;
        case 2:
            scene.radiusMiles = 14;
            break;
        case 3:
            scene.visible[0].aircraft.renderAltFt = 31000;
            scene.visible[0].aircraft.typeCode = QStringLiteral("B77W");
            scene.visible[2].aircraft.flightNumber = QStringLiteral("NB9");
            scene.followedAircraft = scene.visible[2].aircraft;
            break;
        case 4:
            scene.canvasSize = QSizeF(640, 620);
            scene.centerPt = QPointF(320, 310);
            break;
        case 5:
            scene.visible[2].aircraft.renderLon += 0.3 / milesPerDegree;
            scene.followedAircraft = scene.visible[2].aircraft;
            break;
        }
        const QImage warmImage = render(warm, scene);
        RadarScopeCanvas fresh;
        QCOMPARE(warmImage, render(fresh, scene));
        QCOMPARE(warm.lastFrameStats().trailSegments, fresh.lastFrameStats().trailSegments);
        QCOMPARE(warm.lastFrameStats().ordinaryTags, fresh.lastFrameStats().ordinaryTags);
    }

    // A frame drawn from warm caches looks like the first one.
    void cachedFrameMatchesTheFirst()
    {
        RadarScene scene = baseScene();
        scene.visible = {aircraft(QStringLiteral("A"), 3, 4, 33),
                         aircraft(QStringLiteral("B"), -7, 2, 200)};
        scene.userLocation = LocationPoint{1 / milesPerDegree, 1 / milesPerDegree, QString()};
        RadarScopeCanvas canvas;
        const QImage first = render(canvas, scene);
        const QImage second = render(canvas, scene);
        QCOMPARE(first, second);
        // A new centre redraws the map: the user's dot moves.
        scene.effectiveCenter.lon = 2 / milesPerDegree;
        const QImage moved = render(canvas, scene);
        QVERIFY(near(first.pixelColor(310, 290), RadarPalette::userDot, 20));
        QVERIFY(!near(moved.pixelColor(310, 290), RadarPalette::userDot, 60));
        QVERIFY(near(moved.pixelColor(290, 290), RadarPalette::userDot, 20));
    }
};

QTEST_MAIN(tst_ScopeCanvas)
#include "tst_scopecanvas.moc"
