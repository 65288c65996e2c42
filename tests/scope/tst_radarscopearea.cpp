/*
 * Builds a real RadarScopeArea on a RadarViewModel, with a fixed clock, a feed whose requests
 * never finish and a manually driven scheduler. Aircraft are put straight into the model's
 * kinematics, and synthetic mouse, wheel and leave events are sent to the scope region. The tests
 * then read the model's hover, follow and radius state, the footer labels and grabbed pixels.
 * Harness fixes the geometry all the point arithmetic relies on: an 800 × 600 scope centred at
 * (400, 300) with a 30-mile radius drawn as 266 points, and the user at latitude 0, longitude 0.
 */
#include "RadarCLIOptions.h"
#include "RadarPalette.h"
#include "RadarScheduler.h"
#include "RadarScopeArea.h"
#include "RadarViewModel.h"
#include "TestAirports.h"

#include <QApplication>
#include <QLabel>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

namespace {

class FixedClock final : public MediaClock
{
public:
    // Returns 1000, the same time used for observedAt and for ingest, so the clock and the data
    // agree.
    double now() const override { return 1000.0; }
};

// A feed that never answers: the test puts aircraft into the engine itself.
class SilentFeed final : public FlightFeed
{
public:
    QFuture<LiveFeedResult> fetchLiveAircraft(double, double, double, double) override
    {
        return pending<LiveFeedResult>();
    }
    QFuture<std::optional<FollowedFlightDetails>>
    fetchFollowedFlightDetails(const QString &) override
    {
        return pending<std::optional<FollowedFlightDetails>>();
    }
    QFuture<LocationPoint> resolveUserLocation() override { return pending<LocationPoint>(); }

private:
    // Each promise is started but never finished, and its shared_ptr is kept in m_keep. A QPromise
    // destroyed before finish() cancels its future, so keeping it alive keeps the future pending
    // for the whole test.
    template<typename T> QFuture<T> pending()
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        m_keep.append(std::shared_ptr<void>(promise));
        return promise->future();
    }
    // The type-erased shared_ptr<void> lets promises of different result types share one list.
    QList<std::shared_ptr<void>> m_keep;
};

// The scope region is 800 x 600: centre (400, 300), radius 266 points.
// At 30 miles, 8.87 points per mile; on the equator a degree is 69.09 miles.
constexpr double milesPerDegree = 69.0934;
// 266 / 30 ≈ 8.867 points per mile.
constexpr double pointsPerMile = 266.0 / 30.0;

// This inverts the scope projection at the equator, where a degree of latitude and of longitude
// are the same length. For example, 100 points east is 100 / 8.867 ≈ 11.28 miles, which is about
// 0.1632 degrees of longitude.
LiveAircraftObservation observation(const QString &id, double eastPoints, double northPoints)
{
    LiveAircraftObservation o;
    o.id = id;
    o.lat = northPoints / pointsPerMile / milesPerDegree;
    o.lon = eastPoints / pointsPerMile / milesPerDegree;
    o.altitudeFt = 12000;
    o.groundSpeedKts = 300;
    o.trackDeg = 90;
    o.typeCode = QStringLiteral("A320");
    o.observedAt = 1000.0;
    return o;
}

struct Harness
{
    Harness()
    {
        RadarCLIOptions options;
        options.customLat = 0;
        options.customLon = 0;
        options.initialMiles = 30;
        model = std::make_unique<RadarViewModel>(options, feed, TestAirports::bundled(), clock,
                                                 scheduler, [](const QString &) {});
        area = std::make_unique<RadarScopeArea>(*model);
        area->resize(800, 627); // scope 600 high above the divider and footer
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));
        // Guards the geometry: every point used in these tests assumes this 800 × 600 region.
        QCOMPARE(area->scopeRegion()->size(), QSize(800, 600));
    }
    void addAircraft(const QList<LiveAircraftObservation> &list)
    {
        // The ingest time matches the clock's now().
        model->kinematics().ingest(list, 1000.0);
    }
    QWidget *scope() const { return area->scopeRegion(); }

    FixedClock clock;
    SilentFeed feed;
    ManualRadarScheduler scheduler;
    std::unique_ptr<RadarViewModel> model;
    std::unique_ptr<RadarScopeArea> area;
};

