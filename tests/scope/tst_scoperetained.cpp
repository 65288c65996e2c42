// Frames drawn over the previous frame in the same image draw again only
// where they differ from it: the pictures are the ones drawn whole, through
// moving, turning and crossing traffic, still traffic, tags changing in place,
// rings, the trail, the hover card, the off-scope marker, copies drawn in
// bands and changes of the backdrop; an image the retained record does not
// describe is drawn whole.

#include "ScopeCanvasScenes.h"

#include <QTest>
#include <QThreadPool>
#include <array>

namespace {

NearbyAirport airport(const QString &code, double eastMiles, double northMiles)
{
    NearbyAirport a;
    a.airport = AirportRecord{2,   code, QStringLiteral("K") + code,  QStringLiteral("Field"),
                              {},  {},   northMiles / milesPerDegree, eastMiles / milesPerDegree,
                              100, 45.0};
    return a;
}

// Frame `frame` of a busy sequence: traffic circling at several ranges (some
// across the rim), turning, with tags whose texts change every frame;
// watched and emergency rings; a followed aircraft with a trail that leaves
// the disc and comes back; the hover card on an aircraft, an airport or
// nothing; aircraft joining and leaving; the radius and the map changing now
// and then (the backdrop is drawn again).
// With `still`, three aircraft in four and the crowd stay where they are,
// their tags unchanged, while the others sweep across them (changing their
// places in the list, which is sorted by distance).
RadarScene sequenceScene(int frame, int crowd = 0, bool sparse = false, bool still = false)
{
    RadarScene scene = baseScene(frame >= 14 && frame < 20 ? 30 : 20);
    scene.showCompactTags = true;
    scene.showHoverCard = true;
    scene.showMap = frame >= 20;
    if (frame >= 26)
        scene.effectiveCenter.lat += 0.01; // the map moves under the centre
    scene.nearbyAirports = {airport(QStringLiteral("AAA"), -6, 4),
                            airport(QStringLiteral("BBB"), 8, -9)};
    const int count = (sparse ? 6 : 36) + (frame % 5) * 3; // aircraft come and go
    for (int i = 0; i < count; ++i) {
        const bool moving = !still || i % 4 == 0;
        const double angle = i * 0.7 + (moving ? frame * (still ? 0.21 : 0.09) : 0);
        const double range = 2 + (i % 9) * 2.4 + (still && moving ? frame * 0.37 : 0);
        PositionedAircraft entry =
            aircraft(QString::number(i), range * std::cos(angle), range * std::sin(angle),
                     i * 13.0 + (moving ? frame * 3.5 : 0),
                     i % 6 ? AircraftSilhouette::narrowbody : AircraftSilhouette::helicopter);
        // Still, one in four climbs: its tag changes in place.
        const bool climbing = still && i % 4 == 1;
        entry.aircraft.renderAltFt = 1000 + 250 * i +
                                     (!still               ? 7 * frame
                                      : moving || climbing ? 700 * frame
                                                           : 0);
        entry.aircraft.rotorPhase = moving ? frame * 0.3 : 0;
        entry.watched = i % 11 == 3;
        if (i % 13 == 5)
            entry.aircraft.editTexts().emergency = QStringLiteral("general");
        scene.visible.append(entry);
    }
    // A crowd packed around the centre: its glyphs overlap over and over.
    for (int i = 0; i < crowd; ++i) {
        const double angle = i * 2.4 + (still ? 0 : frame * 0.05);
        const double range = 0.3 + 6.0 * (i % 97) / 97.0;
        scene.visible.append(aircraft(QStringLiteral("C") + QString::number(i),
                                      range * std::cos(angle), range * std::sin(angle),
                                      i * 7.0 + (still ? 0 : frame)));
    }
    std::sort(scene.visible.begin(), scene.visible.end(), [](const auto &a, const auto &b) {
        return a.distanceFromCenterMiles < b.distanceFromCenterMiles;
    });

    // The followed aircraft heads out of the disc and back, its trail behind it.
    const double out = frame < 10 ? 10 + frame * 2.0 : std::max(4.0, 30 - (frame - 10) * 3.0);
    // (Still, its heading vector sweeps round over the still traffic.)
    PositionedAircraft followed =
        aircraft(QStringLiteral("F"), out, out / 3, still ? 70 + frame * 40.0 : 70);
    FollowedFlightDetails details;
    for (int i = 0; i < 12; ++i)
        details.trail.append(TrailPoint{(out / 3 - 12 + i) / milesPerDegree,
                                        (out - 12 + i) / milesPerDegree, 3000.0 + i * 800,
                                        double(i)});
    scene.followedAircraftID = followed.aircraft.id();
    scene.followedAircraft = SmoothedAircraft{followed.aircraft};
    scene.followedDetails = details;
    if (followed.distanceFromCenterMiles < scene.radiusMiles)
        scene.visible.append(followed);

    if (frame >= 6 && frame < 10)
        scene.hoveredAirportID = QStringLiteral("AAA"); // drawn in the backdrop too
    else if (frame % 3 == 0)
        scene.hoveredAircraftID = QStringLiteral("4");
    return scene;
}

QImage blankImage(const RadarScene &scene, double dpr, QImage::Format format)
{
    QImage image(int(std::ceil(scene.canvasSize.width() * dpr)),
                 int(std::ceil(scene.canvasSize.height() * dpr)), format);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::black);
    return image;
}

