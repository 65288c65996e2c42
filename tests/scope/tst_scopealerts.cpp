/*
 * Renders canvas scenes built with the shared scene helpers and checks the alert parts of the
 * scope. A followed aircraft outside the scope gets a rim marker with its bearing and distance.
 * Watched or emergency aircraft get alert tags that are not limited by the ordinary tag cap or the
 * Labels switch. Both kinds get rings in their own colours. Checks combine each layer's own
 * answers (placement, ringRadius) with the ScopeFrameStats the render fills in and with pixel
 * colours, read with a small search window to allow for antialiasing.
 */
#include "GeoMath.h"
#include "NumberText.h"
#include "RadarPalette.h"
#include "RadarScopeCanvas.h"
#include "ScopeCanvasScenes.h"
#include "layers/AircraftLayer.h"
#include "layers/OffScopeMarkerLayer.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

namespace {

// The canvas scene with compact tags.
RadarScene alertScene()
{
    RadarScene scene = baseScene();
    scene.showCompactTags = true;
    return scene;
}

// The colour closest to `target` within 2 pixels of `at`.
int closestDistance(const QImage &image, QPointF at, const QColor &target)
{
    // Distance is the sum of absolute red, green and blue differences, from 0 to 765, with alpha
    // ignored. The best value over a 5 × 5 window around the point is returned.
    int best = 1 << 30;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = image.pixelColor(int(at.x()) + dx, int(at.y()) + dy);
            best = std::min(best, std::abs(c.red() - target.red()) +
                                      std::abs(c.green() - target.green()) +
                                      std::abs(c.blue() - target.blue()));
        }
    }
    return best;
}

} // namespace

class tst_ScopeAlerts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offScopeMarker_data();
    void offScopeMarker();
    void alertTagsAreAlwaysShown_data();
    void alertTagsAreAlwaysShown();
    void ringsInTheirColours_data();
    void ringsInTheirColours();
};

void tst_ScopeAlerts::offScopeMarker_data()
{
    QTest::addColumn<double>("east");
    QTest::addColumn<double>("north");
    QTest::addColumn<bool>("marked");
    // Rows give east and north offsets for aircraft(). Every row but "inside" expects a marker.
    QTest::newRow("north") << 0.0 << 50.0 << true;
    QTest::newRow("east") << 50.0 << 0.0 << true;
    QTest::newRow("south-west") << -30.0 << -30.0 << true;
    QTest::newRow("north-north-west, far") << -40.0 << 97.0 << true;
    QTest::newRow("just outside") << 0.0 << -20.5 << true;
    QTest::newRow("inside") << 5.0 << 5.0 << false;
}

void tst_ScopeAlerts::offScopeMarker()
{
    QFETCH(double, east);
    QFETCH(double, north);
    QFETCH(bool, marked);
    RadarScene scene = alertScene();
    const PositionedAircraft followed = aircraft(u"F1"_qs, east, north);
    scene.followedAircraftID = followed.id();
    // The followed aircraft is put into the visible list only in the inside case, so a marked row
    // follows an aircraft that is not drawn on the scope.
    scene.followedAircraft = SmoothedAircraft{followed.aircraft};
    if (!marked)
        scene.visible = {followed};

    // An empty optional means no marker. It must agree with the offScopeMarker flag the render
    // reports.
    const auto placed = OffScopeMarkerLayer::placement(scene);
    QCOMPARE(placed.has_value(), marked);
    ScopeFrameStats stats;
    const QImage image = render(scene, &stats);
    QCOMPARE(stats.offScopeMarker, marked);
    if (!marked)
        return;

    // The bearing is the aircraft's from the centre, the tip on the rim.
    const double bearing =
        GeoMath::bearingRadians(0, 0, followed.aircraft.renderLat, followed.aircraft.renderLon);
    // Wrapping the difference into [-π, π] makes bearings just either side of north compare as
    // close. For example, 359° against 1° gives a turn of -2°, not 358°.
    const double turn = std::remainder(placed->bearingRad - bearing, 2 * std::numbers::pi);
    QVERIFY2(std::abs(turn) < 0.01, qPrintable(QString::number(placed->bearingRad)));
    const QPointF fromCenter = placed->tip - centerPt;
    // The tip must lie on the rim, within 2.5 pixels of the scope radius.
    QVERIFY(std::abs(std::hypot(fromCenter.x(), fromCenter.y()) - radiusPx) < 2.5);
    // Screen y grows downward, so atan2(x, -y) measures clockwise from straight up, like a compass
    // bearing. A tip directly above the centre gives 0, and one to the right gives π/2.
    QVERIFY(std::abs(std::atan2(fromCenter.x(), -fromCenter.y()) -
                     std::remainder(bearing, 2 * std::numbers::pi)) < 0.01);
    const double miles =
        GeoMath::distanceMiles(0, 0, followed.aircraft.renderLat, followed.aircraft.renderLon);
    // The label is the distance in miles with no decimals, followed by " mi".
    QCOMPARE(placed->label, NumberText::fixed(miles, 0) + u" mi"_qs);

    // Drawn there, in the followed colour, just inside the rim.
    const QPointF inward = placed->tip - (fromCenter / radiusPx) * 4.0;
    QVERIFY2(closestDistance(image, inward, RadarPalette::fr24Selected) < 90,
             qPrintable(image.pixelColor(inward.toPoint()).name()));
}

