#include "RadarPalette.h"
#include "RadarProjection.h"
#include "layers/ScopeMapLayer.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <cmath>

namespace {

constexpr QPointF centerPt{300, 300};
constexpr double radiusPx = 280;

RadarProjection projectionAt(double lat, double lon, double radiusMiles)
{
    return {lat, lon, radiusMiles, centerPt, radiusPx};
}

// The window background, the well, then the map layer, as the scope paints them.
QImage render(const RadarProjection &projection, bool withMap = true)
{
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(RadarPalette::windowBg);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath disc;
    disc.addEllipse(centerPt, radiusPx, radiusPx);
    painter.fillPath(disc, RadarPalette::radarWellBg);
    if (withMap)
        ScopeMapLayer::paint(painter, projection);
    return image;
}

QColor pixelAt(const QImage &image, QPointF p)
{
    return image.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));
}

bool insideDisc(int x, int y, double inset)
{
    return std::hypot(x + 0.5 - centerPt.x(), y + 0.5 - centerPt.y()) < radiusPx - inset;
}

} // namespace

class tst_ScopeMapLayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void landAndSeaSidesOfTheCoast_data();
    void landAndSeaSidesOfTheCoast();
    void midOceanDrawsNothing();
    void nothingOutsideTheDisc();
    void acrossTheDateLineNoFillCoversOpenSea_data();
    void acrossTheDateLineNoFillCoversOpenSea();
};

void tst_ScopeMapLayer::landAndSeaSidesOfTheCoast_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("radiusMiles");
    QTest::addColumn<double>("landLat");
    QTest::addColumn<double>("landLon");
    QTest::addColumn<double>("seaLat");
    QTest::addColumn<double>("seaLon");
    // Either side of the Golden Gate, of the Norwegian coast at Bergen and of
    // Viti Levu, at the three scales of the map.
    QTest::newRow("SF, 40 mi") << 37.62 << -122.37 << 40.0 << 37.80 << -122.25 << 37.75 << -122.65;
    QTest::newRow("SF, 2 mi: the bay shore")
        << 37.62 << -122.37 << 2.0 << 37.6 << -122.385 << 37.62 << -122.35;
    QTest::newRow("Bergen, 50 mi") << 60.39 << 5.32 << 50.0 << 60.5 << 6.0 << 60.39 << 4.2;
    QTest::newRow("Fiji, 250 mi") << -17.0 << 180.0 << 250.0 << -17.8 << 178.0 << -19.6 << 179.4;
}

void tst_ScopeMapLayer::landAndSeaSidesOfTheCoast()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, radiusMiles);
    QFETCH(double, landLat);
    QFETCH(double, landLon);
    QFETCH(double, seaLat);
    QFETCH(double, seaLon);
    const RadarProjection projection = projectionAt(lat, lon, radiusMiles);
    const QImage image = render(projection);
    const QColor land = pixelAt(image, projection.project(landLat, landLon));
    const QColor sea = pixelAt(image, projection.project(seaLat, seaLon));
    QCOMPARE(land.rgb(), RadarPalette::mapLand.rgb());
    QCOMPARE(sea.rgb(), RadarPalette::radarWellBg.rgb());
    QVERIFY(land.lightnessF() > sea.lightnessF());
}

void tst_ScopeMapLayer::midOceanDrawsNothing()
{
    for (const double radiusMiles : {2.0, 50.0, 250.0}) {
        const RadarProjection projection = projectionAt(30.0, -140.0, radiusMiles);
        QCOMPARE(render(projection), render(projection, false));
    }
}

void tst_ScopeMapLayer::nothingOutsideTheDisc()
{
    // Land runs far past the rim here: outside the disc the picture is
    // the one without the map.
    const RadarProjection projection = projectionAt(47.0, 8.0, 100.0);
    const QImage with = render(projection), without = render(projection, false);
    QVERIFY(with != without);
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (!insideDisc(x, y, -1.5) && with.pixel(x, y) != without.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 changed").arg(x).arg(y)));
        }
    }
}

void tst_ScopeMapLayer::acrossTheDateLineNoFillCoversOpenSea_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("maxLandShare");
    QTest::addColumn<double>("minLandShare");
    // Fiji's islands cover a few percent of a 250 mile circle; a ring
    // filled the wrong way round the date line would cover most of it.
    QTest::newRow("Fiji on the date line") << -17.0 << 180.0 << 0.08 << 0.01;
    QTest::newRow("Fiji from the east") << -16.8 << -179.2 << 0.08 << 0.01;
    QTest::newRow("Fiji from the west") << -17.5 << 178.6 << 0.08 << 0.01;
    // Chukotka across the date line: land and the Bering Sea both.
    QTest::newRow("Chukotka") << 66.0 << 179.0 << 0.75 << 0.25;
    // Inland Antarctica round the pole and the Ross Ice Shelf's edge: the
    // ring closed round the pole fills the land, not the sea.
    QTest::newRow("South Pole") << -90.0 << 0.0 << 1.0 << 0.999;
    QTest::newRow("Ross Sea by the date line") << -85.0 << 180.0 << 0.9 << 0.6;
    QTest::newRow("North Pole") << 90.0 << 0.0 << 0.0 << 0.0;
}

void tst_ScopeMapLayer::acrossTheDateLineNoFillCoversOpenSea()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, maxLandShare);
    QFETCH(double, minLandShare);
    const QImage image = render(projectionAt(lat, lon, 250.0));
    const QRgb land = RadarPalette::mapLand.rgb();
    int landPixels = 0, discPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!insideDisc(x, y, 2))
                continue;
            ++discPixels;
            landPixels += image.pixel(x, y) == land ? 1 : 0;
        }
    }
    const double share = double(landPixels) / discPixels;
    QVERIFY2(share <= maxLandShare && share >= minLandShare,
             qPrintable(QStringLiteral("land covers %1 of the disc").arg(share)));
}

QTEST_MAIN(tst_ScopeMapLayer)
#include "tst_scopemaplayer.moc"
