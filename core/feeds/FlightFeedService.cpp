// The network half of FlightFeedService: the one HTTP client, the common GET
// and the fetch operations built on it. Requests are issued on the service's
// thread (QNetworkAccessManager is thread-affine); bodies are parsed and the
// sources merged on the global thread pool, so the service's thread only
// starts requests and hands bytes over.

#include "FlightFeedService.h"

#include "AdsbV2Parser.h"
#include "FeedLimits.h"
#include "FeedRequests.h"
#include "FlightDetailsParser.h"
#include "GeolocationParsers.h"
#include "LiveAircraftMerge.h"
#include "NumberText.h"
#include "ZoneFeedParser.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Where bodies are parsed and sources merged. It lives as long as the process:
// a request that ends while the application shuts down (its replies aborted)
// still finds a pool, which is no longer true of the global one by then.
//
// At most four threads: a poll parses at most four tiles at once, and every
// thread keeps a parser of up to Feeds::keptParserBodyBytes.
QThreadPool *parsePool()
{
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
        return threads;
    }();
    return pool;
}

using Observations = QList<LiveAircraftObservation>;

// Redirects are followed like a browser would, but never from https down to
// http, and never more than a handful of times.
constexpr int maxRedirects = 5;

template<typename T> QFuture<T> readyFuture(T value)
{
    // QtFuture::makeReadyFuture(QList<T>) would yield a QFuture<T> with many
    // results, so ready values are made the explicit way.
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

template<typename T> QFuture<T> cancelledFuture()
{
    QPromise<T> promise;
    promise.start();
    promise.future().cancel();
    promise.finish();
    return promise.future();
}

// The value of a finished child future, or `fallback` when it carries none
// (cancelled because its service went away). An exception it holds (memory
// running out while an answer was read) is thrown again, so that it fails
// the poll rather than passing for a source without aircraft.
template<typename T> T resultOr(QFuture<T> future, T fallback)
{
    future.waitForFinished(); // finished already: throws what it holds
    if (future.isCanceled() || future.resultCount() == 0)
        return fallback;
    return future.result();
}

// A copy of a text in a block of its own.
void ownCopy(QString &text)
{
    if (!text.isEmpty())
        text = QString(text.constData(), text.size());
}

void ownCopy(std::optional<QString> &text)
{
    if (text)
        ownCopy(*text);
}

// An answer above the aircraft cap, cut to the cap. The kept records get
// texts of their own, so that they do not hold the pages of all the others'
// texts; those pages, freed with the others, are handed back.
Observations cappedToNearest(Observations all, double centerLat, double centerLon)
{
    if (all.size() <= Feeds::maxAircraftPerAnswer)
        return all;
    Observations kept = Feeds::nearestFirstCapped(std::move(all), centerLat, centerLon,
                                                  Feeds::maxAircraftPerAnswer);
    for (LiveAircraftObservation &o : kept) {
        for (QString *text :
             {&o.id, &o.typeCode, &o.callsign, &o.flightNumber, &o.registration, &o.originIATA,
              &o.destinationIATA, &o.airlineCode, &o.squawk, &o.emergency})
            ownCopy(*text);
        ownCopy(o.fr24Id);
        ownCopy(o.adsbCategory);
        ownCopy(o.modelDescription);
    }
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    return kept;
}

bool isUsableUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == u"http" || scheme == u"https";
}

// Continues `future` on the service's thread, handing `next` the service
// while it exists and a null pointer once it is gone, so that no continuation
// ever holds a service that may already be destroyed. The continuation comes
// back through the application object, which outlives every request (a dead
// context would leave the future unfinished); whether the service still
// exists is then checked on its own thread.
template<typename T, typename Next>
auto withService(FlightFeedService *service, QFuture<T> future, Next next)
{
    QObject *context = QCoreApplication::instance();
    if (!context || context->thread() != service->thread())
        context = service;
    return future
        .then(context, [self = QPointer<FlightFeedService>(service), next = std::move(next)](
                           const T &value) mutable { return next(self.data(), value); })
        .unwrap();
}

} // namespace

