#include "FeedEndpoints.h"
#include "FlightFeedService.h"
#include "LoopbackServer.h"
#include "RadarViewModel.h"
#include "TestAirports.h"
#include "TestPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <atomic>
#include <memory>

// The real view model, timers and feed service against a real HTTP server on
// the loopback interface that replays a recorded ADS-B answer in which every
// aircraft has moved a little further north at each request.
class tst_ViewModelIntegration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aircraftAppearAndMove();

private:
    QByteArray movedAnswer(int request) const;

    QJsonObject m_recorded;
    std::unique_ptr<LoopbackServer> m_server;
    std::atomic<int> m_adsbRequests{0};
};

QByteArray tst_ViewModelIntegration::movedAnswer(int request) const
{
    QJsonObject answer = m_recorded;
    QJsonArray aircraft = answer.value(QLatin1StringView("ac")).toArray();
    for (qsizetype i = 0; i < aircraft.size(); ++i) {
        QJsonObject entry = aircraft.at(i).toObject();
        if (entry.contains(QLatin1StringView("lat")))
            entry.insert(QLatin1StringView("lat"),
                         entry.value(QLatin1StringView("lat")).toDouble() + 0.01 * request);
        aircraft.replace(i, entry);
    }
    answer.insert(QLatin1StringView("ac"), aircraft);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

void tst_ViewModelIntegration::initTestCase()
{
    const QByteArray recorded =
        TestPaths::readFixture(QStringLiteral("adsb-v2/adsblol-point-egll-trimmed.json"));
    m_recorded = QJsonDocument::fromJson(recorded).object();
    QVERIFY(!m_recorded.isEmpty());

    // Both ADS-B aggregators' point queries; everything else (the zone feed,
    // the details, geolocation) answers 404.
    auto adsb = [this](const LoopbackServer::Request &) {
        return LoopbackServer::Response::json(movedAnswer(m_adsbRequests.fetch_add(1)));
    };
    m_server = std::make_unique<LoopbackServer>();
    m_server->routePrefix(QStringLiteral("/v2/point/"), adsb);
    m_server->routePrefix(QStringLiteral("/api/v2/lat/"), adsb);
}

void tst_ViewModelIntegration::cleanupTestCase()
{
    m_server.reset();
}

void tst_ViewModelIntegration::aircraftAppearAndMove()
{
    FlightFeedService feed(FeedEndpoints::allAt(m_server->baseUrl()));
    SteadyMediaClock clock;
    QtRadarScheduler scheduler;
    QStringList lines;

    RadarCLIOptions options;
    options.customLat = 51.47;
    options.customLon = -0.45;
    options.initialMiles = 25;
    RadarViewModel vm(options, feed, TestAirports::bundled(), clock, scheduler,
                      [&lines](const QString &line) { lines.append(line); });
    QCOMPARE(vm.feedStatus(), u"Connecting..."_qs);

    // The first poll starts at once and brings the airborne aircraft.
    const QString id = u"4079F7"_qs; // BAW548, airborne south-west of Heathrow
    QTRY_VERIFY_WITH_TIMEOUT(vm.kinematics().aircraftByID().contains(id), 10000);
    QCOMPARE(lines,
             QStringList{u"nimbrel \u00B7 51.4700, -0.4500 (51.4700, -0.4500 \u00B7 25 mi)"_qs});
    QVERIFY(vm.feedStatus() != u"Connecting..."_qs);
    QVERIFY(!vm.kinematics().aircraftByID().contains(u"406091"_qs)); // on the ground

    QList<PositionedAircraft> visible = vm.visibleAircraft();
    QVERIFY(!visible.isEmpty());
    QCOMPARE(visible.first().id(), id);
    const SmoothedAircraft first = vm.kinematics().aircraftByID().value(id);
    const quint64 tick = vm.frameTick();

    // The debounce of the initial radius polls 0.28 s after the start, then the
    // 2.6 s timer: the third answer reports it two steps further north, while
    // the frames keep running.
    QTRY_VERIFY_WITH_TIMEOUT(vm.kinematics().aircraftByID().value(id).obsLat > first.obsLat + 0.015,
                             15000);
    QVERIFY(vm.frameTick() > tick + 60);
    const SmoothedAircraft later = vm.kinematics().aircraftByID().value(id);
    QVERIFY(later.renderLat != first.renderLat || later.renderLon != first.renderLon);
    QVERIFY(later.liveTrail.size() >= 3);
    QVERIFY(m_adsbRequests.load() >= 3);
    QCOMPARE(lines.size(), 1);
}

QTEST_GUILESS_MAIN(tst_ViewModelIntegration)
#include "tst_viewmodelintegration.moc"
