// A FlightFeedService destroyed with requests in flight, against a real
// loopback server that answers late: every future still finishes, nothing
// touches the destroyed service (the sanitizer build turns a slip into a
// failure), and no follow-up request goes out on its behalf.

#include "FlightFeedService.h"
#include "LoopbackServer.h"

#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using Response = LoopbackServer::Response;

namespace {

// Centre 47, 8 at 30 miles: the sources are asked for 34.2 miles, 30 nm.
constexpr double centerLat = 47.0;
constexpr double centerLon = 8.0;
const QString primaryPath = QStringLiteral("/v2/point/47.0000/8.0000/30");
const QByteArray secondaryPath = "/api/v2/lat/47.0000/lon/8.0000/dist/30";

// An answer whose aircraft are all ground vehicles, so the source goes on to
// the secondary aggregator, and long enough that its parse takes a while on
// the pool.
QByteArray answerWithoutAircraft()
{
    QByteArray body = R"({"ac":[)";
    for (int i = 0; i < 100000; ++i)
        body += R"({"hex":"a00001","lat":47.01,"lon":8.01,"category":"C1","gs":12},)";
    body.chop(1);
    return body + "]}";
}

enum class Operation { poll, geolocation, details };

// When the service goes: while the server still holds its answer back, or at
// the turn of the event loop right after the first answer arrived (its parse
// then runs on the pool while the service is destroyed).
enum class Moment { whileWaiting, asAnswerArrives };

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Moment)

class tst_FeedServiceLifetime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void destroyedWithRequestsInFlight_data();
    void destroyedWithRequestsInFlight();
};

void tst_FeedServiceLifetime::destroyedWithRequestsInFlight_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Moment>("moment");

    QTest::newRow("poll, waiting") << Operation::poll << Moment::whileWaiting;
    QTest::newRow("poll, answer arriving") << Operation::poll << Moment::asAnswerArrives;
    QTest::newRow("geolocation, waiting") << Operation::geolocation << Moment::whileWaiting;
    QTest::newRow("geolocation, answer arriving")
        << Operation::geolocation << Moment::asAnswerArrives;
    QTest::newRow("details, waiting") << Operation::details << Moment::whileWaiting;
    QTest::newRow("details, answer arriving") << Operation::details << Moment::asAnswerArrives;
}

void tst_FeedServiceLifetime::destroyedWithRequestsInFlight()
{
    QFETCH(Operation, operation);
    QFETCH(Moment, moment);

    const auto stall = moment == Moment::whileWaiting ? 400ms : 50ms;
    LoopbackServer server;
    Response noAircraft = Response::json(answerWithoutAircraft());
    noAircraft.stall = stall;
    server.route(primaryPath, noAircraft);
    server.route(QString::fromLatin1(secondaryPath), noAircraft);
    Response refused = Response::json("{}", 503);
    refused.stall = stall;
    for (const char *path : {"/", "/json", "/v1/ip/geo.json"})
        server.route(QString::fromLatin1(path), refused);
    Response details = Response::json(R"({"status":{"text":"Landed"}})");
    details.stall = stall;
    server.route(QStringLiteral("/clickhandler/"), details);

    auto service = std::make_unique<FlightFeedService>(FeedEndpoints::allAt(server.baseUrl()),
                                                       FeedTimeouts{5000ms, 10000ms});
    std::function<bool()> finished;
    QString firstPath; // of the answer whose arrival ends the service
    switch (operation) {
    case Operation::poll: {
        firstPath = primaryPath;
        QFuture<LiveFeedResult> future = service->fetchLiveAircraft(centerLat, centerLon, 30, 100);
        finished = [future] { return future.isFinished(); };
        break;
    }
    case Operation::geolocation: {
        firstPath = QStringLiteral("/");
        QFuture<LocationPoint> future = service->resolveUserLocation();
        finished = [future] { return future.isFinished(); };
        break;
    }
    case Operation::details: {
        firstPath = QStringLiteral("/clickhandler/");
        QFuture<std::optional<FollowedFlightDetails>> future =
            service->fetchFollowedFlightDetails(QStringLiteral("2f3a9b1c"));
        finished = [future] { return future.isFinished(); };
        break;
    }
    }

    if (moment == Moment::whileWaiting) {
        QTRY_VERIFY_WITH_TIMEOUT(!server.requests().isEmpty(), 5000);
        service.reset();
    } else {
        // The session announces a finished reply just before the service
        // hands the body on; the service goes at the next turn of the loop.
        auto *session = service->findChild<QNetworkAccessManager *>();
        QVERIFY(session);
        connect(session, &QNetworkAccessManager::finished, this,
                [&service, firstPath](QNetworkReply *reply) {
                    if (reply->url().path() == firstPath)
                        QTimer::singleShot(0, [&service] { service.reset(); });
                });
        QTRY_VERIFY_WITH_TIMEOUT(!service, 10000);
    }

    // Every chain ends, cancelled or with what had arrived, and none of them
    // asks anything further once the requests already on the wire are in.
    QTRY_VERIFY_WITH_TIMEOUT(finished(), 5000);
    QTest::qWait(int(stall.count()) + 100);
    const qsizetype settled = server.requests().size();
    QTest::qWait(300);
    QCOMPARE(server.requests().size(), settled);
}

QTEST_GUILESS_MAIN(tst_FeedServiceLifetime)
#include "tst_feedservicelifetime.moc"
