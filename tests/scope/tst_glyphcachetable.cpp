// The glyph cache's table under a budget far too small for what is drawn:
// images are dropped and built again many times over, and every draw must
// still show the picture of its own key. And its images, which leave out the
// transparent margins of the square a glyph is drawn in, draw exactly what
// the whole square draws.

#include "AircraftSilhouettes.h"
#include "DevicePixels.h"
#include "GlyphCache.h"
#include "RadarPalette.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

struct Glyph
{
    AircraftSilhouette silhouette;
    double headingDeg;
    double rotorPhase;
    double scale;
    QColor fill;
};

// Every class at many headings and two scales, each in two fills one after
// the other: several thousand distinct images, in an order that comes back
// to earlier ones.
std::vector<Glyph> glyphs(double scale = 1.0)
{
    std::vector<Glyph> list;
    for (int i = 0; i < 2400; ++i) {
        const int round = i / 800;
        const int k = i % 800 / 2;
        list.push_back(Glyph{AircraftSilhouette::Value(k % 10), k * 7.3 + round * 2.0 - 500,
                             k * 0.37, k % 3 ? scale : scale * 1.25,
                             i % 2 ? RadarPalette::fr24Gold : RadarPalette::fr24Hover});
    }
    return list;
}

QImage drawn(GlyphCache &cache, const Glyph &glyph, double dpr, bool readsPainter)
{
    QImage image(int(64 * dpr), int(64 * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.translate(2.5, 1.25);
    const QPointF at(29.3, 30.6);
    if (readsPainter)
        cache.draw(painter, glyph.silhouette, at, glyph.headingDeg, glyph.rotorPhase, glyph.scale,
                   glyph.fill, RadarPalette::iconStroke);
    else
        cache.draw(painter, GlyphCache::Placement::of(painter, dpr), glyph.silhouette, at,
                   glyph.headingDeg, glyph.rotorPhase, glyph.scale, glyph.fill,
                   RadarPalette::iconStroke);
    return image;
}

// The glyph drawn as the cache draws it, from the whole square it is drawn
// in, with the square's corner on a device pixel.
QImage drawnWhole(const Glyph &glyph, double dpr, QPointF at, QRectF *square)
{
    const int side =
        2 * int(std::ceil(AircraftSilhouettes::extentRadius(glyph.silhouette) * glyph.scale * dpr +
                          1.0));
    QImage whole(side, side, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    whole.setDevicePixelRatio(dpr);
    {
        QPainter painter(&whole);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate(side / (2.0 * dpr), side / (2.0 * dpr));
        const double bucket = std::fmod(std::round(glyph.headingDeg / 2), 180);
        painter.rotate((bucket < 0 ? bucket + 180 : bucket) * 2);
        painter.scale(glyph.scale, glyph.scale);
        AircraftSilhouettes::drawPlaced(painter, glyph.silhouette, 0, glyph.fill,
                                        RadarPalette::iconStroke,
                                        AircraftSilhouettes::Part::airframe);
    }
    QImage image(int(64 * dpr), int(64 * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::black);
    QPainter painter(&image);
    const QPointF corner = DevicePixels::centredCorner(painter, at, side / 2.0, dpr);
    painter.drawImage(corner, whole);
    *square = QRectF(corner, QSizeF(side / dpr, side / dpr));
    return image;
}

} // namespace

class tst_GlyphCacheTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tinyBudgetDrawsEachKeysPicture_data()
    {
        QTest::addColumn<double>("dpr");
        QTest::newRow("ratio 1") << 1.0;
        QTest::newRow("ratio 1.5") << 1.5;
        QTest::newRow("ratio 2") << 2.0;
    }
    void tinyBudgetDrawsEachKeysPicture()
    {
        QFETCH(double, dpr);
        constexpr qint64 tinyBudget = 48 * 1024;
        GlyphCache tiny(tinyBudget);
        qint64 largestImage = 0;
        qsizetype i = 0;
        qsizetype distinct = 0;
        for (const Glyph &glyph : glyphs()) {
            const bool readsPainter = i++ % 2 == 0;
            const qint64 before = tiny.bytesUsed();
            const qsizetype countBefore = tiny.imageCount();
            const QImage actual = drawn(tiny, glyph, dpr, readsPainter);
            if (tiny.imageCount() > countBefore)
                largestImage = std::max(largestImage, tiny.bytesUsed() - before);
            GlyphCache alone; // holds this image only
            const QImage expected = drawn(alone, glyph, dpr, !readsPainter);
            distinct += alone.imageCount();
            QVERIFY2(actual == expected, qPrintable(QStringLiteral("draw %1").arg(i)));
            QVERIFY(tiny.bytesUsed() <= tinyBudget + largestImage);
        }
        QVERIFY(tiny.imageCount() < distinct / 50);

        tiny.clear();
        QCOMPARE(tiny.imageCount(), 0);
        QCOMPARE(tiny.bytesUsed(), 0);
        GlyphCache alone;
        const Glyph first = glyphs().front();
        QCOMPARE(drawn(tiny, first, dpr, false), drawn(alone, first, dpr, false));
        QCOMPARE(tiny.imageCount(), 1);
    }

    void imageDrawsWhatTheWholeSquareDraws_data()
    {
        QTest::addColumn<double>("dpr");
        QTest::newRow("ratio 1") << 1.0;
        QTest::newRow("ratio 1.25") << 1.25;
        QTest::newRow("ratio 2") << 2.0;
    }
    void imageDrawsWhatTheWholeSquareDraws()
    {
        QFETCH(double, dpr);
        GlyphCache cache;
        for (int silhouette = 0; silhouette < 10; ++silhouette) {
            if (silhouette == AircraftSilhouette::helicopter)
                continue; // blades of their own
            for (double heading : {0.0, 33.0, 90.0, 137.0, 224.0, 301.0}) {
                const Glyph glyph{AircraftSilhouette::Value(silhouette), heading, 0, 0.84,
                                  RadarPalette::fr24Gold};
                const QPointF at(31.3 + heading / 100, 29.8);
                QRectF square;
                const QImage expected = drawnWhole(glyph, dpr, at, &square);
                QImage actual(expected.size(), expected.format());
                actual.setDevicePixelRatio(dpr);
                actual.fill(Qt::black);
                QPainter painter(&actual);
                const QRectF drawn = cache.draw(painter, glyph.silhouette, at, glyph.headingDeg, 0,
                                                glyph.scale, glyph.fill, RadarPalette::iconStroke);
                painter.end();
                const QString row =
                    QStringLiteral("silhouette %1 heading %2").arg(silhouette).arg(heading);
                QVERIFY2(actual == expected, qPrintable(row));
                QCOMPARE(drawn, square);
            }
        }
    }

    void imagesInUseOutliveManyDrops()
    {
        // A few glyphs drawn between every new one stay the most recently
        // used: however often the others are dropped, they are found again.
        // Small images, so that the table holds many, and the kept ones come
        // after others, so that their probe sequences cross places emptied.
        GlyphCache cache(64 * 1024);
        const std::vector<Glyph> list = glyphs(0.3);
        const std::vector<Glyph> kept(list.end() - 24, list.end());
        for (size_t k = 0; k + kept.size() < list.size(); ++k) {
            drawn(cache, list[k], 1, false);
            if (k < 100)
                continue;
            const qsizetype count = cache.imageCount();
            const qint64 bytes = cache.bytesUsed();
            for (const Glyph &glyph : kept)
                drawn(cache, glyph, 1, true);
            if (k == 100)
                continue; // drawn the first time
            QCOMPARE(cache.imageCount(), count);
            QCOMPARE(cache.bytesUsed(), bytes);
        }
    }
};

QTEST_MAIN(tst_GlyphCacheTable)
#include "tst_glyphcachetable.moc"
