#include "FeedEndpoints.h"
#include "FeedSimulator.h"
#include "FlightFeedService.h"
#include "GeolocationParsers.h"
#include "RadarScheduler.h"
#include "RadarViewModel.h"
#include "TestAirports.h"

#include <QSet>
#include <QTest>
#include <atomic>
#include <memory>
#include <optional>

// The real view model and the real feed service against the traffic simulator
// on the loopback interface, while one source misbehaves in each of the ways
// an outside service can: the application keeps running, keeps what it shows
// until it goes stale, names the sources that still answer, and comes back
// when the service does. The simulator is restarted on the same port to begin
// and end a fault, so the service object under test is the same throughout.
//
// Time is a fake clock shared by the view model and the simulator's traffic;
// the timers fire by hand. Only the network runs in real time, with short
// time-outs (still ample for a loopback answer under the sanitizers) so that
// stalls and drips cost about a second.

namespace {

using namespace std::chrono_literals;

constexpr double seattleLat = 47.6062;
constexpr double seattleLon = -122.3321;

const QString bothLive = QStringLiteral("FR24 + ADS-B Live");
const QString zoneOnly = QStringLiteral("Flightradar24 Live");
const QString adsbOnly = QStringLiteral("ADS-B Live");
const QString scanning = QStringLiteral("Scanning...");

// Safe to read from the simulator's server threads.
class FakeClock final : public MediaClock
{
public:
    double now() const override { return m_now.load(); }
    void advance(double seconds) { m_now.store(m_now.load() + seconds); }

private:
    std::atomic<double> m_now{1.7e9};
};

// Which of the sources one row breaks, as the simulator's fault rules name them.
enum class Target { adsb, zone, live, details, geo };

QString ruleEndpoints(Target target)
{
    switch (target) {
    case Target::adsb:
        return QStringLiteral("adsb");
    case Target::zone:
        return QStringLiteral("zone");
    case Target::live:
        return QStringLiteral("adsb,zone");
    case Target::details:
        return QStringLiteral("details");
    case Target::geo:
        return QStringLiteral("geo");
    }
    return {};
}

// Empty when the simulator does not accept a rule (the row then fails).
std::optional<FaultPlan> faultPlan(Target target, FaultKind kind)
{
    FaultPlan plan;
    for (const QString &endpoint : ruleEndpoints(target).split(QLatin1Char(','))) {
        if (!plan.addFromText(endpoint + QLatin1Char(':') + FaultPlan::faultKindName(kind) +
                              QStringLiteral(":1")))
            return std::nullopt;
    }
    return plan;
}

// Everything one row needs, built around one simulator port.
struct Rig
{
    FakeClock clock;
    ManualRadarScheduler scheduler;
    std::unique_ptr<FeedSimulator> sim;
    quint16 port = 0;
    std::unique_ptr<FlightFeedService> feed;
    std::unique_ptr<RadarViewModel> vm;
    QStringList lines;

    // (Re)starts the simulator on the rig's port with the given faults.
    bool serve(const FaultPlan &faults)
    {
        sim.reset(); // stops it, interrupting stalls and drips
        FeedSimConfig config;
        config.seed = 7;
        config.aircraftPer100Miles = 200;
        config.faults = faults;
        config.clock = [this] { return clock.now(); };
        // Both beyond the service's time-outs below, like the real defaults.
        config.stallSeconds = 6;
        config.dripSeconds = 6;
        config.port = port;
        sim = std::make_unique<FeedSimulator>(config);
        const quint16 started = sim->start();
        if (started == 0 || (port != 0 && started != port))
            return false;
        port = started;
        // Generate the traffic around the centre now rather than inside the
        // first request, whose time-outs are short.
        sim->traffic().aircraftNear(seattleLat, seattleLon, 70, clock.now());
        return true;
    }

    void makeViewModel(bool withCenter)
    {
        feed = std::make_unique<FlightFeedService>(FeedEndpoints::allAt(sim->baseUrl()),
                                                   FeedTimeouts{2000ms, 4000ms});
        RadarCLIOptions options;
        options.initialMiles = 40;
        if (withCenter) {
            options.customLat = seattleLat;
            options.customLon = seattleLon;
        }
        vm = std::make_unique<RadarViewModel>(options, *feed, TestAirports::bundled(), clock,
                                              scheduler,
                                              [this](const QString &line) { lines.append(line); });
    }

