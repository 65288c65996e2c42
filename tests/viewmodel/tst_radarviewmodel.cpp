/*
 * These tests drive RadarViewModel through its public interface with every outside part replaced.
 * A clock moves only when a test sets it. A feed records each live, detail and geolocation request
 * as a started promise that the test answers by hand, in any order. A manual scheduler fires the
 * frame, poll and debounce timers on demand, and a small airport table is written to a temporary
 * directory in initTestCase. Each test builds a Harness, lets the start-up task run by turning the
 * event loop, answers the first poll, then fires timers, changes settings or answers requests in a
 * chosen order. Finally it checks the published state, the emitted signals, the printed lines and
 * the requests the feed received.
 */
#include "AirportDatabase.h"
#include "GeoMath.h"
#include "RadarViewModel.h"

#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

using OptString = std::optional<QString>;
// Registers the optional string so startupCentre_data can put it in a data column and QFETCH can
// read it back.
Q_DECLARE_METATYPE(OptString)

namespace {

// A clock that moves only when the test says so.
class FakeClock final : public MediaClock
{
public:
    double now() const override { return value; }
    // The clock starts at 1000 s. pollSkippedWhileInFlight checks that the first request is
    // stamped with this value.
    double value = 1000.0;
};

// A feed whose answers the test gives by hand, in any order.
class TestFeed final : public FlightFeed
{
public:
    // Keeps the centre, radius and time of one live poll together with its promise. A test can
    // check where and how far the view model asked, and answer it later.
    struct LiveRequest
    {
        double lat;
        double lon;
        double radiusMiles;
        double now;
        // Held through a shared pointer, so the entry can still be answered after the list grows.
        // Resetting it destroys the only owner of an unfinished promise, which cancels its future;
        // cancelledPollFreesGuard relies on that.
        std::shared_ptr<QPromise<LiveFeedResult>> promise;
    };
    struct DetailRequest
    {
        QString fr24Id;
        std::shared_ptr<QPromise<std::optional<FollowedFlightDetails>>> promise;
    };

    // Each call starts a fresh promise, so the returned future is running but unanswered. The
    // request is appended in call order, and its index in `live` is the one answerLive takes.
    QFuture<LiveFeedResult> fetchLiveAircraft(double centerLat, double centerLon,
                                              double radiusMiles, double now) override
    {
        auto promise = std::make_shared<QPromise<LiveFeedResult>>();
        promise->start();
        live.append(LiveRequest{centerLat, centerLon, radiusMiles, now, promise});
        return promise->future();
    }
    // Detail requests are recorded the same way, with the key the view model asked for.
    // selectionLateAnswers checks these keys.
    QFuture<std::optional<FollowedFlightDetails>>
    fetchFollowedFlightDetails(const QString &fr24Id) override
    {
        auto promise = std::make_shared<QPromise<std::optional<FollowedFlightDetails>>>();
        promise->start();
        details.append(DetailRequest{fr24Id, promise});
        return promise->future();
    }
    QFuture<LocationPoint> resolveUserLocation() override
    {
        auto promise = std::make_shared<QPromise<LocationPoint>>();
        promise->start();
        locations.append(promise);
        return promise->future();
    }

    // Adds the single result and then finishes the promise. Until finish is called, the view
    // model's continuation does not run.
    template<typename T> static void answer(QPromise<T> &promise, const T &value)
    {
        promise.addResult(value);
        promise.finish();
    }
    // The label becomes the view model's feed status once the answer is taken in.
    // pollSkippedWhileInFlight shows that with a non-default label.
    void answerLive(qsizetype index, const QList<LiveAircraftObservation> &observations,
                    const QString &label = QStringLiteral("ADS-B"))
    {
        answer(*live[index].promise, LiveFeedResult{observations, label});
    }
    void answerDetails(qsizetype index, const std::optional<FollowedFlightDetails> &value)
    {
        answer(*details[index].promise, value);
    }
    void answerLocation(qsizetype index, const LocationPoint &point)
    {
        answer(*locations[index], point);
    }

    // Each list is in request order, so size() counts how many requests of that kind the view
    // model has made so far.
    QList<LiveRequest> live;
    QList<DetailRequest> details;
    QList<std::shared_ptr<QPromise<LocationPoint>>> locations;
};

// The airports of this test: a small table written in initTestCase.
AirportDatabase &testAirports()
{
    // A function-local static built with default file locations and filled once in initTestCase.
    // Every Harness shares it, and it outlives each view model that refers to it.
    static AirportDatabase database{AirportFileLocations{}};
    return database;
}

// Explicit coordinates let the start-up skip geolocation. The centre is then labelled with the
// coordinates themselves, to four decimals.
RadarCLIOptions coordinateOptions(double lat = 37.3394, double lon = -121.895, double miles = 30)
{
    RadarCLIOptions options;
    options.customLat = lat;
    options.customLon = lon;
    options.initialMiles = miles;
    return options;
}

// One view model with every outside part under the test's control. The feed
// outlives the view model, so answers can still arrive after it is gone.
struct Harness
{
    // The view model is built last, after the feed, clock, scheduler and line list it refers to.
    // The print callback appends every printed line to `lines`, which the start-up tests compare.
    explicit Harness(const RadarCLIOptions &options = coordinateOptions())
    {
        vm = std::make_unique<RadarViewModel>(options, feed, testAirports(), clock, scheduler,
                                              [this](const QString &line) { lines.append(line); });
    }
    // Lets the start-up task run and answers its poll with `observations`.
    void start(const QList<LiveAircraftObservation> &observations = {})
    {
        // The start-up task runs only once the event loop turns, so no poll exists before this
        // call.
        QCoreApplication::processEvents();
        // With coordinate options there is no geolocation step, so exactly one poll is expected. A
        // failing comparison is recorded and ends only this helper.
        QCOMPARE(feed.live.size(), 1);
        feed.answerLive(0, observations);
    }
    // Looks in the engine's own map rather than the visible list. It therefore finds aircraft
    // outside the radius, and returns null once an aircraft has been dropped.
    const SmoothedAircraft *tracked(const QString &id) const
    {
        const auto &all = vm->kinematics().aircraftByID();
        const auto it = all.constFind(id);
        return it == all.cend() ? nullptr : &it.value();
    }

