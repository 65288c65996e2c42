/*
 * Checks the radar scope's layout and input rules by calling the scope canvas, tag layout and hit
 * test directly with hand-built inputs and comparing exact results. Helpers put aircraft and
 * airports at miles east and north of a scope centred on 0,0, and the shared projection scales 20
 * miles to 200 px, so one mile is 10 px. Tag checks build a ScopeTagLayout, register aircraft and
 * any followed-tag reservation first, then call admit in turn; each admitted tag then blocks later
 * ones until the cap is reached. The hover and click checks place the pointer in pixels against
 * those projected positions.
 */
#include "RadarScopeCanvas.h"
#include "ScopeHitTest.h"
#include "ScopeTagLayout.h"

#include <QTest>
#include <cmath>

namespace {

// A scope on the equator: 1 degree of longitude is 69.09 miles east.
constexpr double milesPerDegree = 69.0934;

PositionedAircraft aircraftAt(const QString &id, double eastMiles, double northMiles)
{
    PositionedAircraft entry;
    entry.aircraft.editTexts().id = id;
    entry.aircraft.renderLat = northMiles / milesPerDegree;
    entry.aircraft.renderLon = eastMiles / milesPerDegree;
    return entry;
}

// The hover check expects this airport's id as the ICAO and the code joined by a hyphen,
// "KAAA-AAA".
NearbyAirport airportAt(const QString &code, double eastMiles, double northMiles)
{
    NearbyAirport entry;
    entry.airport.code = code;
    entry.airport.icao = QStringLiteral("K") + code;
    entry.airport.tier = 3;
    entry.airport.lat = northMiles / milesPerDegree;
    entry.airport.lon = eastMiles / milesPerDegree;
    return entry;
}

// 100 pixels per 10 miles, centre (300, 300), radius 200 px = 20 miles.
RadarProjection projection()
{
    // Centre latitude and longitude, radius in miles, centre pixel, radius in pixels: 200 px / 20
    // miles gives the 10 px per mile the hit tests rely on.
    return {0, 0, 20, QPointF(300, 300), 200};
}

} // namespace

