/*
 * Tests NimbrelAppDelegate's window in interactive and snapshot modes. Every feed points at a
 * loopback server that answers nothing, and the screen is an offscreen one large enough for the
 * 1120×750 window. Interactive launch is deferred through scheduleLaunch and waited for, while
 * snapshot launch is run directly through applicationDidFinishLaunching. The last test runs the
 * real event loop and expects closing the window to end it with exit code 0.
 */
#include "FeedEndpoints.h"
#include "FlightFeedService.h"
#include "LoopbackServer.h"
#include "NimbrelAppDelegate.h"
#include "OffscreenScreen.h"
#include "RadarViewModel.h"
#include "RadarWindowView.h"
#include "TestAirports.h"

#include <QApplication>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class tst_AppDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void interactiveWindow();
    void snapshotWindowDoesNotTakeFocus();
    void closingTheWindowEndsTheApplication();

private:
    static RadarCLIOptions options();
    LoopbackServer m_server; // answers nothing: every feed is empty
    std::unique_ptr<FlightFeedService> m_feeds;
};

void tst_AppDelegate::initTestCase()
{
    // Every feed on the loopback server: never an outside host.
    m_feeds = std::make_unique<FlightFeedService>(FeedEndpoints::allAt(m_server.baseUrl()));
}

RadarCLIOptions tst_AppDelegate::options()
{
    RadarCLIOptions o;
    o.customLat = 37.6;
    o.customLon = -122.4;
    o.initialMiles = 25;
    return o;
}

void tst_AppDelegate::interactiveWindow()
{
    // Without a snapshot path the delegate is interactive; no window or view model exists until
    // the launch runs.
    NimbrelAppDelegate delegate(options(), std::nullopt, *m_feeds, TestAirports::bundled());
    QVERIFY(!delegate.window());
    QVERIFY(!delegate.viewModel());
    // The launch runs later from the event loop, so QTRY_VERIFY spins the loop until the window
    // appears.
    delegate.scheduleLaunch();
    QTRY_VERIFY(delegate.window());

    QWidget *window = delegate.window();
    QVERIFY(delegate.viewModel());
    QCOMPARE(delegate.viewModel()->radiusMiles(), 25.0);
    QCOMPARE(window->windowTitle(), u"Nimbrel"_qs);
    QCOMPARE(window->size(), QSize(1120, 750));
    QCOMPARE(window->minimumSize(), QSize(880, 580));
    QVERIFY(window->isVisible());
    // Only the snapshot window is shown without activating; the interactive one may take focus.
    QVERIFY(!window->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(window->palette().color(QPalette::Window), QColor::fromRgbF(0.055f, 0.067f, 0.09f));
    auto *main = qobject_cast<QMainWindow *>(window);
    QVERIFY(main);
    QVERIFY(qobject_cast<RadarWindowView *>(main->centralWidget()));

    // Resizing below the minimum is refused.
    window->resize(400, 300);
    // The minimum size clamps the resize, so a request of 400×300 leaves the window at 880×580.
    QCOMPARE(window->size(), QSize(880, 580));
}

void tst_AppDelegate::snapshotWindowDoesNotTakeFocus()
{
    // Passing a path selects snapshot mode, whose window must not steal focus from the desktop.
    NimbrelAppDelegate delegate(options(), QDir::tempPath() + u"/nimbrel-delegate-test"_qs,
                                *m_feeds, TestAirports::bundled());
    delegate.applicationDidFinishLaunching();
    QVERIFY(delegate.window());
    QVERIFY(delegate.window()->isVisible());
    QVERIFY(delegate.window()->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(delegate.window()->size(), QSize(1120, 750));
}

void tst_AppDelegate::closingTheWindowEndsTheApplication()
{
    NimbrelAppDelegate delegate(options(), std::nullopt, *m_feeds, TestAirports::bundled());
    delegate.scheduleLaunch();
    // Closes the window after 300 ms. The guard skips the close if the launch has not yet created
    // a window, and then the failsafe below ends the loop with 1.
    QTimer::singleShot(300, &delegate, [&delegate] {
        if (delegate.window())
            delegate.window()->close();
    });
    // Should the close not end the event loop, this ends it with a failure.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    // The result is 0 only if closing the window ended the loop, because the failsafe exits with
    // 1.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(delegate.window());
    QVERIFY(!delegate.window()->isVisible());
}

int main(int argc, char **argv)
{
    // A headless screen with room for the standard window size (the
    // platform's default screen is smaller).
    QTemporaryDir dir;
    // Called before QApplication exists, so the screen is in place when the platform plugin
    // starts. A failure ends the binary with 1.
    if (!useOffscreenScreen(dir, R"({"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})"))
        return 1;
    QApplication app(argc, argv);
    tst_AppDelegate test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_appdelegate.moc"
