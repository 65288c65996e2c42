// The scope drawn on its own thread: the pictures are the canvas's own, a
// drawn-ahead frame tick shows the previous tick's picture, and what must show
// at once (size, radius, map) still does.

#include "RadarScopeView.h"
#include "ScopeCanvasScenes.h"
#include "ScopeFrameRenderer.h"
#include "ViewModelHarness.h"

#include <QApplication>
#include <QTest>

namespace {

ScopeFrameRenderer::Target targetFor(const RadarScene &scene, double dpr)
{
    ScopeFrameRenderer::Target target;
    target.dpr = dpr;
    target.pixels = QSize(int(std::ceil(scene.canvasSize.width() * dpr)),
                          int(std::ceil(scene.canvasSize.height() * dpr)));
    return target;
}

RadarScene busyScene(int frame)
{
    RadarScene scene = baseScene();
    scene.showCompactTags = true;
    for (int i = 0; i < 40; ++i) {
        const double angle = i * 0.7 + frame * 0.05;
        PositionedAircraft entry =
            aircraft(QString::number(i), 15 * std::cos(angle) * (i % 7) / 6,
                     15 * std::sin(angle) * (i % 5) / 4, i * 9.0 + frame,
                     i % 6 ? AircraftSilhouette::narrowbody : AircraftSilhouette::helicopter);
        entry.aircraft.renderAltFt = 1000 + 250 * i + frame; // the tags change every frame
        entry.aircraft.rotorPhase = frame * 0.3;
        scene.visible.append(entry);
    }
    scene.hoveredAircraftID = QStringLiteral("3");
    return scene;
}

// A scope on a view model whose frames the test runs.
struct ScopeHarness
{
    explicit ScopeHarness(bool drawsAhead)
    {
        scope = std::make_unique<RadarScopeView>(*h.model);
        scope->setDrawsAhead(drawsAhead);
        scope->resize(500, 400);
        scope->show();
        QVERIFY(QTest::qWaitForWindowExposed(scope.get()));
        scope->repaint();
    }
    // One frame: the frame tick, then its paint.
    void frame()
    {
        h.frame();
        scope->repaint();
    }

    ViewModelHarness h{0, 0, 30};
    std::unique_ptr<RadarScopeView> scope;
};

} // namespace

class tst_ScopeDrawAhead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesAreTheCanvasPictures_data()
    {
        QTest::addColumn<double>("dpr");
        QTest::addColumn<int>("format");
        QTest::newRow("ratio 1, with alpha") << 1.0 << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("ratio 1, opaque") << 1.0 << int(QImage::Format_RGB32);
        QTest::newRow("ratio 1.5") << 1.5 << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("ratio 2, opaque") << 2.0 << int(QImage::Format_RGB32);
    }
    void framesAreTheCanvasPictures()
    {
        // Frame after frame, with tags, glyphs and rotors changing, the
        // renderer's pictures are those of a canvas drawn on this thread.
        QFETCH(double, dpr);
        QFETCH(int, format);
        ScopeFrameRenderer renderer;
        RadarScopeCanvas direct;
        for (int frame = 0; frame < 6; ++frame) {
            const RadarScene scene = busyScene(frame);
            ScopeFrameRenderer::Target target = targetFor(scene, dpr);
            target.format = QImage::Format(format);
            renderer.start(scene, target);
            QVERIFY(renderer.inFlight());
            const ScopeFrameRenderer::Frame &done = renderer.finish();
            QVERIFY(!renderer.inFlight());
            QCOMPARE(done.serial, quint64(frame + 1));
            QVERIFY(done.target == target);
            QCOMPARE(done.image.format(), QImage::Format(format));
            QCOMPARE(done.image.devicePixelRatio(), dpr);

            QCOMPARE(done.image, render(direct, scene, dpr, QImage::Format(format)));
            QCOMPARE(renderer.lastFrameStats().glyphs, direct.lastFrameStats().glyphs);
            QCOMPARE(renderer.lastFrameStats().ordinaryTags, direct.lastFrameStats().ordinaryTags);
        }
    }

    void finishWithoutAFrameInFlightKeepsTheNewest()
    {
        ScopeFrameRenderer renderer;
        QVERIFY(renderer.finish().image.isNull());
        const RadarScene scene = busyScene(0);
        renderer.start(scene, targetFor(scene, 1));
        const QImage first = renderer.finish().image;
        QCOMPARE(renderer.finish().image, first);
        QCOMPARE(renderer.finish().serial, quint64(1));
        // A second start waits for nothing; a start over a frame in flight
        // finishes that one first.
        renderer.start(busyScene(1), targetFor(scene, 1));
        renderer.start(busyScene(2), targetFor(scene, 2));
        QCOMPARE(renderer.finish().serial, quint64(3));
        QCOMPARE(renderer.finish().image.devicePixelRatio(), 2.0);
    }

    void drawnAheadTickShowsThePreviousTick()
    {
        // Aircraft arrive between two ticks: a scope drawing ahead shows
        // them one tick later than one that does not; after that both show
        // the same pictures.
        ScopeHarness ahead(true);
        ScopeHarness exact(false);
        for (ScopeHarness *s : {&ahead, &exact}) {
            s->frame();
            QCOMPARE(s->scope->lastFrameStats().glyphs, 0);
            s->h.track({testObservation(QStringLiteral("a1"), 0, 0, 5, 0),
                        testObservation(QStringLiteral("a2"), 0, 0, -5, 3),
                        testObservation(QStringLiteral("a3"), 0, 0, 2, -8)});
            s->frame();
        }
        QCOMPARE(ahead.scope->lastFrameStats().glyphs, 0);
        QCOMPARE(exact.scope->lastFrameStats().glyphs, 3);
        ahead.frame();
        exact.frame();
        QCOMPARE(ahead.scope->lastFrameStats().glyphs, 3);
        // A paint that is not a frame's waits for the frame being drawn: a
        // picture taken now is the current state's, as without drawing ahead.
        QCOMPARE(ahead.scope->grab().toImage(), exact.scope->grab().toImage());
    }

    void radiusAndSizeShowAtOnce()
    {
        ScopeHarness ahead(true);
        ScopeHarness exact(false);
        for (ScopeHarness *s : {&ahead, &exact}) {
            s->h.track({testObservation(QStringLiteral("a1"), 0, 0, 5, 0)});
            s->frame();
            s->frame();
            s->h.model->setRadiusMiles(10);
            s->scope->repaint();
        }
        QCOMPARE(ahead.scope->grab().toImage(), exact.scope->grab().toImage());
        for (ScopeHarness *s : {&ahead, &exact}) {
            s->scope->resize(420, 380);
            s->scope->repaint();
            s->frame();
        }
        QCOMPARE(ahead.scope->grab().toImage().size(), QSize(420, 380));
        QCOMPARE(ahead.scope->grab().toImage(), exact.scope->grab().toImage());
    }
};

QTEST_MAIN(tst_ScopeDrawAhead)
#include "tst_scopedrawahead.moc"
