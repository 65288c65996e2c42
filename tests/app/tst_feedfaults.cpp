#include "FeedFaultRig.h"
#include "GeolocationParsers.h"

#include <QSet>
#include <QTest>
#include <optional>

// The real view model and the real feed service against the traffic simulator
// on the loopback interface (FeedFaultRig.h), while one source misbehaves in
// each of the ways a transport can: the application keeps running, keeps what
// it shows until it goes stale, names the sources that still answer, and comes
// back when the service does. Hostile bodies: tst_hostilefeeds.cpp.

namespace {

using namespace FeedFaultRig;

// Which of the sources one row breaks, as the simulator's fault rules name them.
enum class Target { adsb, zone, live, details, geo };

QString ruleEndpoints(Target target)
{
    switch (target) {
    case Target::adsb:
        return QStringLiteral("adsb");
    case Target::zone:
        return QStringLiteral("zone");
    case Target::live:
        return QStringLiteral("adsb,zone");
    case Target::details:
        return QStringLiteral("details");
    case Target::geo:
        return QStringLiteral("geo");
    }
    return {};
}

// Empty when the simulator does not accept a rule (the row then fails).
std::optional<FaultPlan> faultPlan(Target target, FaultKind kind)
{
    return FeedFaultRig::faultPlan(ruleEndpoints(target), kind);
}

void addFaultRows(Target target, const char *prefix)
{
    for (int k = 0; k < transportFaultKindCount; ++k) {
        const auto kind = FaultKind(k);
        const QByteArray name =
            QByteArray(prefix) + '/' + FaultPlan::faultKindName(kind).toLatin1();
        QTest::newRow(name.constData()) << int(target) << k;
    }
}

} // namespace

class tst_FeedFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void liveSourceFault_data();
    void liveSourceFault();
    void detailsFault_data();
    void detailsFault();
    void geolocationFault_data();
    void geolocationFault();
};

void tst_FeedFaults::initTestCase()
{
    QVERIFY(warmUp());
}

void tst_FeedFaults::liveSourceFault_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("kind");
    addFaultRows(Target::adsb, "adsb");
    addFaultRows(Target::zone, "zone");
    addFaultRows(Target::live, "both");
}

void tst_FeedFaults::liveSourceFault()
{
    QFETCH(int, target);
    QFETCH(int, kind);
    const auto broken = Target(target);

    Rig rig;
    QVERIFY(rig.serve({}));
    rig.makeViewModel(true);

    // Healthy start: both sources answer.
    QTRY_COMPARE_WITH_TIMEOUT(rig.vm->feedStatus(), bothLive, 20000);
    QVERIFY(!rig.vm->isPolling());
    const QSet<QString> before = rig.trackedIDs();
    QVERIFY(!before.isEmpty());
    QVERIFY(!rig.vm->visibleAircraft().isEmpty());

    // The fault: the label names what still answers, nothing shown is lost.
    const std::optional<FaultPlan> faults = faultPlan(broken, FaultKind(kind));
    QVERIFY(faults);
    QVERIFY(rig.serve(*faults));
    QVERIFY(rig.poll());
    const QString expected = broken == Target::adsb   ? zoneOnly
                             : broken == Target::zone ? adsbOnly
                                                      : scanning;
    QCOMPARE(rig.vm->feedStatus(), expected);
    const QSet<QString> during = rig.trackedIDs();
    QVERIFY2(during.contains(before), "aircraft lost while a source failed");
    QVERIFY(!rig.vm->visibleAircraft().isEmpty());

    // Still failing past the stale limit: what only the broken source
    // reported is gone, what the other source reports stays.
    QVERIFY(rig.poll(rig.vm->kinematics().staleTimeoutSeconds + 1));
    QCOMPARE(rig.vm->feedStatus(), expected);
    const auto &stale = rig.vm->kinematics().aircraftByID();
    if (broken == Target::live) {
        QVERIFY2(stale.isEmpty(), "aircraft kept past the stale limit");
        QVERIFY(rig.vm->visibleAircraft().isEmpty());
    } else {
        QVERIFY(!stale.isEmpty());
        for (const SmoothedAircraft &aircraft : stale) {
            if (broken == Target::adsb) // every survivor came from the zone feed
                QVERIFY2(aircraft.texts->fr24Id.has_value(), qPrintable(aircraft.id()));
        }
    }

    // The service recovers: same object, same address.
    QVERIFY(rig.serve({}));
    QVERIFY(rig.poll());
    QCOMPARE(rig.vm->feedStatus(), bothLive);
    QVERIFY(!rig.trackedIDs().isEmpty());
    QVERIFY(!rig.vm->visibleAircraft().isEmpty());
    QCOMPARE(rig.lines.size(), 1);
}