void moveTo(QWidget *widget, QPointF point)
{
    // A move with no button held, sent synchronously, so the scope has handled it before the model
    // is read.
    QMouseEvent event(QEvent::MouseMove, point, widget->mapToGlobal(point), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

bool sendWheel(QWidget *widget, QPointF point, QPoint pixelDelta, QPoint angleDelta)
{
    // The result is whether the scope accepted the event, which lets a test see that a horizontal
    // scroll is passed on.
    QWheelEvent event(point, widget->mapToGlobal(point), pixelDelta, angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

} // namespace

class tst_RadarScopeArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hoverTracksThePointer()
    {
        Harness h;
        h.addAircraft({observation(QStringLiteral("AAAAAA"), 100, 0)}); // at (500, 300)
        QCOMPARE(h.model->visibleAircraft().size(), 1);
        // The pointer is 12 points from the glyph at (500, 300) and hovers it. At 17 points it
        // does not.
        moveTo(h.scope(), QPointF(512, 300));
        QCOMPARE(h.model->hoveredAircraftID(), std::optional<QString>(u"AAAAAA"_qs));
        moveTo(h.scope(), QPointF(517, 300));
        QCOMPARE(h.model->hoveredAircraftID(), std::optional<QString>());
        // 8 points outside the rim still counts as over the scope; 9 does not.
        h.addAircraft({observation(QStringLiteral("BBBBBB"), 262, 0)});
        // BBBBBB sits at x = 662, inside the rim at 666. The pointer is 12 points from it here and
        // 13 on the next move.
        moveTo(h.scope(), QPointF(400 + 266 + 8, 300));
        QCOMPARE(h.model->hoveredAircraftID(), std::optional<QString>(u"BBBBBB"_qs));
        moveTo(h.scope(), QPointF(400 + 266 + 9, 300));
        QCOMPARE(h.model->hoveredAircraftID(), std::optional<QString>());
        // Leaving the region clears the hover.
        moveTo(h.scope(), QPointF(512, 300));
        // The pointer was over AAAAAA just before, so the hover is cleared only by the Leave
        // event.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(h.scope(), &leave);
        QCOMPARE(h.model->hoveredAircraftID(), std::optional<QString>());
    }

    void clickFollowsAndUnfollows()
    {
        Harness h;
        h.addAircraft({observation(QStringLiteral("AAAAAA"), 100, 0)});
        // A click 17 points away still follows, although a hover at the same distance missed, so
        // clicks reach further than hover.
        QTest::mouseClick(h.scope(), Qt::LeftButton, {}, QPoint(517, 300)); // 17 away
        QCOMPARE(h.model->followedAircraftID(), std::optional<QString>(u"AAAAAA"_qs));
        // Clicking the followed aircraft again toggles the follow off.
        QTest::mouseClick(h.scope(), Qt::LeftButton, {}, QPoint(500, 300));
        QCOMPARE(h.model->followedAircraftID(), std::optional<QString>());
        // A drag of more than 10 points is not a click.
        QTest::mousePress(h.scope(), Qt::LeftButton, {}, QPoint(500, 300));
        // The release is 11 points from the press, so it is not a click. The press at 490 with
        // release at 500 below moves exactly 10 and still counts.
        QTest::mouseRelease(h.scope(), Qt::LeftButton, {}, QPoint(511, 300));
        QCOMPARE(h.model->followedAircraftID(), std::optional<QString>());
        QTest::mousePress(h.scope(), Qt::LeftButton, {}, QPoint(490, 300));
        QTest::mouseRelease(h.scope(), Qt::LeftButton, {}, QPoint(500, 300));
        QCOMPARE(h.model->followedAircraftID(), std::optional<QString>(u"AAAAAA"_qs));
        // Empty space unfollows.
        QTest::mouseClick(h.scope(), Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(h.model->followedAircraftID(), std::optional<QString>());
    }

    void wheelZooms()
    {
        Harness h;
        QSignalSpy radius(h.model.get(), &RadarViewModel::radiusMilesChanged);
        // A 5-point upward pixel delta takes 30 miles to 28.2, a factor of 0.94. The next call, 10
        // points downward, multiplies by 1.12. Both fit 1.2 percent per point.
        QVERIFY(sendWheel(h.scope(), QPointF(400, 300), QPoint(0, 5), QPoint(0, 120)));
        QVERIFY(std::abs(h.model->radiusMiles() - 28.2) < 1e-9);
        // No pixel delta: one notch (120) counts as 10 points.
        QVERIFY(sendWheel(h.scope(), QPointF(400, 300), QPoint(), QPoint(0, -120)));
        QVERIFY(std::abs(h.model->radiusMiles() - 28.2 * 1.12) < 1e-9);
        // A horizontal scroll passes on without zooming.
        const double before = h.model->radiusMiles();
        QVERIFY(!sendWheel(h.scope(), QPointF(400, 300), QPoint(7, 0), QPoint(120, 0)));
        QCOMPARE(h.model->radiusMiles(), before);
        // Only the two vertical scrolls emitted radiusMilesChanged.
        QCOMPARE(radius.size(), 2);
    }

    void footerShowsStatusAndHint()
    {
        Harness h;
        const QList<QLabel *> labels = h.area->findChildren<QLabel *>();
        // The labels are collected once, but their text is re-read on each call, so a change made
        // after selection is seen.
        const auto texts = [&] {
            QStringList list;
            for (QLabel *l : labels)
                list << l->text();
            return list;
        };
        QVERIFY(texts().contains(h.model->feedStatus()));
        QVERIFY(texts().contains(u"60 FPS"_qs));
        QVERIFY(texts().contains(RadarScopeArea::idleHint()));
        h.addAircraft({observation(QStringLiteral("AAAAAA"), 100, 0)});
        // Selecting the aircraft replaces the idle hint with the following hint.
        h.model->selectAircraft(u"AAAAAA"_qs);
        QVERIFY(texts().contains(RadarScopeArea::followingHint()));
    }

    // The frame tick repaints the scope; the hover card shows the hovered aircraft.
    void rendersScopeAndHoverCard()
    {
        Harness h;
        h.addAircraft({observation(QStringLiteral("AAAAAA"), 100, 0)});
        moveTo(h.scope(), QPointF(500, 300));
        const QImage image = h.scope()->grab().toImage();
        // grab() produces device pixels, so logical coordinates are scaled by the ratio.
        const qreal dpr = image.devicePixelRatio();
        const auto pixel = [&](int x, int y) {
            return image.pixelColor(int(x * dpr), int(y * dpr));
        };
        // The disc at the centre, the hovered glyph in its colour.
        const QColor well = pixel(420, 320);
        QVERIFY(std::abs(well.blue() - RadarPalette::radarWellBg.blue()) < 6);
        // This point is 3 points right of AAAAAA's centre, on its glyph, which is drawn in the
        // hover colour while it is hovered.
        const QColor glyph = pixel(503, 300);
        QVERIFY2(std::abs(glyph.red() - RadarPalette::fr24Hover.red()) < 30 &&
                     std::abs(glyph.blue() - RadarPalette::fr24Hover.blue()) < 40,
                 qPrintable(glyph.name()));
        // The card in the top-left corner, on the panel colour.
        const QColor card = pixel(20, 20);
        QVERIFY2(std::abs(card.red() - RadarPalette::panelBg.red()) < 6 &&
                     std::abs(card.blue() - RadarPalette::panelBg.blue()) < 6,
                 qPrintable(card.name()));
        // Without a hover there is no card: the corner shows the window colour.
        moveTo(h.scope(), QPointF(300, 100));
        const QImage plain = h.scope()->grab().toImage();
        const QColor corner = plain.pixelColor(int(20 * dpr), int(20 * dpr));
        QVERIFY2(std::abs(corner.blue() - RadarPalette::windowBg.blue()) < 4,
                 qPrintable(corner.name()));
    }
};

// A widget test needs a full QApplication, which QTEST_MAIN creates.
QTEST_MAIN(tst_RadarScopeArea)
#include "tst_radarscopearea.moc"
