/*
 * Checks that the sidebar list's row-image cache paints exactly what drawing every row in place
 * paints, redraws only rows whose look changed, and keeps a bounded number of images. Each test
 * builds a Traffic fixture, a view model driven by a manual feed, clock and scheduler, then makes
 * lists with makeList and renders them offscreen through paint at a chosen device pixel ratio.
 * After a paint, the counters lastPaintedRows, lastRenderedRows and rowImagesKept show how many
 * rows were in view, how many were drawn anew and how many images are held. Model changes reach a
 * list only after setAircraft and a following paint.
 */
#include "SidebarList.h"
#include "ViewModelHarness.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

// The sidebar list keeps its painted rows as images: what it paints from them
// is byte for byte what drawing every row in place paints, and a row is drawn
// anew only when what it shows changed.
class tst_SidebarRowCache : public QObject
{
    Q_OBJECT

private:
    // The centre is used both for the model's options and as the origin of every observation's
    // offsets.
    static constexpr double lat = 37.3394;
    static constexpr double lon = -121.895;

    // Forty aircraft inside 30 miles and five outside: jets, helicopters (their
    // rotors turn every frame), light aircraft, two emergencies, one without a
    // type, every tenth watched; all climbing, so altitudes change.
    struct Traffic
    {
        Traffic()
        {
            RadarCLIOptions options;
            options.customLat = lat;
            options.customLon = lon;
            options.initialMiles = 30;
            options.watchPatterns = QStringLiteral("TST0?0");
            // The manual feed, clock and scheduler let the test decide when time moves and when
            // frames fire; the last argument is a callback taking a string that does nothing here.
            model = std::make_unique<RadarViewModel>(options, feed, TestAirports::bundled(), clock,
                                                     scheduler, [](const QString &) {});
            // Delivers events queued while the model was built, before any traffic is ingested.
            QCoreApplication::processEvents();
            const QStringList types{u"A320"_qs, u"R44"_qs, u"B738"_qs, u"C172"_qs, u"B77W"_qs};
            QList<LiveAircraftObservation> all;
            for (int i = 0; i < 45; ++i) {
                // For i below 40 the radius runs from 1 to 28.3 miles (i = 39 gives 1 + 27.3); i
                // from 40 to 44 gives 75 to 79 miles, beyond the 30-mile range.
                const double r = i < 40 ? 1 + i * 0.7 : 35 + i;
                LiveAircraftObservation o = testObservation(
                    QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0')), lat, lon,
                    r * std::cos(i * 1.3), r * std::sin(i * 1.3), types.at(i % types.size()));
                // Each aircraft gets its own altitude, e.g. i = 2 gives 2554.6 ft.
                o.altitudeFt = 1000 + i * 777.3;
                o.verticalRateFpm = 1500;
                o.groundSpeedKts = 80 + i * 13.7;
                o.trackDeg = i * 37.0;
                // Zero-padded to three digits, TST000 to TST044, so the watch pattern picks
                // TST000, TST010, TST020, TST030 and TST040.
                o.callsign = QStringLiteral("TST%1").arg(i, 3, 10, QLatin1Char('0'));
                if (i == 3)
                    o.emergency = u"general"_qs;
                if (i == 8)
                    o.emergency = u"nordo"_qs;
                if (i == 6)
                    o.typeCode.clear();
                all.append(o);
            }
            // The traffic is ingested at the current clock time; one frame then runs so the model
            // holds drawable state before any list is made.
            model->kinematics().ingest(all, clock.now());
            frame();
        }
        void frame()
        {
            // Each frame advances the clock by one sixtieth of a second before the frame timer
            // fires.
            clock.value += 1.0 / 60.0;
            scheduler.fire(RadarTimerKind::frame);
        }
        ManualFlightFeed feed;
        ManualMediaClock clock;
        ManualRadarScheduler scheduler;
        std::unique_ptr<RadarViewModel> model;
    };

    // Both lists in a test come from the same model at the same size, so their pixels can be
    // compared; showing the list gives its viewport a real size.
    static std::unique_ptr<SidebarList> makeList(RadarViewModel &model, bool cached)
    {
        auto list = std::make_unique<SidebarList>(model);
        list->resize(312, 430);
        list->show();
        list->setRowCacheEnabled(cached);
        list->setAircraft(model.visibleAircraft());
        return list;
    }

    // The image is sized in device pixels, e.g. a 312x430 viewport at 1.5 gives 468x645, and
    // filled black so both lists start from the same background; a positive height overrides the
    // viewport's to cut the list mid-row.
    static QImage paint(SidebarList &list, double dpr, int height = -1)
    {
        QSize size = list.viewport()->size();
        if (height > 0)
            size.setHeight(height);
        QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::black);
        QPainter painter(&image);
        list.paintList(painter, size);
        return image;
    }

