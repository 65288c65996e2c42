// A poll that is given up stops its work: the readers and the merge return as
// soon as their stop token asks, and a cancelled poll of the real service ends
// without a result and without asking the second aggregator.

#include "AdsbV2Parser.h"
#include "FeedEndpoints.h"
#include "FlightFeedService.h"
#include "LiveAircraftMerge.h"
#include "LoopbackServer.h"
#include "ZoneFeedParser.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr double centerLat = 47.0;
constexpr double centerLon = 8.0;
constexpr int records = 5000;

double latOf(int i)
{
    return centerLat + (i % 100) * 0.002;
}

double lonOf(int i)
{
    return centerLon + (i / 100) * 0.002;
}

QByteArray adsbAnswer()
{
    QByteArray body = R"({"ac":[)";
    for (int i = 0; i < records; ++i) {
        body += (i ? ",{" : "{") + QByteArray(R"("hex":")") + QByteArray::number(0xA00000 + i, 16) +
                R"(","lat":)" + QByteArray::number(latOf(i), 'f', 4) + R"(,"lon":)" +
                QByteArray::number(lonOf(i), 'f', 4) + R"(,"alt_baro":30000,"gs":400})";
    }
    return body + "]}";
}

// Address-less records, each "kN": ["", lat, lon, track, altitude, speed, ...].
QByteArray zoneAnswer()
{
    QByteArray body = "{";
    for (int i = 0; i < records; ++i) {
        body += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":[\"\"," +
                QByteArray::number(latOf(i), 'f', 4) + ',' + QByteArray::number(lonOf(i), 'f', 4) +
                ",90,30000,400,\"\",\"F-X\",\"A320\",\"\",0,\"\",\"\",\"\",0,0,\"\",0,\"\"]";
    }
    return body + "}";
}

QList<LiveAircraftObservation> observations(const QString &prefix)
{
    QList<LiveAircraftObservation> list;
    for (int i = 0; i < records; ++i) {
        LiveAircraftObservation o;
        o.id = prefix + QString::number(i);
        o.lat = latOf(i);
        o.lon = lonOf(i) + (prefix == u"FR-" ? 0.5 : 0.0); // never alongside an ADS-B one
        o.altitudeFt = 30000;
        list.append(o);
    }
    return list;
}

enum class Work { adsbParse, zoneParse, merge };

QList<LiveAircraftObservation> run(Work work, const Feeds::StopToken &stop)
{
    switch (work) {
    case Work::adsbParse:
        return Feeds::parseADSBv2JSON(adsbAnswer(), 0, stop);
    case Work::zoneParse:
        return Feeds::parseFR24FeedJSON(zoneAnswer(), 0, stop);
    case Work::merge:
        return Feeds::mergeFeeds(observations(u"FR-"_qs), observations(u"ADS"_qs), centerLat,
                                 centerLon, 500, stop);
    }
    return {};
}

} // namespace

class tst_PollStop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workReturnsWhenAskedToStop_data();
    void workReturnsWhenAskedToStop();
    void cancelledPollEndsWithoutAResult();
};

void tst_PollStop::workReturnsWhenAskedToStop_data()
{
    QTest::addColumn<int>("work");
    QTest::newRow("ADS-B answer") << int(Work::adsbParse);
    QTest::newRow("zone-feed answer") << int(Work::zoneParse);
    QTest::newRow("merge") << int(Work::merge);
}

// Run to its end when the token never asks; when it says stop at its third
// question, the work returns at once (never asking again) with only a small
// part done.
void tst_PollStop::workReturnsWhenAskedToStop()
{
    QFETCH(int, work);

    const qsizetype whole = run(Work(work), {}).size();
    QVERIFY(whole >= records);
    int asked = 0;
    QCOMPARE(run(Work(work), Feeds::StopToken([&asked] { return ++asked > 100000; })).size(),
             whole);
    QVERIFY2(asked >= whole / Feeds::StopToken::recordsPerCheck, "the work seldom asks");

    asked = 0;
    const auto partial = run(Work(work), Feeds::StopToken([&asked] { return ++asked >= 3; }));
    QCOMPARE(asked, 3);
    QVERIFY2(partial.size() <= 2 * Feeds::StopToken::recordsPerCheck,
             qPrintable(QString::number(partial.size())));
}

// The first aggregator answers late and with no aircraft, which normally
// sends the poll to the second one. Cancelled while it waits, the poll ends
// cancelled with no result, and the second aggregator is never asked.
void tst_PollStop::cancelledPollEndsWithoutAResult()
{
    const QString primary = u"/v2/point/47.0000/8.0000/30"_qs;
    const QString secondary = u"/api/v2/lat/47.0000/lon/8.0000/dist/30"_qs;
    LoopbackServer server;
    LoopbackServer::Response late = LoopbackServer::Response::json(R"({"ac":[]})");
    late.stall = 600ms;
    server.route(primary, late);
    server.route(secondary, LoopbackServer::Response::json(adsbAnswer()));
    FlightFeedService feeds(FeedEndpoints::allAt(server.baseUrl()), FeedTimeouts{5000ms, 10000ms});

    // Not cancelled: the empty first answer leads to the second aggregator.
    QFuture<LiveFeedResult> whole = feeds.fetchLiveAircraft(centerLat, centerLon, 30, 0);
    QTRY_VERIFY_WITH_TIMEOUT(whole.isFinished(), 30000);
    QVERIFY(!whole.isCanceled());
    QCOMPARE(whole.result().observations.size(), records);
    QCOMPARE(server.requests(secondary.toUtf8()).size(), 1);

    server.clearRequests();
    QFuture<LiveFeedResult> givenUp = feeds.fetchLiveAircraft(centerLat, centerLon, 30, 0);
    givenUp.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(givenUp.isFinished(), 30000);
    QVERIFY(givenUp.isCanceled());
    QCOMPARE(givenUp.resultCount(), 0);
    QCOMPARE(server.requests(primary.toUtf8()).size(), 1);
    QVERIFY(server.requests(secondary.toUtf8()).isEmpty());
}

QTEST_GUILESS_MAIN(tst_PollStop)
#include "tst_pollstop.moc"
