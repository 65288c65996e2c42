#include "RadarPalette.h"
#include "RadarScopeCanvas.h"
#include "ScopeCanvasScenes.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>

// The still picture under the aircraft (map, user's position) follows a
// moving centre, as when the scope is locked on an aircraft: it is drawn
// again once the centre moved by a device pixel on screen, and kept for
// smaller steps, which no one could see.
class tst_BackdropCentre : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void redrawnOnceMovedByADevicePixel_data();
    void redrawnOnceMovedByADevicePixel();
};

namespace {

// The bay scene with the user's position on it.
RadarScene withUserScene(bool showMap)
{
    RadarScene s = bayScene(showMap);
    s.userLocation = LocationPoint{37.70, -122.30, QString()};
    return s;
}

// Moves the centre east by the given number of device pixels.
void moveEast(RadarScene &scene, double devicePixels, double dpr)
{
    const double miles = devicePixels / dpr * scene.radiusMiles / scene.radiusPx;
    scene.effectiveCenter.lon +=
        miles / (milesPerDegree * std::cos(scene.effectiveCenter.lat * M_PI / 180));
}

} // namespace

void tst_BackdropCentre::redrawnOnceMovedByADevicePixel_data()
{
    QTest::addColumn<bool>("showMap");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("redrawn");
    for (bool map : {true, false}) {
        for (double dpr : {1.0, 2.0}) {
            const char *layer = map ? "map" : "user only";
            QTest::addRow("%s %g: 0.4 px kept", layer, dpr) << map << dpr << 0.4 << 1 << false;
            QTest::addRow("%s %g: 0.8 px kept", layer, dpr) << map << dpr << 0.8 << 1 << false;
            QTest::addRow("%s %g: 1.3 px redrawn", layer, dpr) << map << dpr << 1.3 << 1 << true;
            QTest::addRow("%s %g: 4 px redrawn", layer, dpr) << map << dpr << 4.0 << 1 << true;
            // Small steps add up against the centre the picture was drawn for.
            QTest::addRow("%s %g: 3 x 0.45 px redrawn", layer, dpr)
                << map << dpr << 0.45 << 3 << true;
        }
    }
}

void tst_BackdropCentre::redrawnOnceMovedByADevicePixel()
{
    QFETCH(bool, showMap);
    QFETCH(double, dpr);
    QFETCH(double, step);
    QFETCH(int, steps);
    QFETCH(bool, redrawn);
    RadarScene scene = withUserScene(showMap);
    RadarScopeCanvas canvas;
    const QImage before = render(canvas, scene, dpr);
    QImage after;
    for (int i = 0; i < steps; ++i) {
        moveEast(scene, step, dpr);
        after = render(canvas, scene, dpr);
    }
    RadarScopeCanvas fresh;
    const QImage exact = render(fresh, scene, dpr);
    QVERIFY(exact != before); // the move shows when drawn afresh
    if (redrawn)
        QCOMPARE(after, exact);
    else
        QCOMPARE(after, before);
}

QTEST_MAIN(tst_BackdropCentre)
#include "tst_backdropcentre.moc"
