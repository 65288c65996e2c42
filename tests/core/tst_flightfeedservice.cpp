// FlightFeedService's live aircraft against real HTTP on 127.0.0.1: the request
// shapes, the common GET's failure rules, the ADS-B fallback order, the zone
// tiles, numbers in URLs and calls from worker threads.

#include "FeedServiceChecks.h"

#include <QTest>

// Each test builds its own LoopbackServer and its own FlightFeedService. It then checks both the
// result and the requests the server recorded, so a wrong request shape fails even when the result
// looks right.
class tst_FlightFeedService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void liveAircraftMergesBothSources();
    void requestShapes_data();
    void requestShapes();
    void zoneTilesAreConcurrentAndDeduplicated();
    void adsbSourceOrder_data();
    void adsbSourceOrder();
    void commonGetFailures_data();
    void commonGetFailures();
    void connectionRefusedFails();
    void numbersInUrlsIgnoreTheLocale();
    void callableFromAWorkerThread();
};

// A failed check here skips the remaining test functions, so one message replaces a run of
// time-outs.
void tst_FlightFeedService::initTestCase()
{
    // The real hosts are https only: without a TLS backend nothing would work.
    QVERIFY2(QSslSocket::supportsSsl(),
             "Qt has no working TLS backend (install libssl3 and ca-certificates)");
}

// numbersInUrlsIgnoreTheLocale switches both locales to German. Resetting them after every test,
// even a failed one, keeps a decimal comma out of the next test's URLs.
void tst_FlightFeedService::cleanup()
{
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
}

void tst_FlightFeedService::liveAircraftMergesBothSources()
{
    // Lyon, radius 30: asked for 34.2 mi, so one zone box and 30 nm for ADS-B.
    const double lat = 45.7640, lon = 4.8357, now = 1000;
    LoopbackServer server;
    server.route(QString::fromLatin1(zonePath),
                 Response::json(fixture("fr24-feed/lyon-bounds-1ac-with-stats-2019-whole.json")));
    // TK1810 (4BAA42) seen by ADS-B too, plus one aircraft only ADS-B knows.
    server.route(QStringLiteral("/v2/point/45.7640/4.8357/30"), Response::json(R"({"ac":[
        {"hex":"4baa42","flight":"THY7JK  ","lat":45.8431,"lon":5.0921,"alt_baro":4100,
         "gs":220,"track":53,"baro_rate":900,"category":"A3","t":"A321","seen_pos":0.5},
        {"hex":"39c4a1","flight":"AFR12","lat":45.70,"lon":4.90,"alt_baro":12000,"gs":300,
         "track":180,"category":"A3","t":"A320"}]})"));
    // This route answers, yet the test expects exactly two requests and no Cookie header, so the
    // service must never visit it.
    server.route(QStringLiteral("/__set_cookie"), Response::json("{}"));

    FlightFeedService service(FeedEndpoints::allAt(server.baseUrl()), roomyTimeouts);
    QFuture<LiveFeedResult> future = service.fetchLiveAircraft(lat, lon, 30, now);
    AWAIT(future);
    const LiveFeedResult result = future.result();

    QCOMPARE(result.sourceLabel, QStringLiteral("FR24 + ADS-B Live"));
    QCOMPARE(result.observations.size(), 2);
    const auto fused = std::find_if(result.observations.begin(), result.observations.end(),
                                    [](const auto &o) { return o.id == u"4BAA42"; });
    QVERIFY(fused != result.observations.end());
    // The address 4BAA42 appears in both sources. The one merged observation must carry the zone
    // feed's key and the ADS-B position.
    QCOMPARE(fused->fr24Id, std::optional<QString>(QStringLiteral("1f9e0f95")));
    QCOMPARE(fused->lat, 45.8431); // position from ADS-B
    QCOMPARE(fused->originIATA, QStringLiteral("LYS"));
    QCOMPARE(fused->destinationIATA, QStringLiteral("IST"));
    QCOMPARE(fused->flightNumber, QStringLiteral("TK1810"));
    // observedAt is now minus seen_pos: 1000 - 0.5 = 999.5.
    QCOMPARE(fused->observedAt, now - 0.5);

    // One zone box with the fixed query, the primary aggregator only.
    const QList<LoopbackServer::Request> requests = server.requests();
    // Only two requests go out: the zone box and the primary aggregator. The primary found
    // aircraft, so the secondary aggregator is never asked.
    QCOMPARE(requests.size(), 2);
    const auto zone = server.requests(zonePath);
    QCOMPARE(zone.size(), 1);
    // 30 * 1.14 = 34.2 miles needs a single box, the only entry of expectedBounds.
    QCOMPARE(QString::fromLatin1(zone.first().rawQuery),
             QStringLiteral("bounds=") + expectedBounds(lat, lon, 30 * 1.14).first() +
                 QString::fromLatin1(zoneQueryTail));
    // Every request must be a plain GET with the expected User-Agent and Accept headers and no
    // credentials.
    for (const LoopbackServer::Request &request : requests) {
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("User-Agent"), expectedUserAgent);
        QCOMPARE(request.header("Accept"), expectedAccept);
        QVERIFY(request.header("Authorization").isNull());
        QVERIFY(request.header("Cookie").isNull());
    }
}

