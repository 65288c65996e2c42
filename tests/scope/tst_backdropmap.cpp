#include "RadarPalette.h"
#include "RadarScopeCanvas.h"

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

namespace {

RadarScene bayScene(bool showMap)
{
    RadarScene s;
    s.canvasSize = QSizeF(640, 480);
    const ScopeGeometry geometry = ScopeGeometry::forSize(s.canvasSize);
    s.centerPt = geometry.centerPt;
    s.radiusPx = geometry.radiusPx;
    s.background = RadarPalette::windowBg;
    s.radiusMiles = 40;
    s.effectiveCenter = LocationPoint{37.62, -122.37, QString()};
    s.showAirports = false;
    s.showMap = showMap;
    return s;
}

QImage draw(RadarScopeCanvas &canvas, const RadarScene &scene)
{
    QImage image(scene.canvasSize.toSize(), QImage::Format_RGB32);
    QPainter painter(&image);
    canvas.drawRadarCanvas(painter, scene);
    return image;
}

} // namespace

void tst_BackdropMap::toggleChangesThePictureAndBack()
{
    RadarScopeCanvas canvas;
    const QImage on = draw(canvas, bayScene(true));
    const QImage off = draw(canvas, bayScene(false));
    QVERIFY(on != off);
    QCOMPARE(draw(canvas, bayScene(true)), on);
    QCOMPARE(draw(canvas, bayScene(false)), off);
    // A fresh canvas draws the same: nothing of the other state lingers.
    RadarScopeCanvas fresh;
    QCOMPARE(draw(fresh, bayScene(true)), on);
}

void tst_BackdropMap::mapFollowsTheCentre()
{
    RadarScopeCanvas canvas;
    RadarScene scene = bayScene(true);
    const QImage bay = draw(canvas, scene);
    // Mid-ocean the map draws nothing: the picture is the one without it.
    scene.effectiveCenter = LocationPoint{30.0, -140.0, QString()};
    const QImage ocean = draw(canvas, scene);
    QVERIFY(ocean != bay);
    scene.showMap = false;
    QCOMPARE(draw(canvas, scene), ocean);
}

void tst_BackdropMap::ringsStayOverTheLand()
{
    // On the 10 mile ring, 200 degrees from the centre, lies the coast
    // range south-west of the airport: the ring is drawn over the land there,
    // so its pixel differs from plain land and from the ring over the bare
    // well; a little inside the ring is plain land.
    RadarScopeCanvas canvas;
    RadarScene scene = bayScene(true);
    const QImage on = draw(canvas, scene);
    scene.showMap = false;
    const QImage off = draw(canvas, scene);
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
