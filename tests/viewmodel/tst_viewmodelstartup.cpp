// The view model's state at start-up, its published properties, the start-up
// line and the first centre, and what happens to answers after it is gone.

#include "ViewModelScenario.h"

#include <QSignalSpy>
#include <QTest>

// Start-up tests for the view model; each test builds its own Harness, whose feed records every
// request in its live, locations and details lists and answers only when a test calls answerLive,
// answerLocation or answerDetails, while its scheduler fires timers only when a test asks.
class tst_ViewModelStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void sidebarFilter_data();
    void sidebarFilter();
    void initialState();
    void everyAssignmentEmits();
    void startupWithCoordinates();
    void startupCentre_data();
    void startupCentre();
    void startupLineDropsControlCharacters();
    void startupLineIgnoresLocale();
    void answersAfterDestructionAreDropped();

private:
    // A member rather than a local, so the directory filled by loadTestAirports lives for the
    // whole run; QTemporaryDir deletes its contents when destroyed.
    QTemporaryDir m_dir;
};

void tst_ViewModelStartup::initTestCase()
{
    loadTestAirports(m_dir);
}

void tst_ViewModelStartup::sidebarFilter_data()
{
    QTest::addColumn<QString>("raw");
    // Matching is exact and case-sensitive: "Helis" maps to helicopters, while "helis" and
    // "Helicopters" are rejected.
    QTest::addColumn<int>("expected"); // -1: no value

    QTest::newRow("All") << u"All"_qs << int(SidebarFilter::all);
    QTest::newRow("Planes") << u"Planes"_qs << int(SidebarFilter::planes);
    QTest::newRow("Helis") << u"Helis"_qs << int(SidebarFilter::helicopters);
    QTest::newRow("Airports") << u"Airports"_qs << int(SidebarFilter::airports);
    QTest::newRow("lower-case helis") << u"helis"_qs << -1;
    QTest::newRow("Helicopters") << u"Helicopters"_qs << -1;
    QTest::newRow("empty") << QString() << -1;
}

void tst_ViewModelStartup::sidebarFilter()
{
    QFETCH(QString, raw);
    QFETCH(int, expected);
    const auto filter = SidebarFilter::fromRawValue(raw);
    if (expected < 0) {
        QVERIFY(!filter);
        return;
    }
    QVERIFY(filter);
    QCOMPARE(int(*filter), expected);
    // Round trip: a parsed value's rawValue gives back the exact string it was parsed from.
    QCOMPARE(filter->rawValue(), raw);

    // The helicopter and widebody silhouettes probe admits; the switch checks the four filters
    // against the table all = both, planes = plane only, helicopters = heli only, airports =
    // neither.
    const bool heli = filter->admits(AircraftSilhouette::helicopter);
    const bool plane = filter->admits(AircraftSilhouette::widebody);
    switch (SidebarFilter::Value(*filter)) {
    case SidebarFilter::all:
        QVERIFY(heli && plane);
        break;
    case SidebarFilter::planes:
        QVERIFY(!heli && plane);
        break;
    case SidebarFilter::helicopters:
        QVERIFY(heli && !plane);
        break;
    case SidebarFilter::airports:
        QVERIFY(!heli && !plane);
        break;
    }
}

void tst_ViewModelStartup::initialState()
{
    RadarCLIOptions options;
    options.speedUnit = SpeedUnit::mph;
    options.initialMiles = 30;
    Harness h(options);
    const RadarViewModel &vm = *h.vm;
    // With no centre in the options, the location starts at the default San Jose coordinates,
    // labelled "Locating..." until geolocation answers.
    QCOMPARE(vm.userLocation(), (LocationPoint{37.3394, -121.895, u"Locating..."_qs}));
    QCOMPARE(vm.radiusMiles(), 30.0);
    QCOMPARE(vm.speedUnit(), SpeedUnit::mph);
    QCOMPARE(vm.feedStatus(), u"Connecting..."_qs);
    QVERIFY(vm.showAirports());
    QVERIFY(vm.showCompactTags());
    QVERIFY(!vm.lockCameraToFollowed());
    QCOMPARE(vm.sidebarFilter(), SidebarFilter::all);
    QVERIFY(vm.locationInput().isEmpty());
    QVERIFY(!vm.followedAircraftID());
    QVERIFY(!vm.followedDetails());
    QCOMPARE(vm.frameTick(), quint64(0));
    QCOMPARE(RadarViewModel::milePresets, (std::array<double, 6>{5, 10, 25, 50, 100, 200}));
    // Airports around the default centre: the two San Jose fields within 30 mi.
    QCOMPARE(vm.nearbyAirports().size(), 2);
    // The timers run; the debounce of the initial radius is armed.
    QVERIFY(h.scheduler.isActive(RadarTimerKind::frame));
    // The timers are armed at construction, yet no request has gone out: the first poll waits for
    // the event loop to turn, so live is still empty.
    QVERIFY(h.scheduler.isActive(RadarTimerKind::poll));
    QVERIFY(h.scheduler.isActive(RadarTimerKind::debounce));
    QVERIFY(h.feed.live.isEmpty());
}