void tst_FlightFeedService::requestShapes_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("radiusMiles");
    QTest::addColumn<QString>("adsbPath");
    QTest::addColumn<QString>("secondaryPath");
    QTest::addColumn<int>("tiles");

    QTest::newRow("Lyon 30 mi, one box")
        << 45.7640 << 4.8357 << 30.0 << "/v2/point/45.7640/4.8357/30"
        << "/api/v2/lat/45.7640/lon/4.8357/dist/30" << 1;
    QTest::newRow("2 mi asks 6 mi, sent as 8 nm, south and west negative")
        << -33.94612 << -151.17718 << 2.0 << "/v2/point/-33.9461/-151.1772/8"
        << "/api/v2/lat/-33.9461/lon/-151.1772/dist/8" << 1;
    QTest::newRow("48.24 mi asks 54.99 mi: one box")
        << 40.6413 << -73.7781 << 48.24 << "/v2/point/40.6413/-73.7781/48"
        << "/api/v2/lat/40.6413/lon/-73.7781/dist/48" << 1;
    QTest::newRow("48.25 mi asks 55.005 mi: four tiles")
        << 40.6413 << -73.7781 << 48.25 << "/v2/point/40.6413/-73.7781/48"
        << "/api/v2/lat/40.6413/lon/-73.7781/dist/48" << 4;
    QTest::newRow("100 mi asks 114 mi, 100 nm")
        << 40.6413 << -73.7781 << 100.0 << "/v2/point/40.6413/-73.7781/100"
        << "/api/v2/lat/40.6413/lon/-73.7781/dist/100" << 4;
    QTest::newRow("250 mi asks 265 mi, 231 nm")
        << 51.47 << -0.45 << 250.0 << "/v2/point/51.4700/-0.4500/231"
        << "/api/v2/lat/51.4700/lon/-0.4500/dist/231" << 4;
    // Coordinates are printed with four decimals. 0.03125 and -122.09375 are exact ties in binary,
    // and the rows expect round-half-to-even: 0.0312 and -122.0938.
    QTest::newRow("centre on exact ties rounds them to even")
        << 0.03125 << -122.09375 << 30.0 << "/v2/point/0.0312/-122.0938/30"
        << "/api/v2/lat/0.0312/lon/-122.0938/dist/30" << 1;
    // At 89.5 degrees a 114-mile box reaches past the pole. The tiles must split the clipped box,
    // as expectedBounds computes it.
    QTest::newRow("near the pole, tiles split the clipped box")
        << 89.5 << 10.0 << 100.0 << "/v2/point/89.5000/10.0000/100"
        << "/api/v2/lat/89.5000/lon/10.0000/dist/100" << 4;
}

