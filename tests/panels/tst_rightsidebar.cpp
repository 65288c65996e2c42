/*
 * Tests for the right sidebar of RadarWindowView: the filter tabs, the aircraft and airport list
 * with its hover and click handling, the empty-list text, and the PanelText helpers the rows use.
 * The Window fixture builds a shown view over a ViewModelHarness at a chosen centre and sends
 * synthesised mouse events to the list's viewport. Tests then read the view model's hovered,
 * followed and filter state and the list's rows. Aircraft rows appear only after the harness has
 * tracked observations and run a frame. Filters are set on the model, and the list and tabs follow
 * them.
 */
#include "FollowedAircraftCard.h"
#include "PanelText.h"
#include "RadarScopeArea.h"
#include "RadarWindowView.h"
#include "RightSidebar.h"
#include "SidebarFilterTabs.h"
#include "SidebarList.h"
#include "TopControlBar.h"
#include "ViewModelHarness.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using OptString = std::optional<QString>;

class tst_RightSidebar : public QObject
{
    Q_OBJECT

private:
    // Default centre of the view model, also used as the position of the mixed test traffic.
    static constexpr double lat = 37.3394;
    static constexpr double lon = -121.895;

    // The whole window with a view model at (lat, lon), 30 miles.
    struct Window
    {
        explicit Window(double centerLat = lat, double centerLon = lon)
            : harness(centerLat, centerLon)
        {
            view = std::make_unique<RadarWindowView>(*harness.model);
            view->resize(1120, 750);
            view->show();
            // Processes pending events so the shown window has laid itself out before tests read
            // geometry or row rectangles.
            QCoreApplication::processEvents();
        }
        RadarViewModel &model() const { return *harness.model; }
        SidebarList *list() const { return view->sidebar()->list(); }
        SidebarFilterTabs *tabs() const { return view->sidebar()->tabs(); }

        // Three planes and two helicopters inside 30 miles, one plane outside.
        void trackMix()
        {
            // Five of these lie inside the 30-mile circle, and the two with an R44 or EC35 type
            // count as helicopters.
            harness.track({
                testObservation(u"A00001"_qs, lat, lon, 2, 0),
                testObservation(u"A00002"_qs, lat, lon, 0, 5, u"R44"_qs),
                testObservation(u"A00003"_qs, lat, lon, -8, 0),
                testObservation(u"A00004"_qs, lat, lon, 0, -12, u"EC35"_qs),
                testObservation(u"A00005"_qs, lat, lon, 20, 0, u"B738"_qs),
                testObservation(u"A00006"_qs, lat, lon, 45, 0),
            });
            harness.frame();
        }
        QPointF rowCenter(int row) const { return list()->rowRect(row).center(); }
        // Builds a mouse event at a viewport position and sends it straight to the viewport,
        // bypassing the window system so no real pointer or focus is needed. The held-buttons
        // state is set only for a press, so moves and releases report no button held.
        void send(QEvent::Type type, const QPointF &pos, Qt::MouseButton button = Qt::NoButton)
        {
            const QPointF global = list()->viewport()->mapToGlobal(pos);
            QMouseEvent event(type, pos, global, button,
                              type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(list()->viewport(), &event);
        }
        void move(const QPointF &pos) { send(QEvent::MouseMove, pos); }
        // Sends the Leave event the viewport receives when the pointer exits it.
        void leave()
        {
            QEvent event(QEvent::Leave);
            QApplication::sendEvent(list()->viewport(), &event);
        }
        // A press and release at the row's centre, as one left click.
        void click(int row)
        {
            send(QEvent::MouseButtonPress, rowCenter(row), Qt::LeftButton);
            send(QEvent::MouseButtonRelease, rowCenter(row), Qt::LeftButton);
        }
        QStringList rowIDs() const
        {
            QStringList ids;
            for (int i = 0; i < list()->rowCount(); ++i)
                ids << list()->rowID(i);
            return ids;
        }

        ViewModelHarness harness;
        std::unique_ptr<RadarWindowView> view;
    };

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<OptString>(); }

