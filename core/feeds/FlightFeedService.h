#pragma once

#include "FeedEndpoints.h"
#include "FeedStop.h"
#include "FlightFeed.h"
#include "FollowedFlightDetails.h"
#include "GeoMath.h"
#include "LiveAircraftObservation.h"
#include "LocationPoint.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

struct FeedTimeouts
{
    std::chrono::milliseconds idle{6500};   // no data for this long fails a request
    std::chrono::milliseconds whole{10000}; // a whole transfer longer than this fails
};

// The one object that talks to the network: the live-aircraft sources, the
// followed flight's details and IP geolocation, all plain GETs through one
// ephemeral QNetworkAccessManager. Nothing here reports an error: failures
// become empty lists, absent values or fixed fallbacks.
//
// Created once by the entry point and handed to whoever needs it. Lives on the
// thread that created it, which must run an event loop: requests are issued
// there and run asynchronously; bodies are parsed and the sources merged on a
// thread pool, never on the caller's thread. The parsers and the merge are the
// pure functions of AdsbV2Parser.h, ZoneFeedParser.h, FlightDetailsParser.h,
// GeolocationParsers.h and LiveAircraftMerge.h.
//
// The service may be destroyed with requests in flight: their futures then
// finish cancelled (or with what had already arrived), and no continuation
// touches the destroyed service.
class FlightFeedService final : public QObject, public FlightFeed
{
    Q_OBJECT

public:
    static inline const QString userAgent =
        QStringLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
                       "(KHTML, like Gecko) Version/17.0 Safari/605.1.15");
    static constexpr qint64 maxBodyBytes = 32 * 1024 * 1024;

    explicit FlightFeedService(FeedEndpoints endpoints = {}, FeedTimeouts timeouts = {},
                               QObject *parent = nullptr);
    ~FlightFeedService() override;

    const FeedEndpoints &endpoints() const { return m_endpoints; }

    // FlightFeed
    QFuture<LiveFeedResult> fetchLiveAircraft(double centerLat, double centerLon,
                                              double radiusMiles, double now) override;
    QFuture<std::optional<FollowedFlightDetails>>
    fetchFollowedFlightDetails(const QString &fr24Id) override;
    QFuture<LocationPoint> resolveUserLocation() override;

private:
    // The common GET: the body on status exactly 200, no value otherwise.
    QFuture<std::optional<QByteArray>> get(const QString &url);

    // The parts of one live poll; `stop` asks once the poll's future is cancelled.
    QFuture<QList<LiveAircraftObservation>> fetchUnfilteredADSB(double centerLat, double centerLon,
                                                                double queryMiles, double now,
                                                                const Feeds::StopToken &stop);
    QFuture<QList<LiveAircraftObservation>> fetchFlightradar24Zone(double centerLat,
                                                                   double centerLon,
                                                                   double queryMiles, double now,
                                                                   const Feeds::StopToken &stop);
    // One tile, cut to the aircraft nearest the poll's centre.
    QFuture<QList<LiveAircraftObservation>> fetchSingleFR24Box(const GeoMath::BoundingBox &box,
                                                               double centerLat, double centerLon,
                                                               double now,
                                                               const Feeds::StopToken &stop);
    QFuture<std::optional<LocationPoint>> fetchIPWhoIs();
    QFuture<std::optional<LocationPoint>> fetchIPInfo();
    QFuture<std::optional<LocationPoint>> fetchGeoJS();

    FeedEndpoints m_endpoints;
    FeedTimeouts m_timeouts;
    QNetworkAccessManager *m_session = nullptr;
};