    TestFeed feed;
    FakeClock clock;
    ManualRadarScheduler scheduler;
    QStringList lines;
    // The last member, so it is destroyed first and everything it uses outlives it. Tests reset it
    // to destroy the view model while requests are still pending.
    std::unique_ptr<RadarViewModel> vm;
};

// Every test aircraft gets the same altitude and speed and a 45-degree track, so the frame loop
// moves it north-east. Its callsign is TST followed by the first three characters of the id.
LiveAircraftObservation observation(const QString &id, double lat, double lon,
                                    const std::optional<QString> &fr24Id = std::nullopt,
                                    const QString &typeCode = QStringLiteral("A320"))
{
    LiveAircraftObservation o;
    o.id = id;
    o.fr24Id = fr24Id;
    o.lat = lat;
    o.lon = lon;
    o.altitudeFt = 12000;
    o.groundSpeedKts = 320;
    o.trackDeg = 45;
    o.typeCode = typeCode;
    o.callsign = QStringLiteral("TST") + id.left(3);
    return o;
}

// Only the model, the two codes and a status text are filled in. selectionLateAnswers compares the
// whole value, so the remaining fields keep their defaults on both sides.
FollowedFlightDetails detailsFor(const QString &model, const QString &origin,
                                 const QString &destination)
{
    FollowedFlightDetails d;
    d.fullModelName = model;
    d.originCode = origin;
    d.destinationCode = destination;
    d.statusText = QStringLiteral("Estimated- 13:05");
    return d;
}

// Near the default centre (37.3394, -121.895).
const QList<LiveAircraftObservation> twoAircraft{
    observation(QStringLiteral("A1B2C3"), 37.40, -121.90, QStringLiteral("fa")),
    observation(QStringLiteral("D4E5F6"), 37.30, -121.80, QStringLiteral("fb")),
};

} // namespace

// QTest runs initTestCase before the slots declared after it, so the airport table is loaded
// before any test builds a view model.
class tst_RadarViewModel : public QObject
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

    void radiusClamping_data();
    void radiusClamping();
    void debounceAfterBurst();
    void pollSkippedWhileInFlight();
    void cancelledPollFreesGuard();
    void frameLoop();
    void lockedCameraRefreshesAirportsEvery30Frames();

    void locationQuery_data();
    void locationQuery();
    void centreChangeClearsEngineAndFollowing();
    void centreChangeWhilePolling();
    void resetToMyLocation();

    void visibleAircraftRadiusAndOrder();
    void visibleAircraftSharesTrails();
    void cameraLockFallsBackWhenDropped();

    void selectionLateAnswers_data();
    void selectionLateAnswers();
    void detailsAfterUnfollowAreDropped();
    void detailsAfterCentreChangeAreDropped();
    void reselectingRefetches();
    void selectionWithoutDetailKey();
    void selectNothingWhenNothingFollowed();
    void selectUntrackedSwitchesLockOff();

    void answersAfterDestructionAreDropped();

private:
    // Holds the airport table written in initTestCase. The directory lasts as long as the test
    // object.
    QTemporaryDir m_dir;
};

void tst_RadarViewModel::initTestCase()
{
    // A small airport table of our own, so the tests do not depend on the
    // shipped data.
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("airports.tsv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A header and four rows. XNC has an empty city and an empty runway field, which the labels
    // without a city rely on. SJC and RHV lie within 30 mi of the default centre; SFO lies farther
    // out.
    file.write("tier\tcode\ticao\tname\tcity\tcountry\tlat\tlon\televation\trunway\n"
               "1\tSJC\tKSJC\tNorman Y. Mineta San Jose International Airport\tSan Jose\tUS\t"
               "37.3626\t-121.929\t62\t120\n"
               "1\tSFO\tKSFO\tSan Francisco International Airport\tSan Francisco\tUS\t"
               "37.6188\t-122.375\t13\t280\n"
               "2\tXNC\tKXNC\tNocity Field\t\tUS\t36.5\t-120.5\t100\t\n"
               "3\tRHV\tKRHV\tReid-Hillview Airport\tSan Jose\tUS\t37.3329\t-121.8198\t135\t130\n");
    file.close();
    // The lookup of SJC confirms the load before any test depends on the table.
    testAirports().loadBundledAirports(path);
    QVERIFY(testAirports().lookup(QStringLiteral("SJC")).has_value());
}

// Raw values must match exactly. A lower-case "helis" and the long word "Helicopters" give no
// filter.
void tst_RadarViewModel::sidebarFilter_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("expected"); // -1: no value

    QTest::newRow("All") << u"All"_qs << int(SidebarFilter::all);
    QTest::newRow("Planes") << u"Planes"_qs << int(SidebarFilter::planes);
    QTest::newRow("Helis") << u"Helis"_qs << int(SidebarFilter::helicopters);
    QTest::newRow("Airports") << u"Airports"_qs << int(SidebarFilter::airports);
    QTest::newRow("lower-case helis") << u"helis"_qs << -1;
    QTest::newRow("Helicopters") << u"Helicopters"_qs << -1;
    QTest::newRow("empty") << QString() << -1;
}

// Each accepted value must round-trip through rawValue(). Its admits() is probed with a helicopter
// and a wide-body: the airports filter admits neither, and all admits both.
void tst_RadarViewModel::sidebarFilter()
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
    QCOMPARE(filter->rawValue(), raw);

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

// With no coordinates and no query, the centre starts at the default point labelled "Locating...".
// No poll has been made yet, because the start-up task waits for the event loop.
void tst_RadarViewModel::initialState()
{
    RadarCLIOptions options;
    options.speedUnit = SpeedUnit::mph;
    options.initialMiles = 30;
    Harness h(options);
    const RadarViewModel &vm = *h.vm;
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
    // The six radius presets, in miles, ascending.
    QCOMPARE(RadarViewModel::milePresets, (std::array<double, 6>{5, 10, 25, 50, 100, 200}));
    // Airports around the default centre: the two San Jose fields within 30 mi.
    QCOMPARE(vm.nearbyAirports().size(), 2);
    // The timers run; the debounce of the initial radius is armed.
    QVERIFY(h.scheduler.isActive(RadarTimerKind::frame));
    QVERIFY(h.scheduler.isActive(RadarTimerKind::poll));
    QVERIFY(h.scheduler.isActive(RadarTimerKind::debounce));
    QVERIFY(h.feed.live.isEmpty());
}