private Q_SLOTS:
    void samePixelsAsDrawingInPlace_data();
    void samePixelsAsDrawingInPlace();
    void redrawsOnlyRowsThatChanged_data();
    void redrawsOnlyRowsThatChanged();
    void keepsImagesOfRowsInViewPlusSpare();
};

// Three ratios times three cases: nine rows in all.
void tst_SidebarRowCache::samePixelsAsDrawingInPlace_data()
{
    QTest::addColumn<double>("dpr");
    QTest::addColumn<int>("filterValue");
    QTest::addColumn<QString>("search");
    for (const double dpr : {1.0, 1.5, 2.0}) {
        const QByteArray at = " at " + QByteArray::number(dpr);
        QTest::newRow("aircraft" + at) << dpr << int(SidebarFilter::all) << QString();
        QTest::newRow("airports" + at) << dpr << int(SidebarFilter::airports) << QString();
        // Every callsign starts with TST0, the five aircraft beyond 30 miles included.
        QTest::newRow("search with matches outside" + at)
            << dpr << int(SidebarFilter::all) << u"TST0"_qs;
    }
}

// Through hover, selection, scrolling by odd and even amounts, a list cut
// mid-row and moving traffic, the images paint what drawing in place paints.
void tst_SidebarRowCache::samePixelsAsDrawingInPlace()
{
    QFETCH(double, dpr);
    QFETCH(int, filterValue);
    // The filter travels through the data table as an int and is rebuilt here.
    const SidebarFilter filter{SidebarFilter::Value(filterValue)};
    QFETCH(QString, search);
    Traffic t;
    RadarViewModel &model = *t.model;
    model.setSidebarFilter(filter);
    auto cached = makeList(model, true);
    auto direct = makeList(model, false);
    const bool airports = filter == SidebarFilter::airports;
    for (SidebarList *list : {cached.get(), direct.get()})
        list->setSearchText(search);
    // Enough rows that scrolling and cutting the bottom still leave rows in view.
    QVERIFY(cached->rowCount() > (airports ? 3 : 20));
    const QStringList steps{u"plain"_qs,     u"hover"_qs,   u"select"_qs,  u"scroll 37"_qs,
                            u"scroll 38"_qs, u"cut 301"_qs, u"cut 311"_qs, u"cut 322"_qs,
                            u"cut 333"_qs,   u"cut 344"_qs, u"frames"_qs,  u"scroll 0"_qs};
    for (const QString &step : steps) {
        int height = -1;
        if (step == u"hover"_qs) {
            if (airports)
                model.setHoveredAirportID(cached->rowID(1));
            else
                model.setHoveredAircraftID(cached->rowID(1));
        } else if (step == u"select"_qs) {
            model.selectAircraft(cached->rowID(2));
        } else if (step.startsWith(u"scroll"_qs)) {
            for (SidebarList *list : {cached.get(), direct.get()})
                list->verticalScrollBar()->setValue(step.mid(7).toInt());
        } else if (step.startsWith(u"cut"_qs)) {
            height = step.mid(4).toInt(); // the last row ends below the image
        } else if (step == u"frames"_qs) {
            // Two frames move the traffic; each list must be given the new aircraft to see it.
            t.frame();
            t.frame();
            for (SidebarList *list : {cached.get(), direct.get()})
                list->setAircraft(model.visibleAircraft());
        }
        const QImage expected = paint(*direct, dpr, height);
        // The first pass may redraw rows; the second must come entirely from the images, which the
        // check after the loop confirms.
        for (int pass = 0; pass < 2; ++pass) {
            const QImage image = paint(*cached, dpr, height);
            if (image != expected) {
                image.save(QStringLiteral("sidebarrowcache-actual.png"));
                expected.save(QStringLiteral("sidebarrowcache-expected.png"));
                QFAIL(qPrintable(QStringLiteral("%1, pass %2: pixels differ (images saved)")
                                     .arg(step)
                                     .arg(pass)));
            }
        }
        QCOMPARE(cached->lastRenderedRows(), 0); // the second pass came from the images
    }
}

void tst_SidebarRowCache::redrawsOnlyRowsThatChanged_data()
{
    QTest::addColumn<QString>("change");
    // A non-negative value is the exact count of rows expected to be drawn anew.
    QTest::addColumn<int>("rendered"); // -1: every row in view
    QTest::newRow("nothing") << u"nothing"_qs << 0;
    QTest::newRow("altitude text of one row") << u"altitude"_qs << 1;
    QTest::newRow("altitude within its rounding") << u"altitude fraction"_qs << 0;
    QTest::newRow("distance (not shown inside the circle)") << u"distance"_qs << 0;
    QTest::newRow("hover enters a row") << u"hover"_qs << 1;
    QTest::newRow("a row is followed") << u"follow"_qs << 1;
    // The row that comes into view, and the last one if the bottom cut it.
    QTest::newRow("scrolled by one row") << u"scroll row"_qs << 1;
    QTest::newRow("width") << u"resize"_qs << -1;
    QTest::newRow("device pixel ratio") << u"ratio"_qs << -1;
}

