#pragma once

#include "FeedEndpoints.h"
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
// Lives on the thread that created it (the main thread for `shared()`); the
// requests run asynchronously on Qt's network thread and bodies are parsed on
// the global thread pool, never on the caller's thread.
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

    // The process-wide instance. `configureShared` must run before the first
    // `shared()` call to take effect (the command line's --feeds does this).
    static FlightFeedService &shared();
    static void configureShared(const FeedEndpoints &endpoints);

    const FeedEndpoints &endpoints() const { return m_endpoints; }

    // FlightFeed
    QFuture<LiveFeedResult> fetchLiveAircraft(double centerLat, double centerLon,
                                              double radiusMiles, double now) override;
    QFuture<std::optional<FollowedFlightDetails>>
    fetchFollowedFlightDetails(const QString &fr24Id) override;
    QFuture<LocationPoint> resolveUserLocation() override;

    // Pure parsers: bytes in, records out. Safe on any thread.
    static QList<LiveAircraftObservation> parseADSBv2JSON(QByteArrayView data, double now);
    static QList<LiveAircraftObservation> parseFR24FeedJSON(QByteArrayView data, double now);
    static std::optional<FollowedFlightDetails> parseFR24ClickhandlerJSON(QByteArrayView data);
    static std::optional<LocationPoint> parseIPWhoIsJSON(QByteArrayView data);
    static std::optional<LocationPoint> parseIPInfoJSON(QByteArrayView data);
    static std::optional<LocationPoint> parseGeoJSJSON(QByteArrayView data);

    // The merge of the two sources, pure.
    static QList<LiveAircraftObservation> mergeFeeds(const QList<LiveAircraftObservation> &fr24,
                                                     const QList<LiveAircraftObservation> &adsb,
                                                     double centerLat, double centerLon,
                                                     double maxMiles);
    static LiveAircraftObservation fuseObservation(const LiveAircraftObservation &adsb,
                                                   const LiveAircraftObservation &fr24);

    // Raw address text to six upper-case hex digits, "TISB-…", or the fallback.
    static QString normalizeHex(const QString &raw, const QString &fallback);

    // The fallback when no geolocation provider answers.
    static LocationPoint fallbackLocation();

    // Pure rules of the live poll and of the details request (no network).
    // A details trail keeps at most this many of the answer's first points.
    static constexpr qsizetype maxDetailsTrailPoints = 260;
    // "FR24 + ADS-B Live", "Flightradar24 Live", "ADS-B Live" or "Scanning...",
    // from whether each source's list came back non-empty.
    static QString sourceLabel(bool fr24Answered, bool adsbAnswered);
    // The half-size both sources are asked for: radius × 1.14, held in [6, 265] mi.
    static double liveQueryMiles(double radiusMiles);
    // The merge's distance limit: radius × 1.12 mi.
    static double liveMaxMiles(double radiusMiles);
    // The aggregators' radius: queryMiles in nautical miles rounded up, held in [8, 250].
    static int adsbRadiusNm(double queryMiles);
    // The zone-feed rectangles: the clipped bounding box, split at its midpoint
    // into NW, NE, SW, SE tiles when queryMiles is above 55.
    static QList<GeoMath::BoundingBox> zoneTiles(double centerLat, double centerLon,
                                                 double queryMiles);

private:
    // The common GET: the body on status exactly 200, no value otherwise.
    QFuture<std::optional<QByteArray>> get(const QString &url);

    QFuture<QList<LiveAircraftObservation>> fetchUnfilteredADSB(double centerLat, double centerLon,
                                                                double queryMiles, double now);
    QFuture<QList<LiveAircraftObservation>>
    fetchFlightradar24Zone(double centerLat, double centerLon, double queryMiles, double now);
    QFuture<QList<LiveAircraftObservation>>
    fetchSingleFR24Box(double north, double south, double west, double east, double now);
    QFuture<std::optional<LocationPoint>> fetchIPWhoIs();
    QFuture<std::optional<LocationPoint>> fetchIPInfo();
    QFuture<std::optional<LocationPoint>> fetchGeoJS();

    FeedEndpoints m_endpoints;
    FeedTimeouts m_timeouts;
    QNetworkAccessManager *m_session = nullptr;
};
