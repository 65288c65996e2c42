// The scope canvas's drawing: range rings, compass, aircraft glyphs and their
// colours and order, clipping at the rim, and trails.

#include "ScopeCanvasScenes.h"

#include <QTest>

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
        scene.followedAircraft = SmoothedAircraft{scene.visible[2].aircraft};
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
        scene.followedAircraft = SmoothedAircraft{followed.aircraft};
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
        scene.visible = {followed};
        scene.followedAircraftID = QStringLiteral("F1");
        scene.followedAircraft = SmoothedAircraft{followed.aircraft};
        scene.followedAircraft->liveTrail = {TrailPoint{0, -5 / milesPerDegree, 5000, 1}};
        RadarScopeCanvas canvas;
        const QImage image = render(canvas, scene);
        QCOMPARE(canvas.lastFrameStats().trailSegments, 1);
        const QColor expected =
            over(RadarPalette::trailColor(12000), 0.88, RadarPalette::radarWellBg);
        QVERIFY(near(image.pixelColor(265, 299), expected, 14));
    }
};

QTEST_MAIN(tst_ScopeCanvas)
#include "tst_scopecanvas.moc"