void tst_SidebarRowCache::redrawsOnlyRowsThatChanged()
{
    QFETCH(QString, change);
    QFETCH(int, rendered);
    Traffic t;
    RadarViewModel &model = *t.model;
    QList<PositionedAircraft> visible = model.visibleAircraft();
    QVERIFY(visible.size() > 20);
    // Only jets in view, so no rotor turns between paints.
    QList<PositionedAircraft> jets;
    for (const PositionedAircraft &entry : visible) {
        if (!entry.aircraft.silhouette.isHelicopter())
            jets.append(entry);
    }
    auto list = makeList(model, true);
    list->setAircraft(jets);
    const QImage first = paint(*list, 1.0);
    // The first paint draws every row in view, so that count is the baseline.
    const int inView = list->lastPaintedRows();
    QCOMPARE(list->lastRenderedRows(), inView);
    // A repeat paint with nothing changed must draw no row.
    paint(*list, 1.0);
    QCOMPARE(list->lastRenderedRows(), 0);

    // Tells whether the bottom of the viewport cuts the last row in view, which matters after
    // scrolling.
    const bool lastRowCut = list->rowRect(inView - 1).bottom() > list->viewport()->height();
    const int row = 3;
    // Row 3's rectangle is taken before the change, to compare its pixels afterwards.
    const QRect rowRect = list->rowRect(row).toAlignedRect();
    double dpr = 1.0;
    if (change == u"altitude"_qs || change == u"altitude fraction"_qs || change == u"distance"_qs) {
        // The change is made in the jets list itself, so setAircraft passes the edited aircraft to
        // the list.
        const auto it = std::find_if(jets.begin(), jets.end(), [&](const PositionedAircraft &e) {
            return e.id() == list->rowID(row);
        });
        QVERIFY(it != jets.end());
        PositionedAircraft &entry = *it;
        if (change == u"altitude"_qs)
            entry.aircraft.renderAltFt += 100;
        else if (change == u"altitude fraction"_qs)
            entry.aircraft.renderAltFt = std::round(entry.aircraft.renderAltFt) + 0.25;
        else
            entry.distanceFromCenterMiles += 0.001; // keeps the order
        list->setAircraft(jets);
        // The edit must keep the order, or row 3 would show another aircraft.
        QCOMPARE(list->rowID(row), entry.id());
    } else if (change == u"hover"_qs) {
        model.setHoveredAircraftID(list->rowID(row));
    } else if (change == u"follow"_qs) {
        model.selectAircraft(list->rowID(row));
    } else if (change == u"scroll row"_qs) {
        // Scrolls by exactly one row plus its spacing: one row leaves at the top and one enters at
        // the bottom.
        list->verticalScrollBar()->setValue(int(list->rowHeight() + SidebarRows::rowSpacing));
        // A row the bottom cut before is now shown whole, so it is drawn again as well.
        rendered += lastRowCut ? 1 : 0;
    } else if (change == u"resize"_qs) {
        list->resize(list->width() - 10, list->height());
    } else if (change == u"ratio"_qs) {
        dpr = 2.0;
    }
    const QImage after = paint(*list, dpr);
    // -1 means every row painted after the change, as with a new width or ratio.
    QCOMPARE(list->lastRenderedRows(), rendered < 0 ? list->lastPaintedRows() : rendered);
    if (rendered == 1 && change != u"scroll row"_qs) {
        // The changed row looks different; the rest of the list is untouched.
        QVERIFY(first.copy(rowRect) != after.copy(rowRect));
        // Pasting the old row 3 back over the new image must give the first image exactly, proving
        // no other pixel changed.
        QImage rest = after;
        QPainter(&rest).drawImage(rowRect.topLeft(), first.copy(rowRect));
        QCOMPARE(rest, first);
    }
}

// Scrolling through the whole list keeps no more images than the rows in view
// plus the spare ones.
void tst_SidebarRowCache::keepsImagesOfRowsInViewPlusSpare()
{
    Traffic t;
    auto list = makeList(*t.model, true);
    QScrollBar *bar = list->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Steps of 7 pixels cover the whole scroll range, including the start.
    for (int value = 0; value <= bar->maximum(); value += 7) {
        bar->setValue(value);
        paint(*list, 1.0);
        // After each paint the cache holds at most the rows in view plus the spare images.
        QVERIFY(list->rowImagesKept() <= list->lastPaintedRows() + SidebarRowCache::spareRows);
    }
    // At the end the cache still holds at least an image for each row in view.
    QVERIFY(list->rowImagesKept() >= list->lastPaintedRows());
}

// Creates the application object and runs each private slot as a test.
QTEST_MAIN(tst_SidebarRowCache)
#include "tst_sidebarrowcache.moc"
