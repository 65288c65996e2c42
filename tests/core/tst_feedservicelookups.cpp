// FlightFeedService's one-off look-ups against real HTTP on 127.0.0.1: the
// followed flight's details and the geolocation chain.

#include "FeedServiceChecks.h"

#include <QTest>

class tst_FeedServiceLookups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void detailsFromRecordedAnswers_data();
    void detailsFromRecordedAnswers();
    void detailsKeyIsPercentEncoded_data();
    void detailsKeyIsPercentEncoded();
    void detailsWithEmptyKeySendsNothing();
    void geolocationFallsThrough_data();
    void geolocationFallsThrough();
    void geolocationAsksOneProviderAtATime();
};

// A failed check in initTestCase makes QtTest skip every test function that follows, so a missing
// TLS backend shows up as one clear message.
void tst_FeedServiceLookups::initTestCase()
{
    // The real hosts are https only: without a TLS backend nothing would work.
    QVERIFY2(QSslSocket::supportsSsl(),
             "Qt has no working TLS backend (install libssl3 and ca-certificates)");
}

// QtTest runs this after every test function, even one that failed, so each test starts with both
// Qt's default locale and the C library's locale set to C.
void tst_FeedServiceLookups::cleanup()
{
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
}

// The trailPoints column is the trail length the record must have, and newest is the timestamp of
// its last point. For the second row the answer holds 1396 points, yet the expected length is 260.
void tst_FeedServiceLookups::detailsFromRecordedAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("airline");
    QTest::addColumn<int>("trailPoints");
    QTest::addColumn<double>("newest");

    QTest::newRow("AAL625, 235 points")
        << fixture("fr24-clickhandler/aal625-phx-sat-finocchiaro.json") << "American Airlines"
        << 235 << 1728147218.0;
    QTest::newRow("CPA806, 1396 points capped")
        << fixture("fr24-clickhandler/cpa-a35k-hkg-ord-jromie.json") << "Cathay Pacific" << 260
        << 1729447854.0;
}

void tst_FeedServiceLookups::detailsFromRecordedAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, airline);
    QFETCH(int, trailPoints);
    QFETCH(double, newest);

    LoopbackServer server;
    // The route matches on the path alone, as the recorded requests compared further down show, so
    // any flight key gets the recorded body.
    server.route(QStringLiteral("/clickhandler/"), Response::json(body));
    FlightFeedService service(FeedEndpoints::allAt(server.baseUrl()), roomyTimeouts);
    auto future = service.fetchFollowedFlightDetails(QStringLiteral("37b2c4f1"));
    AWAIT(future);
    const std::optional<FollowedFlightDetails> details = future.result();
    QVERIFY(details);
    QCOMPARE(details->airlineName, airline);
    // Both answers list the newest point first; the record keeps the first
    // points of the answer, oldest first.
    QCOMPARE(details->trail.size(), trailPoints);
    // With a strict less-than, is_sorted still accepts equal neighbours, so only a point older
    // than the one before it fails the check.
    QVERIFY(std::is_sorted(
        details->trail.begin(), details->trail.end(),
        [](const TrailPoint &a, const TrailPoint &b) { return a.timestamp < b.timestamp; }));
    // The last point must be the answer's newest one. A cap that dropped points from the newest
    // end would fail here even with the right length.
    QCOMPARE(details->trail.last().timestamp, newest);
}

// Each row pairs a key with the exact query the server must receive. The characters that would end
// the value, start a parameter, cut the URL or change the path are escaped. For example,
// "x&version=9" arrives as x%26version%3D9, so there is still a single flight parameter and
// version stays 1.5.
void tst_FeedServiceLookups::detailsKeyIsPercentEncoded_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("rawQuery");

    QTest::newRow("real key unchanged") << "2f1a0b3c" << QByteArray("version=1.5&flight=2f1a0b3c");
    QTest::newRow("ampersand cannot add a parameter")
        << "x&version=9" << QByteArray("version=1.5&flight=x%26version%3D9");
    QTest::newRow("hash cannot cut the URL") << "x#y" << QByteArray("version=1.5&flight=x%23y");
    QTest::newRow("slashes, dots and a blank")
        << "../a b?c" << QByteArray("version=1.5&flight=..%2Fa%20b%3Fc");
    // The single character is sent as its two UTF-8 bytes, each percent-escaped.
    QTest::newRow("non-ASCII") << QStringLiteral("\u00fc")
                               << QByteArray("version=1.5&flight=%C3%BC");
}

void tst_FeedServiceLookups::detailsKeyIsPercentEncoded()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, rawQuery);

    LoopbackServer server;
    server.route(QStringLiteral("/clickhandler/"), Response::json("{}"));
    FlightFeedService service(FeedEndpoints::allAt(server.baseUrl()), roomyTimeouts);
    auto future = service.fetchFollowedFlightDetails(key);
    AWAIT(future);
    // An empty object is accepted by the details parser, so a value here shows that the request
    // completed and was read.
    QVERIFY(future.result().has_value());

    const auto requests = server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().path, QByteArray("/clickhandler/"));
    QCOMPARE(requests.first().rawQuery, rawQuery);
    // The raw query is escaped, while paramValues gives decoded values. The decoded flight value
    // must equal the key's UTF-8 bytes, so escaping loses nothing on the way.
    QCOMPARE(requests.first().paramValues("version"), QList<QByteArray>{"1.5"});
    QCOMPARE(requests.first().paramValues("flight"), QList<QByteArray>{key.toUtf8()});
}

