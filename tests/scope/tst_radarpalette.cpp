/*
 * Checks the palette's fixed colours, its opacity helper and the altitude-banded trail colour
 * against expected RGBA fractions. Every check goes through compareRgb, which requires a valid
 * colour held in RGB form and each channel within 1e-4 of the expected value. The constants and
 * trailBands slots are data-driven: each _data slot declares columns and adds named rows, and the
 * matching slot fetches those columns by name and type.
 */
#include "RadarPalette.h"

#include <QTest>
#include <cmath>
#include <limits>

class tst_RadarPalette : public QObject
{
    Q_OBJECT

private:
    // Channels are compared as 0..1 fractions, so 1e-4 is well under one 8-bit step of about
    // 0.0039. A failure message shows the colour as #AARRGGBB. A failed QVERIFY returns only from
    // this helper, but the calling test is still marked failed.
    static void compareRgb(const QColor &actual, double red, double green, double blue,
                           double opacity = 1.0)
    {
        QVERIFY(actual.isValid());
        // QColor equality also compares the colour spec. A colour held as HSV or HSL fails here
        // even when it converts to the right RGB values.
        QCOMPARE(actual, actual.toRgb()); // held as RGB, not converted on every read
        QVERIFY2(std::abs(actual.redF() - red) < 1e-4, qPrintable(actual.name(QColor::HexArgb)));
        QVERIFY2(std::abs(actual.greenF() - green) < 1e-4,
                 qPrintable(actual.name(QColor::HexArgb)));
        QVERIFY2(std::abs(actual.blueF() - blue) < 1e-4, qPrintable(actual.name(QColor::HexArgb)));
        QVERIFY2(std::abs(actual.alphaF() - opacity) < 1e-4,
                 qPrintable(actual.name(QColor::HexArgb)));
    }

private Q_SLOTS:
    void constants_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");
        QTest::addColumn<double>("opacity");
        using namespace RadarPalette;
        QTest::newRow("windowBg") << windowBg << 0.055 << 0.067 << 0.09 << 1.0;
        QTest::newRow("panelBg") << panelBg << 0.075 << 0.09 << 0.12 << 1.0;
        QTest::newRow("radarWellBg") << radarWellBg << 0.039 << 0.051 << 0.075 << 1.0;
        QTest::newRow("cardBg") << cardBg << 0.102 << 0.122 << 0.161 << 1.0;
        // Border is white at an alpha of 0.085, not a grey.
        QTest::newRow("border") << border << 1.0 << 1.0 << 1.0 << 0.085;
        // ringLine and crosshair share one RGB and differ only in alpha, 0.19 against 0.11.
        QTest::newRow("ringLine") << ringLine << 0.45 << 0.56 << 0.72 << 0.19;
        QTest::newRow("crosshair") << crosshair << 0.45 << 0.56 << 0.72 << 0.11;
        QTest::newRow("textPrimary") << textPrimary << 0.93 << 0.95 << 0.98 << 1.0;
        QTest::newRow("textSecond") << textSecond << 0.58 << 0.64 << 0.72 << 1.0;
        QTest::newRow("textMuted") << textMuted << 0.39 << 0.44 << 0.52 << 1.0;
        QTest::newRow("fr24Gold") << fr24Gold << 0.98 << 0.78 << 0.12 << 1.0;
        QTest::newRow("fr24HeliGold") << fr24HeliGold << 1.0 << 0.84 << 0.24 << 1.0;
        QTest::newRow("fr24Selected") << fr24Selected << 0.98 << 0.32 << 0.18 << 1.0;
        QTest::newRow("fr24Hover") << fr24Hover << 1.0 << 0.91 << 0.48 << 1.0;
        QTest::newRow("iconStroke") << iconStroke << 0.03 << 0.04 << 0.06 << 1.0;
        QTest::newRow("airportBlue") << airportBlue << 0.28 << 0.72 << 0.96 << 1.0;
        QTest::newRow("userDot") << userDot << 0.22 << 0.84 << 0.54 << 1.0;
    }

    void constants()
    {
        QFETCH(QColor, color);
        QFETCH(double, red);
        QFETCH(double, green);
        QFETCH(double, blue);
        QFETCH(double, opacity);
        compareRgb(color, red, green, blue, opacity);
    }

    void opacityMultiplies()
    {
        // The alpha is multiplied while RGB is kept: 0.19 × 0.5 = 0.095, 1.0 × 0.16 = 0.16, and
        // white(0.5) taken at 0.5 gives 0.5 × 0.5 = 0.25.
        compareRgb(RadarPalette::withOpacity(RadarPalette::ringLine, 0.5), 0.45, 0.56, 0.72, 0.095);
        compareRgb(RadarPalette::withOpacity(RadarPalette::userDot, 0.16), 0.22, 0.84, 0.54, 0.16);
        compareRgb(RadarPalette::withOpacity(RadarPalette::white(0.5), 0.5), 1, 1, 1, 0.25);
        // The constant itself is never changed by taking it at an opacity.
        compareRgb(RadarPalette::ringLine, 0.45, 0.56, 0.72, 0.19);
    }

    void trailBands_data()
    {
        QTest::addColumn<double>("altitudeFt");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");
        // NaN fails every comparison, and its row expects the top band's colour, the same as 30000
        // ft and above.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Below 600 ft, including negative altitudes, there is one colour. Each bound row shows
        // that a boundary value belongs to the band above it: 599.9 is still the ground colour and
        // 600 is the next.
        QTest::newRow("negative") << -200.0 << 0.92 << 0.95 << 0.98;
        QTest::newRow("ground") << 0.0 << 0.92 << 0.95 << 0.98;
        QTest::newRow("599.9") << 599.9 << 0.92 << 0.95 << 0.98;
        QTest::newRow("600 bound") << 600.0 << 0.52 << 0.90 << 0.28;
        QTest::newRow("3999") << 3999.0 << 0.52 << 0.90 << 0.28;
        QTest::newRow("4000 bound") << 4000.0 << 0.12 << 0.82 << 0.58;
        QTest::newRow("10000 bound") << 10000.0 << 0.10 << 0.72 << 0.92;
        QTest::newRow("19999") << 19999.0 << 0.10 << 0.72 << 0.92;
        QTest::newRow("20000 bound") << 20000.0 << 0.24 << 0.52 << 0.98;
        QTest::newRow("30000 bound") << 30000.0 << 0.58 << 0.38 << 0.98;
        QTest::newRow("45000") << 45000.0 << 0.58 << 0.38 << 0.98;
        QTest::newRow("NaN") << nan << 0.58 << 0.38 << 0.98;
    }

    void trailBands()
    {
        QFETCH(double, altitudeFt);
        QFETCH(double, red);
        QFETCH(double, green);
        QFETCH(double, blue);
        compareRgb(RadarPalette::trailColor(altitudeFt), red, green, blue);
    }
};

// The appless main creates no QApplication, which is enough because only QColor values are used.
QTEST_APPLESS_MAIN(tst_RadarPalette)
#include "tst_radarpalette.moc"