void tst_FlightFeedService::requestShapes()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, radiusMiles);
    QFETCH(QString, adsbPath);
    QFETCH(QString, secondaryPath);
    QFETCH(int, tiles);

    LoopbackServer server; // every path 404: only the requests matter here
    FlightFeedService service(FeedEndpoints::allAt(server.baseUrl()), roomyTimeouts);
    QFuture<LiveFeedResult> future = service.fetchLiveAircraft(lat, lon, radiusMiles, 0);
    AWAIT(future);
    // With every path answering 404 there are no aircraft, and the result keeps the scanning
    // label.
    QCOMPARE(future.result().sourceLabel, QStringLiteral("Scanning..."));
    QVERIFY(future.result().observations.isEmpty());

    QStringList asked;
    QStringList askedBounds;
    for (const LoopbackServer::Request &request : server.requests()) {
        if (request.path == zonePath) {
            // Each zone request must carry exactly one bounds parameter and end with the fixed
            // query tail.
            QCOMPARE(request.paramValues("bounds").size(), 1);
            askedBounds.append(QString::fromLatin1(request.paramValues("bounds").first()));
            QVERIFY(request.rawQuery.endsWith(zoneQueryTail));
        } else {
            QVERIFY(request.rawQuery.isEmpty());
            asked.append(QString::fromLatin1(request.path));
        }
    }
    // Primary, then secondary with the same numbers.
    QCOMPARE(asked, (QStringList{adsbPath, secondaryPath}));

    // The expected tiles are computed with the same clamp the rows describe, and their count must
    // match the row's tiles column.
    const QStringList expected =
        expectedBounds(lat, lon, std::clamp(radiusMiles * 1.14, 6.0, 265.0));
    QCOMPARE(expected.size(), tiles);
    // Both lists are sorted before comparing, so the order in which the tiles were requested does
    // not matter.
    std::sort(askedBounds.begin(), askedBounds.end());
    QStringList sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    QCOMPARE(askedBounds, sortedExpected);
}

void tst_FlightFeedService::zoneTilesAreConcurrentAndDeduplicated()
{
    // Radius 50 at Lyon asks 57 mi: four tiles. Every tile reports the same two
    // aircraft (one by address, one by key only) plus one of its own. The
    // handler holds each answer until all four requests have arrived, which
    // only happens when the tiles are fetched at the same time.
    const double lat = 45.7640, lon = 4.8357;
    std::mutex mutex;
    std::condition_variable allArrived;
    int arrived = 0;
    std::atomic<int> unique{0};

    LoopbackServer server;
    server.route(QString::fromLatin1(zonePath), [&](const LoopbackServer::Request &) {
        std::unique_lock lock(mutex);
        ++arrived;
        allArrived.notify_all();
        // If all four requests have not arrived within 8 s, each waiting handler answers 503
        // instead of blocking forever, and the result check then fails.
        if (!allArrived.wait_for(lock, 8s, [&] { return arrived >= 4; }))
            return Response::json("{}", 503);
        // n runs from 1 to 4, one value per tile, so each tile adds one aircraft of its own.
        const int n = ++unique;
        const QByteArray body =
            "{\"full_count\":9,\"version\":4," + zoneFlight("2a00", "4BAA42", 45.80, 4.90) + ',' +
            zoneFlight("2b00", "", 45.60, 4.70) + ',' +
            zoneFlight("2c0" + QByteArray::number(n), "3C00A" + QByteArray::number(n),
                       45.70 + n * 0.01, 4.80) +
            '}';
        return Response::json(body);
    });

    FlightFeedService service(FeedEndpoints::allAt(server.baseUrl()), FeedTimeouts{6s, 10s});
    QFuture<LiveFeedResult> future = service.fetchLiveAircraft(lat, lon, 50, 0);
    AWAIT(future);
    const LiveFeedResult result = future.result();

    QCOMPARE(server.requests(zonePath).size(), 4);
    QCOMPARE(result.sourceLabel, QStringLiteral("Flightradar24 Live"));
    QStringList ids;
    for (const LiveAircraftObservation &observation : result.observations)
        ids.append(observation.id);
    ids.sort();
    // There are six ids: the two shared aircraft appear once each despite four copies, plus one
    // aircraft from each tile.
    QCOMPARE(ids, (QStringList{QStringLiteral("3C00A1"), QStringLiteral("3C00A2"),
                               QStringLiteral("3C00A3"), QStringLiteral("3C00A4"),
                               QStringLiteral("4BAA42"), QStringLiteral("FR-2b00")}));
}