void tst_FeedServiceLookups::detailsWithEmptyKeySendsNothing()
{
    LoopbackServer server;
    server.route(QStringLiteral("/clickhandler/"), Response::json("{}"));
    FlightFeedService service(FeedEndpoints::allAt(server.baseUrl()), roomyTimeouts);
    // An empty key must end the chain at once with no value and no request sent.
    auto future = service.fetchFollowedFlightDetails(QString());
    AWAIT(future);
    QVERIFY(!future.result().has_value());
    QTest::qWait(100); // give a wrongly sent request the time to arrive
    QVERIFY(server.requests().isEmpty());
}

void tst_FeedServiceLookups::geolocationFallsThrough_data()
{
    // The three response columns feed the three providers in the order the service asks them: "/",
    // then "/json", then "/v1/ip/geo.json". providersAsked is how far along that order the chain
    // must get before it stops.
    QTest::addColumn<Response>("whoIs");
    QTest::addColumn<Response>("ipInfo");
    QTest::addColumn<Response>("geoJS");
    QTest::addColumn<LocationPoint>("expected");
    QTest::addColumn<int>("providersAsked");

    const Response seattle =
        Response::json(fixture("ipgeo/ipwhois-192.30.255.113-seattle-wtfis.json"));
    const Response brisbane = Response::json(fixture("ipgeo/ipinfo-1.1.1.1-anycast-wtfis.json"));
    const Response google = Response::json(fixture("ipgeo/geojs-geo-8.8.8.8-server-test.json"));
    // This answer carries usable coordinates and a city, so only its success flag can make the
    // service move on.
    const Response unsuccessful =
        Response::json(R"({"success":false,"latitude":1.5,"longitude":2.5,"city":"Nowhere"})");
    // The loc value has a blank after its comma. The third row expects this provider's answer to
    // be rejected, so the chain moves on to the third provider.
    const Response blankInLoc = Response::json(R"({"loc":"-27.4816, 153.0175","city":"Brisbane"})");
    const Response failure = Response::json("{}", 500);

    QTest::newRow("first provider answers")
        << seattle << brisbane << google
        << LocationPoint{47.6062095, -122.3320708, QStringLiteral("Seattle, WA")} << 1;
    QTest::newRow("success false moves on")
        << unsuccessful << brisbane << google
        << LocationPoint{-27.4816, 153.0175, QStringLiteral("Brisbane, Queensland")} << 2;
    QTest::newRow("failure and unusable loc move on to the third")
        << failure << blankInLoc << google
        << LocationPoint{37.751, -97.822, QStringLiteral("37.751, -97.822")} << 3;
    QTest::newRow("all fail: the fallback")
        << failure << Response::json("[]") << Response::json("not json")
        << LocationPoint{37.3394, -121.895, QStringLiteral("San Jose, CA")} << 3;
}

void tst_FeedServiceLookups::geolocationFallsThrough()
{
    QFETCH(Response, whoIs);
    QFETCH(Response, ipInfo);
    QFETCH(Response, geoJS);
    QFETCH(LocationPoint, expected);
    QFETCH(int, providersAsked);

    LoopbackServer server;
    server.route(QStringLiteral("/"), whoIs);
    server.route(QStringLiteral("/json"), ipInfo);
    server.route(QStringLiteral("/v1/ip/geo.json"), geoJS);
    FlightFeedService service(FeedEndpoints::allAt(server.baseUrl()), roomyTimeouts);
    QFuture<LocationPoint> future = service.resolveUserLocation();
    AWAIT(future);
    QCOMPARE(future.result(), expected);

    // Requests are listed in arrival order and compared with a prefix of the fixed order. A
    // provider asked out of turn, asked twice, or asked after a usable answer fails the
    // comparison.
    const QByteArrayList order{"/", "/json", "/v1/ip/geo.json"};
    QByteArrayList asked;
    for (const LoopbackServer::Request &request : server.requests()) {
        asked.append(request.path);
        // Every geolocation request must carry no query string.
        QVERIFY(request.rawQuery.isEmpty());
    }
    QCOMPARE(asked, order.mid(0, providersAsked));
}

void tst_FeedServiceLookups::geolocationAsksOneProviderAtATime()
{
    // Each provider answers late and with an error; a provider asked before
    // the previous one has answered shows up as two requests in flight.
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    LoopbackServer server;
    // The handler counts itself in and out around a 300 ms sleep. If a second request arrived
    // while one still slept, the count would reach 2.
    const auto slowFailure = [&](const LoopbackServer::Request &) {
        const int now = ++inFlight;
        mostInFlight = std::max(mostInFlight.load(), now);
        std::this_thread::sleep_for(300ms);
        --inFlight;
        return Response::json("{}", 500);
    };
    server.route(QStringLiteral("/"), slowFailure);
    server.route(QStringLiteral("/json"), slowFailure);
    server.route(QStringLiteral("/v1/ip/geo.json"), slowFailure);

    FlightFeedService service(FeedEndpoints::allAt(server.baseUrl()));
    QFuture<LocationPoint> future = service.resolveUserLocation();
    AWAIT(future);
    QCOMPARE(future.result(), Feeds::fallbackLocation());
    // Three requests show that each failure moved the chain on. A peak of one in flight shows that
    // no provider was asked before the previous one had answered.
    QCOMPARE(server.requests().size(), 3);
    QCOMPARE(mostInFlight.load(), 1);
}

QTEST_GUILESS_MAIN(tst_FeedServiceLookups)
#include "tst_feedservicelookups.moc"