class tst_ScopeLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows pin the step boundaries: 60 miles still uses a step of 10, 61 and 125 use 25, and
    // 126 uses 50. The rim at the exact radius is always the last ring, even when it falls closer
    // than a full step to the one before, as at 25 and 61.
    void ringDistances_data()
    {
        QTest::addColumn<double>("radiusMiles");
        QTest::addColumn<QList<double>>("rings");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("30") << 30.0 << QList<double>{10, 20, 30}
                            << QStringList{u"10 mi"_qs, u"20 mi"_qs, u"30 mi"_qs};
        QTest::newRow("25: last two 5 apart") << 25.0 << QList<double>{10, 20, 25}
                                              << QStringList{u"10 mi"_qs, u"20 mi"_qs, u"25 mi"_qs};
        QTest::newRow("2: rim only") << 2.0 << QList<double>{2} << QStringList{u"2 mi"_qs};
        QTest::newRow("12.5") << 12.5 << QList<double>{5, 10, 12.5}
                              << QStringList{u"5 mi"_qs, u"10 mi"_qs, u"12.5 mi"_qs};
        QTest::newRow("60: six rings") << 60.0 << QList<double>{10, 20, 30, 40, 50, 60}
                                       << QStringList{u"10 mi"_qs, u"20 mi"_qs, u"30 mi"_qs,
                                                      u"40 mi"_qs, u"50 mi"_qs, u"60 mi"_qs};
        QTest::newRow("61: step 25") << 61.0 << QList<double>{25, 50, 61}
                                     << QStringList{u"25 mi"_qs, u"50 mi"_qs, u"61 mi"_qs};
        QTest::newRow("125: step 25")
            << 125.0 << QList<double>{25, 50, 75, 100, 125}
            << QStringList{u"25 mi"_qs, u"50 mi"_qs, u"75 mi"_qs, u"100 mi"_qs, u"125 mi"_qs};
        QTest::newRow("126: step 50") << 126.0 << QList<double>{50, 100, 126}
                                      << QStringList{u"50 mi"_qs, u"100 mi"_qs, u"126 mi"_qs};
        QTest::newRow("28.23 from a scroll")
            << 28.23 << QList<double>{10, 20, 28.23}
            << QStringList{u"10 mi"_qs, u"20 mi"_qs, u"28.2 mi"_qs};
        QTest::newRow("6.8: limit 4.7") << 6.8 << QList<double>{6.8} << QStringList{u"6.8 mi"_qs};
        // An exact binary tie rounds to the even digit, as printf rounds it.
        QTest::newRow("12.25: tie to even") << 12.25 << QList<double>{5, 10, 12.25}
                                            << QStringList{u"5 mi"_qs, u"10 mi"_qs, u"12.2 mi"_qs};
    }

    // Labels are built from the expected ring list, not from the returned one, so a wrong ring
    // list and a wrong label each fail on their own comparison.
    void ringDistances()
    {
        QFETCH(double, radiusMiles);
        QFETCH(QList<double>, rings);
        QFETCH(QStringList, labels);
        QCOMPARE(RadarScopeCanvas::ringDistancesMiles(radiusMiles), rings);
        QStringList actualLabels;
        for (double m : rings)
            actualLabels << RadarScopeCanvas::ringLabel(m);
        QCOMPARE(actualLabels, labels);
    }

    // The bounds are inclusive on the larger scale: up to 45 gives 0.96, up to 110 gives 0.84,
    // above 110 gives 0.72.
    void glyphScale()
    {
        QCOMPARE(RadarScopeCanvas::glyphBaseScale(110.1), 0.72);
        QCOMPARE(RadarScopeCanvas::glyphBaseScale(110), 0.84);
        QCOMPARE(RadarScopeCanvas::glyphBaseScale(45.1), 0.84);
        QCOMPARE(RadarScopeCanvas::glyphBaseScale(45), 0.96);
    }

    // Every row fits centre = half the size and radius = max(60, (shorter side − 68) / 2). For
    // example 800x600 gives (600 − 68) / 2 = 266, and 187 gives 59.5, which the floor lifts to 60.
    void scopeGeometry_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<double>("radius");
        QTest::newRow("800x600") << QSizeF(800, 600) << QPointF(400, 300) << 266.0;
        QTest::newRow("150x150: floor 60") << QSizeF(150, 150) << QPointF(75, 75) << 60.0;
        QTest::newRow("m = 120 exactly") << QSizeF(188, 400) << QPointF(94, 200) << 60.0;
        QTest::newRow("m = 119") << QSizeF(187, 400) << QPointF(93.5, 200) << 60.0;
        QTest::newRow("m = 122") << QSizeF(400, 190) << QPointF(200, 95) << 61.0;
    }

    void scopeGeometry()
    {
        QFETCH(QSizeF, size);
        QFETCH(QPointF, center);
        QFETCH(double, radius);
        const ScopeGeometry geometry = ScopeGeometry::forSize(size);
        QCOMPARE(geometry.centerPt, center);
        QCOMPARE(geometry.radiusPx, radius);
    }

    // Screen y grows downward, so north is −y. The 0.2 px slack allows for the true distance
    // differing slightly from the flat miles-per-degree conversion the helpers use.
    void projectionIsNorthUp()
    {
        const RadarProjection p = projection();
        const QPointF east = p.project(0, 10 / milesPerDegree);
        QVERIFY(std::abs(east.x() - 400) < 0.2 && std::abs(east.y() - 300) < 0.2);
        const QPointF north = p.project(10 / milesPerDegree, 0);
        QVERIFY(std::abs(north.x() - 300) < 0.2 && std::abs(north.y() - 200) < 0.2);
        QCOMPARE(p.project(0, 0), QPointF(300, 300));
    }

    // The per-frame projection gives GeoMath's distance and bearing.
    void preparedProjectionMatchesGeoMath()
    {
        // Four settings that vary the centre, the scale, the pixel radius and the latitude,
        // including a small 2-mile radius.
        const QList<RadarProjection> projections{
            {0, 0, 20, QPointF(300, 300), 200},
            {40.64, -73.78, 250, QPointF(560, 375), 341},
            {-33.9, 151.2, 2, QPointF(100, 80), 60},
            {71.3, 179.9, 120, QPointF(400, 400), 300}, // near the antimeridian, far north
        };
        for (const RadarProjection &p : projections) {
            const RadarProjection::Prepared prepared = p.prepared();
            for (int i = 0; i < 400; ++i) {
                // Every third sample stays within 0.01 degrees of the centre and the rest reach up
                // to 4 degrees, so both very short and long distances are compared.
                const double lat = p.centerLat + std::sin(i * 1.7) * (i % 3 == 0 ? 0.01 : 4.0);
                const double lon = p.centerLon + std::cos(i * 2.3) * (i % 5 == 0 ? 0.02 : 6.0);
                const double d = GeoMath::distanceMiles(p.centerLat, p.centerLon, lat, lon);
                const double b = GeoMath::bearingRadians(p.centerLat, p.centerLon, lat, lon);
                // Expected point: distance scaled by radiusPx over radiusMiles (never less than
                // 0.5 mile), laid along the bearing measured clockwise from north. For the first
                // projection, 10 miles due east gives b = π/2 and k = 100, so (400, 300).
                const double k = d / std::max(p.radiusMiles, 0.5) * p.radiusPx;
                const QPointF expected(p.centerPt.x() + k * std::sin(b),
                                       p.centerPt.y() - k * std::cos(b));
                const QPointF actual = prepared.project(lat, lon);
                QVERIFY2(std::abs(actual.x() - expected.x()) < 1e-6 &&
                             std::abs(actual.y() - expected.y()) < 1e-6,
                         qPrintable(QStringLiteral("%1 %2").arg(lat).arg(lon)));
            }
            QCOMPARE(prepared.project(p.centerLat, p.centerLon), p.centerPt);
            // A NaN latitude must not come out as a finite, plausible point.
            const QPointF nowhere = prepared.project(qQNaN(), p.centerLon);
            QVERIFY(!std::isfinite(nowhere.x()) || !std::isfinite(nowhere.y()));
        }
    }

    void tagTexts()
    {
        SmoothedAircraft a;
        a.editTexts().typeCode = u"B738"_qs;
        a.editTexts().callsign = u"DAL12"_qs;
        a.editTexts().flightNumber = u"DL12"_qs;
        a.renderAltFt = 35012.4;
        a.renderSpeedKts = 450.4;
        const QString dot = QStringLiteral(" \u00B7 ");
        ScopeTagLayout::Texts t = ScopeTagLayout::tagTexts(a, false, SpeedUnit::knots);
        QCOMPARE(t.line1, u"B738"_qs);
        QCOMPARE(t.line2, u"35,012 ft"_qs + dot + a.unfollowedReadout(SpeedUnit::knots).speedText);
        QCOMPARE(ScopeTagLayout::tagTexts(a, true, SpeedUnit::knots).line1,
                 u"DL12"_qs + dot + u"B738"_qs);
        a.editTexts().flightNumber.clear();
        QCOMPARE(ScopeTagLayout::tagTexts(a, true, SpeedUnit::knots).line1,
                 u"DAL12"_qs + dot + u"B738"_qs);
        a.editTexts().typeCode.clear();
        QCOMPARE(ScopeTagLayout::tagTexts(a, true, SpeedUnit::knots).line1, u"DAL12"_qs);
        t = ScopeTagLayout::tagTexts(a, false, SpeedUnit::knots);
        QCOMPARE(t.line1, QString());
        // Width from line 2 alone when line 1 is empty.
        QCOMPARE(ScopeTagLayout::tagWidth(t), 5.8 * t.line2.size() + 12);
        // Width follows the longer line: 10 characters give 5.8 × 10 + 12 = 70.
        QCOMPARE(ScopeTagLayout::tagWidth({u"ABCDEFGHIJ"_qs, u"ABC"_qs}), 5.8 * 10 + 12);
    }

    // The tag sits 11 px right of the aircraft and is centred on it vertically (24 high, so 12
    // above). At x 409 the right edge is 409 + 11 + 70 = 490, which is allowed. At 410 it would be
    // 491, so the tag flips left to 410 − 11 − 70 = 329.
    void tagPlacement_data()
    {
        QTest::addColumn<QPointF>("aircraft");
        QTest::addColumn<double>("width");
        QTest::addColumn<QRectF>("rect");
        // Centre (300, 300), radius 200: the right limit is x + w <= 490.
        QTest::newRow("right of the glyph")
            << QPointF(300, 300) << 70.0 << QRectF(311, 288, 70, 24);
        QTest::newRow("exactly at the limit")
            << QPointF(409, 250) << 70.0 << QRectF(420, 238, 70, 24);
        QTest::newRow("past the limit: left")
            << QPointF(410, 250) << 70.0 << QRectF(329, 238, 70, 24);
    }

    void tagPlacement()
    {
        QFETCH(QPointF, aircraft);
        QFETCH(double, width);
        QFETCH(QRectF, rect);
        QCOMPARE(ScopeTagLayout::tagRect(aircraft, width, QPointF(300, 300), 200), rect);
    }

    void admissionCornerRule()
    {
        ScopeTagLayout layout(QPointF(300, 300), 200);
        // Top-right corner (381, 212) lies 119.5 from the centre: fine.
        QVERIFY(layout.admit(u"A"_qs, QRectF(311, 212, 70, 24)));
        // A corner 196 from the centre is inside the rim but within 5 of it: dropped.
        const QRectF nearRim(300 - 35, 300 - 196, 70, 24);
        QVERIFY(!layout.admit(u"B"_qs, nearRim));
        // The refused tag is not counted; only admitted tags raise the count.
        QCOMPARE(layout.tagCount(), 1);
    }

    // Each registered aircraft blocks a box 8 px around its position.
    void admissionBlockedByAircraftAndTags()
    {
        ScopeTagLayout layout(QPointF(300, 300), 200);
        layout.addAircraft(u"SELF"_qs, QPointF(300, 300));
        layout.addAircraft(u"OTHER"_qs, QPointF(350, 300)); // box 342…358
        // Its own box never blocks it; another aircraft's box does.
        QVERIFY(!layout.admit(u"SELF"_qs, QRectF(311, 288, 40, 24)));
        // A width of 40 ends at 351 and meets OTHER's box from 342; a width of 30 ends at 341 and
        // stays clear.
        QVERIFY(layout.admit(u"SELF"_qs, QRectF(311, 288, 30, 24))); // ends at 341
        // A second tag touching the first one's grown box (3 around) is dropped.
        // Clear of the first tag, but its box grown by 3 and 2 touches the first one's.
        QVERIFY(!layout.admit(u"X"_qs, QRectF(346, 315, 30, 24)));
        // Y's bare rect (270…306, 262…286) misses the first tag and both aircraft boxes; it is
        // refused only once the grown boxes are compared.
        QVERIFY(!layout.admit(u"Y"_qs, QRectF(270, 262, 36, 24)));
        // Z is far from everything placed, so the count is SELF's tag plus Z.
        QVERIFY(layout.admit(u"Z"_qs, QRectF(250, 340, 40, 24)));
        QCOMPARE(layout.tagCount(), 2);
    }

    // The pre-check before building texts: blocked on both sides whatever the width.
    void certainlyBlocked()
    {
        // With only LEFT (box 272…288), the right side is still open, so SELF is not certainly
        // blocked. Adding RIGHT (box 312…328) closes it.
        ScopeTagLayout layout(QPointF(300, 300), 200);
        layout.addAircraft(u"SELF"_qs, QPointF(300, 300));
        layout.addAircraft(u"LEFT"_qs, QPointF(280, 300));
        QVERIFY(!layout.certainlyBlocked(u"SELF"_qs, QPointF(300, 300)));
        layout.addAircraft(u"RIGHT"_qs, QPointF(320, 300));
        QVERIFY(layout.certainlyBlocked(u"SELF"_qs, QPointF(300, 300)));
        // Any tag, of any width, on either side is then blocked too.
        for (double width : {12.0, 60.0, 130.0}) {
            QVERIFY(!layout.admit(u"SELF"_qs, QRectF(311, 288, width, 24)));
            // A right tag starts at 311 and meets RIGHT's box; a left tag ends at 289 and meets
            // LEFT's box, whatever the width.
            QVERIFY(!layout.admit(u"SELF"_qs, QRectF(289 - width, 288, width, 24)));
        }
    }

    // The pre-check before building texts never drops a tag that admit() would take.
    void certainlyDroppedAgreesWithAdmission()
    {
        const QPointF center(300, 300);
        const double radius = 200;
        ScopeTagLayout layout(center, radius);
        // Aircraft on a jittered grid over the disc and beyond its rim.
        QList<QPointF> points;
        for (int i = 0; i < 120; ++i) {
            // The modular offsets jitter a grid of 8 columns and 15 rows from about (50, 40),
            // which runs past the 200 px rim on every side.
            const QPointF p(50 + (i % 8) * 70 + (i % 2) * 10 + (i * 7 % 11),
                            40 + (i / 8) * 36 + (i * 5 % 13));
            points.append(p);
            layout.addAircraft(QString::number(i), p);
        }
        layout.reserveFollowedTag(QRectF(311, 288, 70, 24));
        int dropped = 0;
        int admitted = 0;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QString id = QString::number(i);
            const bool certain = layout.certainlyDropped(id, points[i]);
            dropped += certain;
            for (double width : {12.0, 47.0, 110.0}) {
                // admit changes the layout, so each trial width runs on a copy and leaves the real
                // layout for the next aircraft.
                ScopeTagLayout trial = layout;
                const bool taken =
                    trial.admit(id, ScopeTagLayout::tagRect(points[i], width, center, radius));
                QVERIFY2(!(certain && taken), qPrintable(id));
            }
            // Let some in, so that later ones also meet tags already placed.
            if (!certain &&
                layout.admit(id, ScopeTagLayout::tagRect(points[i], 47, center, radius)))
                ++admitted;
        }
        // Both counts must be large enough that the pre-check and real admissions are each
        // exercised, not passed vacuously.
        QVERIFY(dropped > 20);
        QVERIFY(admitted > 3);
        // Once the cap is reached, any id at any point, even the centre, is certainly dropped.
        if (layout.isFull())
            QVERIFY(layout.certainlyDropped(u"any"_qs, center));
    }

    void followedReservationKeepsOthersAway()
    {
        ScopeTagLayout layout(QPointF(300, 300), 200);
        layout.reserveFollowedTag(QRectF(311, 288, 70, 24));       // taken: 307…385 x 285…315
        // Grown by 3 on each side, A spans 257…309 and reaches into the reserved 307…385.
        QVERIFY(!layout.admit(u"A"_qs, QRectF(260, 312, 46, 24))); // grown to 257…309
        // B grown spans 247…303 and stays clear of the reservation, so it is admitted.
        QVERIFY(layout.admit(u"B"_qs, QRectF(250, 320, 50, 24)));
    }

    void capOfFourteen()
    {
        // A 400 px radius keeps every tag well inside the rim. Columns 65 apart with width 50, and
        // rows 40 apart with height 24, leave gaps larger than the growth, so only the cap stops
        // admissions at 14 of the 30.
        ScopeTagLayout layout(QPointF(300, 300), 400);
        int admitted = 0;
        for (int i = 0; i < 30; ++i) {
            const double x = 150 + (i % 5) * 65;
            const double y = 170 + (i / 5) * 40;
            admitted += layout.admit(QString::number(i), QRectF(x, y, 50, 24));
        }
        QCOMPARE(admitted, 14);
        QVERIFY(layout.isFull());
        // Even a small rect far from the others is refused once the layout is full.
        QVERIFY(!layout.admit(u"late"_qs, QRectF(300, 460, 10, 10)));
    }

    // The pointer at (300, 250) is 5 miles north. NEAR sits 10 px right of it and FAR 12 px, so
    // the nearer one wins. An aircraft at 15 px still beats an airport directly under the pointer,
    // but at 17 px the airport wins.
    void hover()
    {
        const RadarProjection p = projection();
        // Aircraft 10 and 12 points right of (300, 250); an airport under the pointer.
        const QList<PositionedAircraft> visible{aircraftAt(u"FAR"_qs, 1.2, 5),
                                                aircraftAt(u"NEAR"_qs, 1.0, 5)};
        const QList<NearbyAirport> airports{airportAt(u"AAA"_qs, 0, 5)};
        using ScopeHitTest::HoverTarget;
        using ScopeHitTest::hoverTarget;
        QCOMPARE(hoverTarget(p, visible, airports, true, QPointF(300, 250)),
                 (HoverTarget{u"NEAR"_qs, std::nullopt}));
        // Aircraft 15 away wins over the airport under the pointer.
        const QList<PositionedAircraft> one{aircraftAt(u"ONE"_qs, 1.5, 5)};
        QCOMPARE(hoverTarget(p, one, airports, true, QPointF(300, 250)),
                 (HoverTarget{u"ONE"_qs, std::nullopt}));
        // 17 away: the airport.
        const QList<PositionedAircraft> farOne{aircraftAt(u"ONE"_qs, 1.7, 5)};
        QCOMPARE(hoverTarget(p, farOne, airports, true, QPointF(300, 250)),
                 (HoverTarget{std::nullopt, u"KAAA-AAA"_qs}));
        // With the fourth argument false, airports are not considered, so nothing is hovered.
        QCOMPARE(hoverTarget(p, farOne, airports, false, QPointF(300, 250)), HoverTarget{});
        // The hover zone is r + 8 around the centre.
        const QList<PositionedAircraft> rim{aircraftAt(u"RIM"_qs, 20.7, 0)};
        // RIM is 20.7 miles east, at x 507. The pointer at 508 is 208 px from the centre, exactly
        // r + 8; at 509 it is outside the zone, and nothing is hovered though the aircraft is only
        // 2 px away.
        QCOMPARE(hoverTarget(p, rim, {}, true, QPointF(508, 300)).aircraftID, u"RIM"_qs);
        QCOMPARE(hoverTarget(p, rim, {}, true, QPointF(509, 300)), HoverTarget{});
    }

    // The result is an index. The limit is inclusive: at distance 10 the two points at 10 qualify
    // but the one at 9 is nearer. Equal distances go to the lower index, and a limit of 9.99
    // admits none of them.
    void nearestTieGoesToTheEarlier()
    {
        const QList<QPointF> points{QPointF(10, 0), QPointF(-10, 0), QPointF(0, 9)};
        QCOMPARE(ScopeHitTest::nearestWithin(points, QPointF(0, 0), 9.5).value(), 2);
        QCOMPARE(ScopeHitTest::nearestWithin(points, QPointF(0, 0), 10).value(), 2);
        const QList<QPointF> tie{QPointF(10, 0), QPointF(-10, 0)};
        QCOMPARE(ScopeHitTest::nearestWithin(tie, QPointF(0, 0), 10).value(), 0);
        QVERIFY(!ScopeHitTest::nearestWithin(tie, QPointF(0, 0), 9.99));
    }

    void click()
    {
        // A movement of (6, 8) has length exactly 10 and still counts as a click; 10.1 does not.
        QVERIFY(ScopeHitTest::isClick(QPointF(6, 8)));
        QVERIFY(!ScopeHitTest::isClick(QPointF(10.1, 0)));
        const RadarProjection p = projection();
        const QList<PositionedAircraft> visible{aircraftAt(u"A"_qs, 1.7, 0)}; // 17 points right
        // A is 17 px from the click. Clicking it selects it when nothing is selected or when B is.
        QCOMPARE(ScopeHitTest::clickSelection(p, visible, std::nullopt, QPointF(300, 300)),
                 std::optional<QString>(u"A"_qs));
        // Clicking the already selected aircraft returns no selection.
        QCOMPARE(ScopeHitTest::clickSelection(p, visible, u"A"_qs, QPointF(300, 300)),
                 std::optional<QString>());
        QCOMPARE(ScopeHitTest::clickSelection(p, visible, u"B"_qs, QPointF(300, 300)),
                 std::optional<QString>(u"A"_qs));
        // At (300, 330) A is about 34 px away, a miss, and the result is empty.
        QCOMPARE(ScopeHitTest::clickSelection(p, visible, u"A"_qs, QPointF(300, 330)),
                 std::optional<QString>());
    }

    // The factor is 1 − 0.012·dy, held between 0.86 and 1.16, and the result is held between 2 and
    // 250 miles. For example dy 5 gives 0.94, so 30 becomes 28.2, while dy −50 would give 1.6 and
    // is held at 1.16, giving 34.8.
    void scrollZoom_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("expected");
        QTest::newRow("dy 5 at 30") << 30.0 << 5.0 << 28.2;
        QTest::newRow("dy -50: limit 1.16") << 30.0 << -50.0 << 34.8;
        QTest::newRow("dy 50: limit 0.86") << 30.0 << 50.0 << 25.8;
        QTest::newRow("floor 2") << 2.0 << 3.0 << 2.0;
        QTest::newRow("ceiling 250") << 250.0 << -3.0 << 250.0;
        QTest::newRow("NaN keeps the radius") << 30.0 << qQNaN() << 30.0;
    }

    void scrollZoom()
    {
        QFETCH(double, radius);
        QFETCH(double, dy);
        QFETCH(double, expected);
        QVERIFY(std::abs(ScopeHitTest::zoomedRadiusMiles(radius, dy) - expected) < 1e-9);
    }

    void scrollFilter()
    {
        // Magnitudes of 0.01 and below do not zoom; −0.011 does. NaN never zooms.
        QVERIFY(!ScopeHitTest::zoomsOnScroll(0.01));
        QVERIFY(ScopeHitTest::zoomsOnScroll(-0.011));
        QVERIFY(!ScopeHitTest::zoomsOnScroll(qQNaN()));
        // A non-zero pixel delta is used as it is. Otherwise the angle delta is divided by 12, so
        // 120 gives 10 and −240 gives −20.
        QCOMPARE(ScopeHitTest::scrollPoints(QPoint(0, 7), QPoint(0, 120)), 7.0);
        QCOMPARE(ScopeHitTest::scrollPoints(QPoint(), QPoint(0, 120)), 10.0);
        QCOMPARE(ScopeHitTest::scrollPoints(QPoint(), QPoint(0, -240)), -20.0);
        // This delta equals about −13.33 points, where 1 − 0.012·dy reaches exactly 1.16, the
        // upper bound.
        QCOMPARE(ScopeHitTest::scrollZoomFactor(1 / 0.012 * (1 - 1.16)), 1.16);
    }
};

// Runs without creating an application object; none of these checks paints or needs one.
QTEST_APPLESS_MAIN(tst_ScopeLayout)
#include "tst_scopelayout.moc"
