/*
 * Tests SmoothedAircraft's text output. formatNumber groups thousands with commas across the whole
 * qint64 range, and unfollowedReadout prints the render altitude and speed in the chosen unit. The
 * readout rounds halves away from zero and shows -- for values that are not finite or do not fit
 * in 64 bits. The default locale is set to German first, so locale-dependent grouping would show
 * up as dots instead of commas.
 */
#include "RecordStrings.h"
#include "SmoothedAircraft.h"

#include <QLocale>
#include <QTest>
#include <cmath>
#include <limits>

class tst_SmoothedAircraft : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test, and the default locale stays set for the whole process.
    void initTestCase()
    {
        // Separators must not follow the user's locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void formatNumber_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
        QTest::newRow("three digits") << qint64(999) << QStringLiteral("999");
        QTest::newRow("one thousand") << qint64(1000) << QStringLiteral("1,000");
        QTest::newRow("five digits") << qint64(10000) << QStringLiteral("10,000");
        QTest::newRow("six digits") << qint64(100000) << QStringLiteral("100,000");
        QTest::newRow("seven digits") << qint64(1234567) << QStringLiteral("1,234,567");
        QTest::newRow("minus one") << qint64(-1) << QStringLiteral("-1");
        QTest::newRow("minus three digits") << qint64(-999) << QStringLiteral("-999");
        QTest::newRow("minus forty-five thousand") << qint64(-45000) << QStringLiteral("-45,000");
        // The qint64 limits; the most negative value has no positive counterpart, so it cannot be
        // formatted by negating it.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max()
                                 << QStringLiteral("9,223,372,036,854,775,807");
        QTest::newRow("most negative")
            << std::numeric_limits<qint64>::min() << QStringLiteral("-9,223,372,036,854,775,808");
    }

    void formatNumber()
    {
        QFETCH(qint64, value);
        QFETCH(QString, expected);
        QCOMPARE(SmoothedAircraft::formatNumber(value), expected);
    }

    void readout_data()
    {
        QTest::addColumn<double>("renderAltFt");
        QTest::addColumn<double>("renderSpeedKts");
        QTest::addColumn<bool>("inMph");
        QTest::addColumn<QString>("altitudeText");
        QTest::addColumn<QString>("speedText");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();

        QTest::newRow("cruise") << 35000.0 << 450.0 << false << QStringLiteral("35,000 ft")
                                << QStringLiteral("450 kt");
        // 450 kt is 450 × 1.15077945 ≈ 517.85 mph, shown as 518.
        QTest::newRow("cruise in mph")
            << 35000.0 << 450.0 << true << QStringLiteral("35,000 ft") << QStringLiteral("518 mph");
        // Halves round up: 12345.5 ft becomes 12,346 and 0.5 kt becomes 1.
        QTest::newRow("half up") << 12345.5 << 0.5 << false << QStringLiteral("12,346 ft")
                                 << QStringLiteral("1 kt");
        QTest::newRow("just below half")
            << 12345.49 << 0.49 << false << QStringLiteral("12,345 ft") << QStringLiteral("0 kt");
        // -0.4 rounds to zero and prints without a minus sign.
        QTest::newRow("small negative is zero")
            << -0.4 << 0.0 << false << QStringLiteral("0 ft") << QStringLiteral("0 kt");
        // -2.5 rounds away from zero to -3.
        QTest::newRow("negative half away from zero")
            << -2.5 << 0.0 << false << QStringLiteral("-3 ft") << QStringLiteral("0 kt");
        // 100 kt is about 115.08 mph, shown as 115.
        QTest::newRow("100 kt in mph")
            << 0.0 << 100.0 << true << QStringLiteral("0 ft") << QStringLiteral("115 mph");
        // The speed is rounded to 1234 but, unlike the altitude, printed without grouping.
        QTest::newRow("speed not grouped")
            << 1000.0 << 1234.4 << false << QStringLiteral("1,000 ft") << QStringLiteral("1234 kt");
        QTest::newRow("not a number")
            << nan << nan << false << QStringLiteral("-- ft") << QStringLiteral("-- kt");
        QTest::newRow("infinite") << inf << -inf << true << QStringLiteral("-- ft")
                                  << QStringLiteral("-- mph");
        // 1e19 is beyond the qint64 maximum of about 9.22e18, so both values show as --.
        QTest::newRow("beyond 64 bits")
            << 1e19 << -1e19 << false << QStringLiteral("-- ft") << QStringLiteral("-- kt");
    }

    void readout()
    {
        QFETCH(double, renderAltFt);
        QFETCH(double, renderSpeedKts);
        QFETCH(bool, inMph);
        QFETCH(QString, altitudeText);
        QFETCH(QString, speedText);

        // The type and model texts are set so the badge and name can be checked next to the
        // numbers.
        SmoothedAircraft aircraft;
        aircraft.editTexts().typeCode = QStringLiteral("B738");
        aircraft.editTexts().modelName = QStringLiteral("Boeing 737-800");
        aircraft.renderAltFt = renderAltFt;
        aircraft.renderSpeedKts = renderSpeedKts;
        // The observed state must not leak into the readout.
        aircraft.obsAltFt = 99999;
        aircraft.obsSpeedKts = 999;

        const UnfollowedPlaneReadout readout =
            aircraft.unfollowedReadout(inMph ? SpeedUnit::mph : SpeedUnit::knots);
        QCOMPARE(readout.typeBadge, QStringLiteral("B738"));
        QCOMPARE(readout.modelName, QStringLiteral("Boeing 737-800"));
        QCOMPARE(readout.altitudeText, altitudeText);
        QCOMPARE(readout.speedText, speedText);
    }

    // A default SmoothedAircraft has empty texts and zero render altitude and speed, which print
    // as 0 ft and 0 kt.
    void emptyTypeCodeGivesEmptyBadge()
    {
        SmoothedAircraft aircraft;
        const UnfollowedPlaneReadout readout = aircraft.unfollowedReadout(SpeedUnit::knots);
        QVERIFY(readout.typeBadge.isEmpty());
        QVERIFY(readout.modelName.isEmpty());
        QCOMPARE(readout.altitudeText, QStringLiteral("0 ft"));
        QCOMPARE(readout.speedText, QStringLiteral("0 kt"));
    }
};

QTEST_APPLESS_MAIN(tst_SmoothedAircraft)
#include "tst_smoothedaircraft.moc"