void tst_ViewModelStartup::everyAssignmentEmits()
{
    Harness h;
    RadarViewModel &vm = *h.vm;
    // Assigns the same value twice and counts the signals; an expected count of 2 means a setter
    // emits even when the value does not change.
    auto twice = [&](auto signal, auto assign) {
        QSignalSpy spy(&vm, signal);
        assign();
        assign();
        return spy.count();
    };
    QCOMPARE(twice(&RadarViewModel::showAirportsChanged, [&] { vm.setShowAirports(true); }), 2);
    QCOMPARE(twice(&RadarViewModel::showCompactTagsChanged, [&] { vm.setShowCompactTags(true); }),
             2);
    QCOMPARE(twice(&RadarViewModel::lockCameraToFollowedChanged,
                   [&] { vm.setLockCameraToFollowed(false); }),
             2);
    QCOMPARE(twice(&RadarViewModel::speedUnitChanged, [&] { vm.setSpeedUnit(SpeedUnit::knots); }),
             2);
    QCOMPARE(twice(&RadarViewModel::sidebarFilterChanged,
                   [&] { vm.setSidebarFilter(SidebarFilter::all); }),
             2);
    QCOMPARE(twice(&RadarViewModel::locationInputChanged, [&] { vm.setLocationInput({}); }), 2);
    QCOMPARE(
        twice(&RadarViewModel::isEditingLocationChanged, [&] { vm.setIsEditingLocation(false); }),
        2);
    QCOMPARE(twice(&RadarViewModel::hoveredAircraftIDChanged,
                   [&] { vm.setHoveredAircraftID(u"ABC123"_qs); }),
             2);
    QCOMPARE(twice(&RadarViewModel::hoveredAirportIDChanged,
                   [&] { vm.setHoveredAirportID(std::nullopt); }),
             2);
    // Assigning the current location back unchanged still emits.
    QCOMPARE(
        twice(&RadarViewModel::userLocationChanged, [&] { vm.setUserLocation(vm.userLocation()); }),
        2);
    QCOMPARE(twice(&RadarViewModel::radiusMilesChanged, [&] { vm.setRadiusMiles(30); }), 2);
    QCOMPARE(twice(&RadarViewModel::nearbyAirportsChanged, [&] { vm.refreshNearbyAirports(); }), 2);
}

void tst_ViewModelStartup::startupWithCoordinates()
{
    Harness h(coordinateOptions(37.3394, -121.895, 30));
    // With explicit coordinates the label is the pair with four decimals, so -121.895 becomes
    // -121.8950.
    QCOMPARE(h.vm->userLocation().label, u"37.3394, -121.8950"_qs);
    // Nothing is printed or fetched before the event loop turns.
    QVERIFY(h.lines.isEmpty());
    QVERIFY(h.feed.live.isEmpty());

    // One turn of the event loop runs the start-up task: it prints the line and sends the first
    // poll at the given centre and radius, with no geolocation request because the centre is
    // already known.
    QCoreApplication::processEvents();
    QCOMPARE(
        h.lines,
        QStringList{u"nimbrel \u00B7 37.3394, -121.8950 (37.3394, -121.8950 \u00B7 30 mi)"_qs});
    QVERIFY(h.feed.locations.isEmpty());
    QCOMPARE(h.feed.live.size(), 1);
    QCOMPARE(h.feed.live[0].lat, 37.3394);
    QCOMPARE(h.feed.live[0].lon, -121.895);
    QCOMPARE(h.feed.live[0].radiusMiles, 30.0);

    // The line is written once per run, whatever happens later.
    h.feed.answerLive(0, twoAircraft);
    // A poll answer, a location query, three poll firings and another turn of the loop follow, and
    // the line count must still be one.
    h.vm->applyLocationQuery(u"SFO"_qs);
    h.scheduler.fire(RadarTimerKind::poll, 3);
    QCoreApplication::processEvents();
    QCOMPARE(h.lines.size(), 1);
}

