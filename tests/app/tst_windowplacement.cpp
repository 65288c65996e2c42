// Where the interactive window opens: the standard 1120 x 750 when it fits the
// screen's available area, else the largest size that fits, centred. Runs on
// a headless screen of 1600 x 1000 pixels at a scale factor of 2 (800 x 500
// device-independent pixels), where the standard size does not fit.
#include "FeedEndpoints.h"
#include "FlightFeedService.h"
#include "LoopbackServer.h"
#include "NimbrelAppDelegate.h"
#include "OffscreenScreen.h"
#include "TestAirports.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

class tst_WindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void placement_data();
    void placement();
    void interactiveWindowFitsTheScreen();
    void snapshotWindowKeepsItsSize();

private:
    static RadarCLIOptions options();
    LoopbackServer m_server; // answers nothing: every feed is empty
    std::unique_ptr<FlightFeedService> m_feeds;
};

void tst_WindowPlacement::initTestCase()
{
    m_feeds = std::make_unique<FlightFeedService>(FeedEndpoints::allAt(m_server.baseUrl()));
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(screen->devicePixelRatio(), 2.0);
    QCOMPARE(screen->availableGeometry(), QRect(0, 0, 800, 500));
}

RadarCLIOptions tst_WindowPlacement::options()
{
    RadarCLIOptions o;
    o.customLat = 37.6;
    o.customLon = -122.4;
    return o;
}

void tst_WindowPlacement::placement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("frameExtra");
    QTest::addColumn<QRect>("content"); // size of the content at the frame's position
    QTest::addColumn<QSize>("minimum");

    QTest::newRow("fits") << QRect(0, 0, 1920, 1080) << QSize(0, 0) << QRect(400, 165, 1120, 750)
                          << QSize(880, 580);
    QTest::newRow("fits with its frame")
        << QRect(0, 0, 1920, 1080) << QSize(2, 30) << QRect(399, 150, 1120, 750) << QSize(880, 580);
    QTest::newRow("1600 x 1000 at a scale factor of 2")
        << QRect(0, 0, 800, 500) << QSize(0, 0) << QRect(0, 0, 800, 500) << QSize(800, 500);
    QTest::newRow("the same with a frame")
        << QRect(0, 0, 800, 500) << QSize(2, 30) << QRect(0, 0, 798, 470) << QSize(798, 470);
    QTest::newRow("too short only, below a panel")
        << QRect(0, 27, 1366, 741) << QSize(0, 0) << QRect(123, 27, 1120, 741) << QSize(880, 580);
    QTest::newRow("between the minimum and the standard size")
        << QRect(0, 0, 1024, 600) << QSize(0, 0) << QRect(0, 0, 1024, 600) << QSize(880, 580);
    QTest::newRow("frame not known yet")
        << QRect(0, 0, 800, 500) << QSize() << QRect(0, 0, 800, 500) << QSize(800, 500);
    QTest::newRow("a second screen to the right")
        << QRect(1920, 0, 1280, 720) << QSize(0, 0) << QRect(2000, 0, 1120, 720) << QSize(880, 580);
}

void tst_WindowPlacement::placement()
{
    QFETCH(QRect, available);
    QFETCH(QSize, frameExtra);
    QFETCH(QRect, content);
    QFETCH(QSize, minimum);
    const NimbrelAppDelegate::Placement place =
        NimbrelAppDelegate::placement(available, frameExtra);
    QCOMPARE(place.content, content);
    QCOMPARE(place.minimumSize, minimum);
    // The whole frame lies inside the area.
    QVERIFY(available.contains(
        QRect(content.topLeft(), content.size() + frameExtra.expandedTo(QSize(0, 0)))));
}

void tst_WindowPlacement::interactiveWindowFitsTheScreen()
{
    NimbrelAppDelegate delegate(options(), std::nullopt, *m_feeds, TestAirports::bundled());
    delegate.applicationDidFinishLaunching();
    QWidget *window = delegate.window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())));
    // The largest that fits: the frame fills the area in both directions.
    QCOMPARE(frame.size(), available.size());
    QVERIFY(window->minimumSize().width() <= window->width());
    QVERIFY(window->minimumSize().height() <= window->height());
    QVERIFY(!window->windowIcon().isNull());
}

void tst_WindowPlacement::snapshotWindowKeepsItsSize()
{
    // The images have one size everywhere, headless runs included.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    NimbrelAppDelegate delegate(options(), dir.path(), *m_feeds, TestAirports::bundled());
    delegate.applicationDidFinishLaunching();
    QVERIFY(delegate.window());
    QCOMPARE(delegate.window()->size(), QSize(1120, 750));
}

int main(int argc, char **argv)
{
    // A headless screen of 1600 x 1000 pixels at a scale factor of 2.
    QTemporaryDir dir;
    if (!useOffscreenScreen(dir, R"({"name": "small", "x": 0, "y": 0, "width": 800, "height": 500,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2})"))
        return 1;
    QApplication app(argc, argv);
    tst_WindowPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowplacement.moc"
