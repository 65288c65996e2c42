// The busiest frames have the aircraft layer's copies drawn in bands of rows
// on several threads: the picture must be the one drawn in one piece.

#include "GlyphCache.h"
#include "ScopeBlitList.h"
#include "ScopeCanvasScenes.h"

#include <QTest>
#include <QThreadPool>

namespace {

// Enough aircraft for bands, crowded around the centre so that glyphs, rings
// and tags cross the bands' edges; a few of each kind of ring and tag.
RadarScene crowdedScene(int frame, double dpr)
{
    RadarScene scene = baseScene(60);
    scene.showCompactTags = true;
    const int count = int(RadarScopeCanvas::bandedFrom) + 500;
    for (int i = 0; i < count; ++i) {
        const double angle = i * 2.399963 + frame * 0.01;
        const double r = 58 * std::sqrt((i + 0.5) / count);
        PositionedAircraft entry =
            aircraft(QString::number(i), r * std::cos(angle), r * std::sin(angle),
                     std::fmod(i * 37.0 + frame * 3, 360),
                     i % 9 == 0 ? AircraftSilhouette::helicopter : AircraftSilhouette::narrowbody);
        entry.aircraft.renderAltFt = 500 + 40 * i + 25 * frame;
        entry.aircraft.rotorPhase = frame * 0.4 + i;
        entry.watched = i % 97 == 5;
        if (i % 131 == 7)
            entry.aircraft.editTexts().emergency = QStringLiteral("7700");
        scene.visible.append(entry);
    }
    scene.hoveredAircraftID = QStringLiteral("12");
    scene.followedAircraftID = QStringLiteral("40");
    scene.canvasSize = QSizeF(600 + dpr, 600); // an odd number of device rows at 1.5
    return scene;
}

} // namespace

class tst_ScopeBands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bandsDrawTheSamePicture_data()
    {
        QTest::addColumn<double>("dpr");
        QTest::addColumn<int>("bands");
        QTest::addColumn<int>("format");
        QTest::newRow("ratio 1, 2 bands") << 1.0 << 2 << int(QImage::Format_RGB32);
        QTest::newRow("ratio 1, 4 bands, alpha")
            << 1.0 << 4 << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("ratio 1.5, 3 bands") << 1.5 << 3 << int(QImage::Format_RGB32);
        QTest::newRow("ratio 2, 4 bands") << 2.0 << 4 << int(QImage::Format_RGB32);
    }
    void bandsDrawTheSamePicture()
    {
        QFETCH(double, dpr);
        QFETCH(int, bands);
        QFETCH(int, format);
        QThreadPool pool;
        pool.setMaxThreadCount(bands - 1);
        RadarScopeCanvas banded;
        banded.setBands(&pool, bands);
        RadarScopeCanvas whole;
        for (int frame = 0; frame < 3; ++frame) {
            const RadarScene scene = crowdedScene(frame, dpr);
            const QImage expected = render(whole, scene, dpr, QImage::Format(format));
            const QImage actual = render(banded, scene, dpr, QImage::Format(format));
            QCOMPARE(actual, expected);
            QCOMPARE(banded.lastFrameStats().glyphs, whole.lastFrameStats().glyphs);
            QCOMPARE(banded.lastFrameStats().ordinaryTags, whole.lastFrameStats().ordinaryTags);
            QCOMPARE(banded.lastFrameStats().alertTags, whole.lastFrameStats().alertTags);
            QVERIFY(banded.lastFrameStats().followedTag);
        }
    }

    void glyphsDroppedMidFrameAreStillDrawn()
    {
        // A glyph cache far too small for the frame drops images while the
        // frame's copies are put off: the list keeps its own shares of them
        // first, so the picture is still the one drawn copy by copy (and no
        // copy reads a dropped image, or one built in its place).
        constexpr qint64 tinyBudget = 64 * 1024;
        const auto drawGlyphs = [](QImage &target, ScopeBlitList *defer) {
            GlyphCache cache(tinyBudget);
            QPainter painter(&target);
            for (int i = 0; i < 400; ++i) {
                const QPointF at(20 + (i * 37) % 560, 20 + (i * 53) % 360);
                cache.draw(painter,
                           i % 5 ? AircraftSilhouette::narrowbody : AircraftSilhouette::helicopter,
                           at, i * 7.0, i * 0.3, 1.0, RadarPalette::fr24Gold,
                           RadarPalette::iconStroke, defer);
            }
            if (defer)
                defer->end(); // while the cache's images are there
            QVERIFY(cache.bytesUsed() <= tinyBudget + 64 * 1024);
        };
        QImage expected(600, 400, QImage::Format_RGB32);
        expected.fill(Qt::black);
        drawGlyphs(expected, nullptr);

        QImage actual(600, 400, QImage::Format_RGB32);
        actual.fill(Qt::black);
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        ScopeBlitList list;
        list.begin(actual, 3, &pool);
        drawGlyphs(actual, &list);
        QCOMPARE(actual, expected);
    }
};

QTEST_MAIN(tst_ScopeBands)
#include "tst_scopebands.moc"