FlightFeedService::FlightFeedService(FeedEndpoints endpoints, FeedTimeouts timeouts,
                                     QObject *parent)
    : QObject(parent), m_endpoints(std::move(endpoints)), m_timeouts(timeouts),
      m_session(new QNetworkAccessManager(this))
{
#ifdef __GLIBC__
    // Bodies, parser buffers and record lists of large answers are blocks of
    // megabytes. The allocator would otherwise raise its threshold for giving
    // such blocks their own mapping after freeing the first one, and keep the
    // later ones in its arenas, where they stay resident after they are freed.
    // Fixing it also fixes the threshold for shrinking the heap, at 128 KiB
    // unless set: the frame's lists, freed every frame, would then have the
    // heap shrunk and grown again each frame, and every shrink stops the
    // process's other running threads to flush their address translations.
    // Twice the mapping threshold is where the allocator itself would put it;
    // what large answers leave is handed back explicitly (malloc_trim).
    static std::once_flag fixedThreshold;
    std::call_once(fixedThreshold, [] {
        mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    });
#endif
    // Ephemeral: no disk cache (none is installed), cookies in memory only for
    // the life of the service, no credentials (authenticationRequired is left
    // unanswered, so no request ever authenticates).
    m_session->setCookieJar(new QNetworkCookieJar(m_session));
    m_session->setCache(nullptr);
    m_session->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_session->setTransferTimeout(int(m_timeouts.idle.count()));
    m_session->setAutoDeleteReplies(false);
}

FlightFeedService::~FlightFeedService() = default;

// ---------------------------------------------------------------------------
// The common GET

QFuture<std::optional<QByteArray>> FlightFeedService::get(const QString &url)
{
    using Body = std::optional<QByteArray>;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!isUsableUrl(parsed))
        return readyFuture<Body>(std::nullopt);

    auto promise = std::make_shared<QPromise<Body>>();
    QFuture<Body> future = promise->future();
    promise->start();

    auto start = [this, parsed, promise] {
        QNetworkRequest request(parsed);
        request.setRawHeader("User-Agent", userAgent.toUtf8());
        request.setRawHeader("Accept", "application/json, text/plain, */*");
        request.setTransferTimeout(int(m_timeouts.idle.count()));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(maxRedirects);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);

        QNetworkReply *reply = m_session->get(request);

        // The whole transfer, redirects included, is bounded as well as the
        // idle time between two pieces of data.
        auto *wholeTimer = new QTimer(reply);
        wholeTimer->setSingleShot(true);
        QObject::connect(wholeTimer, &QTimer::timeout, reply, &QNetworkReply::abort);
        wholeTimer->start(m_timeouts.whole);

        // The body cap counts the bytes the reply holds, which are already
        // decompressed, so a small compressed answer cannot blow up memory.
        auto enforceCap = [reply] {
            if (reply->bytesAvailable() > maxBodyBytes)
                reply->abort();
        };
        QObject::connect(reply, &QNetworkReply::readyRead, reply, enforceCap);

        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            Body body;
            if (reply->error() == QNetworkReply::NoError && status == 200 &&
                reply->bytesAvailable() <= maxBodyBytes) {
                body = reply->readAll();
            }
            promise->addResult(std::move(body));
            promise->finish();
        });
    };

    // Callers may be continuations on pool threads: the request itself is
    // always made on the thread that owns the network access manager.
    if (QThread::currentThread() == thread())
        start();
    else
        QMetaObject::invokeMethod(this, start, Qt::QueuedConnection);
    return future;
}

// ---------------------------------------------------------------------------
// ADS-B aggregators: primary, then secondary

QFuture<QList<LiveAircraftObservation>>
FlightFeedService::fetchUnfilteredADSB(double centerLat, double centerLon, double queryMiles,
                                       double now, const Feeds::StopToken &stop)
{
    const int radiusNm = Feeds::adsbRadiusNm(queryMiles);
    const QString lat = NumberText::fixed(centerLat, 4);
    const QString lon = NumberText::fixed(centerLon, 4);
    const QString primaryUrl = m_endpoints.primaryADSBBase + QStringLiteral("/v2/point/") + lat +
                               u'/' + lon + u'/' + QString::number(radiusNm);
    const QString secondaryUrl = m_endpoints.secondaryADSBBase + QStringLiteral("/api/v2/lat/") +
                                 lat + QStringLiteral("/lon/") + lon + QStringLiteral("/dist/") +
                                 QString::number(radiusNm);

    auto parse = [now, centerLat, centerLon,
                  stop](const std::optional<QByteArray> &body) -> std::optional<Observations> {
        if (!body)
            return std::nullopt;
        return cappedToNearest(Feeds::parseADSBv2JSON(*body, now, stop), centerLat, centerLon);
    };

    return withService(this, get(primaryUrl).then(parsePool(), parse),
                       [secondaryUrl, parse, stop](FlightFeedService *self,
                                                   const std::optional<Observations> &primary) {
                           if ((primary && !primary->isEmpty()) || !self || stop.stopRequested())
                               return readyFuture<Observations>(primary.value_or(Observations{}));
                           return self->get(secondaryUrl)
                               .then(parsePool(), parse)
                               .then([](const std::optional<Observations> &secondary) {
                                   return secondary.value_or(Observations{});
                               });
                       });
}