// Each setter is called twice with a value equal to the current one, and both calls must emit. The
// setters therefore publish a change without comparing against the stored value.
void tst_RadarViewModel::everyAssignmentEmits()
{
    Harness h;
    RadarViewModel &vm = *h.vm;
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
    QCOMPARE(
        twice(&RadarViewModel::userLocationChanged, [&] { vm.setUserLocation(vm.userLocation()); }),
        2);
    QCOMPARE(twice(&RadarViewModel::radiusMilesChanged, [&] { vm.setRadiusMiles(30); }), 2);
    // Refreshing the airports emits even when the list cannot have changed.
    QCOMPARE(twice(&RadarViewModel::nearbyAirportsChanged, [&] { vm.refreshNearbyAirports(); }), 2);
}

// The coordinates label is built in the constructor. The start-up line, the geolocation skip and
// the first poll with the options' centre and radius come only after the event loop turns.
void tst_RadarViewModel::startupWithCoordinates()
{
    Harness h(coordinateOptions(37.3394, -121.895, 30));
    QCOMPARE(h.vm->userLocation().label, u"37.3394, -121.8950"_qs);
    // Nothing is printed or fetched before the event loop turns.
    QVERIFY(h.lines.isEmpty());
    QVERIFY(h.feed.live.isEmpty());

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
    // A finished poll, a location query and three more poll firings follow. The check below shows
    // that none of them prints a second start-up line.
    h.vm->applyLocationQuery(u"SFO"_qs);
    h.scheduler.fire(RadarTimerKind::poll, 3);
    QCoreApplication::processEvents();
    QCOMPARE(h.lines.size(), 1);
}

// A query found in the airport table wins, even over a latitude given without a longitude. A lone
// latitude, an unknown query or no centre at all falls back to geolocation.
void tst_RadarViewModel::startupCentre_data()
{
    QTest::addColumn<OptString>("query");
    QTest::addColumn<bool>("latOnly");
    QTest::addColumn<QString>("label"); // empty: geolocation decides

    QTest::newRow("no centre") << OptString() << false << QString();
    QTest::newRow("latitude only") << OptString() << true << QString();
    QTest::newRow("unknown query") << OptString(u"Atlantis"_qs) << false << QString();
    // At start-up the label is the city then the code in parentheses, or the bare code when the
    // airport has no city. The KSFO row shows an ICAO code finding the airport, which is then
    // shown by its IATA code.
    QTest::newRow("query with city") << OptString(u"SJC"_qs) << false << u"San Jose (SJC)"_qs;
    QTest::newRow("query without city") << OptString(u"XNC"_qs) << false << u"XNC"_qs;
    QTest::newRow("query beats a lone latitude")
        << OptString(u"KSFO"_qs) << true << u"San Francisco (SFO)"_qs;
}

void tst_RadarViewModel::startupCentre()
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

    // A resolved query needs no geolocation request. It prints the line at once and polls exactly
    // once.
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
    // The location text field stays empty while geolocation runs.
    QVERIFY(h.vm->locationInput().isEmpty());
    QCOMPARE(h.feed.locations.size(), 1);
    QVERIFY(h.lines.isEmpty());
    QVERIFY(h.feed.live.isEmpty());

    QSignalSpy airports(h.vm.get(), &RadarViewModel::nearbyAirportsChanged);
    // The answer sets the label, prints the line with the answered coordinates and the 25 mi
    // radius, and refreshes the airports once. Only then does it poll around 37.6, -122.3.
    h.feed.answerLocation(0, LocationPoint{37.6, -122.3, u"Millbrae, California"_qs});
    QCOMPARE(h.vm->userLocation().label, u"Millbrae, California"_qs);
    QCOMPARE(
        h.lines,
        QStringList{u"nimbrel \u00B7 Millbrae, California (37.6000, -122.3000 \u00B7 25 mi)"_qs});
    QCOMPARE(airports.count(), 1);
    QCOMPARE(h.vm->nearbyAirports().size(), 1); // SFO only
    QCOMPARE(h.feed.live.size(), 1);
    QCOMPARE(h.feed.live[0].lat, 37.6);
    QCOMPARE(h.feed.live[0].lon, -122.3);
}

void tst_RadarViewModel::startupLineDropsControlCharacters()
{
    RadarCLIOptions options;
    // Default options give no centre, so the start-up waits on the geolocation request answered
    // below. The printed radius shows the options' default of 30 mi.
    Harness h(options);
    QCoreApplication::processEvents();
    // A hostile geolocation answer: escape sequences, a bell, DEL and C1 controls.
    const QString hostile = u"Evil\u001B]0;owned\u0007Town\u007F\u0085\u009B2J\r\n"_qs;
    h.feed.answerLocation(0, LocationPoint{1.5, -2.25, hostile});
    // ESC, BEL, DEL, NEL, CSI, CR and LF are removed. The printable characters between them,
    // "]0;owned" and "2J", remain.
    QCOMPARE(h.lines,
             QStringList{u"nimbrel \u00B7 Evil]0;ownedTown2J (1.5000, -2.2500 \u00B7 30 mi)"_qs});
    // The label is kept filtered too, so the top bar shows what was printed.
    QCOMPARE(h.vm->userLocation().label, u"Evil]0;ownedTown2J"_qs);
    // Ordinary text beyond ASCII is kept.
    QCOMPARE(RadarViewModel::withoutControlCharacters(u"Zürich \u00B7 ZRH \u6771\u4EAC"_qs),
             u"Zürich \u00B7 ZRH \u6771\u4EAC"_qs);
}

void tst_RadarViewModel::startupLineIgnoresLocale()
{
    // Saves the process locale so it can be put back. The comparisons run after the restore, so a
    // failing check cannot leave a decimal-comma locale behind for later tests.
    const QByteArray previous = setlocale(LC_ALL, nullptr);
    // Any locale with a decimal comma that the machine has; C.UTF-8 otherwise.
    for (const char *name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"}) {
        if (setlocale(LC_ALL, name))
            break;
    }
    // The coordinates are rounded to four decimals with a point: -33.94611 becomes -33.9461 and
    // 151.17722 becomes 151.1772. The 12.5 mi radius prints as 12.
    const QString line =
        RadarViewModel::startupLine(LocationPoint{-33.94611, 151.17722, u"Sydney"_qs}, 12.5);
    // 0.00004 rounds to 0.0000, and -179.99996 rounds to -180.0000.
    const QString label = RadarViewModel::coordinateLabel(0.00004, -179.99996);
    setlocale(LC_ALL, previous.constData());
    // "%.0f" rounds half to even, as printf does.
    QCOMPARE(line, u"nimbrel \u00B7 Sydney (-33.9461, 151.1772 \u00B7 12 mi)"_qs);
    QCOMPARE(label, u"0.0000, -180.0000"_qs);
    // An empty label leaves two spaces between the separator and the parenthesis. 249.5 mi rounds
    // to the even 250.
    QCOMPARE(RadarViewModel::startupLine(LocationPoint{0, 0, {}}, 249.5),
             u"nimbrel \u00B7  (0.0000, 0.0000 \u00B7 250 mi)"_qs);
}

