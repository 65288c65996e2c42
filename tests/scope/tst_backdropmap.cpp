#include "RadarPalette.h"
#include "RadarScopeCanvas.h"
#include "ScopeCanvasScenes.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>

// The map inside the scope's cached backdrop: under the range rings, renewed
// when the centre moves only while it is shown, and gone when switched off.
class tst_BackdropMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toggleChangesThePictureAndBack();
    void mapFollowsTheCentre();
    void ringsStayOverTheLand();
};

void tst_BackdropMap::toggleChangesThePictureAndBack()
{
    RadarScopeCanvas canvas;
    const QImage on = render(canvas, bayScene(true));
    const QImage off = render(canvas, bayScene(false));
    QVERIFY(on != off);
    QCOMPARE(render(canvas, bayScene(true)), on);
    QCOMPARE(render(canvas, bayScene(false)), off);
    // A fresh canvas draws the same: nothing of the other state lingers.
    RadarScopeCanvas fresh;
    QCOMPARE(render(fresh, bayScene(true)), on);
}

void tst_BackdropMap::mapFollowsTheCentre()
{
    RadarScopeCanvas canvas;
    RadarScene scene = bayScene(true);
    const QImage bay = render(canvas, scene);
    // Mid-ocean the map draws nothing: the picture is the one without it.
    scene.effectiveCenter = LocationPoint{30.0, -140.0, QString()};
    const QImage ocean = render(canvas, scene);
    QVERIFY(ocean != bay);
    scene.showMap = false;
    QCOMPARE(render(canvas, scene), ocean);
}

void tst_BackdropMap::ringsStayOverTheLand()
{
    // On the 10 mile ring, 200 degrees from the centre, lies the coast
    // range south-west of the airport: the ring is drawn over the land there,
    // so its pixel differs from plain land and from the ring over the bare
    // well; a little inside the ring is plain land.
    RadarScopeCanvas canvas;
    RadarScene scene = bayScene(true);
    const QImage on = render(canvas, scene);
    scene.showMap = false;
    const QImage off = render(canvas, scene);
    const double bearing = 200 * M_PI / 180;
    const auto at = [&](double rho) {
        return QPoint(int(std::floor(scene.centerPt.x() + rho * std::sin(bearing))),
                      int(std::floor(scene.centerPt.y() - rho * std::cos(bearing))));
    };
    const double ringPx = 10.0 / scene.radiusMiles * scene.radiusPx;
    QCOMPARE(on.pixel(at(ringPx - 6)), RadarPalette::mapLand.rgb());
    QVERIFY(on.pixel(at(ringPx)) != RadarPalette::mapLand.rgb());
    QVERIFY(on.pixel(at(ringPx)) != off.pixel(at(ringPx)));
}

QTEST_MAIN(tst_BackdropMap)
#include "tst_backdropmap.moc"
