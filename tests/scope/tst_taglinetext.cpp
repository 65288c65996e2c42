#include "ScopeTagLayout.h"
#include "SmoothedAircraft.h"

#include <QTest>
#include <cmath>
#include <limits>

// A tag's second line is written in place, into the memory of the line it
// replaces, as the altitude and speed move. It must read as the readout the
// rest of the window shows, whatever it overwrites.
class tst_TagLineText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writtenAsTheReadout_data();
    void writtenAsTheReadout();
};

void tst_TagLineText::writtenAsTheReadout_data()
{
    QTest::addColumn<double>("altitude");
    QTest::addColumn<double>("speed");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("cruise") << 35012.4 << 450.4;
    QTest::newRow("halves away from zero") << 999.5 << 0.5;
    QTest::newRow("negative halves") << -1000.5 << -2.5;
    QTest::newRow("ground") << 0.0 << 0.0;
    QTest::newRow("just under zero") << -0.4 << -0.4;
    QTest::newRow("a million feet") << 1234567.0 << 12345.0;
    QTest::newRow("largest in range") << 9.2e18 << -9.2e18;
    QTest::newRow("out of range") << 1e19 << -1e19;
    QTest::newRow("not a number") << nan << nan;
    QTest::newRow("infinite") << inf << -inf;
}

void tst_TagLineText::writtenAsTheReadout()
{
    QFETCH(double, altitude);
    QFETCH(double, speed);
    SmoothedAircraft a;
    a.renderAltFt = altitude;
    a.renderSpeedKts = speed;
    for (SpeedUnit unit : SpeedUnit::allCases) {
        const UnfollowedPlaneReadout readout = a.unfollowedReadout(unit);
        const QString expected = readout.altitudeText + u" \u00B7 "_qs + readout.speedText;
        QCOMPARE(ScopeTagLayout::tagTexts(a, false, unit).line2, expected);
        // Over a longer line, a shorter one, and one shared with another string.
        for (QString over : {u"1,234,567,890 ft \u00B7 99999 mph"_qs, u"--"_qs, QString()}) {
            const QString before = over;
            QString shared = over;
            ScopeTagLayout::writeLine2(over, a, unit);
            QCOMPARE(over, expected);
            QCOMPARE(shared, before);
        }
    }
}

QTEST_MAIN(tst_TagLineText)
#include "tst_taglinetext.moc"
