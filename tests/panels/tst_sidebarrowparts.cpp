#include "SidebarList.h"
#include "ViewModelHarness.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

// In moving traffic most rows change only in a helicopter's blades or in the
// altitude and speed: the list draws just those parts again over the rest of
// the row's image. What it paints stays byte for byte what drawing every row in
// place paints, frame after frame.
class tst_SidebarRowParts : public QObject
{
    Q_OBJECT

private:
    static constexpr double lat = 51.4700;
    static constexpr double lon = -0.4543;

    // Eighteen aircraft inside 20 miles, every other one a helicopter: some
    // climbing fast (one through 10,000 ft, where the altitude text gets wider),
    // some descending, some level; watched helicopters, an emergency helicopter
    // and an emergency jet, one accelerating.
    struct Traffic
    {
        explicit Traffic(bool moving)
        {
            RadarCLIOptions options;
            options.customLat = lat;
            options.customLon = lon;
            options.initialMiles = 20;
            options.watchPatterns = QStringLiteral("RTR0?1");
            model = std::make_unique<RadarViewModel>(options, feed, TestAirports::bundled(), clock,
                                                     scheduler, [](const QString &) {});
            QCoreApplication::processEvents();
            QList<LiveAircraftObservation> all;
            for (int i = 0; i < 18; ++i) {
                const double r = 0.8 + i * 0.9;
                LiveAircraftObservation o = testObservation(
                    QStringLiteral("H%1").arg(i, 5, 10, QLatin1Char('0')), lat, lon,
                    r * std::cos(i * 2.1), r * std::sin(i * 2.1), i % 2 ? u"EC35"_qs : u"A20N"_qs);
                o.callsign = QStringLiteral("RTR%1").arg(i, 3, 10, QLatin1Char('0'));
                o.altitudeFt = i == 5 ? 9930 : 800 + i * 613.7;
                o.verticalRateFpm = moving ? (i % 3 == 0 ? 0 : i % 3 == 1 ? 4800 : -3000) : 0;
                if (moving && i == 5)
                    o.verticalRateFpm = 9000;
                o.groundSpeedKts = 90 + i * 11.3;
                o.trackDeg = i * 41.0;
                if (i == 7)
                    o.emergency = u"general"_qs;
                if (i == 4)
                    o.emergency = u"nordo"_qs;
                all.append(o);
            }
            model->kinematics().ingest(all, clock.now());
            frame();
        }
        void frame()
        {
            clock.value += 0.1;
            scheduler.fire(RadarTimerKind::frame);
        }
        ManualFlightFeed feed;
        ManualMediaClock clock;
        ManualRadarScheduler scheduler;
        std::unique_ptr<RadarViewModel> model;
    };

    static std::unique_ptr<SidebarList> makeList(RadarViewModel &model, int width, bool cached)
    {
        auto list = std::make_unique<SidebarList>(model);
        list->resize(width, 500);
        list->show();
        list->setRowCacheEnabled(cached);
        list->setAircraft(model.visibleAircraft());
        return list;
    }

    static QImage paint(SidebarList &list, double dpr)
    {
        const QSize size = list.viewport()->size();
        QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::black);
        QPainter painter(&image);
        list.paintList(painter, size);
        return image;
    }

    // The ids of the helicopter rows in view.
    static QStringList helicopterRows(const SidebarList &list, const RadarViewModel &model)
    {
        QSet<QString> helicopters;
        for (const PositionedAircraft &entry : model.visibleAircraft()) {
            if (entry.aircraft.silhouette.isHelicopter())
                helicopters.insert(entry.id());
        }
        QStringList ids;
        for (int row = 0; row < list.rowCount(); ++row) {
            if (list.rowRect(row).top() < list.viewport()->height() &&
                helicopters.contains(list.rowID(row)))
                ids.append(list.rowID(row));
        }
        return ids;
    }

private Q_SLOTS:
    void samePixelsFrameAfterFrame_data();
    void samePixelsFrameAfterFrame();
    void onlyTheBladesOfHelicoptersTurn();
};

void tst_SidebarRowParts::samePixelsFrameAfterFrame_data()
{
    QTest::addColumn<double>("dpr");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("inParts");
    for (const double dpr : {1.0, 1.25, 1.5, 2.0}) {
        const QByteArray at = " at " + QByteArray::number(dpr);
        QTest::newRow("sidebar width" + at) << dpr << 312 << true;
        QTest::newRow("wide" + at) << dpr << 517 << true;
        // Too narrow for the leading texts to keep clear of the trailing
        // column: rows are drawn whole.
        QTest::newRow("narrow" + at) << dpr << 120 << false;
    }
}

// Ten frames of climbing, descending and turning blades, with a hover, a
// follow and an unfollow of helicopters, a scroll and a speed unit change on
// the way: every paint equals the in-place drawing, and rows were drawn in parts.
void tst_SidebarRowParts::samePixelsFrameAfterFrame()
{
    QFETCH(double, dpr);
    QFETCH(int, width);
    QFETCH(bool, inParts);
    Traffic t(true);
    RadarViewModel &model = *t.model;
    auto cached = makeList(model, width, true);
    auto direct = makeList(model, width, false);
    QVERIFY(cached->rowCount() == 18);
    const QStringList helicopters = helicopterRows(*cached, model);
    QVERIFY(helicopters.size() >= 4);
    int partly = 0;
    for (int frame = 0; frame < 10; ++frame) {
        t.frame();
        if (frame == 2)
            model.setHoveredAircraftID(helicopters.at(1));
        if (frame == 4)
            model.selectAircraft(helicopters.at(2));
        if (frame == 6)
            model.selectAircraft(std::nullopt);
        if (frame == 7)
            model.setSpeedUnit(SpeedUnit::mph);
        for (SidebarList *list : {cached.get(), direct.get()}) {
            list->setAircraft(model.visibleAircraft());
            if (frame == 8)
                list->verticalScrollBar()->setValue(13);
        }
        const QImage expected = paint(*direct, dpr);
        const QImage image = paint(*cached, dpr);
        if (image != expected) {
            image.save(QStringLiteral("sidebarrowparts-actual.png"));
            expected.save(QStringLiteral("sidebarrowparts-expected.png"));
            QFAIL(qPrintable(QStringLiteral("frame %1: pixels differ (images saved)").arg(frame)));
        }
        partly += cached->lastPartlyRenderedRows();
        QVERIFY(cached->lastPartlyRenderedRows() <= cached->lastRenderedRows());
    }
    if (inParts)
        QVERIFY2(partly > 20, qPrintable(QString::number(partly)));
    else
        QCOMPARE(partly, 0);
}

// Level flight at a steady speed: each frame only the helicopters' rows are
// drawn again, and only their blades.
void tst_SidebarRowParts::onlyTheBladesOfHelicoptersTurn()
{
    Traffic t(false);
    RadarViewModel &model = *t.model;
    auto list = makeList(model, 312, true);
    paint(*list, 1);
    const qsizetype inView = helicopterRows(*list, model).size();
    QVERIFY(inView >= 4);
    for (int frame = 0; frame < 3; ++frame) {
        t.frame();
        list->setAircraft(model.visibleAircraft());
        paint(*list, 1);
        QCOMPARE(list->lastRenderedRows(), inView);
        QCOMPARE(list->lastPartlyRenderedRows(), inView);
    }
}

QTEST_MAIN(tst_SidebarRowParts)
#include "tst_sidebarrowparts.moc"