    // One timer poll a poll interval later, run to its end, then a few frames.
    bool poll(double advanceSeconds = RadarScheduler::pollIntervalSeconds)
    {
        clock.advance(advanceSeconds);
        if (scheduler.fire(RadarTimerKind::poll) != 1 || !vm->isPolling())
            return false;
        if (!QTest::qWaitFor([this] { return !vm->isPolling(); }, 20000))
            return false;
        frames(3);
        return true;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(RadarScheduler::frameIntervalSeconds);
            scheduler.fire(RadarTimerKind::frame);
        }
    }

    QSet<QString> trackedIDs() const
    {
        const auto &tracked = vm->kinematics().aircraftByID();
        return QSet<QString>(tracked.keyBegin(), tracked.keyEnd());
    }

    ~Rig()
    {
        vm.reset();
        feed.reset();
        sim.reset();
    }
};

void addFaultRows(Target target, const char *prefix)
{
    for (int k = 0; k < faultKindCount; ++k) {
        const auto kind = FaultKind(k);
        const QByteArray name =
            QByteArray(prefix) + '/' + FaultPlan::faultKindName(kind).toLatin1();
        QTest::newRow(name.constData()) << int(target) << k;
    }
}

} // namespace

class tst_FeedFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void liveSourceFault_data();
    void liveSourceFault();
    void detailsFault_data();
    void detailsFault();
    void geolocationFault_data();
    void geolocationFault();
};

void tst_FeedFaults::initTestCase()
{
    // The airport table loads synchronously on first use; loading it here
    // keeps that pause out of the first poll, whose short time-outs run on
    // the main thread's timers.
    QVERIFY(!TestAirports::bundled().allAirports().isEmpty());

    // One healthy poll first, whatever it gives: the first requests of a
    // process pay for one-time set-up (network plugins, tables, parsers) that
    // a slow machine could otherwise charge to a row's short time-outs.
    Rig warmUp;
    QVERIFY(warmUp.serve({}));
    warmUp.makeViewModel(true);
    (void)QTest::qWaitFor([&warmUp] { return !warmUp.vm->isPolling(); }, 20000);
}

void tst_FeedFaults::liveSourceFault_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("kind");
    addFaultRows(Target::adsb, "adsb");
    addFaultRows(Target::zone, "zone");
    addFaultRows(Target::live, "both");
}

void tst_FeedFaults::liveSourceFault()
{
    QFETCH(int, target);
    QFETCH(int, kind);
    const auto broken = Target(target);

    Rig rig;
    QVERIFY(rig.serve({}));
    rig.makeViewModel(true);

    // Healthy start: both sources answer.
    QTRY_COMPARE_WITH_TIMEOUT(rig.vm->feedStatus(), bothLive, 20000);
    QVERIFY(!rig.vm->isPolling());
    const QSet<QString> before = rig.trackedIDs();
    QVERIFY(!before.isEmpty());
    QVERIFY(!rig.vm->visibleAircraft().isEmpty());

    // The fault: the label names what still answers, nothing shown is lost.
    const std::optional<FaultPlan> faults = faultPlan(broken, FaultKind(kind));
    QVERIFY(faults);
    QVERIFY(rig.serve(*faults));
    QVERIFY(rig.poll());
    const QString expected = broken == Target::adsb   ? zoneOnly
                             : broken == Target::zone ? adsbOnly
                                                      : scanning;
    QCOMPARE(rig.vm->feedStatus(), expected);
    const QSet<QString> during = rig.trackedIDs();
    QVERIFY2(during.contains(before), "aircraft lost while a source failed");
    QVERIFY(!rig.vm->visibleAircraft().isEmpty());

    // Still failing past the stale limit: what only the broken source
    // reported is gone, what the other source reports stays.
    QVERIFY(rig.poll(rig.vm->kinematics().staleTimeoutSeconds + 1));
    QCOMPARE(rig.vm->feedStatus(), expected);
    const auto &stale = rig.vm->kinematics().aircraftByID();
    if (broken == Target::live) {
        QVERIFY2(stale.isEmpty(), "aircraft kept past the stale limit");
        QVERIFY(rig.vm->visibleAircraft().isEmpty());
    } else {
        QVERIFY(!stale.isEmpty());
        for (const SmoothedAircraft &aircraft : stale) {
            if (broken == Target::adsb) // every survivor came from the zone feed
                QVERIFY2(aircraft.texts->fr24Id.has_value(), qPrintable(aircraft.id()));
        }
    }

    // The service recovers: same object, same address.
    QVERIFY(rig.serve({}));
    QVERIFY(rig.poll());
    QCOMPARE(rig.vm->feedStatus(), bothLive);
    QVERIFY(!rig.trackedIDs().isEmpty());
    QVERIFY(!rig.vm->visibleAircraft().isEmpty());
    QCOMPARE(rig.lines.size(), 1);
}

