/*
 * Tests AircraftSilhouettes::draw, which paints one aircraft glyph for a silhouette class at a
 * centre, heading, rotor phase and scale with a fill and an outline colour, and GlyphCache, which
 * draws the same glyphs from stored images. The helpers draw a glyph into a transparent 120 by 120
 * image centred at (60, 60), read pixels there with a tolerance, and turn a screen direction and
 * distance into a point. The tests check that each class stays inside its extent radius and turns
 * clockwise with heading. They also check that the outline scales, that pods over wings are
 * filled, that the painter's state is restored, that the rotor turns with phase, and that the
 * cache matches direct drawing within its byte budget.
 */
#include "AircraftSilhouettes.h"
#include "GlyphCache.h"
#include "RadarPalette.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

namespace {

// The centre of the blank image, leaving 60 pixels on every side for the glyph.
constexpr QPointF origin{60, 60};

QImage blank()
{
    // Starts fully transparent, so any pixel with non-zero alpha was painted by the glyph.
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage glyph(AircraftSilhouette silhouette, double headingDeg, double scale, double rotorPhase = 0,
             QPointF center = origin)
{
    QImage image = blank();
    QPainter painter(&image);
    AircraftSilhouettes::draw(painter, silhouette, center, headingDeg, rotorPhase, scale,
                              RadarPalette::fr24Gold, RadarPalette::iconStroke);
    return image;
}

// Compares all four channels, alpha included, each within the tolerance; the default of 12 lets
// antialiased edges and blending pass.
bool near(QColor actual, QColor expected, int tolerance = 12)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance &&
           std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

// Floors both coordinates to the pixel that holds the point, e.g. (92.7, 60.2) reads pixel (92,
// 60).
QColor at(const QImage &image, QPointF point)
{
    return image.pixelColor(int(std::floor(point.x())), int(std::floor(point.y())));
}

// Pixel a given distance from the origin along a screen direction (0 = up, clockwise).
QPointF along(double directionDeg, double distance, QPointF center = origin)
{
    // Screen y grows downward, so the y offset is subtracted: along(90, 33) is (93, 60) and
    // along(180, 33) is (60, 93).
    const double a = directionDeg * std::numbers::pi / 180;
    return {center.x() + distance * std::sin(a), center.y() - distance * std::cos(a)};
}

// Counts faint antialiased pixels too, since any alpha above zero is counted.
int paintedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

} // namespace

class tst_Silhouettes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyClassDrawsInsideItsExtent_data()
    {
        QTest::addColumn<int>("silhouette");
        // One row per silhouette class, named by its raw value.
        for (AircraftSilhouette s : AircraftSilhouette::allCases)
            QTest::newRow(qPrintable(s.rawValue())) << int(AircraftSilhouette::Value(s));
    }