    void layout()
    {
        Window w;
        // The sidebar is 312 wide against the right edge, the scope sits to its left, and the
        // full-width top bar sits above the scope. The card stays hidden until something is
        // followed.
        QCOMPARE(w.view->sidebar()->width(), 312);
        QCOMPARE(w.view->sidebar()->geometry().right(), w.view->width() - 1);
        QVERIFY(w.view->scopeArea()->geometry().right() < w.view->sidebar()->geometry().left());
        QVERIFY(w.view->topBar()->geometry().bottom() < w.view->scopeArea()->geometry().top());
        QCOMPARE(w.view->topBar()->width(), w.view->width());
        QVERIFY(!w.view->sidebar()->card()->isVisible());
    }

    void noMatchText_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<QString>("text");
        QTest::newRow("25") << 25.0 << u"No matching aircraft in 25 mi circle"_qs;
        // The radius rounds to whole miles with halves going up, so 12.5 gives 13 and 12.49 gives
        // 12.
        QTest::newRow("12.5 rounds up") << 12.5 << u"No matching aircraft in 13 mi circle"_qs;
        QTest::newRow("12.49") << 12.49 << u"No matching aircraft in 12 mi circle"_qs;
    }
    void noMatchText()
    {
        QFETCH(double, radius);
        QFETCH(QString, text);
        QCOMPARE(PanelText::noMatchingAircraft(radius), text);
        Window w;
        w.model().setRadiusMiles(radius);
        // No aircraft have been tracked, so every radius leaves the list empty and shows the text.
        QCOMPARE(w.list()->rowCount(), 0);
        QCOMPARE(w.list()->emptyListText(), text);
    }

    void tabCountsAgreeWithTheList()
    {
        Window w;
        w.trackMix();
        // Only the five aircraft inside the circle count. The airports tab counts nearby airports,
        // so it does not depend on the traffic.
        QCOMPARE(w.tabs()->count(SidebarFilter::all), 5);
        QCOMPARE(w.tabs()->count(SidebarFilter::planes), 3);
        QCOMPARE(w.tabs()->count(SidebarFilter::helicopters), 2);
        QVERIFY(w.tabs()->count(SidebarFilter::airports) > 0);
        // For every filter, including airports, the list's row count must equal that tab's count.
        for (SidebarFilter filter : SidebarFilter::allCases) {
            w.model().setSidebarFilter(filter);
            QCOMPARE(w.list()->rowCount(), w.tabs()->count(filter));
        }
        QCOMPARE(w.tabs()->count(SidebarFilter::airports), int(w.model().nearbyAirports().size()));
    }

    void filtersKeepTheNearestFirstOrder()
    {
        Window w;
        w.trackMix();
        QCOMPARE(w.rowIDs(), (QStringList{u"A00001"_qs, u"A00002"_qs, u"A00003"_qs, u"A00004"_qs,
                                          u"A00005"_qs}));
        w.model().setSidebarFilter(SidebarFilter::planes);
        QCOMPARE(w.rowIDs(), (QStringList{u"A00001"_qs, u"A00003"_qs, u"A00005"_qs}));
        w.model().setSidebarFilter(SidebarFilter::helicopters);
        QCOMPARE(w.rowIDs(), (QStringList{u"A00002"_qs, u"A00004"_qs}));
        QCOMPARE(w.list()->emptyListText(), QString());
        w.model().setSidebarFilter(SidebarFilter::airports);
        // The airports filter lists airports in nearbyAirports order, so the first row is the
        // first nearby airport.
        QCOMPARE(w.rowIDs().first(), w.model().nearbyAirports().first().id());
    }

    void tabsSelectTheFilterOnClick()
    {
        Window w;
        QTest::mouseClick(w.tabs(), Qt::LeftButton, {},
                          w.tabs()->tabRect(SidebarFilter::helicopters).center().toPoint());
        QCOMPARE(w.model().sidebarFilter(), SidebarFilter::helicopters);
        QTest::mouseClick(w.tabs(), Qt::LeftButton, {},
                          w.tabs()->tabRect(SidebarFilter::airports).center().toPoint());
        QCOMPARE(w.model().sidebarFilter(), SidebarFilter::airports);
    }

    void helisWithoutHelicoptersAndAirportsWithoutAirports()
    {
        // Mid-ocean: no airport within 30 miles.
        Window w(30.0, -40.0);
        w.harness.track({testObservation(u"B00001"_qs, 30.0, -40.0, 3, 0)});
        w.harness.frame();
        w.model().setSidebarFilter(SidebarFilter::helicopters);
        QCOMPARE(w.list()->rowCount(), 0);
        QCOMPARE(w.list()->emptyListText(), u"No matching aircraft in 30 mi circle"_qs);
        w.model().setSidebarFilter(SidebarFilter::airports);
        QCOMPARE(w.model().nearbyAirports().size(), 0);
        QCOMPARE(w.list()->rowCount(), 0);
        // The airports filter shows no empty-list text, unlike the aircraft filters.
        QCOMPARE(w.list()->emptyListText(), QString());
    }

    void hoverHandOverRules_data()
    {
        QTest::addColumn<bool>("enterFirst");
        QTest::newRow("leave A, then enter B") << false;
        QTest::newRow("enter B, then leave A") << true;
    }
    // Hover hand-over rules: entering a row replaces the hovered id, and leaving clears it only
    // when the leaving id is the one hovered. So either event order ends with "B" hovered, while
    // leaving "B" or leaving with nothing hovered gives none.
    void hoverHandOverRules()
    {
        QFETCH(bool, enterFirst);
        OptString hovered = u"A"_qs;
        if (enterFirst) {
            hovered = SidebarList::hoverAfterEnter(hovered, u"B"_qs);
            hovered = SidebarList::hoverAfterLeave(hovered, u"A"_qs);
        } else {
            hovered = SidebarList::hoverAfterLeave(hovered, u"A"_qs);
            hovered = SidebarList::hoverAfterEnter(hovered, u"B"_qs);
        }
        QCOMPARE(hovered, OptString(u"B"_qs));
        QCOMPARE(SidebarList::hoverAfterLeave(u"B"_qs, u"B"_qs), OptString());
        QCOMPARE(SidebarList::hoverAfterLeave(OptString(), u"B"_qs), OptString());
    }

    void pointerMovesFromRowToRow()
    {
        Window w;
        w.trackMix();
        QSignalSpy hover(w.harness.model.get(), &RadarViewModel::hoveredAircraftIDChanged);
        w.move(w.rowCenter(0));
        QCOMPARE(w.model().hoveredAircraftID(), OptString(u"A00001"_qs));
        w.move(w.rowCenter(1));
        QCOMPARE(w.model().hoveredAircraftID(), OptString(u"A00002"_qs));
        // Frames with the pointer still do not write the hovered id again.
        hover.clear();
        w.harness.frame();
        w.harness.frame();
        QCOMPARE(hover.size(), 0);
        w.leave();
        QCOMPARE(w.model().hoveredAircraftID(), OptString());
    }

    void leavingKeepsAnIDTakenOverElsewhere()
    {
        Window w;
        w.trackMix();
        w.move(w.rowCenter(0));
        // The scope changes the hovered id. Leaving the list no longer matches "A00001", so
        // "A00005" is kept.
        w.model().setHoveredAircraftID(u"A00005"_qs); // the scope took it over
        w.leave();
        QCOMPARE(w.model().hoveredAircraftID(), OptString(u"A00005"_qs));
    }

    void airportHover()
    {
        Window w;
        w.model().setSidebarFilter(SidebarFilter::airports);
        QVERIFY(w.list()->rowCount() >= 2);
        w.move(w.rowCenter(0));
        QCOMPARE(w.model().hoveredAirportID(), OptString(w.list()->rowID(0)));
        w.move(w.rowCenter(1));
        QCOMPARE(w.model().hoveredAirportID(), OptString(w.list()->rowID(1)));
        w.leave();
        QCOMPARE(w.model().hoveredAirportID(), OptString());
    }

    void clicksFollowAndUnfollow()
    {
        Window w;
        w.trackMix();
        // Row 2 is A00003. A00001's row is looked up by id, and clicking the followed row a second
        // time unfollows it and hides the card.
        w.click(2);
        QCOMPARE(w.model().followedAircraftID(), OptString(u"A00003"_qs));
        QVERIFY(w.view->sidebar()->card()->isVisible());
        const int row = int(w.rowIDs().indexOf(u"A00001"_qs));
        w.click(row);
        QCOMPARE(w.model().followedAircraftID(), OptString(u"A00001"_qs));
        w.click(int(w.rowIDs().indexOf(u"A00001"_qs)));
        QCOMPARE(w.model().followedAircraftID(), OptString());
        QVERIFY(!w.view->sidebar()->card()->isVisible());
    }

    void airportClickRecentres()
    {
        Window w;
        w.model().setSidebarFilter(SidebarFilter::airports);
        // Clicking the second airport row moves the user location there: its label contains the
        // airport code and its latitude matches.
        const NearbyAirport target = w.model().nearbyAirports().at(1);
        w.click(1);
        QVERIFY(w.model().userLocation().label.contains(target.airport.code));
        QCOMPARE(w.model().userLocation().lat, target.airport.lat);
    }

    void airportSecondLine()
    {
        AirportRecord airport;
        airport.icao = u"KSJC"_qs;
        airport.city = u"San Jose"_qs;
        QCOMPARE(PanelText::airportSecondLine(airport), u"San Jose \u00B7 KSJC"_qs);
        airport.city.clear();
        QCOMPARE(PanelText::airportSecondLine(airport), u"KSJC"_qs);
        QCOMPARE(PanelText::airportDistance(12.34), u"12.3 mi"_qs);
    }

    // Fixed decimals round an exact binary tie to the even digit, as printf does.
    void numbersRoundAsPrintf_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        // 12.25, 12.75, 250.5 and 0.25 are exact binary ties, so they round to even: 12.2, 12.8,
        // 250 and 0.2.
        QTest::newRow("airport 12.25 mi") << PanelText::airportDistance(12.25) << u"12.2 mi"_qs;
        QTest::newRow("airport 12.75 mi") << PanelText::airportDistance(12.75) << u"12.8 mi"_qs;
        QTest::newRow("speed 250.5 kt")
            << PanelText::groundSpeedSubline(250.5, SpeedUnit::mph) << u"250 kt"_qs;
        QTest::newRow("distance 0.25 mi") << PanelText::distanceText(0.25, 0.0) << u"0.2 mi N"_qs;
    }

    void numbersRoundAsPrintf()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void aircraftBadgeLine()
    {
        // Only the helicopter silhouette appends "· Helicopter" to the type code.
        UnfollowedPlaneReadout readout{u"R44"_qs, u"Robinson R44"_qs, u"1,000 ft"_qs, u"90 kt"_qs};
        QCOMPARE(PanelText::aircraftBadgeLine(readout, AircraftSilhouette::helicopter),
                 u"R44 \u00B7 Helicopter"_qs);
        QCOMPARE(PanelText::aircraftBadgeLine(readout, AircraftSilhouette::narrowbody), u"R44"_qs);
    }

    void paintsOnlyTheRowsInView()
    {
        Window w;
        QList<LiveAircraftObservation> many;
        // 1500 aircraft, with i formatted as five-digit upper-case hex after "C" (i = 26 gives
        // "C0001A"), laid out on a grid of 50 columns, with every seventh one an R44.
        for (int i = 0; i < 1500; ++i)
            many << testObservation(QStringLiteral("C%1").arg(i, 5, 16, QLatin1Char('0')).toUpper(),
                                    lat, lon, (i % 50) * 0.5 - 12, (i / 50) * 0.5 - 7,
                                    i % 7 == 0 ? u"R44"_qs : u"A320"_qs);
        w.harness.track(many);
        w.harness.frame();
        QCOMPARE(w.list()->rowCount(), 1500);

        QImage image(312, 500, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        w.list()->paintList(painter, image.size());
        painter.end();
        // Each row takes rowHeight plus one, so about ceil(500 / (rowHeight + 1)) fit; a height of
        // 49 gives 10. One row either way is allowed for partial rows, far below 1500.
        const int expected = int(std::ceil(500 / (w.list()->rowHeight() + 1)));
        QVERIFY(w.list()->lastPaintedRows() >= expected - 1);
        QVERIFY(w.list()->lastPaintedRows() <= expected + 1);
        // Something besides the background was drawn.
        QVERIFY(image.pixel(20, int(w.list()->rowRect(0).center().y())) !=
                    image.pixel(2, int(w.list()->rowRect(0).center().y())) ||
                image.pixel(30, int(w.list()->rowRect(0).center().y())) !=
                    image.pixel(2, int(w.list()->rowRect(0).center().y())));
    }
};

QTEST_MAIN(tst_RightSidebar)
#include "tst_rightsidebar.moc"
