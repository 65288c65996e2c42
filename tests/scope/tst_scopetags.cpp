/*
 * Tests the compact aircraft tags that RadarScopeCanvas draws. One test checks that
 * ScopeTagLayout::ordinaryTagWidth, which works only from the aircraft's altitude, speed, speed
 * unit and type code, gives exactly the width tagWidth measures on the texts tagTexts builds, over
 * rounding edges, huge and non-finite numbers and long type codes. The other renders a
 * three-aircraft scene, changes one thing a tag depends on, and renders again on the same warm
 * canvas. It checks that result against a fresh canvas, then renders the untouched scene once more
 * to see that the tag images redrawn in place come back to the first picture.
 */
#include "RadarPalette.h"
#include "RadarScopeCanvas.h"
#include "ScopeCanvasScenes.h"
#include "ScopeTagLayout.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

// The scene's three aircraft each get an ordinary tag, which the first render's frame stats
// confirm; compact tags start switched on so every change below is drawn.
RadarScene tagScene()
{
    RadarScene scene = baseScene();
    scene.canvasSize = QSizeF(500, 500);
    scene.centerPt = QPointF(250, 250);
    scene.radiusPx = 220;
    scene.showCompactTags = true;
    scene.visible = {aircraft(QStringLiteral("A"), -8, 6, 30),
                     aircraft(QStringLiteral("B"), 5, -7, 30),
                     aircraft(QStringLiteral("C"), 2, 9, 30)};
    return scene;
}

// Returns a reference, so edits through it change the scene that is rendered next.
AircraftState &at(RadarScene &scene, int i)
{
    return scene.visible[i].aircraft;
}

// Sets both the followed id and the followed SmoothedAircraft from the same aircraft, so the two
// never name different aircraft.
void follow(RadarScene &scene, int i)
{
    scene.followedAircraftID = at(scene, i).id();
    scene.followedAircraft = SmoothedAircraft{at(scene, i)};
}

} // namespace

class tst_ScopeTags : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An ordinary tag is placed before its texts are built: the width from
    // the lengths the texts will have must be the width of the texts.
    void widthBeforeTheTexts_data()
    {
        QTest::addColumn<QString>("typeCode");
        QTest::addColumn<double>("altitude");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("mph");
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        constexpr double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("cruise") << u"B738"_qs << 36000.0 << 450.0 << false;
        QTest::newRow("below a thousand") << u"C172"_qs << 999.4 << 95.0 << false;
        QTest::newRow("rounds up to a comma") << u"C172"_qs << 999.5 << 95.0 << false;
        QTest::newRow("ground") << u"A320"_qs << 0.0 << 0.0 << false;
        QTest::newRow("just below zero rounds to 0") << u"A320"_qs << -0.4 << -0.4 << false;
        QTest::newRow("half below zero rounds away") << u"A320"_qs << -0.5 << -0.5 << false;
        QTest::newRow("below sea level") << u"A320"_qs << -1200.0 << 140.0 << false;
        QTest::newRow("six digits") << u"GLF6"_qs << 123456.0 << 1234.0 << false;
        QTest::newRow("seven digits") << u"GLF6"_qs << 1234567.0 << 12345.0 << true;
        QTest::newRow("largest in range") << u"X"_qs << 9.2e18 << -9.2e18 << false;
        QTest::newRow("out of range") << u"X"_qs << 1e19 << -1e300 << false;
        QTest::newRow("unknown altitude") << u"B77W"_qs << nan << 480.0 << false;
        QTest::newRow("infinite speed") << u"B77W"_qs << 30000.0 << inf << true;
        QTest::newRow("miles per hour") << u"B77W"_qs << 30000.0 << 480.0 << true;
        QTest::newRow("no type") << QString() << 5000.0 << 200.0 << false;
        QTest::newRow("long type wins") << u"AVERYLONGTYPENAME12345"_qs << 5000.0 << 200.0 << false;
    }

    void widthBeforeTheTexts()
    {
        QFETCH(QString, typeCode);
        QFETCH(double, altitude);
        QFETCH(double, speed);
        QFETCH(bool, mph);
        SmoothedAircraft a;
        a.editTexts().typeCode = typeCode;
        a.renderAltFt = altitude;
        a.renderSpeedKts = speed;
        const SpeedUnit unit = mph ? SpeedUnit::mph : SpeedUnit::knots;
        const ScopeTagLayout::Texts texts = ScopeTagLayout::tagTexts(a, false, unit);
        // Exact double equality: the width predicted before the texts exist must match the
        // measured one to the last bit, or a tag could be placed at one width and drawn at
        // another.
        QCOMPARE(ScopeTagLayout::ordinaryTagWidth(a, unit), ScopeTagLayout::tagWidth(texts));
    }

    // Each aircraft's tag image is redrawn in place when its texts or look
    // change: after any such change a warm canvas draws what a fresh one does.
    void tagRedrawnInPlace_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<double>("dpr");
        // Each name's index is the case number the switch in tagRedrawnInPlace acts on, so the
        // list order and the cases must stay in step.
        const std::array<const char *, 6> changes{
            "altitude, same length", "altitude, longer", "speed unit", "type", "followed",
            "tag off and back on"};
        for (double dpr : {1.0, 1.5, 2.0}) {
            for (int change = 0; change < int(changes.size()); ++change)
                QTest::addRow("%s at %g", changes[size_t(change)], dpr) << change << dpr;
        }
    }

    void tagRedrawnInPlace()
    {
        QFETCH(int, change);
        QFETCH(double, dpr);
        RadarScene scene = tagScene();
        RadarScopeCanvas warm;
        // After this render the warm canvas holds a tag image for each aircraft; later renders
        // reuse or redraw those images.
        const QImage first = render(warm, scene, dpr);
        QCOMPARE(warm.lastFrameStats().ordinaryTags, 3);
        switch (change) {
        case 0:
            at(scene, 0).renderAltFt = 12600;
            at(scene, 1).renderSpeedKts = 301;
            break;
        case 1:
            // 12600 keeps the altitude text the same length as before, while 112600 adds a digit,
            // so the tag is drawn wider than its old image.
            at(scene, 0).renderAltFt = 112600;
            break;
        case 2:
            scene.speedUnit = SpeedUnit::mph;
            break;
        case 3:
            at(scene, 2).editTexts().typeCode = QStringLiteral("B77W");
            break;
        case 4:
            follow(scene, 1);
            break;
        case 5:
            // With tags off for one frame, the canvas has to bring the images back. The altitude
            // then changes too, so the second image differs from the first.
            scene.showCompactTags = false;
            render(warm, scene, dpr);
            scene.showCompactTags = true;
            at(scene, 0).renderAltFt = 12700;
            break;
        }
        const QImage second = render(warm, scene, dpr);
        // Makes sure the change shows at all; otherwise matching a fresh canvas would prove
        // nothing about redrawing.
        QVERIFY(second != first);
        RadarScopeCanvas fresh;
        QCOMPARE(second, render(fresh, scene, dpr));

        // And back: the images drawn over in place show the first texts again.
        RadarScene original = tagScene();
        // A newly built scene with the first texts: the warm canvas must draw the first image
        // again after its tag images were drawn over.
        QCOMPARE(render(warm, original, dpr), first);
    }
};

QTEST_MAIN(tst_ScopeTags)
#include "tst_scopetags.moc"
