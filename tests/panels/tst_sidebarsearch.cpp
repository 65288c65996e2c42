/*
 * Builds a full RadarWindowView over a ViewModelHarness centred on fixed coordinates, feeds it
 * tracked observations and drives the sidebar's search field with real key events or setText. Each
 * check then reads the sidebar list's rows, the filter tabs' counts and the model's followed
 * aircraft or user location. Every test builds its own Window, so no track, filter or focus
 * carries over. Aircraft reach the list only after they are tracked and a harness frame has run,
 * which is the order trackMix keeps.
 */
#include "RadarScopeArea.h"
#include "RadarWindowView.h"
#include "RightSidebar.h"
#include "SidebarFilterTabs.h"
#include "SidebarList.h"
#include "SidebarSearchField.h"
#include "ViewModelHarness.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

using OptString = std::optional<QString>;

// The sidebar's search field in the whole window: focus keys, Escape, Return,
// the rows it leaves and the counts it leaves alone; emergencies first.
class tst_SidebarSearch : public QObject
{
    Q_OBJECT

private:
    // The harness is centred on this point, and every test observation is given the same base
    // point.
    static constexpr double lat = 37.3394;
    static constexpr double lon = -121.895;

    // One shown and activated window per test, with helpers that read the sidebar list in display
    // order.
    struct Window
    {
        Window()
        {
            view = std::make_unique<RadarWindowView>(*harness.model);
            // Showing and activating the window lets the focus tests wait for it to become active
            // before sending keys.
            view->resize(1120, 750);
            view->show();
            view->activateWindow();
        }
        RadarViewModel &model() const { return *harness.model; }
        SidebarList *list() const { return view->sidebar()->list(); }
        SidebarSearchField *field() const { return view->sidebar()->searchField(); }
        // Divider rows come back as empty entries here, which is how the data tables mark them.
        QStringList rowIDs() const
        {
            QStringList ids;
            for (int i = 0; i < list()->rowCount(); ++i)
                ids << list()->rowID(i);
            return ids;
        }
        // Four aircraft inside 30 miles (one helicopter), two outside.
        void trackMix()
        {
            // The assignments below index this list, so A00001 to A00006 must stay at positions 0
            // to 5: UAL123 and UAL77 are inside, UAL901 (registration N901UA) and DAL5 are
            // outside, and A00002 carries the R44 type.
            QList<LiveAircraftObservation> all{
                testObservation(u"A00001"_qs, lat, lon, 2, 0),
                testObservation(u"A00002"_qs, lat, lon, 0, 5, u"R44"_qs),
                testObservation(u"A00003"_qs, lat, lon, -8, 0),
                testObservation(u"A00004"_qs, lat, lon, 20, 0, u"B738"_qs),
                testObservation(u"A00005"_qs, lat, lon, 45, 0, u"B738"_qs),
                testObservation(u"A00006"_qs, lat, lon, 0, 80),
            };
            all[0].callsign = u"UAL123"_qs;
            all[3].callsign = u"UAL77"_qs;
            all[4].callsign = u"UAL901"_qs;
            all[4].registration = u"N901UA"_qs;
            all[5].callsign = u"DAL5"_qs;
            // Tracking alone shows nothing until the frame below runs.
            harness.track(all);
            harness.frame();
        }
        // Declared before view, so the harness and its model are built first and destroyed last,
        // after the view that refers to them.
        ViewModelHarness harness{lat, lon};
        std::unique_ptr<RadarWindowView> view;
    };

private Q_SLOTS:
    void focusKeys_data();
    void focusKeys();
    void escapeClearsAndGivesFocusToScope();
    void filtersRowsButNotCounts_data();
    void filtersRowsButNotCounts();
    void returnFollowsFirstMatch_data();
    void returnFollowsFirstMatch();
    void returnRecentresOnFirstAirport();
    void emergenciesComeFirst();
};

// Two routes into the field: a bare slash, and the platform's standard Find sequence.
void tst_SidebarSearch::focusKeys_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("slash") << QKeySequence(Qt::Key_Slash);
    QTest::newRow("find") << QKeySequence(QKeySequence::Find);
}

void tst_SidebarSearch::focusKeys()
{
    QFETCH(QKeySequence, keys);
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
    // Focus starts on the scope, so the check proves that the key moved focus from there to the
    // field.
    w.view->scopeArea()->setFocus();
    QTRY_VERIFY(w.view->scopeArea()->hasFocus());
    QTest::keySequence(w.view->scopeArea(), keys);
    // QTRY waits, because focus changes arrive through the event loop.
    QTRY_VERIFY(w.field()->hasFocus());
    // Typed text goes into the field, not into another shortcut.
    QTest::keyClicks(w.field(), u"ual"_qs);
    QCOMPARE(w.field()->text(), u"ual"_qs);
}

void tst_SidebarSearch::escapeClearsAndGivesFocusToScope()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
    w.trackMix();
    // Selecting an aircraft also makes it followed, as the check after Escape confirms.
    w.model().selectAircraft(u"A00003"_qs);
    w.field()->setFocus();
    QTRY_VERIFY(w.field()->hasFocus());
    QTest::keyClicks(w.field(), u"UAL"_qs);
    // The list's filter text tracks the field while the user types.
    QCOMPARE(w.list()->searchText(), u"UAL"_qs);

    QTest::keyClick(w.field(), Qt::Key_Escape);
    QCOMPARE(w.field()->text(), QString());
    QCOMPARE(w.list()->searchText(), QString());
    QTRY_VERIFY(w.view->scopeArea()->hasFocus());
    // The search's Escape is not the window's: the followed aircraft stays.
    QCOMPARE(w.model().followedAircraftID(), std::optional<QString>(u"A00003"_qs));
    // A second Escape, now from the scope, lets it go as before.
    QTest::keyClick(w.view->scopeArea(), Qt::Key_Escape);
    QCOMPARE(w.model().followedAircraftID(), std::nullopt);
}