void tst_ViewModelStartup::startupCentre_data()
{
    QTest::addColumn<OptString>("query");
    QTest::addColumn<bool>("latOnly");
    QTest::addColumn<QString>("label"); // empty: geolocation decides

    QTest::newRow("no centre") << OptString() << false << QString();
    QTest::newRow("latitude only") << OptString() << true << QString();
    // A query that matches no airport falls back to geolocation, just like no query at all.
    QTest::newRow("unknown query") << OptString(u"Atlantis"_qs) << false << QString();
    QTest::newRow("query with city") << OptString(u"SJC"_qs) << false << u"San Jose (SJC)"_qs;
    // An airport without a city keeps its code as the label.
    QTest::newRow("query without city") << OptString(u"XNC"_qs) << false << u"XNC"_qs;
    // The query wins; a latitude without a longitude is no centre, as the "latitude only" row
    // falls to geolocation.
    QTest::newRow("query beats a lone latitude")
        << OptString(u"KSFO"_qs) << true << u"San Francisco (SFO)"_qs;
}

void tst_ViewModelStartup::startupCentre()
{
    QFETCH(OptString, query);
    QFETCH(bool, latOnly);
    QFETCH(QString, label);

    RadarCLIOptions options;
    options.initialMiles = 25;
    options.customLocationQuery = query;
    if (latOnly)
        options.customLat = 10.0;
    Harness h(options);
    QCoreApplication::processEvents();

    // Resolved from the query: the label is fixed, geolocation is never asked, and one loop turn
    // brings the line and the first poll.
    if (!label.isEmpty()) {
        QCOMPARE(h.vm->userLocation().label, label);
        QVERIFY(h.feed.locations.isEmpty());
        QCOMPARE(h.lines.size(), 1);
        QVERIFY(h.lines[0].startsWith(u"nimbrel \u00B7 "_qs + label + u" ("_qs));
        QCOMPARE(h.feed.live.size(), 1);
        return;
    }

    // Geolocation: nothing printed or polled until it answers.
    QCOMPARE(h.vm->userLocation().label, u"Locating..."_qs);
    QVERIFY(h.vm->locationInput().isEmpty());
    QCOMPARE(h.feed.locations.size(), 1);
    QVERIFY(h.lines.isEmpty());
    QVERIFY(h.feed.live.isEmpty());

    // Created after construction, so it counts only the refresh caused by the geolocation answer.
    QSignalSpy airports(h.vm.get(), &RadarViewModel::nearbyAirportsChanged);
    h.feed.answerLocation(0, LocationPoint{37.6, -122.3, u"Millbrae, California"_qs});
    QCOMPARE(h.vm->userLocation().label, u"Millbrae, California"_qs);
    QCOMPARE(
        h.lines,
        QStringList{u"nimbrel \u00B7 Millbrae, California (37.6000, -122.3000 \u00B7 25 mi)"_qs});
    QCOMPARE(airports.count(), 1);
    // At 37.6, -122.3 with 25 mi only one test airport is in range, against two around the default
    // centre.
    QCOMPARE(h.vm->nearbyAirports().size(), 1); // SFO only
    QCOMPARE(h.feed.live.size(), 1);
    QCOMPARE(h.feed.live[0].lat, 37.6);
    QCOMPARE(h.feed.live[0].lon, -122.3);
}

void tst_ViewModelStartup::startupLineDropsControlCharacters()
{
    RadarCLIOptions options;
    Harness h(options);
    QCoreApplication::processEvents();
    // A hostile geolocation answer: escape sequences, a bell, DEL and C1 controls.
    const QString hostile = u"Evil\u001B]0;owned\u0007Town\u007F\u0085\u009B2J\r\n"_qs;
    // The default options have no centre, so this answers the first geolocation request; the
    // default radius prints as 30 mi.
    h.feed.answerLocation(0, LocationPoint{1.5, -2.25, hostile});
    // ESC, BEL, DEL, U+0085, U+009B, CR and LF are removed while the printable characters between
    // them stay, so "]0;owned" and "2J" remain.
    QCOMPARE(h.lines,
             QStringList{u"nimbrel \u00B7 Evil]0;ownedTown2J (1.5000, -2.2500 \u00B7 30 mi)"_qs});
    // The label is kept filtered too, so the top bar shows what was printed.
    QCOMPARE(h.vm->userLocation().label, u"Evil]0;ownedTown2J"_qs);
    // Ordinary text beyond ASCII is kept.
    QCOMPARE(RadarViewModel::withoutControlCharacters(u"Zürich \u00B7 ZRH \u6771\u4EAC"_qs),
             u"Zürich \u00B7 ZRH \u6771\u4EAC"_qs);
}

