#pragma once

// The real view model and the real feed service against the traffic simulator
// on the loopback interface, for the tests that break the feeds. The
// simulator is restarted on the same port to begin and end a fault, so the
// service object under test is the same throughout.
//
// Time is a fake clock shared by the view model and the simulator's traffic;
// the timers fire by hand. Only the network runs in real time, with short
// time-outs (still ample for a loopback answer under the sanitizers) so that
// stalls and drips cost about a second.

#include "FeedEndpoints.h"
#include "FeedSimulator.h"
#include "FlightFeedService.h"
#include "RadarScheduler.h"
#include "RadarViewModel.h"
#include "TestAirports.h"

#include <QSet>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace FeedFaultRig {

inline constexpr double seattleLat = 47.6062;
inline constexpr double seattleLon = -122.3321;

inline const QString bothLive = QStringLiteral("FR24 + ADS-B Live");
inline const QString zoneOnly = QStringLiteral("Flightradar24 Live");
inline const QString adsbOnly = QStringLiteral("ADS-B Live");
inline const QString scanning = QStringLiteral("Scanning...");

// Safe to read from the simulator's server threads.
class FakeClock final : public MediaClock
{
public:
    double now() const override { return m_now.load(); }
    void advance(double seconds) { m_now.store(m_now.load() + seconds); }

private:
    std::atomic<double> m_now{1.7e9};
};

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
    // Set before makeViewModel / serve.
    FeedTimeouts timeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(4000)};
    HostileSizes hostileSizes;
    double radiusMiles = 40;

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
        config.hostile = hostileSizes;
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
        feed = std::make_unique<FlightFeedService>(FeedEndpoints::allAt(sim->baseUrl()), timeouts);
        RadarCLIOptions options;
        options.initialMiles = radiusMiles;
        if (withCenter) {
            options.customLat = seattleLat;
            options.customLon = seattleLon;
        }
        vm = std::make_unique<RadarViewModel>(options, *feed, TestAirports::bundled(), clock,
                                              scheduler,
                                              [this](const QString &line) { lines.append(line); });
    }

    // One timer poll a poll interval later, run to its end, then a few frames.
    bool poll(double advanceSeconds = RadarScheduler::pollIntervalSeconds, int waitMs = 20000)
    {
        clock.advance(advanceSeconds);
        if (scheduler.fire(RadarTimerKind::poll) != 1 || !vm->isPolling())
            return false;
        if (!QTest::qWaitFor([this] { return !vm->isPolling(); }, waitMs))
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

// A plan breaking every endpoint of `endpoints` (simulator rule names,
// comma-separated) with `kind`; empty when the simulator refuses a rule.
inline std::optional<FaultPlan> faultPlan(const QString &endpoints, FaultKind kind)
{
    FaultPlan plan;
    for (const QString &endpoint : endpoints.split(QLatin1Char(','))) {
        if (!plan.addFromText(endpoint + QLatin1Char(':') + FaultPlan::faultKindName(kind) +
                              QStringLiteral(":1")))
            return std::nullopt;
    }
    return plan;
}

// Loads the airport table (it loads synchronously on first use) and runs one
// healthy poll, whatever it gives: the first requests of a process pay for
// one-time set-up (network plugins, tables, parsers) that a slow machine could
// otherwise charge to a row's short time-outs. Call from initTestCase. False
// when the table is empty or the simulator does not start.
inline bool warmUp()
{
    if (TestAirports::bundled().allAirports().isEmpty())
        return false;
    Rig rig;
    if (!rig.serve({}))
        return false;
    rig.makeViewModel(true);
    (void)QTest::qWaitFor([&rig] { return !rig.vm->isPolling(); }, 20000);
    return true;
}

} // namespace FeedFaultRig