// The stored radius is clamped to 2 through 250 miles. NaN ends at the upper bound, and each
// infinity at the bound on its own side.
void tst_RadarViewModel::radiusClamping_data()
{
    QTest::addColumn<double>("assigned");
    QTest::addColumn<double>("stored");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("in range") << 42.5 << 42.5;
    QTest::newRow("same value again") << 30.0 << 30.0;
    QTest::newRow("above") << 500.0 << 250.0;
    QTest::newRow("below") << 1.0 << 2.0;
    QTest::newRow("negative") << -40.0 << 2.0;
    QTest::newRow("lower bound") << 2.0 << 2.0;
    QTest::newRow("upper bound") << 250.0 << 250.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 250.0;
    QTest::newRow("infinity") << inf << 250.0;
    QTest::newRow("minus infinity") << -inf << 2.0;
}

void tst_RadarViewModel::radiusClamping()
{
    QFETCH(double, assigned);
    QFETCH(double, stored);

    Harness h(coordinateOptions(37.3394, -121.895, 30));
    // Forgets the debounce start made by the constructor, so the count below is the assignment's
    // alone.
    h.scheduler.resetCounts();
    QSignalSpy radius(h.vm.get(), &RadarViewModel::radiusMilesChanged);
    QSignalSpy airports(h.vm.get(), &RadarViewModel::nearbyAirportsChanged);

    // Assigning the value already held still emits once, refreshes the airports and restarts the
    // debounce.
    h.vm->setRadiusMiles(assigned);
    QCOMPARE(h.vm->radiusMiles(), stored);
    // One published change, one airport refresh and one debounce per assignment.
    QCOMPARE(radius.count(), 1);
    QCOMPARE(airports.count(), 1);
    QCOMPARE(h.scheduler.startCount(RadarTimerKind::debounce), 1);

    // The options are clamped the same way at construction.
    Harness fromOptions(coordinateOptions(37.3394, -121.895, assigned));
    // A second harness built from the same value shows the constructor clamps the way the setter
    // does, and arms the debounce once.
    QCOMPARE(fromOptions.vm->radiusMiles(), stored);
    QCOMPARE(fromOptions.scheduler.startCount(RadarTimerKind::debounce), 1);
}

void tst_RadarViewModel::debounceAfterBurst()
{
    Harness h;
    h.start();
    h.scheduler.fire(RadarTimerKind::debounce); // the construction's debounce
    QCOMPARE(h.feed.live.size(), 2);
    // Answering the debounced poll leaves nothing in flight before the drag starts.
    h.feed.answerLive(1, {});

    // A slider drag: many assignments, one poll when it stops.
    h.scheduler.resetCounts();
    // Each of the 21 assignments from 40 to 60 restarts the debounce. The feed sees no request
    // until it fires, and then exactly one, with the last radius of 60.
    for (int miles = 40; miles <= 60; ++miles)
        h.vm->setRadiusMiles(miles);
    QCOMPARE(h.scheduler.startCount(RadarTimerKind::debounce), 21);
    QCOMPARE(h.feed.live.size(), 2);
    QCOMPARE(h.scheduler.fire(RadarTimerKind::debounce), 1);
    QCOMPARE(h.feed.live.size(), 3);
    QCOMPARE(h.feed.live[2].radiusMiles, 60.0);
    QCOMPARE(h.scheduler.fire(RadarTimerKind::debounce), 0); // single shot

    // Debounced while a poll is in flight: dropped, not queued.
    h.vm->setRadiusMiles(70);
    // Request 2 is still unanswered, so the debounce fires but adds no request. The radius of 70
    // is used only by the next poll timer firing after the answer.
    QCOMPARE(h.scheduler.fire(RadarTimerKind::debounce), 1);
    QCOMPARE(h.feed.live.size(), 3);
    h.feed.answerLive(2, {});
    QCOMPARE(h.feed.live.size(), 3);
    h.scheduler.fire(RadarTimerKind::poll);
    QCOMPARE(h.feed.live.size(), 4);
    QCOMPARE(h.feed.live[3].radiusMiles, 70.0);
}

void tst_RadarViewModel::pollSkippedWhileInFlight()
{
    Harness h;
    QCoreApplication::processEvents();
    QCOMPARE(h.feed.live.size(), 1);
    QVERIFY(h.vm->isPolling());

    // A slow answer: the timer firings meanwhile are skipped, not queued.
    QCOMPARE(h.scheduler.fire(RadarTimerKind::poll, 3), 3);
    // Three poll firings and an explicit immediate poll all find the request in flight, and none
    // adds a request.
    h.vm->triggerImmediatePoll();
    QCOMPARE(h.feed.live.size(), 1);
    QCOMPARE(h.vm->feedStatus(), u"Connecting..."_qs);

    // Ingested with a fresh clock reading, not the request's.
    QCOMPARE(h.feed.live[0].now, 1000.0);
    // The request was stamped 1000, but the answer arrives with the clock at 1004. The aircraft's
    // lastPacketTime shows 1004.
    h.clock.value = 1004.0;
    h.feed.answerLive(0, twoAircraft, u"ADS-B + FR24"_qs);
    QVERIFY(!h.vm->isPolling());
    QCOMPARE(h.vm->feedStatus(), u"ADS-B + FR24"_qs);
    QCOMPARE(h.vm->kinematics().aircraftByID().size(), 2);
    QCOMPARE(h.tracked(u"A1B2C3"_qs)->lastPacketTime, 1004.0);
    QCOMPARE(h.feed.live.size(), 1);

    // The next firing polls again, around the centre and radius of that moment.
    h.vm->setRadiusMiles(80);
    // The radius set after the answer is the one the next poll sends. The request time is the
    // clock at firing, still 1004.
    h.scheduler.fire(RadarTimerKind::poll);
    QCOMPARE(h.feed.live.size(), 2);
    QCOMPARE(h.feed.live[1].radiusMiles, 80.0);
    QCOMPARE(h.feed.live[1].now, 1004.0);
}