void tst_ViewModelStartup::startupLineIgnoresLocale()
{
    // Copied into a QByteArray because the string setlocale returns may be overwritten by the next
    // setlocale call.
    const QByteArray previous = setlocale(LC_ALL, nullptr);
    // Any locale with a decimal comma that the machine has; C.UTF-8 otherwise.
    for (const char *name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"}) {
        // setlocale returns null for a name the machine lacks, so the loop stops at the first
        // locale that exists.
        if (setlocale(LC_ALL, name))
            break;
    }
    // Both strings are formatted while that locale is active and must still use '.' as the decimal
    // point.
    const QString line =
        RadarViewModel::startupLine(LocationPoint{-33.94611, 151.17722, u"Sydney"_qs}, 12.5);
    // Four-decimal rounding: 0.00004 gives 0.0000 and -179.99996 rounds to -180.0000.
    const QString label = RadarViewModel::coordinateLabel(0.00004, -179.99996);
    // Restored before any QCOMPARE, since a failing compare returns from the function and would
    // leave the locale changed for later tests.
    setlocale(LC_ALL, previous.constData());
    // "%.0f" rounds half to even, as printf does.
    QCOMPARE(line, u"nimbrel \u00B7 Sydney (-33.9461, 151.1772 \u00B7 12 mi)"_qs);
    QCOMPARE(label, u"0.0000, -180.0000"_qs);
    // An empty label leaves two spaces between the separator and the parenthesis; 249.5 rounds to
    // the even 250.
    QCOMPARE(RadarViewModel::startupLine(LocationPoint{0, 0, {}}, 249.5),
             u"nimbrel \u00B7  (0.0000, 0.0000 \u00B7 250 mi)"_qs);
}

void tst_ViewModelStartup::answersAfterDestructionAreDropped()
{
    // Destroyed before the start-up task ran: nothing printed, nothing fetched.
    {
        Harness h;
        // Destroyed before the loop turns, so the queued start-up task must find nothing to print
        // or poll.
        h.vm.reset();
        QCoreApplication::processEvents();
        QVERIFY(h.lines.isEmpty());
        QVERIFY(h.feed.live.isEmpty());
    }
    // Destroyed with a poll, a detail fetch, a geolocation and a debounce pending.
    Harness h(RadarCLIOptions{});
    QCoreApplication::processEvents();
    // Answering geolocation sets the centre and sends the first poll.
    h.feed.answerLocation(0, LocationPoint{37.3394, -121.895, u"Here"_qs});
    QCOMPARE(h.feed.live.size(), 1);
    h.feed.answerLive(0, twoAircraft);
    // Fired after the first answer, so a second poll goes out; selecting adds a detail fetch,
    // resetToMyLocation a second geolocation and setRadiusMiles a pending debounce.
    h.scheduler.fire(RadarTimerKind::poll);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    h.vm->resetToMyLocation();
    h.vm->setRadiusMiles(50);
    QCOMPARE(h.feed.live.size(), 2);
    QCOMPARE(h.feed.details.size(), 1);
    QCOMPARE(h.feed.locations.size(), 2);

    // Destruction stops the frame and debounce timers; the poll timer yields no firing, and the
    // late answers below must print nothing beyond the one line already written.
    h.vm.reset();
    QVERIFY(!h.scheduler.isActive(RadarTimerKind::frame));
    QVERIFY(!h.scheduler.isActive(RadarTimerKind::debounce));
    QCOMPARE(h.scheduler.fire(RadarTimerKind::poll), 0);
    h.feed.answerLive(1, twoAircraft);
    h.feed.answerDetails(0, detailsFor(u"X"_qs, u"Y"_qs, u"Z"_qs));
    h.feed.answerLocation(1, LocationPoint{1, 2, u"There"_qs});
    QCoreApplication::processEvents();
    QCOMPARE(h.lines.size(), 1);
}

QTEST_GUILESS_MAIN(tst_ViewModelStartup)
#include "tst_viewmodelstartup.moc"