// secondaryAsked says whether the secondary aggregator must be reached. That happens only when the
// primary fails or answers with no aircraft.
void tst_FlightFeedService::adsbSourceOrder_data()
{
    QTest::addColumn<int>("primaryStatus");
    QTest::addColumn<QByteArray>("primaryBody");
    QTest::addColumn<int>("secondaryStatus");
    QTest::addColumn<QByteArray>("secondaryBody");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<bool>("secondaryAsked");
    QTest::addColumn<QString>("label");

    const QByteArray two = fixture("adsb-v2/adsblol-point-katowice-2ac-raw.json");
    const QByteArray none = fixture("adsb-v2/adsblol-empty.json");
    QTest::newRow("primary answers") << 200 << two << 200 << none << 2 << false << "ADS-B Live";
    QTest::newRow("primary empty, secondary answers")
        << 200 << none << 200 << two << 2 << true << "ADS-B Live";
    // The primary answers 503 with a valid body. A failed answer's body must not be used, so the
    // count comes from the secondary.
    QTest::newRow("primary fails, secondary answers")
        << 503 << two << 200 << two << 2 << true << "ADS-B Live";
    QTest::newRow("both empty") << 200 << none << 200 << none << 0 << true << "Scanning...";
    QTest::newRow("primary empty, secondary fails")
        << 200 << none << 500 << two << 0 << true << "Scanning...";
}

void tst_FlightFeedService::adsbSourceOrder()
{
    QFETCH(int, primaryStatus);
    QFETCH(QByteArray, primaryBody);
    QFETCH(int, secondaryStatus);
    QFETCH(QByteArray, secondaryBody);
    QFETCH(int, expectedCount);
    QFETCH(bool, secondaryAsked);
    QFETCH(QString, label);

    // Katowice, radius 40: asked for 45.6 mi, 40 nm; the zone feed answers 404.
    LoopbackServer server;
    server.route(QStringLiteral("/v2/point/50.2000/18.7000/40"),
                 Response::json(primaryBody, primaryStatus));
    server.route(QStringLiteral("/api/v2/lat/50.2000/lon/18.7000/dist/40"),
                 Response::json(secondaryBody, secondaryStatus));

    FlightFeedService service(FeedEndpoints::allAt(server.baseUrl()), roomyTimeouts);
    QFuture<LiveFeedResult> future = service.fetchLiveAircraft(50.2, 18.7, 40, 0);
    AWAIT(future);
    QCOMPARE(future.result().observations.size(), expectedCount);
    QCOMPARE(future.result().sourceLabel, label);
    // The primary aggregator is asked exactly once, whatever it answers.
    QCOMPARE(server.requests("/v2/point/50.2000/18.7000/40").size(), 1);
    QCOMPARE(server.requests("/api/v2/lat/50.2000/lon/18.7000/dist/40").size(),
             secondaryAsked ? 1 : 0);
}