// The poll counts as over the moment its future is canceled. The old status stays and the next
// firing polls again.
void tst_RadarViewModel::cancelledPollFreesGuard()
{
    Harness h;
    QCoreApplication::processEvents();
    QCOMPARE(h.feed.live.size(), 1);
    // The feed gives up on the request without an answer.
    h.feed.live[0].promise.reset();
    // No answer arrived, so the status keeps its start-up value.
    QVERIFY(!h.vm->isPolling());
    QCOMPARE(h.vm->feedStatus(), u"Connecting..."_qs);
    h.scheduler.fire(RadarTimerKind::poll);
    QCOMPARE(h.feed.live.size(), 2);
}

void tst_RadarViewModel::frameLoop()
{
    Harness h;
    h.start(twoAircraft);
    const SmoothedAircraft before = *h.tracked(u"A1B2C3"_qs);
    QSignalSpy ticks(h.vm.get(), &RadarViewModel::frameTickChanged);
    // Each firing moves the clock by 1/60 s, adds one to the tick and emits once. With the
    // 45-degree track the rendered position moves north and east.
    for (int i = 1; i <= 5; ++i) {
        h.clock.value += 1.0 / 60.0;
        h.scheduler.fire(RadarTimerKind::frame);
    }
    QCOMPARE(h.vm->frameTick(), quint64(5));
    QCOMPARE(ticks.count(), 5);
    // The engine was stepped: the rendered position moves along the track (north-east).
    const SmoothedAircraft after = *h.tracked(u"A1B2C3"_qs);
    QVERIFY(after.renderLat > before.renderLat);
    QVERIFY(after.renderLon > before.renderLon);
}

void tst_RadarViewModel::lockedCameraRefreshesAirportsEvery30Frames()
{
    Harness h;
    h.start(twoAircraft);
    QSignalSpy airports(h.vm.get(), &RadarViewModel::nearbyAirportsChanged);
    // 61 firings with the lock off leave the tick at 61 and cause no airport refresh.
    h.scheduler.fire(RadarTimerKind::frame, 61);
    QCOMPARE(airports.count(), 0); // not locked: only explicit changes refresh

    h.vm->selectAircraft(u"A1B2C3"_qs);
    // The lock is switched on after the selection. From here each thirtieth tick refreshes the
    // airports around the aircraft.
    h.vm->setLockCameraToFollowed(true);
    airports.clear();
    // The refresh comes on the frames whose tick (before the increment) is a
    // multiple of 30: of the ticks 61 to 150, on 90, 120 and 150.
    QCOMPARE(h.vm->frameTick(), quint64(61));
    // 90 more firings take the tick from 61 to 151.
    h.scheduler.fire(RadarTimerKind::frame, 90);
    QCOMPARE(airports.count(), 3);
    QCOMPARE(h.vm->frameTick(), quint64(151));
}

// Coordinates are two numbers split by a comma or by blanks, each piece trimmed, with one trailing
// comma allowed; they are labelled with four decimals. Three values, a blank piece, a latitude
// beyond ±90, a longitude beyond ±180, NaN and degree signs are rejected. Anything else is tried
// as an airport code.
void tst_RadarViewModel::locationQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("label");

    QTest::newRow("blank") << u"  \t\n "_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("pair") << u"40.5,-73.25"_qs << true << 40.5 << -73.25 << u"40.5000, -73.2500"_qs;
    QTest::newRow("pair with blanks")
        << u"\n 40.5 ,\t-73.25 \n"_qs << true << 40.5 << -73.25 << u"40.5000, -73.2500"_qs;
    // "10,20," is accepted, but "1, 2, 3" is not. Only an empty last piece is ignored.
    QTest::newRow("trailing comma")
        << u"10,20,"_qs << true << 10.0 << 20.0 << u"10.0000, 20.0000"_qs;
    QTest::newRow("pair with a blank for the comma")
        << u"48.8566 2.3522"_qs << true << 48.8566 << 2.3522 << u"48.8566, 2.3522"_qs;
    QTest::newRow("pair with blanks and a tab for the comma")
        << u" -33.9  \t151.25 "_qs << true << -33.9 << 151.25 << u"-33.9000, 151.2500"_qs;
    QTest::newRow("three numbers with blanks") << u"1 2 3"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("blank-separated pair beyond 90")
        << u"95 10"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("edges") << u"-90, 180"_qs << true << -90.0 << 180.0 << u"-90.0000, 180.0000"_qs;
    QTest::newRow("latitude beyond 90") << u"95, 10"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("longitude beyond 180") << u"10, 200"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("three pieces") << u"1, 2, 3"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("blank middle piece") << u"37.6, ,-122"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("not a number") << u"nan, 10"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("degree signs") << u"37.6°, -122°"_qs << false << 0.0 << 0.0 << QString();
    // Codes are matched after trimming and in any case, as IATA or ICAO. A query names the airport
    // "city · code", unlike the start-up's "city (code)". Without a city it gives "name (code)",
    // where the start-up shows the bare code.
    QTest::newRow("code with city")
        << u"sfo"_qs << true << 37.6188 << -122.375 << u"San Francisco \u00B7 SFO"_qs;
    QTest::newRow("indicator") << u" KSJC "_qs << true << 37.3626 << -121.929
                               << u"San Jose \u00B7 SJC"_qs;
    QTest::newRow("code without city")
        << u"XNC"_qs << true << 36.5 << -120.5 << u"Nocity Field (XNC)"_qs;
    QTest::newRow("unknown place") << u"Atlantis"_qs << false << 0.0 << 0.0 << QString();
}

void tst_RadarViewModel::locationQuery()
{
    QFETCH(QString, query);
    QFETCH(bool, moves);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, label);

    Harness h;
    // The start-up poll is answered first, so an accepted query below finds no poll in flight and
    // polls at once.
    h.start();
    h.vm->setLocationInput(query);
    h.vm->setIsEditingLocation(true);
    const LocationPoint before = h.vm->userLocation();
    QSignalSpy location(h.vm.get(), &RadarViewModel::userLocationChanged);

    // A rejected query changes nothing: no signal, the same centre, editing still on and no new
    // poll. An accepted one moves the centre, ends editing and sends the second request around the
    // new point.
    h.vm->applyLocationQuery(query);
    QCOMPARE(h.vm->locationInput(), query); // never changed here
    if (!moves) {
        QCOMPARE(location.count(), 0);
        QCOMPARE(h.vm->userLocation(), before);
        QVERIFY(h.vm->isEditingLocation());
        QCOMPARE(h.feed.live.size(), 1);
        return;
    }
    QCOMPARE(h.vm->userLocation(), (LocationPoint{lat, lon, label}));
    QVERIFY(!h.vm->isEditingLocation());
    QCOMPARE(h.feed.live.size(), 2);
    QCOMPARE(h.feed.live[1].lat, lat);
    QCOMPARE(h.feed.live[1].lon, lon);
}

