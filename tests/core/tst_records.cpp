/*
 * Tests the core value records. They cover SpeedUnit conversion from knots with its raw string
 * round trip, AircraftSilhouette raw strings with the single helicopter case, and equality of
 * LocationPoint and FollowedFlightDetails, including NaN coordinates and trail timestamps.
 */
#include "CoreRecords.h"
#include "RecordStrings.h"

#include <QTest>
#include <cmath>
#include <limits>

class tst_Records : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void speedConversion_data();
    void speedConversion();
    void rawValues();
    void locationEquality();
    void followedDetailsEquality();
};

void tst_Records::speedConversion_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("knots");
    QTest::addColumn<double>("expected");
    // Expected values use 1.15077945 mph per knot, and negative speeds keep their sign.
    QTest::newRow("mph 100") << int(SpeedUnit::mph) << 100.0 << 100 * 1.15077945;
    QTest::newRow("mph negative") << int(SpeedUnit::mph) << -10.0 << -10 * 1.15077945;
    QTest::newRow("mph zero") << int(SpeedUnit::mph) << 0.0 << 0.0;
    QTest::newRow("knots 100") << int(SpeedUnit::knots) << 100.0 << 100.0;
}

void tst_Records::speedConversion()
{
    QFETCH(int, unit);
    QFETCH(double, knots);
    QFETCH(double, expected);
    // The row stores the unit as int, so it is cast back through SpeedUnit::Value.
    QCOMPARE(SpeedUnit(SpeedUnit::Value(unit)).convert(knots), expected);
}

void tst_Records::rawValues()
{
    // Round trip of every case, in declaration order.
    QStringList speedRaw;
    for (SpeedUnit unit : SpeedUnit::allCases) {
        speedRaw << unit.rawValue();
        QCOMPARE(SpeedUnit::fromRawValue(unit.rawValue()), std::optional<SpeedUnit>(unit));
    }
    // fromRawValue is case-sensitive and rejects the full unit name and the empty string.
    QCOMPARE(speedRaw, (QStringList{u"kt"_qs, u"mph"_qs}));
    QVERIFY(!SpeedUnit::fromRawValue(u"KT").has_value());
    QVERIFY(!SpeedUnit::fromRawValue(u"knots").has_value());
    QVERIFY(!SpeedUnit::fromRawValue(u"").has_value());

    QStringList silhouetteRaw;
    int helicopters = 0;
    for (AircraftSilhouette s : AircraftSilhouette::allCases) {
        silhouetteRaw << s.rawValue();
        QCOMPARE(AircraftSilhouette::fromRawValue(s.rawValue()),
                 std::optional<AircraftSilhouette>(s));
        helicopters += s.isHelicopter() ? 1 : 0;
    }
    QCOMPARE(silhouetteRaw, (QStringList{u"heavyQuad"_qs, u"widebody"_qs, u"narrowbody"_qs,
                                         u"regionalBizJet"_qs, u"turboprop"_qs, u"lightProp"_qs,
                                         u"helicopter"_qs, u"glider"_qs, u"fighter"_qs}));
    // Exactly one of the nine silhouettes counts as a helicopter, and the next line pins it to the
    // helicopter case.
    QCOMPARE(helicopters, 1);
    QVERIFY(AircraftSilhouette(AircraftSilhouette::helicopter).isHelicopter());
    QVERIFY(!AircraftSilhouette::fromRawValue(u"Helicopter").has_value());
}

void tst_Records::locationEquality()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const LocationPoint a{37.0, -122.0, u"Here"_qs};
    QVERIFY(a == (LocationPoint{37.0, -122.0, u"Here"_qs}));
    QVERIFY(a != (LocationPoint{37.0, -122.0, u"There"_qs}));
    const LocationPoint withNan{nan, -122.0, u"Here"_qs};
    // A NaN latitude makes a point unequal to itself, as plain double comparison does.
    QVERIFY(!(withNan == withNan));
}

void tst_Records::followedDetailsEquality()
{
    FollowedFlightDetails a{
        u"A320"_qs, u"Air"_qs,         u"SJC"_qs,  u"San Jose"_qs,
        u"LAX"_qs,  u"Los Angeles"_qs, u"Live"_qs, {{1, 2, 300, 10}, {1.1, 2.1, 400, 20}}};
    FollowedFlightDetails b = a;
    QVERIFY(a == b);
    // A change in one trail point's timestamp alone makes the details unequal.
    b.trail[1].timestamp = 21;
    QVERIFY(a != b);

    // Records with only the first field set and the rest defaulted still compare equal.
    FollowedFlightDetails emptyA{u"x"_qs, {}, {}, {}, {}, {}, {}, {}};
    FollowedFlightDetails emptyB{u"x"_qs, {}, {}, {}, {}, {}, {}, {}};
    QVERIFY(emptyA == emptyB);
}

QTEST_APPLESS_MAIN(tst_Records)
#include "tst_records.moc"