void tst_FlightFeedService::commonGetFailures_data()
{
    // Driven through the details request because its parser accepts any JSON
    // object: whatever fails here fails in the common GET.
    QTest::addColumn<Response>("response");
    QTest::addColumn<bool>("expectBody");

    const QByteArray object = "{}";
    QTest::newRow("200 object") << Response::json(object) << true;
    // Only 200 carries a body. 204 and other 2xx codes such as 203 count as failures even with a
    // valid object.
    QTest::newRow("204") << Response::json(object, 204) << false;
    QTest::newRow("203 other 2xx") << Response::json(object, 203) << false;
    QTest::newRow("404") << Response::json(object, 404) << false;
    QTest::newRow("500") << Response::json(object, 500) << false;
    QTest::newRow("200 not JSON") << Response::json("<html>busy</html>") << false;
    // A JSON number or string at the top level is rejected, even when the string's text looks like
    // an object.
    QTest::newRow("200 top-level scalar") << Response::json("42") << false;
    QTest::newRow("200 top-level string") << Response::json("\"{}\"") << false;

    // A body that would be a valid object if the time-outs did not cut it.
    Response stalled = Response::json(object);
    stalled.stall = 6s;
    QTest::newRow("no data past the idle time-out") << stalled << false;
    Response trickled = Response::json("{" + QByteArray(60, ' ') + "}");
    trickled.trickleInterval = 100ms;                  // never idle, 6 s in all
    trickled.contentType = "application/octet-stream"; // a compressor would hold the bytes back
    QTest::newRow("transfer past the whole time-out") << trickled << false;

    // The body is exactly maxBodyBytes long, with braces at each end and spaces between, so it is
    // a valid object.
    QByteArray atCap(FlightFeedService::maxBodyBytes, ' ');
    atCap[0] = '{';
    atCap[atCap.size() - 1] = '}';
    // Sent as is (the loopback server compresses JSON types only) ...
    Response plain = Response::json(atCap);
    plain.contentType = "application/octet-stream";
    QTest::newRow("body exactly at the cap") << plain << true;
    // One more space takes the same body one byte past the cap.
    plain.body.append(' ');
    QTest::newRow("body one byte over the cap") << plain << false;
    // ... and compressed to a few kilobytes: the cap counts decompressed bytes.
    QTest::newRow("compressed body over the cap") << Response::json(plain.body) << false;

    Response redirect = Response::json(object, 302);
    redirect.headers = {{"Location", "/elsewhere"}};
    // The redirect to /elsewhere on the same server is followed, and that route answers an object.
    QTest::newRow("redirect on the same server") << redirect << true;
    redirect.headers = {{"Location", "ftp://127.0.0.1/clickhandler/"}};
    // A redirect to a scheme other than the original one must end in failure.
    QTest::newRow("redirect to another scheme") << redirect << false;
    redirect.headers = {{"Location", "/clickhandler/?version=1.5&flight=again"}};
    // This Location points back at the same route, so every answer redirects again and the chain
    // must give up.
    QTest::newRow("redirect loop") << redirect << false;
}

void tst_FlightFeedService::commonGetFailures()
{
    QFETCH(Response, response);
    QFETCH(bool, expectBody);

    LoopbackServer server;
    server.route(QStringLiteral("/clickhandler/"), response);
    server.route(QStringLiteral("/elsewhere"), Response::json("{}"));
    // The cap rows move 32 MiB: generous time-outs so a slow machine is no factor.
    const bool big = response.body.size() > 1024 * 1024;
    FlightFeedService service(FeedEndpoints::allAt(server.baseUrl()),
                              big ? FeedTimeouts{20s, 60s} : quickTimeouts);

    auto future = service.fetchFollowedFlightDetails(QStringLiteral("2f1a0b3c"));
    AWAIT(future);
    QCOMPARE(future.result().has_value(), expectBody);
    // At least one request reached the route, so each failure came from the answer and not from a
    // request that was never sent.
    QVERIFY(!server.requests("/clickhandler/").isEmpty());
}