void tst_RadarViewModel::centreChangeClearsEngineAndFollowing()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    h.feed.answerDetails(0, detailsFor(u"Airbus A320-232"_qs, u"SJC"_qs, u"LAX"_qs));
    h.vm->setLockCameraToFollowed(true);
    QVERIFY(h.vm->followedDetails());

    QSignalSpy airports(h.vm.get(), &RadarViewModel::nearbyAirportsChanged);
    // Moving the centre clears the engine, drops the followed aircraft and its details, switches
    // the lock off and refreshes the airports once. Around 37.62, -122.38 only SFO is within 30
    // mi.
    h.vm->applyLocationQuery(u"37.62, -122.38"_qs);
    QVERIFY(h.vm->kinematics().aircraftByID().isEmpty());
    QVERIFY(h.vm->visibleAircraft().isEmpty());
    QVERIFY(!h.vm->followedAircraftID());
    QVERIFY(!h.vm->followedDetails());
    QVERIFY(!h.vm->lockCameraToFollowed());
    QCOMPARE(airports.count(), 1);
    QCOMPARE(h.vm->nearbyAirports().size(), 1);
    QCOMPARE(h.vm->nearbyAirports()[0].airport.code, u"SFO"_qs);
    QCOMPARE(h.feed.live.size(), 2);
}

void tst_RadarViewModel::centreChangeWhilePolling()
{
    Harness h;
    h.start(twoAircraft);
    h.scheduler.fire(RadarTimerKind::poll);
    QCOMPARE(h.feed.live.size(), 2);

    // Far away: the immediate poll is skipped, the old answer still ingested.
    h.vm->applyLocationQuery(u"51.47, -0.45"_qs);
    QCOMPARE(h.feed.live.size(), 2);
    QVERIFY(h.vm->kinematics().aircraftByID().isEmpty());
    // The answer to the poll sent for the old centre is still taken into the engine, but both
    // aircraft lie outside the circle around London. The next poll firing asks around the new
    // centre.
    h.feed.answerLive(1, twoAircraft);
    QCOMPARE(h.vm->kinematics().aircraftByID().size(), 2);
    QVERIFY(h.vm->visibleAircraft().isEmpty()); // outside the new circle
    h.scheduler.fire(RadarTimerKind::poll);
    QCOMPARE(h.feed.live.size(), 3);
    QCOMPARE(h.feed.live[2].lat, 51.47);
}

void tst_RadarViewModel::resetToMyLocation()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    const auto details = detailsFor(u"Airbus A320-232"_qs, u"SJC"_qs, u"LAX"_qs);
    h.feed.answerDetails(0, details);
    h.vm->setLockCameraToFollowed(true);
    h.vm->setIsEditingLocation(true);

    // Only the status and a geolocation request change now; the existing comment below covers the
    // rest.
    h.vm->resetToMyLocation();
    QCOMPARE(h.vm->feedStatus(), u"Locating..."_qs);
    QCOMPARE(h.feed.locations.size(), 1);
    QVERIFY(h.vm->lockCameraToFollowed()); // nothing else changes before the answer

    const LocationPoint here{37.6, -122.3, u"Millbrae, California"_qs};
    // Unlike a location query, the answer keeps the followed id and its details and leaves editing
    // on. It still clears the engine and the lock and polls around the new point. The status stays
    // "Locating..." until that poll is answered.
    h.feed.answerLocation(0, here);
    QCOMPARE(h.vm->userLocation(), here);
    QVERIFY(!h.vm->lockCameraToFollowed());
    QVERIFY(h.vm->kinematics().aircraftByID().isEmpty());
    QCOMPARE(h.vm->followedAircraftID(), OptString(u"A1B2C3"_qs));
    QCOMPARE(h.vm->followedDetails(), std::optional(details));
    QVERIFY(h.vm->isEditingLocation());
    QCOMPARE(h.vm->nearbyAirports().first().airport.code, u"SFO"_qs); // nearest the new centre
    QCOMPARE(h.feed.live.size(), 2);
    QCOMPARE(h.feed.live[1].lat, 37.6);
    QCOMPARE(h.vm->feedStatus(), u"Locating..."_qs);
    h.feed.answerLive(1, twoAircraft, u"ADS-B"_qs);
    QCOMPARE(h.vm->feedStatus(), u"ADS-B"_qs);
    QVERIFY(h.vm->followedPositionedAircraft()); // shows again once reported
}

void tst_RadarViewModel::visibleAircraftRadiusAndOrder()
{
    Harness h;
    const double cLat = 37.3394;
    const double cLon = -121.895;
    h.start({
        observation(u"AAAAA1"_qs, 37.50, -121.895),  // ~11 mi north
        observation(u"AAAAA2"_qs, 37.3394, -121.80), // ~5 mi east
        observation(u"AAAAA3"_qs, 37.10, -121.60),   // ~23 mi south-east
        observation(u"AAAAA4"_qs, 38.60, -121.895),  // ~87 mi north
    });
    // The visible list holds the aircraft within the radius, ordered by distance from the centre,
    // nearest first. The one due north has a bearing of 0 or 2π.
    QList<PositionedAircraft> visible = h.vm->visibleAircraft();
    QCOMPARE(visible.size(), 3);
    QCOMPARE(visible[0].id(), u"AAAAA2"_qs);
    QCOMPARE(visible[1].id(), u"AAAAA1"_qs);
    QCOMPARE(visible[2].id(), u"AAAAA3"_qs);
    QVERIFY(std::abs(visible[1].bearingFromCenterRad) < 1e-9 ||
            std::abs(visible[1].bearingFromCenterRad - 2 * std::numbers::pi) < 1e-9);
    // Without a camera lock the centre is the user's location, so both distances are the same.
    QCOMPARE(visible[0].distanceFromUserMiles, visible[0].distanceFromCenterMiles);

    // On the circle is inside; a hair beyond is outside.
    const double far = GeoMath::distanceMiles(cLat, cLon, 38.60, -121.895);
    // At exactly AAAAA4's distance the aircraft is visible, and the next smaller double excludes
    // it. The radius test is therefore inclusive.
    h.vm->setRadiusMiles(far);
    QCOMPARE(h.vm->visibleAircraft().size(), 4);
    QCOMPARE(h.vm->visibleAircraft().last().distanceFromCenterMiles, far);
    h.vm->setRadiusMiles(std::nextafter(far, 0.0));
    QCOMPARE(h.vm->visibleAircraft().size(), 3);

    // A followed aircraft outside the circle is still the followed one.
    h.vm->selectAircraft(u"AAAAA4"_qs);
    const auto followed = h.vm->followedPositionedAircraft();
    QVERIFY(followed);
    QCOMPARE(followed->id(), u"AAAAA4"_qs);
    QCOMPARE(followed->distanceFromCenterMiles, far);
    // Unfollowing leaves no followed aircraft to position.
    h.vm->selectAircraft(std::nullopt);
    QVERIFY(!h.vm->followedPositionedAircraft());
}

