#include "AircraftSilhouettes.h"
#include "SidebarList.h"
#include "ViewModelHarness.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

// In moving traffic most rows change only in the icon's heading, a
// helicopter's blades or the altitude and speed: the list draws just those
// parts again over the rest of the row's image. What it paints stays byte for
// byte what drawing every row in place paints, frame after frame. The icon
// turns in 2-degree steps of the track.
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
            if (moving) {
                // New tracks: the icons turn towards them over the next frames.
                for (LiveAircraftObservation &o : all)
                    o.trackDeg += 35;
                model->kinematics().ingest(all, clock.now());
            }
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
    void screenRepaintsOnlyChangedRows();
    void iconTurnsInSteps_data();
    void iconTurnsInSteps();
    void bandsHoldEveryIcon_data();
    void bandsHoldEveryIcon();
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
        // Model names elided: a wider altitude (through 10,000 ft) shortens them.
        QTest::newRow("names elided" + at) << dpr << 226 << true;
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

// On screen, a frame repaints only the rows whose look changed (hover,
// scrolling and the like repaint the list), and the screen still shows what
// drawing every row in place shows.
void tst_SidebarRowParts::screenRepaintsOnlyChangedRows()
{
    Traffic t(true);
    RadarViewModel &model = *t.model;
    QWidget window;
    auto *list = new SidebarList(model, &window);
    list->setGeometry(0, 40, 312, 500);
    window.resize(312, 580);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    list->setAircraft(model.visibleAircraft());
    QCoreApplication::processEvents();
    auto direct = makeList(model, 312, false);
    direct->resize(list->size());

    struct PaintWatcher : QObject
    {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } watcher;
    list->viewport()->installEventFilter(&watcher);
    const QRect whole = list->viewport()->rect();
    const QStringList helicopters = helicopterRows(*list, model);
    QVERIFY(helicopters.size() >= 4);

    for (int frame = 0; frame < 8; ++frame) {
        t.frame();
        if (frame == 3)
            model.setHoveredAircraftID(helicopters.at(0));
        if (frame == 5)
            list->verticalScrollBar()->setValue(21);
        watcher.painted = QRegion();
        list->setAircraft(model.visibleAircraft());
        direct->setAircraft(model.visibleAircraft());
        QTRY_VERIFY(!watcher.painted.isEmpty());
        QCoreApplication::processEvents();
        if (frame == 3 || frame == 5) {
            QCOMPARE(watcher.painted, QRegion(whole));
        } else if (frame > 0) { // the first frame after the new tracks changes every row
            QVERIFY2(watcher.painted != QRegion(whole), qPrintable(QString::number(frame)));
            // Every row painted is a row whose look changed: helicopters at least.
            for (int row = 0; row < list->rowCount(); ++row) {
                const QRect rect = list->rowRect(row).toAlignedRect();
                if (helicopters.contains(list->rowID(row)) && whole.contains(rect))
                    QVERIFY(watcher.painted.contains(rect));
            }
        }
        const QImage onScreen = window.screen()
                                    ->grabWindow(window.winId())
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Drawn on a taller image: on screen the rows cut at the top and
        // bottom are cut by the viewport's clip, not by the edge of an image.
        const QSize size = list->viewport()->size();
        QImage taller(size + QSize(0, 200), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&taller);
            painter.translate(0, 100);
            direct->verticalScrollBar()->setValue(list->verticalScrollBar()->value());
            direct->paintList(painter, size);
        }
        const QImage expected = taller.copy(QRect(QPoint(0, 100), size));
        const QImage shown = onScreen.copy(list->viewport()->geometry().translated(list->pos()));
        if (shown != expected) {
            shown.save(QStringLiteral("sidebarscreen-actual.png"));
            expected.save(QStringLiteral("sidebarscreen-expected.png"));
            QFAIL(qPrintable(
                QStringLiteral("frame %1: the screen differs (images saved)").arg(frame)));
        }
    }
}