// ---------------------------------------------------------------------------
// Flightradar24 zone feed: one box, or four tiles fetched together

QFuture<QList<LiveAircraftObservation>>
FlightFeedService::fetchSingleFR24Box(const GeoMath::BoundingBox &box, double centerLat,
                                      double centerLon, double now, const Feeds::StopToken &stop)
{
    const double north = box.north, south = box.south, west = box.west, east = box.east;
    const QString url =
        m_endpoints.zoneFeedBase + QStringLiteral("/zones/fcgi/feed.js?bounds=") +
        NumberText::fixed(north, 3) + u',' + NumberText::fixed(south, 3) + u',' +
        NumberText::fixed(west, 3) + u',' + NumberText::fixed(east, 3) +
        QStringLiteral("&faa=1&satellite=1&mlat=1&flarm=1&adsb=1&gnd=0&air=1&vehicles=0"
                       "&estimated=1&maxage=14400&gliders=1&stats=0");
    return get(url).then(
        parsePool(), [now, centerLat, centerLon, stop](const std::optional<QByteArray> &body) {
            return body ? cappedToNearest(Feeds::parseFR24FeedJSON(*body, now, stop), centerLat,
                                          centerLon)
                        : Observations{};
        });
}

QFuture<QList<LiveAircraftObservation>>
FlightFeedService::fetchFlightradar24Zone(double centerLat, double centerLon, double queryMiles,
                                          double now, const Feeds::StopToken &stop)
{
    // Each tile's list is recorded as it arrives, so that when two tiles report
    // the same aircraft the copy of the tile that finished last wins.
    struct Arrivals
    {
        QMutex mutex;
        QList<Observations> lists;
    };
    auto arrivals = std::make_shared<Arrivals>();

    QList<QFuture<void>> children;
    for (const GeoMath::BoundingBox &tile : Feeds::zoneTiles(centerLat, centerLon, queryMiles)) {
        children.append(fetchSingleFR24Box(tile, centerLat, centerLon, now, stop)
                            .then([arrivals](const Observations &list) {
                                QMutexLocker lock(&arrivals->mutex);
                                arrivals->lists.append(list);
                            }));
    }
    return QtFuture::whenAll(children.begin(), children.end())
        .then(parsePool(),
              [arrivals, centerLat, centerLon, stop](const QList<QFuture<void>> &tiles) {
                  // A tile whose reading threw fails the poll, as the aggregators do.
                  for (QFuture<void> tile : tiles)
                      tile.waitForFinished();
                  QMutexLocker lock(&arrivals->mutex);
                  if (stop.stopRequested())
                      return Observations{};
                  QHash<QString, LiveAircraftObservation> byId;
                  for (const Observations &list : std::as_const(arrivals->lists)) {
                      for (const LiveAircraftObservation &observation : list)
                          byId.insert(observation.id, observation);
                  }
                  return Feeds::nearestFirstCapped(byId.values(), centerLat, centerLon,
                                                   Feeds::maxAircraftPerAnswer);
              });
}

// ---------------------------------------------------------------------------
// One poll: both sources at once, merged