void tst_RadarViewModel::visibleAircraftSharesTrails()
{
    Harness h;
    h.start(twoAircraft);
    // A few reports along the way so the trails hold several points.
    for (int i = 1; i <= 5; ++i) {
        // Each round moves the clock 2.6 s, fires the poll and answers it with a new position for
        // A1B2C3 alone. The first report plus five more give six trail points.
        h.clock.value += 2.6;
        h.scheduler.fire(RadarTimerKind::poll);
        h.feed.answerLive(i, {observation(u"A1B2C3"_qs, 37.40 + 0.01 * i, -121.90 + 0.01 * i)});
    }
    const QList<PositionedAircraft> visible = h.vm->visibleAircraft();
    const auto it = std::find_if(visible.cbegin(), visible.cend(), [](const PositionedAircraft &p) {
        return p.id() == u"A1B2C3"_qs;
    });
    QVERIFY(it != visible.cend());
    const Trail &engineTrail = h.tracked(u"A1B2C3"_qs)->liveTrail;
    QCOMPARE(engineTrail.size(), 6);
    QCOMPARE(it->aircraft.liveTrail, engineTrail);
    // The copy shares the engine's trail instead of duplicating it.
    QVERIFY(it->aircraft.liveTrail.constData() == engineTrail.constData());
}

void tst_RadarViewModel::cameraLockFallsBackWhenDropped()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"D4E5F6"_qs);
    h.vm->setLockCameraToFollowed(true);
    const SmoothedAircraft *followed = h.tracked(u"D4E5F6"_qs);
    // With the lock on, the effective centre is the followed aircraft's rendered position, not the
    // user's location.
    QCOMPARE(h.vm->effectiveCenter(),
             (RadarViewModel::Center{followed->renderLat, followed->renderLon}));

    const QList<PositionedAircraft> visible = h.vm->visibleAircraft();
    QCOMPARE(visible[0].id(), u"D4E5F6"_qs);
    // The followed aircraft is at the centre, so it comes first at distance 0. Its distance from
    // the user is still measured from the chosen location.
    QCOMPARE(visible[0].distanceFromCenterMiles, 0.0);
    QCOMPARE(visible[0].distanceFromUserMiles,
             GeoMath::distanceMiles(37.3394, -121.895, followed->renderLat, followed->renderLon));
    QVERIFY(visible[0].distanceFromUserMiles > 5);

    // The followed aircraft goes stale and is dropped; the lock stays on but
    // the centre falls back to the chosen location.
    h.clock.value += 21;
    // 21 s later only A1B2C3 is reported, and the engine drops D4E5F6.
    h.scheduler.fire(RadarTimerKind::poll);
    h.feed.answerLive(1, {twoAircraft[0]});
    QVERIFY(!h.tracked(u"D4E5F6"_qs));
    QVERIFY(h.vm->lockCameraToFollowed());
    QCOMPARE(h.vm->effectiveCenter(), (RadarViewModel::Center{37.3394, -121.895}));
    // The followed id outlives the aircraft, so there is nothing to position even though an id is
    // still followed.
    QVERIFY(!h.vm->followedPositionedAircraft());
    QCOMPARE(h.vm->followedAircraftID(), OptString(u"D4E5F6"_qs));
}

void tst_RadarViewModel::selectionLateAnswers_data()
{
    QTest::addColumn<bool>("firstAnswersLast");
    QTest::newRow("A answers after B") << true;
    QTest::newRow("A answers before B") << false;
}

// Two selections in a row start two detail fetches keyed by "fa" and "fb". In either answer order,
// only the answer for the current selection is kept and written into that aircraft's engine
// record.
void tst_RadarViewModel::selectionLateAnswers()
{
    QFETCH(bool, firstAnswersLast);
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    h.vm->selectAircraft(u"D4E5F6"_qs);
    QCOMPARE(h.feed.details.size(), 2);
    QCOMPARE(h.feed.details[0].fr24Id, u"fa"_qs);
    QCOMPARE(h.feed.details[1].fr24Id, u"fb"_qs);

    const auto a = detailsFor(u"Boeing 737-800"_qs, u"SEA"_qs, u"SJC"_qs);
    const auto b = detailsFor(u"Airbus A321neo"_qs, u"SJC"_qs, u"JFK"_qs);
    if (firstAnswersLast) {
        h.feed.answerDetails(1, b);
        h.feed.answerDetails(0, a);
    } else {
        h.feed.answerDetails(0, a);
        // A's answer arrives first and is dropped, because B is already selected.
        QVERIFY(!h.vm->followedDetails());
        h.feed.answerDetails(1, b);
    }
    QCOMPARE(h.vm->followedAircraftID(), OptString(u"D4E5F6"_qs));
    QCOMPARE(h.vm->followedDetails(), std::optional(b));
    // The engine's record of B is enriched; A's is untouched.
    QCOMPARE(h.tracked(u"D4E5F6"_qs)->modelName, u"Airbus A321neo"_qs);
    QCOMPARE(h.tracked(u"D4E5F6"_qs)->originIATA, u"SJC"_qs);
    QCOMPARE(h.tracked(u"D4E5F6"_qs)->destinationIATA, u"JFK"_qs);
    QVERIFY(h.tracked(u"A1B2C3"_qs)->modelName != u"Boeing 737-800"_qs);
}

