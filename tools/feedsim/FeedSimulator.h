#pragma once

#include "FaultPlan.h"
#include "FeedResponses.h"
#include "FeedSimEndpoint.h"
#include "HostileBodies.h"
#include "LoopbackHttpServer.h"
#include "TrafficModel.h"

#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct FeedSimConfig
{
    quint64 seed = 1;
    // Where the geolocation answers put the caller (the default centre).
    SimGeoLocation center;
    // Traffic density: the expected number of aircraft within 100 statute
    // miles of any point.
    double aircraftPer100Miles = 120;
    FaultPlan faults;
    // Seconds; the traffic is a function of this clock. Empty: the wall clock
    // (seconds since 1970), so answers carry realistic time stamps.
    std::function<double()> clock;
    double stallSeconds = 8.0;                  // beyond Nimbrel's 6.5 s idle time-out
    double dripSeconds = 12.0;                  // beyond Nimbrel's 10 s whole-transfer time-out
    qint64 oversizedBytes = 33ll * 1024 * 1024; // beyond Nimbrel's 32 MiB limit
    HostileSizes hostile;                       // of the hostile bodies
    quint16 port = 0;                           // 0: any free port
    // Called for every answered request (on a server thread).
    std::function<void(FeedSimEndpoint, const std::string &target, std::optional<FaultKind>)>
        onRequest;
};

// Serves every feed Nimbrel reads (both ADS-B aggregators, the zone feed, the
// flight details and the three geolocation providers) from one base URL on
// 127.0.0.1, with deterministic simulated traffic around any centre and
// injected faults:
//
//     FeedSimulator sim(config);
//     const quint16 port = sim.start();
//     FlightFeedService feeds(FeedEndpoints::allAt(sim.baseUrl()));
//     …
//     sim.stop();
class FeedSimulator
{
public:
    explicit FeedSimulator(FeedSimConfig config = {});
    ~FeedSimulator();

    FeedSimulator(const FeedSimulator &) = delete;
    FeedSimulator &operator=(const FeedSimulator &) = delete;

    // Starts serving; returns the port, 0 when it cannot listen.
    quint16 start();
    void stop();

    quint16 port() const { return m_server.port(); }
    QString baseUrl() const; // "http://127.0.0.1:PORT"

    const FeedSimConfig &config() const { return m_config; }
    const TrafficModel &traffic() const { return m_traffic; }
    double now() const;

    quint64 requestCount(FeedSimEndpoint endpoint) const;

    // The answer to one request target (path and query) at the current clock
    // time, faults included; what the server sends. Public for tools and tests.
    HttpAnswer answer(const std::string &target);

private:
    HttpAnswer handle(const HttpRequest &request);
    HttpAnswer route(const HttpRequest &request, std::optional<FeedSimEndpoint> &endpoint,
                     std::optional<AskedArea> &area) const;
    HttpAnswer applyFault(HttpAnswer answer, FaultKind fault, FeedSimEndpoint endpoint,
                          const std::optional<AskedArea> &area) const;

    FeedSimConfig m_config;
    TrafficModel m_traffic;
    LoopbackHttpServer m_server;
    std::array<std::atomic<quint64>, feedSimEndpointCount> m_requestCounts{};
};