qint64 drawInto(RadarScopeCanvas &canvas, QImage &image, const RadarScene &scene,
                RadarScopeCanvas::Retained &retained)
{
    QPainter painter(&image);
    canvas.drawRadarCanvas(painter, scene, &retained);
    return canvas.lastFrameStats().restoredPixels;
}

} // namespace

class tst_ScopeRetained : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesEqualFramesDrawnWhole_data()
    {
        QTest::addColumn<double>("dpr");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("crowd");
        QTest::addColumn<bool>("sparse");
        QTest::addColumn<bool>("still");
        QTest::addColumn<int>("bands");
        const int premultiplied = int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("ratio 1, one image")
            << 1.0 << premultiplied << 1 << 0 << false << false << 1;
        QTest::newRow("ratio 1, two images")
            << 1.0 << premultiplied << 2 << 0 << false << false << 1;
        QTest::newRow("ratio 1, opaque pixels")
            << 1.0 << int(QImage::Format_RGB32) << 2 << 0 << false << false << 1;
        QTest::newRow("ratio 1.5") << 1.5 << premultiplied << 2 << 0 << false << false << 1;
        QTest::newRow("ratio 2, opaque pixels")
            << 2.0 << int(QImage::Format_RGB32) << 2 << 0 << false << false << 1;
        // Glyphs overlapping over and over.
        QTest::newRow("ratio 1, crowded")
            << 1.0 << premultiplied << 2 << 600 << false << false << 1;
        QTest::newRow("ratio 2, crowded")
            << 2.0 << premultiplied << 2 << 600 << false << false << 1;
        // Few aircraft.
        QTest::newRow("ratio 1, sparse") << 1.0 << premultiplied << 2 << 0 << true << false << 1;
        QTest::newRow("ratio 1.5, sparse")
            << 1.5 << int(QImage::Format_RGB32) << 2 << 0 << true << false << 1;
        // Most of the traffic still, the rest sweeping across it: only what
        // changed is drawn again, and what lies under or over it.
        QTest::newRow("ratio 1, still, one image")
            << 1.0 << premultiplied << 1 << 0 << false << true << 1;
        QTest::newRow("ratio 1, still, crowded")
            << 1.0 << premultiplied << 2 << 600 << false << true << 1;
        QTest::newRow("ratio 1.5, still, crowded")
            << 1.5 << int(QImage::Format_RGB32) << 2 << 600 << false << true << 1;
        QTest::newRow("ratio 2, still, crowded")
            << 2.0 << premultiplied << 2 << 600 << false << true << 1;
        // Enough aircraft for the copies to be drawn in bands on several threads.
        QTest::newRow("ratio 1, in bands")
            << 1.0 << premultiplied << 2 << int(RadarScopeCanvas::bandedFrom) << false << false
            << 3;
        QTest::newRow("ratio 1.5, still, in bands")
            << 1.5 << premultiplied << 2 << int(RadarScopeCanvas::bandedFrom) << false << true << 3;
    }
    void framesEqualFramesDrawnWhole()
    {
        // The images are drawn into in turn, as the drawing thread does, each
        // with its own record; every frame equals a canvas's whole drawing.
        QFETCH(double, dpr);
        QFETCH(int, format);
        QFETCH(int, images);
        QFETCH(int, crowd);
        QFETCH(bool, sparse);
        QFETCH(bool, still);
        QFETCH(int, bands);
        RadarScopeCanvas canvas;
        QThreadPool pool;
        if (bands > 1) {
            pool.setMaxThreadCount(bands - 1);
            canvas.setBands(&pool, bands);
        }
        RadarScopeCanvas whole;
        const RadarScene first = sequenceScene(0, crowd, sparse, still);
        std::array<QImage, 2> image{blankImage(first, dpr, QImage::Format(format)),
                                    blankImage(first, dpr, QImage::Format(format))};
        std::array<RadarScopeCanvas::Retained, 2> retained;
        int restored = 0;
        for (int frame = 0; frame < 30; ++frame) {
            const RadarScene scene = sequenceScene(frame, crowd, sparse, still);
            const size_t i = size_t(frame % images);
            const qint64 pixels = drawInto(canvas, image[i], scene, retained[i]);
            restored += pixels >= 0;
            const QImage expected = render(whole, scene, dpr, QImage::Format(format));
            if (image[i] != expected) {
                int differing = 0;
                for (int y = 0; y < expected.height(); ++y)
                    differing += std::memcmp(image[i].constScanLine(y), expected.constScanLine(y),
                                             size_t(expected.bytesPerLine())) != 0;
                QFAIL(qPrintable(QStringLiteral("frame %1 differs in %2 rows (%3 pixels restored)")
                                     .arg(frame)
                                     .arg(differing)
                                     .arg(pixels)));
            }
            QCOMPARE(canvas.lastFrameStats().glyphs, whole.lastFrameStats().glyphs);
        }
        // Most frames took the short way: all but each image's first and
        // its first after the backdrop changed (hovered airport, radius, map,
        // centre), five times.
        QVERIFY2(restored >= 30 - 6 * images, qPrintable(QString::number(restored)));
    }

    void anImageTheRecordDoesNotDescribeIsDrawnWhole()
    {
        RadarScopeCanvas canvas;
        RadarScopeCanvas other;
        const RadarScene scene = sequenceScene(3);
        const QImage expected = render(canvas, scene);
        QImage image = blankImage(scene, 1, QImage::Format_ARGB32_Premultiplied);
        RadarScopeCanvas::Retained retained;
        QCOMPARE(drawInto(canvas, image, scene, retained), -1); // nothing drawn before
        QVERIFY(drawInto(canvas, image, scene, retained) >= 0);
        QCOMPARE(image, expected);

        // Another image (other memory), filled with something else.
        QImage another = blankImage(scene, 1, QImage::Format_ARGB32_Premultiplied);
        another.fill(Qt::red);
        QCOMPARE(drawInto(canvas, another, scene, retained), -1);
        QCOMPARE(another, expected);

        // Painted over by someone else, who says so.
        QVERIFY(drawInto(canvas, another, scene, retained) >= 0);
        another.fill(Qt::green);
        retained.forget();
        QCOMPARE(drawInto(canvas, another, scene, retained), -1);
        QCOMPARE(another, expected);

        // The record of another canvas.
        RadarScopeCanvas::Retained byOther;
        drawInto(other, another, scene, byOther);
        another.fill(Qt::blue);
        QVERIFY(drawInto(other, another, scene, byOther) >= 0); // the same image: its word is taken
        QCOMPARE(drawInto(canvas, another, scene, byOther), -1);
        QCOMPARE(another, expected);

        // A translucent background is blended, never restored.
        RadarScene translucent = scene;
        translucent.background = QColor(10, 20, 30, 128);
        const QImage blended = render(canvas, translucent);
        QImage fresh = blankImage(scene, 1, QImage::Format_ARGB32_Premultiplied);
        RadarScopeCanvas::Retained kept;
        QCOMPARE(drawInto(canvas, fresh, translucent, kept), -1);
        QCOMPARE(drawInto(canvas, fresh, translucent, kept), -1);
    }
};

QTEST_MAIN(tst_ScopeRetained)
#include "tst_scoperetained.moc"