    void everyClassDrawsInsideItsExtent()
    {
        QFETCH(int, silhouette);
        const AircraftSilhouette s = AircraftSilhouette::Value(silhouette);
        const double scale = 2.0;
        // extentRadius is in glyph units; multiplying by the scale gives pixels, e.g. a radius of
        // 14 at scale 2 allows 28 pixels.
        const double extent = AircraftSilhouettes::extentRadius(s) * scale;
        for (double heading : {0.0, 37.0, 90.0, 211.0}) {
            // A rotor phase of 0.3 keeps helicopter blades off the glyph axes, so a rotated blade
            // tip is checked as well.
            const QImage image = glyph(s, heading, scale, 0.3);
            QVERIFY2(paintedPixels(image) > 150, "the class draws a shape");
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) == 0)
                        continue;
                    // Measures from the pixel's centre; the extra 1.5 pixels allowed below leave
                    // room for antialiasing past the exact outline.
                    const double d = std::hypot(x + 0.5 - origin.x(), y + 0.5 - origin.y());
                    QVERIFY2(d <= extent + 1.5, qPrintable(QStringLiteral("pixel %1,%2 at %3 > %4")
                                                               .arg(x)
                                                               .arg(y)
                                                               .arg(d)
                                                               .arg(extent)));
                }
            }
        }
    }

    // The narrowbody's nose lies 12.6 units ahead: at scale 3 a point 33 points
    // ahead is fuselage, the same distance behind the nose direction is not.
    void headingTurnsClockwise_data()
    {
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("noseDirection");
        QTest::newRow("0 up") << 0.0 << 0.0;
        QTest::newRow("90 right") << 90.0 << 90.0;
        QTest::newRow("180 down") << 180.0 << 180.0;
        QTest::newRow("450 like 90") << 450.0 << 90.0;
        QTest::newRow("-90 left") << -90.0 << 270.0;
    }

    void headingTurnsClockwise()
    {
        QFETCH(double, heading);
        QFETCH(double, noseDirection);
        const QImage image = glyph(AircraftSilhouette::narrowbody, heading, 3.0);
        // At scale 3 the 33 pixels are 11 glyph units, short of the nose at 12.6, so they land on
        // the fuselage. Headings 450 and -90 must point like 90 and 270.
        QVERIFY(near(at(image, along(noseDirection, 33)), RadarPalette::fr24Gold));
        // The right wing at 8 units out lies between 0.3 and 2.8 units behind the origin.
        QVERIFY(near(
            at(image, along(noseDirection + 90, 24) + (along(noseDirection + 180, 4.7) - origin)),
            RadarPalette::fr24Gold, 40));
        // No fuselage 90 degrees off the nose at that distance, ahead of the wing.
        QVERIFY(
            qAlpha(at(image, along(noseDirection + 90, 30) + (along(noseDirection, 15) - origin))
                       .rgba()) == 0);
    }

    // The outline is in glyph units: at scale 4 the narrowbody's 1.0 outline is
    // 4 points wide, centred on the fuselage edge (x = ±1.5 near y = 5).
    void outlineWidthScales()
    {
        const QImage image = glyph(AircraftSilhouette::narrowbody, 0, 4.0);
        // Glyph y = 5 lies behind the origin at heading 0, so it is 20 pixels below; the extra 0.5
        // puts the sample on row 80.
        const double y = origin.y() + 5 * 4 + 0.5;
        // One pixel off the axis is 0.25 units, inside the fuselage, so it shows the fill colour.
        QVERIFY(near(image.pixelColor(int(origin.x()) + 1, int(y)), RadarPalette::fr24Gold));
        // The 1.0-unit outline centred on the edge at 1.5 units spans 1.0 to 2.0 units, which is
        // pixels 64 to 68. Pixel 65 is outline, and pixel 70, at 2.5 units, is past it.
        QVERIFY(near(image.pixelColor(int(origin.x()) + 5, int(y)), RadarPalette::iconStroke));
        QCOMPARE(qAlpha(image.pixel(int(origin.x()) + 10, int(y))), 0);
    }

    // A pod or nacelle that overlaps the wing runs the same way as the outline,
    // so the non-zero rule fills the overlap: the middle of the pod, inside the
    // wing, is fill colour, not a hole.
    void podOverWingIsFilled_data()
    {
        QTest::addColumn<int>("silhouette");
        QTest::addColumn<QPointF>("glyphPoint");
        QTest::newRow("heavyQuad inner pod")
            << int(AircraftSilhouette::heavyQuad) << QPointF(-5.225, -0.6);
        QTest::newRow("widebody pod") << int(AircraftSilhouette::widebody) << QPointF(5.4, -0.4);
        QTest::newRow("narrowbody pod")
            << int(AircraftSilhouette::narrowbody) << QPointF(4.725, -0.6);
        QTest::newRow("turboprop nacelle")
            << int(AircraftSilhouette::turboprop) << QPointF(-4.425, -1.1);
    }

    void podOverWingIsFilled()
    {
        QFETCH(int, silhouette);
        QFETCH(QPointF, glyphPoint);
        const double scale = 6.0;
        const QImage image = glyph(AircraftSilhouette::Value(silhouette), 0, scale);
        // At heading 0 glyph axes match screen axes, so the pixel is origin plus point times
        // scale, e.g. (-5.225, -0.6) at scale 6 reads pixel (28, 56).
        QVERIFY(near(at(image, origin + glyphPoint * scale), RadarPalette::fr24Gold));
    }

    void painterStateUntouched()
    {
        QImage image = blank();
        QPainter painter(&image);
        // A translation, pen and brush are set before drawing so the test can see that draw
        // restores each of them.
        painter.translate(3, 4);
        const QPen pen(Qt::red, 3);
        painter.setPen(pen);
        painter.setBrush(Qt::blue);
        const QTransform before = painter.transform();
        AircraftSilhouettes::draw(painter, AircraftSilhouette::helicopter, QPointF(20, 20), 33, 1.0,
                                  1.5, RadarPalette::fr24HeliGold, RadarPalette::iconStroke);
        AircraftSilhouettes::draw(painter, AircraftSilhouette::heavyQuad, QPointF(80, 80), 120, 0,
                                  1.0, RadarPalette::fr24Gold, RadarPalette::iconStroke);
        QCOMPARE(painter.transform(), before);
        QCOMPARE(painter.pen(), pen);
        QCOMPARE(painter.brush().color(), QColor(Qt::blue));
        painter.end();

        // The second glyph sits exactly where a lone call puts it.
        QImage lone = blank();
        {
            QPainter p(&lone);
            p.translate(3, 4);
            AircraftSilhouettes::draw(p, AircraftSilhouette::heavyQuad, QPointF(80, 80), 120, 0,
                                      1.0, RadarPalette::fr24Gold, RadarPalette::iconStroke);
        }
        // The second glyph's centre is (83, 84) after the translation; the 30 by 30 region from
        // (70, 70) covers it in both images.
        QCOMPARE(image.copy(70, 70, 30, 30), lone.copy(70, 70, 30, 30));
    }

    // Blades along the glyph axes at phase 0, the same cross at π/2, turned at π/4.
    void helicopterRotorTurns()
    {
        const double scale = 3.0;
        const QImage phase0 = glyph(AircraftSilhouette::helicopter, 0, scale, 0);
        const QImage quarter =
            glyph(AircraftSilhouette::helicopter, 0, scale, std::numbers::pi / 2);
        const QImage eighth = glyph(AircraftSilhouette::helicopter, 0, scale, std::numbers::pi / 4);
        // At heading 0 the mast sits 1.4 units ahead of the origin, which is up on screen, and the
        // blade tip 8 units to its right.
        const QPointF mast(origin.x(), origin.y() - 1.4 * scale);
        const QPointF bladeTip(mast.x() + 8 * scale, mast.y());
        QVERIFY(near(at(phase0, bladeTip), RadarPalette::fr24Gold));
        // At π/4 the blades have turned away from the tip pixel, so it must no longer match the
        // fill colour closely.
        QVERIFY(!near(at(eighth, bladeTip), RadarPalette::fr24Gold, 40));
        QCOMPARE(qAlpha(at(eighth, bladeTip).rgba()) > 0, true); // the rotor disc is there
        // A quarter turn maps the cross of blades onto itself, so at most nine pixels may differ
        // by more than 3 in any channel.
        int differing = 0;
        for (int y = 0; y < phase0.height(); ++y)
            for (int x = 0; x < phase0.width(); ++x)
                differing += !near(phase0.pixelColor(x, y), quarter.pixelColor(x, y), 3);
        QVERIFY2(differing < 10, qPrintable(QString::number(differing)));
    }

    // The cached glyph is the same picture: compare against a direct draw.
    void glyphCacheMatchesDirectDrawing_data()
    {
        QTest::addColumn<int>("silhouette");
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("rotorPhase");
        QTest::newRow("heavyQuad 90") << int(AircraftSilhouette::heavyQuad) << 90.0 << 0.0;
        QTest::newRow("narrowbody 213") << int(AircraftSilhouette::narrowbody) << 213.0 << 0.0;
        QTest::newRow("helicopter 40, rotor 1.1")
            << int(AircraftSilhouette::helicopter) << 40.0 << 1.1;
        QTest::newRow("glider -30") << int(AircraftSilhouette::glider) << -30.0 << 0.0;
    }

    void glyphCacheMatchesDirectDrawing()
    {
        QFETCH(int, silhouette);
        QFETCH(double, heading);
        QFETCH(double, rotorPhase);
        const AircraftSilhouette s = AircraftSilhouette::Value(silhouette);
        const QImage direct = glyph(s, heading, 2.0, rotorPhase);
        QImage cached = blank();
        GlyphCache cache;
        {
            QPainter painter(&cached);
            cache.draw(painter, s, origin, heading, rotorPhase, 2.0, RadarPalette::fr24Gold,
                       RadarPalette::iconStroke);
        }
        // Same painted area to within a thin rim, and matching colour in the body.
        const int directCount = paintedPixels(direct);
        const int cachedCount = paintedPixels(cached);
        // The painted areas may differ by less than a tenth of the direct count, the thin rim a
        // scaled image can add or lose.
        QVERIFY2(std::abs(directCount - cachedCount) < directCount / 10,
                 qPrintable(QStringLiteral("%1 vs %2").arg(directCount).arg(cachedCount)));
        int strongMismatch = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x)
                strongMismatch += !near(direct.pixelColor(x, y), cached.pixelColor(x, y), 160);
        QVERIFY2(strongMismatch < 25, qPrintable(QString::number(strongMismatch)));
        // The draw must have gone through the cache, so it holds at least one image.
        QVERIFY(cache.imageCount() >= 1);
    }

    void glyphCacheStaysWithinBudget()
    {
        // A budget of 256 KiB for all the stored images.
        GlyphCache cache(256 * 1024);
        QImage image = blank();
        QPainter painter(&image);
        // 180 headings, 0 to 358 in steps of 2, each asked once.
        for (int heading = 0; heading < 360; heading += 2)
            cache.draw(painter, AircraftSilhouette::heavyQuad, origin, heading, 0, 1.0,
                       RadarPalette::fr24Gold, RadarPalette::iconStroke);
        QVERIFY(cache.bytesUsed() <= 256 * 1024);
        // Many headings are held at once while the byte count stays within the budget.
        QVERIFY(cache.imageCount() > 10);
        // A repeat hits the cache.
        const auto count = cache.imageCount();
        // Heading 358 was the last one drawn in the loop, so drawing it again must reuse the
        // stored image and add none.
        cache.draw(painter, AircraftSilhouette::heavyQuad, origin, 358, 0, 1.0,
                   RadarPalette::fr24Gold, RadarPalette::iconStroke);
        QCOMPARE(cache.imageCount(), count);
    }
};

// The glyphs are painted with QPainter on QImage, so a full application object is created rather
// than a GUI-less one.
QTEST_MAIN(tst_Silhouettes)
#include "tst_silhouettes.moc"
