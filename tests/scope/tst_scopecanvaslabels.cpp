// The scope canvas's tags and airport labels, what may reach past the rim, and
// cached frames that must match fresh ones.

#include "ScopeCanvasScenes.h"

#include <QTest>

class tst_ScopeCanvasLabels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followedTagFlipsLeftNearTheRightEdge()
    {
        RadarScene scene = baseScene();
        PositionedAircraft followed = aircraft(QStringLiteral("F1"), 15, 0, 0); // at (450, 300)
        followed.aircraft.editTexts().flightNumber = QStringLiteral("NB123");
        scene.visible = {followed};
        scene.followedAircraftID = QStringLiteral("F1");
        scene.followedAircraft = SmoothedAircraft{followed.aircraft};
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
        scene.followedAircraft = SmoothedAircraft{all.last().aircraft};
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
        followed.aircraft.editTexts().flightNumber = QStringLiteral("NB777");
        FollowedFlightDetails details;
        for (int i = 0; i < 12; ++i) // from 30 miles west, outside, in towards the aircraft
            details.trail.append(
                TrailPoint{19 / milesPerDegree, (-30 + 2.5 * i) / milesPerDegree, 1000.0 * i, 0});
        scene.followedDetails = details;
        scene.followedAircraftID = followed.id();
        scene.followedAircraft = SmoothedAircraft{followed.aircraft};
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
        scene.visible = {aircraft(QStringLiteral("A"), -5, 4, 10),
                         aircraft(QStringLiteral("B"), 6, -8, 200), followed};
        scene.followedAircraftID = followed.id();
        scene.followedAircraft = SmoothedAircraft{followed.aircraft};
        scene.followedAircraft->liveTrail = {
            TrailPoint{-1 / milesPerDegree, -6 / milesPerDegree, 900, 0},
            TrailPoint{1 / milesPerDegree, -2 / milesPerDegree, 4000, 1},
            TrailPoint{2 / milesPerDegree, 1 / milesPerDegree, 9000, 2}};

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
            scene.visible[0].aircraft.editTexts().typeCode = QStringLiteral("B77W");
            scene.visible[2].aircraft.editTexts().flightNumber = QStringLiteral("NB9");
            scene.followedAircraft = SmoothedAircraft{scene.visible[2].aircraft};
            break;
        case 4:
            scene.canvasSize = QSizeF(640, 620);
            scene.centerPt = QPointF(320, 310);
            break;
        case 5:
            scene.visible[2].aircraft.renderLon += 0.3 / milesPerDegree;
            scene.followedAircraft = SmoothedAircraft{scene.visible[2].aircraft};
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

QTEST_MAIN(tst_ScopeCanvasLabels)
#include "tst_scopecanvaslabels.moc"