void tst_FeedFaults::detailsFault_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("kind");
    addFaultRows(Target::details, "details");
}

void tst_FeedFaults::detailsFault()
{
    QFETCH(int, kind);

    Rig rig;
    QVERIFY(rig.serve({}));
    rig.makeViewModel(true);
    QTRY_COMPARE_WITH_TIMEOUT(rig.vm->feedStatus(), bothLive, 20000);

    QString followed;
    for (const SmoothedAircraft &aircraft : rig.vm->kinematics().aircraftByID()) {
        if (aircraft.texts->fr24Id && !aircraft.texts->fr24Id->isEmpty()) {
            followed = aircraft.id();
            break;
        }
    }
    QVERIFY2(!followed.isEmpty(), "no aircraft with a zone-feed key to follow");

    // Following while the details fail: no details, the selection stays, the
    // live picture goes on.
    const std::optional<FaultPlan> faults = faultPlan(Target::details, FaultKind(kind));
    QVERIFY(faults);
    QVERIFY(rig.serve(*faults));
    rig.vm->selectAircraft(followed);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim->requestCount(FeedSimEndpoint::flightDetails) >= 1, 20000);
    QVERIFY(rig.poll()); // also lets the failed request run out its time-outs
    QTest::qWait(1300);
    QCOMPARE(rig.vm->followedAircraftID(), std::optional<QString>(followed));
    QVERIFY(!rig.vm->followedDetails());
    QCOMPARE(rig.vm->feedStatus(), bothLive);
    QVERIFY(rig.vm->followedPositionedAircraft());

    // Recovery: following again brings the details.
    QVERIFY(rig.serve({}));
    rig.vm->selectAircraft(std::nullopt);
    rig.vm->selectAircraft(followed);
    QTRY_VERIFY_WITH_TIMEOUT(rig.vm->followedDetails().has_value(), 20000);
    QCOMPARE(rig.vm->followedAircraftID(), std::optional<QString>(followed));
}

void tst_FeedFaults::geolocationFault_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("kind");
    addFaultRows(Target::geo, "geo");
}

void tst_FeedFaults::geolocationFault()
{
    QFETCH(int, kind);

    // No centre on the command line: the start asks the three providers, all
    // of which fail, and falls back.
    Rig rig;
    const std::optional<FaultPlan> faults = faultPlan(Target::geo, FaultKind(kind));
    QVERIFY(faults);
    QVERIFY(rig.serve(*faults));
    rig.makeViewModel(false);
    QTRY_COMPARE_WITH_TIMEOUT(rig.lines.size(), 1, 20000);
    const LocationPoint fallback = Feeds::fallbackLocation();
    QCOMPARE(rig.vm->userLocation(), fallback);
    // Every provider was asked (a connection dropped before any byte may be
    // retried once by the network stack).
    for (const FeedSimEndpoint provider :
         {FeedSimEndpoint::ipWhoIs, FeedSimEndpoint::ipInfo, FeedSimEndpoint::geoJS}) {
        const quint64 asked = rig.sim->requestCount(provider);
        QVERIFY2(asked >= 1 && asked <= 2, qPrintable(FeedSimEndpoints::name(provider)));
    }
    // The live picture around the fallback still comes.
    QTRY_COMPARE_WITH_TIMEOUT(rig.vm->feedStatus(), bothLive, 20000);

    // Recovery: asking again finds the machine.
    QVERIFY(rig.serve({}));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.vm->isPolling(), 20000);
    rig.vm->resetToMyLocation();
    QTRY_COMPARE_WITH_TIMEOUT(rig.vm->userLocation().label, QStringLiteral("Seattle, WA"), 20000);
    QCOMPARE(rig.vm->userLocation().lat, seattleLat);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.vm->isPolling(), 20000);
    QCOMPARE(rig.vm->feedStatus(), bothLive);
    QVERIFY(!rig.trackedIDs().isEmpty());
}

QTEST_GUILESS_MAIN(tst_FeedFaults)
#include "tst_feedfaults.moc"