void tst_RadarViewModel::detailsAfterUnfollowAreDropped()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    h.vm->setLockCameraToFollowed(true);
    // Unfollowing also switches the lock off. The pending detail answer then emits nothing.
    h.vm->selectAircraft(std::nullopt);
    QVERIFY(!h.vm->followedAircraftID());
    QVERIFY(!h.vm->lockCameraToFollowed());
    QSignalSpy details(h.vm.get(), &RadarViewModel::followedDetailsChanged);
    h.feed.answerDetails(0, detailsFor(u"Boeing 737-800"_qs, u"SEA"_qs, u"SJC"_qs));
    QCOMPARE(details.count(), 0);
    QVERIFY(!h.vm->followedDetails());
}

void tst_RadarViewModel::detailsAfterCentreChangeAreDropped()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    // A change of centre does not cancel the fetch; its answer finds nobody followed.
    h.vm->applyLocationQuery(u"SFO"_qs);
    // The detail future is left running; only its answer is ignored.
    QVERIFY(!h.feed.details[0].promise->future().isCanceled());
    h.feed.answerDetails(0, detailsFor(u"Boeing 737-800"_qs, u"SEA"_qs, u"SJC"_qs));
    QVERIFY(!h.vm->followedDetails());
}

void tst_RadarViewModel::reselectingRefetches()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    const auto first = detailsFor(u"Old"_qs, u"AAA"_qs, u"BBB"_qs);
    h.feed.answerDetails(0, first);
    QCOMPARE(h.vm->followedDetails(), std::optional(first));

    // Each reselection starts its own fetch, and only the latest one counts. Answer 1 is dropped
    // even though it is for the same aircraft.
    h.vm->selectAircraft(u"A1B2C3"_qs); // again: details cleared and fetched anew
    QVERIFY(!h.vm->followedDetails());
    QCOMPARE(h.feed.details.size(), 2);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    QCOMPARE(h.feed.details.size(), 3);
    // The second fetch answers late, after a newer selection of the same aircraft.
    h.feed.answerDetails(1, detailsFor(u"Stale"_qs, u"CCC"_qs, u"DDD"_qs));
    QVERIFY(!h.vm->followedDetails());
    // A fetch that yields nothing leaves the details empty.
    h.feed.answerDetails(2, std::nullopt);
    QVERIFY(!h.vm->followedDetails());
}

void tst_RadarViewModel::selectionWithoutDetailKey()
{
    Harness h;
    // One aircraft has an empty detail key and the other none at all.
    h.start({observation(u"C0FFEE"_qs, 37.35, -121.9, u""_qs),
             observation(u"BEEF01"_qs, 37.36, -121.9, std::nullopt)});
    h.vm->setLockCameraToFollowed(true);
    for (const QString &id : {u"C0FFEE"_qs, u"BEEF01"_qs}) {
        h.vm->selectAircraft(id);
        QCOMPARE(h.vm->followedAircraftID(), OptString(id));
        QVERIFY(!h.vm->followedDetails());
        QVERIFY(h.vm->lockCameraToFollowed());
    }
    // Both become followed and keep the lock on, yet neither starts a detail fetch.
    QVERIFY(h.feed.details.isEmpty());
}

void tst_RadarViewModel::selectNothingWhenNothingFollowed()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->setLockCameraToFollowed(true);
    QSignalSpy followed(h.vm.get(), &RadarViewModel::followedAircraftIDChanged);
    QSignalSpy details(h.vm.get(), &RadarViewModel::followedDetailsChanged);
    QSignalSpy lock(h.vm.get(), &RadarViewModel::lockCameraToFollowedChanged);
    h.vm->selectAircraft(std::nullopt);
    // Selecting nothing while nothing is followed emits no signal and leaves the lock on, unlike
    // unfollowing an aircraft.
    QCOMPARE(followed.count() + details.count() + lock.count(), 0);
    QVERIFY(h.vm->lockCameraToFollowed());
}

void tst_RadarViewModel::selectUntrackedSwitchesLockOff()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->setLockCameraToFollowed(true);
    // An id the engine does not hold can still be followed. The lock goes off and no details are
    // fetched.
    h.vm->selectAircraft(u"ABSENT"_qs);
    QCOMPARE(h.vm->followedAircraftID(), OptString(u"ABSENT"_qs));
    QVERIFY(!h.vm->lockCameraToFollowed());
    QVERIFY(h.feed.details.isEmpty());
    QVERIFY(!h.vm->followedPositionedAircraft());
}

void tst_RadarViewModel::answersAfterDestructionAreDropped()
{
    // Destroyed before the start-up task ran: nothing printed, nothing fetched.
    {
        // Reset before the event loop turns, so the queued start-up task must find the view model
        // gone.
        Harness h;
        h.vm.reset();
        QCoreApplication::processEvents();
        QVERIFY(h.lines.isEmpty());
        QVERIFY(h.feed.live.isEmpty());
    }
    // Destroyed with a poll, a detail fetch, a geolocation and a debounce pending.
    Harness h(RadarCLIOptions{});
    // Default options need geolocation, so the first poll waits for the location answer below.
    QCoreApplication::processEvents();
    h.feed.answerLocation(0, LocationPoint{37.3394, -121.895, u"Here"_qs});
    QCOMPARE(h.feed.live.size(), 1);
    h.feed.answerLive(0, twoAircraft);
    h.scheduler.fire(RadarTimerKind::poll);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    // The poll fired above, the detail fetch and this second geolocation request are left
    // unanswered. The radius change arms the debounce.
    h.vm->resetToMyLocation();
    h.vm->setRadiusMiles(50);
    QCOMPARE(h.feed.live.size(), 2);
    QCOMPARE(h.feed.details.size(), 1);
    QCOMPARE(h.feed.locations.size(), 2);

    // Destruction stops the frame and debounce timers, and the poll timer no longer fires.
    h.vm.reset();
    QVERIFY(!h.scheduler.isActive(RadarTimerKind::frame));
    QVERIFY(!h.scheduler.isActive(RadarTimerKind::debounce));
    QCOMPARE(h.scheduler.fire(RadarTimerKind::poll), 0);
    h.feed.answerLive(1, twoAircraft);
    h.feed.answerDetails(0, detailsFor(u"X"_qs, u"Y"_qs, u"Z"_qs));
    h.feed.answerLocation(1, LocationPoint{1, 2, u"There"_qs});
    QCoreApplication::processEvents();
    // The late answers print nothing, so only the start-up line from before remains.
    QCOMPARE(h.lines.size(), 1);
}

QTEST_GUILESS_MAIN(tst_RadarViewModel)
#include "tst_radarviewmodel.moc"