void tst_FeedFaults::detailsFault_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("kind");
    addFaultRows(Target::details, "details");
}

void tst_FeedFaults::detailsFault()
{
    QFETCH(int, kind);

    Rig rig;
    QVERIFY(rig.serve({}));
    rig.makeViewModel(true);
    QTRY_COMPARE_WITH_TIMEOUT(rig.vm->feedStatus(), bothLive, 20000);

    QString followed;
    for (const SmoothedAircraft &aircraft : rig.vm->kinematics().aircraftByID()) {
        if (aircraft.texts->fr24Id && !aircraft.texts->fr24Id->isEmpty()) {
            followed = aircraft.id();
            break;
        }
    }
    QVERIFY2(!followed.isEmpty(), "no aircraft with a zone-feed key to follow");

    // Following while the details fail: no details, the selection stays, the
    // live picture goes on.
    const std::optional<FaultPlan> faults = faultPlan(Target::details, FaultKind(kind));
    QVERIFY(faults);
    QVERIFY(rig.serve(*faults));
    rig.vm->selectAircraft(followed);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim->requestCount(FeedSimEndpoint::flightDetails) >= 1, 20000);
    QVERIFY(rig.poll()); // also lets the failed request run out its time-outs
    QTest::qWait(1300);
    QCOMPARE(rig.vm->followedAircraftID(), std::optional<QString>(followed));
    QVERIFY(!rig.vm->followedDetails());
    QCOMPARE(rig.vm->feedStatus(), bothLive);
    QVERIFY(rig.vm->followedPositionedAircraft());

    // Recovery: following again brings the details.
    QVERIFY(rig.serve({}));
    rig.vm->selectAircraft(std::nullopt);
    rig.vm->selectAircraft(followed);
    QTRY_VERIFY_WITH_TIMEOUT(rig.vm->followedDetails().has_value(), 20000);
    QCOMPARE(rig.vm->followedAircraftID(), std::optional<QString>(followed));
}

void tst_FeedFaults::geolocationFault_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("kind");
    addFaultRows(Target::geo, "geo");
}

void tst_FeedFaults::geolocationFault()
{
    QFETCH(int, kind);

    // No centre on the command line: the start asks the three providers, all
    // of which fail, and falls back.
    Rig rig;
    const std::optional<FaultPlan> faults = faultPlan(Target::geo, FaultKind(kind));
    QVERIFY(faults);
    QVERIFY(rig.serve(*faults));
    rig.makeViewModel(false);
    QTRY_COMPARE_WITH_TIMEOUT(rig.lines.size(), 1, 20000);
    const LocationPoint fallback = Feeds::fallbackLocation();
    QCOMPARE(rig.vm->userLocation(), fallback);
    // Every provider was asked (a connection dropped before any byte may be
    // retried once by the network stack).
    for (const FeedSimEndpoint provider :
         {FeedSimEndpoint::ipWhoIs, FeedSimEndpoint::ipInfo, FeedSimEndpoint::geoJS}) {
        const quint64 asked = rig.sim->requestCount(provider);
        QVERIFY2(asked >= 1 && asked <= 2, qPrintable(FeedSimEndpoints::name(provider)));
    }
    // The live picture around the fallback still comes.
    QTRY_COMPARE_WITH_TIMEOUT(rig.vm->feedStatus(), bothLive, 20000);

    // Recovery: asking again finds the machine.
    QVERIFY(rig.serve({}));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.vm->isPolling(), 20000);
    rig.vm->resetToMyLocation();
    QTRY_COMPARE_WITH_TIMEOUT(rig.vm->userLocation().label, QStringLiteral("Seattle, WA"), 20000);
    QCOMPARE(rig.vm->userLocation().lat, seattleLat);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.vm->isPolling(), 20000);
    QCOMPARE(rig.vm->feedStatus(), bothLive);
    QVERIFY(!rig.trackedIDs().isEmpty());
}

QTEST_GUILESS_MAIN(tst_FeedFaults)
#include "tst_feedfaults.moc"