void tst_FlightFeedService::connectionRefusedFails()
{
    QString closedBase;
    {
        // The server is destroyed at the end of this block, and its port stays in closedBase.
        LoopbackServer gone;
        closedBase = gone.baseUrl();
    } // nothing listens on that port any more
    FlightFeedService service(FeedEndpoints::allAt(closedBase), quickTimeouts);
    auto details = service.fetchFollowedFlightDetails(QStringLiteral("2f1a0b3c"));
    QFuture<LiveFeedResult> live = service.fetchLiveAircraft(45.0, 5.0, 30, 0);
    AWAIT(details);
    AWAIT(live);
    QVERIFY(!details.result().has_value());
    // Both kinds of look-up must end: details with no value, live aircraft empty with the scanning
    // label.
    QCOMPARE(live.result().sourceLabel, QStringLiteral("Scanning..."));
}

void tst_FlightFeedService::numbersInUrlsIgnoreTheLocale()
{
    // A decimal comma in both the C library and Qt's default locale. The C
    // locale may not be generated on this machine; Qt's default is then the
    // part that would leak a comma through QLocale() or QString::arg(double).
    const char *germanNames[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German"};
    bool cGerman = false;
    for (const char *name : germanNames) {
        if (std::setlocale(LC_ALL, name)) {
            cGerman = true;
            break;
        }
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // This confirms that Qt's default locale now writes a decimal comma, so the URL checks below
    // can catch a leak.
    QCOMPARE(QLocale().toString(45.5), QStringLiteral("45,5"));
    // The C library check runs only when one of the German locale names was accepted.
    if (cGerman) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 45.5);
        QCOMPARE(QByteArray(text), QByteArray("45,5"));
    }

    LoopbackServer server;
    FlightFeedService service(FeedEndpoints::allAt(server.baseUrl()), roomyTimeouts);
    QFuture<LiveFeedResult> future = service.fetchLiveAircraft(45.7640, 4.8357, 50, 0);
    AWAIT(future);

    QCOMPARE(server.requests("/v2/point/45.7640/4.8357/50").size(), 1);
    QCOMPARE(server.requests("/api/v2/lat/45.7640/lon/4.8357/dist/50").size(), 1);
    const auto zone = server.requests(zonePath);
    // 50 * 1.14 = 57 asked miles is past the one-box limit, so four tiles go out.
    QCOMPARE(zone.size(), 4);
    QStringList asked;
    for (const LoopbackServer::Request &request : zone)
        asked.append(QString::fromLatin1(request.paramValues("bounds").value(0)));
    QStringList expected = expectedBounds(45.7640, 4.8357, 57); // built in the C locale's terms
    asked.sort();
    expected.sort();
    QCOMPARE(asked, expected);
    // Each bounds value holds exactly three commas, the separators between four edges, so no
    // decimal comma slipped into a number.
    for (const QString &edges : std::as_const(asked))
        QCOMPARE(edges.count(u','), 3);
}

void tst_FlightFeedService::callableFromAWorkerThread()
{
    // The service lives on this thread; a caller on a pool thread still gets
    // its answer, the request being made on the service's thread.
    LoopbackServer server;
    server.route(QStringLiteral("/clickhandler/"),
                 Response::json(R"({"status":{"text":"Estimated- 13:05"}})"));
    FlightFeedService service(FeedEndpoints::allAt(server.baseUrl()), roomyTimeouts);
    std::atomic<QThread *> callerThread{nullptr};
    // run returns a future whose result is itself a future. unwrap gives the inner future, which
    // finishes once the details request has been answered.
    QFuture<QFuture<std::optional<FollowedFlightDetails>>> outer =
        QtConcurrent::run([&service, &callerThread] {
            callerThread = QThread::currentThread();
            return service.fetchFollowedFlightDetails(QStringLiteral("2f1a0b3c"));
        });
    QFuture<std::optional<FollowedFlightDetails>> future = outer.unwrap();
    AWAIT(future);
    QVERIFY(callerThread.load() != nullptr);
    // The call really was made from a thread other than the one the service lives on.
    QVERIFY(callerThread.load() != QThread::currentThread());
    QVERIFY(future.result().has_value());
    QCOMPARE(future.result()->statusText, QStringLiteral("Estimated- 13:05"));
}

QTEST_GUILESS_MAIN(tst_FlightFeedService)
#include "tst_flightfeedservice.moc"