void tst_ScopeAlerts::alertTagsAreAlwaysShown_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("watched");
    QTest::addColumn<bool>("emergency");
    QTest::addColumn<int>("alertTags");
    QTest::newRow("crowd, none alerting") << 30 << false << false << 0;
    QTest::newRow("crowd, all watched") << 30 << true << false << 30;
    QTest::newRow("crowd, all in emergency") << 30 << false << true << 30;
    QTest::newRow("more than the bound") << 80 << true << false << AircraftLayer::maxAlertTags;
}

void tst_ScopeAlerts::alertTagsAreAlwaysShown()
{
    QFETCH(int, count);
    QFETCH(bool, watched);
    QFETCH(bool, emergency);
    QFETCH(int, alertTags);
    RadarScene scene = alertScene();
    // A tight cluster: ordinary tags collide and stop at the cap.
    for (int i = 0; i < count; ++i) {
        // Eight aircraft per row, 0.3 apart, with rows 0.3 apart starting 1 north of centre.
        // Thirty aircraft make four rows, close enough for tags to collide.
        PositionedAircraft entry = aircraft(QString::number(i), 0.3 * (i % 8), 0.3 * (i / 8) + 1);
        entry.watched = watched;
        // Any non-empty emergency text marks the aircraft as in emergency.
        if (emergency)
            entry.aircraft.editTexts().emergency = QStringLiteral("general");
        scene.visible.append(entry);
    }
    ScopeFrameStats stats;
    render(scene, &stats);
    QCOMPARE(stats.alertTags, alertTags);
    // Ordinary tags never pass 14 here. With no alerting aircraft, at least some are still drawn.
    QVERIFY(stats.ordinaryTags <= 14);
    if (alertTags == 0)
        QVERIFY(stats.ordinaryTags > 0);
    // Alert tags stand beside the cap: with Labels off they still show.
    scene.showCompactTags = false;
    render(scene, &stats);
    QCOMPARE(stats.alertTags, alertTags);
    // With Labels off the ordinary tags are gone, while the alert count above is unchanged.
    QCOMPARE(stats.ordinaryTags, 0);
}

void tst_ScopeAlerts::ringsInTheirColours_data()
{
    QTest::addColumn<bool>("watched");
    QTest::addColumn<QString>("emergency");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("radius");
    // Each row takes its expected radius from the layer itself, so the test follows any change to
    // ring sizes.
    QTest::newRow("watched") << true << QString() << RadarPalette::watchViolet
                             << AircraftLayer::ringRadius(AircraftLayer::Ring::watched);
    QTest::newRow("emergency") << false << u"unlawful"_qs << RadarPalette::emergencyRed
                               << AircraftLayer::ringRadius(AircraftLayer::Ring::emergency);
}

void tst_ScopeAlerts::ringsInTheirColours()
{
    QFETCH(bool, watched);
    QFETCH(QString, emergency);
    QFETCH(QColor, colour);
    QFETCH(double, radius);
    RadarScene scene = alertScene();
    // Tags are off so no tag text lands near the sampled ring points.
    scene.showCompactTags = false;
    PositionedAircraft entry = aircraft(u"R1"_qs, 0, 0);
    entry.watched = watched;
    entry.aircraft.editTexts().emergency = emergency;
    scene.visible = {entry};
    const QImage image = render(scene);
    // The same aircraft with no watch or emergency gives the baseline picture.
    scene.visible = {aircraft(u"R1"_qs, 0, 0)};
    const QImage plain = render(scene);
    // Off the glyph's wings and tail, and left of it where no tag is. A thin antialiased
    // ring is its colour partly blended into the well: at least twice as
    // close to it as the same spot without the alert.
    for (const QPointF direction : {QPointF(-0.7071, 0.7071), QPointF(-0.7071, -0.7071)}) {
        // The points are 45° down-left and up-left of the centre at the ring radius.
        const QPointF at = centerPt + direction * radius;
        const int ring = closestDistance(image, at, colour);
        const int without = closestDistance(plain, at, colour);
        // The alert picture must be less than half as far from the ring colour as the baseline
        // picture at the same spot.
        QVERIFY2(2 * ring < without, qPrintable(QStringLiteral("%1 vs %2 at %3")
                                                    .arg(image.pixelColor(at.toPoint()).name(),
                                                         plain.pixelColor(at.toPoint()).name())
                                                    .arg(direction.x())));
    }
}

// QTEST_MAIN provides the application object the painting needs.
QTEST_MAIN(tst_ScopeAlerts)
#include "tst_scopealerts.moc"
