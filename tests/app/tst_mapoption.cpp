/*
 * Tests the map switch two ways: takeShellOptions strips --no-map and other shell flags from an
 * argument list and reports whether the map was turned off, and a launched window's Map chip
 * toggles the model's showMap and changes the scope's grabbed picture. Every feed endpoint points
 * at a loopback server that answers nothing, so no aircraft differ between grabs.
 */
#include "ChipButton.h"
#include "FeedEndpoints.h"
#include "FlightFeedService.h"
#include "LoopbackServer.h"
#include "NimbrelAppDelegate.h"
#include "NimbrelMain.h"
#include "RadarScopeView.h"
#include "RadarViewModel.h"
#include "TestAirports.h"

#include <QApplication>
#include <QImage>
#include <QTest>

// The map layer's switch: --no-map on the command line, the "Map" chip in
// the top bar, and what the scope shows either way.
class tst_MapOption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void noMapIsTakenOut_data();
    void noMapIsTakenOut();
    void chipSwitchesTheMapInThePicture();

private:
    LoopbackServer m_server; // answers nothing: every feed is empty
    std::unique_ptr<FlightFeedService> m_feeds;
};

void tst_MapOption::initTestCase()
{
    m_feeds = std::make_unique<FlightFeedService>(FeedEndpoints::allAt(m_server.baseUrl()));
}

void tst_MapOption::noMapIsTakenOut_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("noMap");
    QTest::addColumn<QString>("kept");
    QTest::newRow("absent") << u"-r 40 SFO"_qs << false << u"-r 40 SFO"_qs;
    QTest::newRow("first") << u"--no-map -a SFO"_qs << true << u"-a SFO"_qs;
    // --demo and --list are taken out as well, and both copies of --no-map are removed.
    QTest::newRow("among the others, twice")
        << u"--demo --no-map -r 40 --list --no-map SFO"_qs << true << u"-r 40 SFO"_qs;
    // --snapshot takes the next word as its value, so that --no-map is not the flag; both words go
    // and only SFO is kept.
    QTest::newRow("the value of --snapshot is not the flag")
        << u"--snapshot --no-map SFO"_qs << false << u"SFO"_qs;
}

void tst_MapOption::noMapIsTakenOut()
{
    QFETCH(QString, line);
    QFETCH(bool, noMap);
    QFETCH(QString, kept);
    QStringList args{u"nimbrel"_qs};
    args.append(line.split(u' ', Qt::SkipEmptyParts));
    const NimbrelMain::ShellOptions shell = NimbrelMain::takeShellOptions(args);
    QCOMPARE(shell.noMap, noMap);
    // Only the words after the program name are compared.
    QCOMPARE(args.mid(1).join(u' '), kept);
}

void tst_MapOption::chipSwitchesTheMapInThePicture()
{
    // San Francisco Bay: land and water both fill the scope.
    RadarCLIOptions options;
    options.customLat = 37.62;
    options.customLon = -122.37;
    options.initialMiles = 25;
    NimbrelAppDelegate delegate(options, std::nullopt, *m_feeds, TestAirports::bundled());
    // The map starts hidden so the first picture is the one without it.
    delegate.setShowMapAtStart(false);
    delegate.applicationDidFinishLaunching();
    QWidget *window = delegate.window();
    RadarViewModel *model = delegate.viewModel();
    QVERIFY(window && model);
    QVERIFY(!model->showMap());

    auto *chip = window->findChild<ChipButton *>(u"mapPill"_qs);
    auto *scope = window->findChild<RadarScopeView *>();
    QVERIFY(chip && scope);
    QCOMPARE(chip->text(), u"Map"_qs);
    // Events are processed first so the chip's change reaches the scope before it is grabbed.
    const auto picture = [&] {
        QCoreApplication::processEvents();
        return scope->grab().toImage();
    };

    const QImage without = picture();
    chip->click();
    QVERIFY(model->showMap());
    const QImage with = picture();
    QVERIFY(with != without);
    chip->click();
    QVERIFY(!model->showMap());
    // Off again gives exactly the first picture and on again the second, so the drawing depends
    // only on the switch.
    QCOMPARE(picture(), without);
    chip->click();
    QCOMPARE(picture(), with);
}

QTEST_MAIN(tst_MapOption)
#include "tst_mapoption.moc"