QFuture<LiveFeedResult> FlightFeedService::fetchLiveAircraft(double centerLat, double centerLon,
                                                             double radiusMiles, double now)
{
    if (!std::isfinite(centerLat) || !std::isfinite(centerLon) || !std::isfinite(radiusMiles))
        return readyFuture(LiveFeedResult{{}, Feeds::sourceLabel(false, false)});

    // The poll's own future: cancelling it (a poll given up) makes the
    // parsing and merging still to come stop soon, and no further request
    // (the second aggregator) is made.
    auto promise = std::make_shared<QPromise<LiveFeedResult>>();
    promise->start();
    QFuture<LiveFeedResult> future = promise->future();
    const Feeds::StopToken stop([promise] { return promise->isCanceled(); });

    const double queryMiles = Feeds::liveQueryMiles(radiusMiles);
    const double maxMiles = Feeds::liveMaxMiles(radiusMiles);
    QList<QFuture<Observations>> sources{
        fetchFlightradar24Zone(centerLat, centerLon, queryMiles, now, stop),
        fetchUnfilteredADSB(centerLat, centerLon, queryMiles, now, stop),
    };
    QtFuture::whenAll(sources.begin(), sources.end())
        .then(parsePool(),
              [centerLat, centerLon, maxMiles, stop](const QList<QFuture<Observations>> &done) {
                  LiveFeedResult result;
                  if (stop.stopRequested())
                      return result;
                  const Observations fr24 = resultOr(done.at(0), Observations{});
                  const Observations adsb = resultOr(done.at(1), Observations{});
                  result.observations = Feeds::nearestFirstCapped(
                      Feeds::mergeFeeds(fr24, adsb, centerLat, centerLon, maxMiles, stop),
                      centerLat, centerLon, Feeds::maxAircraftPerAnswer);
                  result.sourceLabel = Feeds::sourceLabel(!fr24.isEmpty(), !adsb.isEmpty());
                  return result;
              })
        .then([promise](const LiveFeedResult &result) {
            promise->addResult(result);
            promise->finish();
        })
        .onFailed([promise] {
            // Inside the handler the exception is the current one.
            promise->setException(std::current_exception());
            promise->finish();
        })
        .onCanceled([promise] { promise->finish(); });
    return future;
}

// ---------------------------------------------------------------------------
// Followed flight details

QFuture<std::optional<FollowedFlightDetails>>
FlightFeedService::fetchFollowedFlightDetails(const QString &fr24Id)
{
    using Details = std::optional<FollowedFlightDetails>;
    if (fr24Id.isEmpty())
        return readyFuture<Details>(std::nullopt);

    // The key comes from the feed: percent-encoded, so that no character of it
    // ("&", "#", "/", a blank…) can add parameters or change the request.
    // Real keys (hexadecimal digits) are unreserved and go out unchanged.
    const QString url = m_endpoints.flightDetailsBase +
                        QStringLiteral("/clickhandler/?version=1.5&flight=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(fr24Id));
    return get(url).then(parsePool(), [](const std::optional<QByteArray> &body) {
        return body ? Feeds::parseFR24ClickhandlerJSON(*body) : Details{};
    });
}

// ---------------------------------------------------------------------------
// IP geolocation: three providers strictly one after the other

QFuture<std::optional<LocationPoint>> FlightFeedService::fetchIPWhoIs()
{
    return get(m_endpoints.ipWhoIsBase + u'/')
        .then(parsePool(), [](const std::optional<QByteArray> &body) {
            return body ? Feeds::parseIPWhoIsJSON(*body) : std::nullopt;
        });
}

QFuture<std::optional<LocationPoint>> FlightFeedService::fetchIPInfo()
{
    return get(m_endpoints.ipInfoBase + QStringLiteral("/json"))
        .then(parsePool(), [](const std::optional<QByteArray> &body) {
            return body ? Feeds::parseIPInfoJSON(*body) : std::nullopt;
        });
}

QFuture<std::optional<LocationPoint>> FlightFeedService::fetchGeoJS()
{
    return get(m_endpoints.geoJSBase + QStringLiteral("/v1/ip/geo.json"))
        .then(parsePool(), [](const std::optional<QByteArray> &body) {
            return body ? Feeds::parseGeoJSJSON(*body) : std::nullopt;
        });
}

QFuture<LocationPoint> FlightFeedService::resolveUserLocation()
{
    using Point = std::optional<LocationPoint>;
    // The next provider is asked only while the service exists; once it is
    // gone the search ends cancelled.
    const auto next = [](QFuture<Point> (FlightFeedService::*fetch)()) {
        return [fetch](FlightFeedService *self, const Point &point) {
            if (point)
                return readyFuture<Point>(point);
            return self ? (self->*fetch)() : cancelledFuture<Point>();
        };
    };
    auto afterFirst = withService(this, fetchIPWhoIs(), next(&FlightFeedService::fetchIPInfo));
    return withService(this, afterFirst, next(&FlightFeedService::fetchGeoJS))
        .then([](const Point &point) { return point.value_or(Feeds::fallbackLocation()); });
}