void tst_SidebarSearch::filtersRowsButNotCounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows"); // "-" is the divider
    // Inside matches come first, then an empty entry for the divider, then outside matches. An
    // empty search lists only the four inside aircraft, and matching ignores case, so "ual" finds
    // UAL123 and UAL77 inside and UAL901 outside.
    QTest::newRow("empty lists all inside")
        << QString() << QStringList{u"A00001"_qs, u"A00002"_qs, u"A00003"_qs, u"A00004"_qs};
    QTest::newRow("callsign part, in and out")
        << u"ual"_qs << QStringList{u"A00001"_qs, u"A00004"_qs, QString(), u"A00005"_qs};
    QTest::newRow("registration outside only")
        << u"n901"_qs << QStringList{QString(), u"A00005"_qs};
    QTest::newRow("type code") << u"r44"_qs << QStringList{u"A00002"_qs};
    QTest::newRow("address") << u"a00006"_qs << QStringList{QString(), u"A00006"_qs};
    QTest::newRow("no match") << u"zzz"_qs << QStringList{};
}

void tst_SidebarSearch::filtersRowsButNotCounts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    Window w;
    w.trackMix();
    const auto *tabs = w.view->sidebar()->tabs();
    // Baseline taken before any filter, so the checks after the search compare against the same
    // circle.
    QCOMPARE(tabs->count(SidebarFilter::all), 4);
    w.field()->setText(text);
    w.harness.frame();
    QCOMPARE(w.rowIDs(), rows);
    // Each empty entry must be a divider row, and each aircraft entry must not be one.
    for (int row = 0; row < rows.size(); ++row)
        QCOMPARE(w.list()->isDividerRow(row), rows.at(row).isEmpty());
    // The tabs still count the whole circle.
    QCOMPARE(tabs->count(SidebarFilter::all), 4);
    // 3 planes plus 1 helicopter gives the 4 of the all tab, so only inside aircraft are counted
    // whatever the search.
    QCOMPARE(tabs->count(SidebarFilter::planes), 3);
    QCOMPARE(tabs->count(SidebarFilter::helicopters), 1);
    // The list paints every kind of row without trouble.
    QImage image(w.list()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    w.list()->paintList(painter, image.size());
    // Dividers are not counted as painted rows: for "ual", 4 entries minus 1 divider gives 3.
    const int aircraftRows = int(rows.size() - rows.count(QString()));
    QCOMPARE(w.list()->lastPaintedRows(), aircraftRows);
    // Placeholder text appears only when nothing matches, as with "zzz".
    QCOMPARE(w.list()->emptyListText().isEmpty(), !rows.isEmpty());
}

void tst_SidebarSearch::returnFollowsFirstMatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptString>("followed");
    // For "UAL" the rows run A00001, A00004, divider, A00005, so Return takes A00001. "N901UA"
    // matches only the outside A00005, and "zzz" follows nothing.
    QTest::newRow("inside first") << u"UAL"_qs << OptString(u"A00001"_qs);
    QTest::newRow("outside only") << u"N901UA"_qs << OptString(u"A00005"_qs);
    QTest::newRow("nothing") << u"zzz"_qs << OptString();
}

void tst_SidebarSearch::returnFollowsFirstMatch()
{
    QFETCH(QString, text);
    QFETCH(OptString, followed);
    Window w;
    w.trackMix();
    w.field()->setText(text);
    QTest::keyClick(w.field(), Qt::Key_Return);
    QCOMPARE(w.model().followedAircraftID(), followed);
    if (followed) {
        // Following one outside the circle works like any other.
        const auto positioned = w.model().followedPositionedAircraft();
        QVERIFY(positioned);
        QCOMPARE(positioned->id(), *followed);
        QTest::keyClick(w.field(), Qt::Key_Return); // a second Return keeps it followed
        QCOMPARE(w.model().followedAircraftID(), followed);
    }
}

void tst_SidebarSearch::returnRecentresOnFirstAirport()
{
    Window w;
    w.model().setSidebarFilter(SidebarFilter::airports);
    QVERIFY(!w.model().nearbyAirports().isEmpty());
    // Unfiltered airport row count, so the search can be shown to narrow the list.
    const int all = w.list()->rowCount();
    w.field()->setText(u"san jose"_qs);
    QVERIFY(w.list()->rowCount() >= 1);
    QVERIFY(w.list()->rowCount() < all);
    // Airport row IDs end in the airport's code, and the first match must be SJC.
    QVERIFY(w.list()->rowID(0).endsWith(u"-SJC"));
    // Return on the airports tab moves the user location to the first airport, and its label
    // carries the code.
    QTest::keyClick(w.field(), Qt::Key_Return);
    QVERIFY2(w.model().userLocation().label.contains(u"SJC"),
             qPrintable(w.model().userLocation().label));
}

void tst_SidebarSearch::emergenciesComeFirst()
{
    Window w;
    // Tracked last and farthest from the centre, yet listed first because it carries an emergency.
    auto far = testObservation(u"A00009"_qs, lat, lon, 25, 0);
    far.emergency = u"general"_qs;
    w.harness.track({testObservation(u"A00001"_qs, lat, lon, 2, 0),
                     testObservation(u"A00002"_qs, lat, lon, 5, 0), far});
    w.harness.frame();
    QCOMPARE(w.rowIDs(), (QStringList{u"A00009"_qs, u"A00001"_qs, u"A00002"_qs}));
}

QTEST_MAIN(tst_SidebarSearch)
#include "tst_sidebarsearch.moc"