void tst_SidebarRowParts::iconTurnsInSteps_data()
{
    QTest::addColumn<double>("track");
    QTest::addColumn<double>("drawn");
    QTest::newRow("on a step") << 44.0 << 44.0;
    QTest::newRow("just under half a step") << 44.99 << 44.0;
    QTest::newRow("half a step rounds up") << 45.0 << 46.0;
    QTest::newRow("just over half a step") << 45.01 << 46.0;
    QTest::newRow("below north wraps to 0") << 359.2 << 0.0;
    QTest::newRow("past a full turn") << 361.2 << 2.0;
    QTest::newRow("negative") << -1.2 << 358.0;
    QTest::newRow("just negative wraps to 0") << -0.9 << 0.0;
}

// The heading the icon is drawn at: the track to the nearest 2 degrees (half
// a step up), folded into [0, 360). At 22 units across, a degree moves the
// icon's tips by about a tenth of a unit.
void tst_SidebarRowParts::iconTurnsInSteps()
{
    QFETCH(double, track);
    QFETCH(double, drawn);
    QCOMPARE(SidebarRows::steppedHeading(track), drawn);
    QVERIFY(std::isnan(SidebarRows::steppedHeading(qQNaN())));

    // A row takes it from the aircraft's track as drawn on the scope.
    Traffic t(false);
    const QList<PositionedAircraft> visible = t.model->visibleAircraft();
    QVERIFY(!visible.isEmpty());
    for (const PositionedAircraft &entry : visible) {
        const AircraftRowLook look =
            SidebarRows::aircraftLook(entry, SpeedUnit::knots, false, false);
        QCOMPARE(look.trackDeg, SidebarRows::steppedHeading(entry.aircraft.renderTrackDeg));
    }
}

void tst_SidebarRowParts::bandsHoldEveryIcon_data()
{
    QTest::addColumn<double>("dpr");
    for (const double dpr : {1.0, 1.5, 2.0})
        QTest::newRow(QByteArray::number(dpr).constData()) << dpr;
}

// Every class at every step of heading (helicopters at several blade angles)
// stays inside the icon's band, and the blades inside theirs: the pixels kept
// from under a band are all a part needs.
void tst_SidebarRowParts::bandsHoldEveryIcon()
{
    QFETCH(double, dpr);
    const SidebarRowFonts fonts;
    const QRectF row(0, 0, 312, fonts.aircraftRowHeight);
    const auto inkColumns = [&](const AircraftRowLook &look, quint8 parts) {
        QImage image((row.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            SidebarRows::paintAircraftRow(painter, row, look, fonts, parts);
        }
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return std::pair(left, right);
    };
    const QRectF iconBand = SidebarRows::iconBand(row);
    const QRectF rotorBand = SidebarRows::rotorBand(row);
    for (const AircraftSilhouette silhouette : AircraftSilhouette::allCases) {
        const bool helicopter = silhouette.isHelicopter();
        for (double heading = 0; heading < 360; heading += SidebarRows::iconHeadingStepDeg) {
            for (const double phase : {0.0, 0.4, 1.1}) {
                if (phase != 0 && !helicopter)
                    continue;
                AircraftRowLook look;
                look.silhouette = silhouette;
                look.trackDeg = heading;
                look.rotorPhase = phase;
                const auto [left, right] =
                    inkColumns(look, SidebarRows::airframePart | SidebarRows::rotorPart);
                QVERIFY(right >= 0);
                QVERIFY2(left >= iconBand.left() * dpr && right < iconBand.right() * dpr,
                         qPrintable(QStringLiteral("class %1 at %2: columns %3-%4")
                                        .arg(int(AircraftSilhouette::Value(silhouette)))
                                        .arg(heading)
                                        .arg(left)
                                        .arg(right)));
                if (!helicopter)
                    continue;
                const auto [bladesLeft, bladesRight] = inkColumns(look, SidebarRows::rotorPart);
                QVERIFY(bladesRight >= 0);
                QVERIFY(bladesLeft >= rotorBand.left() * dpr &&
                        bladesRight < rotorBand.right() * dpr);
            }
        }
    }
    // The leading texts start after the icon's band.
    QVERIFY(iconBand.right() + 4 <= row.left() + SidebarRows::outerPaddingX +
                                        SidebarRows::innerPaddingX + SidebarRows::iconSize +
                                        SidebarRows::itemSpacing);
}

QTEST_MAIN(tst_SidebarRowParts)
#include "tst_sidebarrowparts.moc"
