// The traffic simulator, end to end: real HTTP on 127.0.0.1, answers read by
// Nimbrel's own parsers, and every fault produced as asked.
#include "AdsbV2Parser.h"
#include "FeedSimulator.h"
#include "FlightDetailsParser.h"
#include "FlightFeedService.h"
#include "GeoMath.h"
#include "GeolocationParsers.h"
#include "RecordStrings.h"
#include "ZoneFeedParser.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <httplib.h>
#include <memory>

namespace {

// Every simulator here starts its clock at this second, and traffic is placed at it, so what an
// answer reports can be checked against the model's own state at simStart.
constexpr double simStart = 1.8e9; // a fixed wall-clock second
// The parsers get this as their current time, so each report's observedAt is parseNow minus the
// report's age, and the tests recover the age as parseNow - observedAt.
constexpr double parseNow = 500.0; // the caller's monotonic clock while parsing

// The time sits behind a shared atomic, so every simulator built from one TestClock sees a value
// the test stores later, even one stored while the simulator's server reads it.
struct TestClock
{
    std::shared_ptr<std::atomic<double>> time = std::make_shared<std::atomic<double>>(simStart);
    std::function<double()> function() const
    {
        // Captures the shared pointer by value, so the function keeps the atomic alive after the
        // TestClock is gone and always reads the latest stored time.
        return [t = time] { return t->load(); };
    }
};

// The stall and drip times of 1.5 s are what the fault test's 1400 ms lower bounds and its 0.5 s
// and 0.8 s client time-outs are set against.
FeedSimConfig baseConfig(const TestClock &clock, quint64 seed = 42)
{
    FeedSimConfig config;
    config.seed = seed;
    // The geolocation test expects this centre and these names back, and most targets below ask
    // around the same point.
    config.center.lat = 51.4706;
    config.center.lon = -0.4619;
    config.center.city = QStringLiteral("London");
    config.center.region = QStringLiteral("England");
    config.center.regionCode = QStringLiteral("ENG");
    config.aircraftPer100Miles = 300;
    config.clock = clock.function();
    config.stallSeconds = 1.5;
    config.dripSeconds = 1.5;
    return config;
}

// ok stays false when no complete response came back, such as after a time-out or a dropped
// connection; status and body are then left at 0 and empty.
struct Fetched
{
    bool ok = false; // a complete HTTP response arrived
    int status = 0;
    QByteArray body;
};

// Each call uses a fresh client. The read time-out is given in seconds and turned into
// milliseconds: 0.5 becomes 500 ms, the default 10 becomes 10000.
Fetched fetch(quint16 port, const std::string &target, double readTimeoutSeconds = 10)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(std::chrono::milliseconds(static_cast<int>(readTimeoutSeconds * 1000)));
    const auto result = client.Get(target.c_str());
    Fetched fetched;
    if (result) {
        fetched.ok = true;
        fetched.status = result->status;
        fetched.body = QByteArray::fromStdString(result->body);
    }
    return fetched;
}

QString expectedId(const SimFlight &f)
{
    // A hex starting with '~' is a TIS-B address, so "~abc123" gives "TISB-ABC123"; any other hex
    // is just upper-cased, so "abc123" gives "ABC123".
    if (f.hex.starts_with('~'))
        return QStringLiteral("TISB-") + QString::fromStdString(f.hex.substr(1)).toUpper();
    return QString::fromStdString(f.hex).toUpper();
}

// What Nimbrel must keep of the zone feed's record of this state.
bool zoneRecordKept(const SimAircraftState &s)
{
    const SimFlight &f = *s.flight;
    // Ground vehicles are never kept, whatever their speed.
    if (f.kind == SimAircraftKind::groundVehicle)
        return false;
    const bool airborne = !s.onGround;
    // Kept when airborne above 25 ft, when the speed rounds to 40 kt or more (even on the ground),
    // or when it is an airborne helicopter at any height. An airborne aeroplane at 20 ft doing
    // 39.4 kt is dropped; at 39.5 kt the speed rounds to 40 and it is kept.
    return (airborne && s.altitudeFt > 25) || std::llround(s.groundSpeedKts) >= 40 ||
           (airborne && f.kind == SimAircraftKind::helicopter);
}

} // namespace

class tst_FeedSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void adsbAnswersParseIntoThePlacedAircraft_data();
    void adsbAnswersParseIntoThePlacedAircraft();
    void zoneFeedHonoursBoundsAndCarriesRoutes();
    void flightDetailsSendTheFlownTrailNewestFirst();
    void geolocationAnswersNameTheConfiguredCentre();
    void sameSeedSameTrafficMovingAndChurning();
    void faultPlanParsesCommandLineRules();
    void faultsAreProducedAsAsked_data();
    void faultsAreProducedAsAsked();
    void faultRatesAreDeterministicPerSeed();
    void largeAnswersStayFast();
};

// The two ADS-B endpoints differ in URL form and in the JSON member that holds the records, and
// both must parse the same way.
void tst_FeedSim::adsbAnswersParseIntoThePlacedAircraft_data()
{
    QTest::addColumn<bool>("secondary");
    QTest::newRow("primary /v2/point") << false;
    QTest::newRow("secondary /api/v2/lat/lon/dist") << true;
}

void tst_FeedSim::adsbAnswersParseIntoThePlacedAircraft()
{
    QFETCH(bool, secondary);
    TestClock clock;
    FeedSimulator sim(baseConfig(clock));
    // A port of 0 means the simulator could not listen.
    const quint16 port = sim.start();
    QVERIFY(port != 0);

    const double lat = 51.4706, lon = -0.4619;
    // The 60 in both targets is this radius in nautical miles; it is turned into statute miles
    // further down, before it is compared with the model.
    const int radiusNm = 60;
    const std::string target =
        secondary ? "/api/v2/lat/51.4706/lon/-0.4619/dist/60" : "/v2/point/51.4706/-0.4619/60";
    const Fetched answer = fetch(port, target);
    QVERIFY(answer.ok);
    QCOMPARE(answer.status, 200);

    // The member the real services use, and nothing under the other one.
    const QJsonObject root = QJsonDocument::fromJson(answer.body).object();
    QVERIFY(root.value(secondary ? u"aircraft" : u"ac").isArray());
    QVERIFY(!root.contains(secondary ? u"ac" : u"aircraft"));
    int groundRecords = 0, vehicleRecords = 0;
    for (const QJsonValue &v : root.value(secondary ? u"aircraft" : u"ac").toArray()) {
        // Ground records and ground-vehicle records (category starting with 'C') are counted in
        // the raw answer. Without them, the equal counts checked below would not show that the
        // parser drops them.
        groundRecords += v.toObject().value(u"alt_baro") == QJsonValue(u"ground"_qs) ? 1 : 0;
        vehicleRecords += v.toObject().value(u"category").toString().startsWith(u'C') ? 1 : 0;
    }
    QVERIFY2(groundRecords > 0 && vehicleRecords > 0, "the answer must exercise Nimbrel's filters");

    const auto parsed = Feeds::parseADSBv2JSON(answer.body, parseNow);
    const double radiusMiles = radiusNm / GeoMath::statuteMilesToNauticalMiles;
    // The age callback places each aircraft at the same position age the answer uses, so model and
    // answer agree on where each aircraft is.
    const auto placed =
        sim.traffic().aircraftNear(lat, lon, radiusMiles, simStart, [](const SimFlight &flight) {
            return FeedResponses::positionAgeSeconds(flight, simStart);
        });

    QHash<QString, SimAircraftState> expected;
    for (const SimAircraftState &s : placed) {
        // Only ADS-B-listed airborne aircraft are expected; ground records reach the answer but
        // the parser drops them.
        if (s.flight->inADSB && !s.onGround)
            expected.insert(expectedId(*s.flight), s);
    }
    // Needs enough aircraft for the per-record checks below to mean something.
    QVERIFY(expected.size() > 50);
    QCOMPARE(parsed.size(), expected.size());

    int tisb = 0, helicopters = 0;
    for (const LiveAircraftObservation &o : parsed) {
        QVERIFY2(expected.contains(o.id), qPrintable(o.id));
        const SimAircraftState &s = expected.value(o.id);
        // The reported position is the model's position at the report's age.
        const double age = parseNow - o.observedAt;
        // Reported positions are at most 1.2 s old; the 1e-9 covers floating-point rounding of
        // parseNow - observedAt.
        QVERIFY(age >= 0 && age <= 1.2 + 1e-9);
        const SimAircraftState then = TrafficModel::stateAt(s.flight, simStart - age);
        // Running the model back by the report's age gives the reported position, to within the
        // rounding of the encoded coordinates.
        QVERIFY(std::abs(o.lat - then.lat) < 2e-6);
        QVERIFY(std::abs(o.lon - then.lon) < 2e-6);
        QVERIFY(GeoMath::distanceMiles(lat, lon, o.lat, o.lon) <= radiusMiles + 1e-3);
        // Negative model altitudes are compared as 0; the 13 ft and 0.06 kt margins allow for
        // rounding in the encoded record.
        QVERIFY(std::abs(o.altitudeFt - std::max(then.altitudeFt, 0.0)) <= 13);
        QVERIFY(std::abs(o.groundSpeedKts - then.groundSpeedKts) <= 0.06);
        QCOMPARE(o.callsign, QString::fromStdString(s.flight->callsign));
        QCOMPARE(o.typeCode, QString::fromStdString(s.flight->typeCode));
        tisb += o.id.startsWith(u"TISB-") ? 1 : 0;
        helicopters += s.flight->kind == SimAircraftKind::helicopter ? 1 : 0;
    }
    QVERIFY(helicopters > 0);
    // TIS-B ids are counted but not required: a 60 nm area may hold none.
    Q_UNUSED(tisb); // rare by design; present in larger areas
    // Exactly one request was counted, and on the endpoint that was asked.
    QCOMPARE(
        sim.requestCount(secondary ? FeedSimEndpoint::secondaryADSB : FeedSimEndpoint::primaryADSB),
        quint64(1));
}

void tst_FeedSim::zoneFeedHonoursBoundsAndCarriesRoutes()
{
    TestClock clock;
    FeedSimulator sim(baseConfig(clock));
    const quint16 port = sim.start();
    QVERIFY(port != 0);

    // The bounds in the query below are given in this order: north, south, west, east.
    const double north = 52.2, south = 50.9, west = -1.6, east = 0.7;
    const Fetched answer = fetch(port, "/zones/fcgi/feed.js?bounds=52.200,50.900,-1.600,0.700"
                                       "&faa=1&satellite=1&mlat=1&flarm=1&adsb=1&gnd=0&air=1"
                                       "&vehicles=0&estimated=1&maxage=14400&gliders=1&stats=0");
    QVERIFY(answer.ok);
    QCOMPARE(answer.status, 200);
    const QJsonObject root = QJsonDocument::fromJson(answer.body).object();
    // Apart from the three bookkeeping members, every member of the answer is an aircraft record
    // of exactly 19 fields.
    QCOMPARE(root.value(u"version").toInt(), 4);
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != u"full_count" && it.key() != u"version" && it.key() != u"stats")
            QCOMPARE(it.value().toArray().size(), 19);
    }

    const auto parsed = Feeds::parseFR24FeedJSON(answer.body, parseNow);
    const auto placed = sim.traffic().aircraftInBox(north, south, west, east, simStart);
    QHash<QString, SimAircraftState> expected;
    // The box must hold zone-only and ADS-B-only flights and at least one record the parser drops,
    // so all three paths are exercised.
    int zoneOnly = 0, adsbOnly = 0, dropped = 0;
    for (const SimAircraftState &s : placed) {
        const SimFlight &f = *s.flight;
        adsbOnly += f.inADSB && !f.inZone ? 1 : 0;
        if (!f.inZone)
            continue;
        zoneOnly += f.inADSB ? 0 : 1;
        if (!zoneRecordKept(s)) {
            ++dropped;
            continue;
        }
        // A zone record that carries an address gets the same id as its ADS-B record; one without
        // gets "FR-" plus its flight key.
        expected.insert(f.zoneHasAddress
                            ? expectedId(f)
                            : QStringLiteral("FR-") + QString::fromStdString(f.flightKey),
                        s);
    }
    QVERIFY(zoneOnly > 0 && adsbOnly > 0 && dropped > 0);
    QCOMPARE(parsed.size(), expected.size());

    int withoutAddress = 0;
    for (const LiveAircraftObservation &o : parsed) {
        QVERIFY2(expected.contains(o.id), qPrintable(o.id));
        const SimFlight &f = *expected.value(o.id).flight;
        QVERIFY(o.lat >= south && o.lat <= north && o.lon >= west && o.lon <= east);
        // A missing fr24Id compares as an empty string, so it fails against any non-empty flight
        // key.
        QCOMPARE(o.fr24Id.value_or(QString()), QString::fromStdString(f.flightKey));
        QCOMPARE(o.originIATA, QString::fromStdString(f.originCode));
        QCOMPARE(o.destinationIATA, QString::fromStdString(f.destinationCode));
        QCOMPARE(o.airlineCode, QString::fromStdString(f.airlineIcao));
        withoutAddress += o.id.startsWith(u"FR-") ? 1 : 0;
    }
    QVERIFY(withoutAddress > 0);
}

void tst_FeedSim::flightDetailsSendTheFlownTrailNewestFirst()
{
    TestClock clock;
    FeedSimulator sim(baseConfig(clock));
    const quint16 port = sim.start();
    QVERIFY(port != 0);

    std::shared_ptr<const SimFlight> arrival;
    // aircraftNear takes statute miles, so this 60 is miles, unlike the 60 nm above.
    for (const SimAircraftState &s : sim.traffic().aircraftNear(51.4706, -0.4619, 60, simStart)) {
        // An airborne arrival that is in the zone feed has flown a long way in, so its trail is
        // long.
        if (s.flight->kind == SimAircraftKind::arrival && s.flight->inZone && !s.onGround) {
            arrival = s.flight;
            break;
        }
    }
    QVERIFY(arrival);

    const Fetched answer = fetch(port, "/clickhandler/?version=1.5&flight=" + arrival->flightKey);
    QVERIFY(answer.ok);
    QCOMPARE(answer.status, 200);
    const QJsonArray trail =
        QJsonDocument::fromJson(answer.body).object().value(u"trail").toArray();
    // The raw trail is sent newest first: the first timestamp is later than the second.
    QVERIFY(trail.size() > 260); // it came from afar: the reader's cap applies
    QVERIFY(trail.at(0).toObject().value(u"ts").toInteger() >
            trail.at(1).toObject().value(u"ts").toInteger());

    const auto details = Feeds::parseFR24ClickhandlerJSON(answer.body);
    QVERIFY(details);
    QCOMPARE(details->originCode, QString::fromStdString(arrival->originCode));
    QCOMPARE(details->destinationCode, QString::fromStdString(arrival->destinationCode));
    QCOMPARE(details->airlineName, QString::fromStdString(arrival->airlineName));
    QVERIFY(!details->fullModelName.isEmpty());
    QVERIFY(details->statusText.startsWith(u"Estimated- "));
    QVERIFY(!details->trail.isEmpty());
    // The parser hands the trail back oldest first, so timestamps never fall along it.
    for (qsizetype i = 1; i < details->trail.size(); ++i)
        QVERIFY(details->trail[i - 1].timestamp <= details->trail[i].timestamp);

    // The newest point is where the aircraft is now.
    const QJsonObject newest = trail.at(0).toObject();
    // The newest raw point must lie within 0.01 mi of the model's position at simStart.
    const SimAircraftState now = TrafficModel::stateAt(arrival, simStart);
    QVERIFY(GeoMath::distanceMiles(newest.value(u"lat").toDouble(), newest.value(u"lng").toDouble(),
                                   now.lat, now.lon) < 0.01);

    // An unknown key is no flight.
    QCOMPARE(fetch(port, "/clickhandler/?version=1.5&flight=zzzzzzzz").status, 404);
}

void tst_FeedSim::geolocationAnswersNameTheConfiguredCentre()
{
    TestClock clock;
    FeedSimulator sim(baseConfig(clock));
    const quint16 port = sim.start();
    QVERIFY(port != 0);

    // Each geolocation service is answered on its own path, and each answer is read by its own
    // parser.
    const auto whoIs = Feeds::parseIPWhoIsJSON(fetch(port, "/").body);
    const auto info = Feeds::parseIPInfoJSON(fetch(port, "/json").body);
    const auto geo = Feeds::parseGeoJSJSON(fetch(port, "/v1/ip/geo.json").body);
    QVERIFY(whoIs && info && geo);
    // The ipwho.is style label uses the region code; the other two use the region name.
    QCOMPARE(whoIs->label, u"London, ENG"_qs);
    QCOMPARE(info->label, u"London, England"_qs);
    QCOMPARE(geo->label, u"London, England"_qs);
    for (const LocationPoint &p : {*whoIs, *info, *geo}) {
        QVERIFY(std::abs(p.lat - 51.4706) < 1e-4);
        // Adding 0.4619 checks the longitude of -0.4619.
        QVERIFY(std::abs(p.lon + 0.4619) < 1e-4);
    }
}

void tst_FeedSim::sameSeedSameTrafficMovingAndChurning()
{
    // All four simulators share one clock, so storing a new time moves them all.
    TestClock clock;
    FeedSimulator first(baseConfig(clock, 7));
    FeedSimulator second(baseConfig(clock, 7));
    FeedSimulator other(baseConfig(clock, 8));
    // A point far from the configured centre: traffic is made wherever it is asked for.
    const std::string target = "/v2/point/40.6398/-73.7789/80";

    const std::string a = first.answer(target).body;
    QCOMPARE(second.answer(target).body, a);
    QVERIFY(other.answer(target).body != a);
    // Asking elsewhere first changes nothing: cells are generated independently.
    FeedSimulator third(baseConfig(clock, 7));
    third.answer("/v2/point/41.9786/-87.9048/200");
    QCOMPARE(third.answer(target).body, a);

    // Ten seconds later every aircraft has moved about as far as its speed says.
    const auto before = Feeds::parseADSBv2JSON(QByteArray::fromStdString(a), 0);
    clock.time->store(simStart + 10);
    const auto after =
        Feeds::parseADSBv2JSON(QByteArray::fromStdString(first.answer(target).body), 0);
    QHash<QString, LiveAircraftObservation> later;
    for (const auto &o : after)
        later.insert(o.id, o);
    int moved = 0, compared = 0;
    for (const auto &o : before) {
        // Slow aircraft are skipped, because over short distances the fixed 0.05 mi margin would
        // swamp the check.
        if (!later.contains(o.id) || o.groundSpeedKts < 100)
            continue;
        const auto &n = later.value(o.id);
        // With ages 0.4 s before and 1.0 s after, observedAt is -0.4 and -1.0, so 10 + (-0.6)
        // gives 9.4 s between the two reported positions.
        const double seconds = 10 + (n.observedAt - o.observedAt) - 0; // ages differ per answer
        // Knots times 1.15078 gives mph; times seconds over 3600 gives miles. For example, 360 kt
        // for 10 s is about 1.15 mi.
        const double expectedMiles = o.groundSpeedKts * 1.15078 * seconds / 3600.0;
        const double miles = GeoMath::distanceMiles(o.lat, o.lon, n.lat, n.lon);
        ++compared;
        moved += std::abs(miles - expectedMiles) < 0.25 * expectedMiles + 0.05 ? 1 : 0;
    }
    QVERIFY(compared > 20);
    // Integer division sets the bar: with 25 compared, at least 22 must have moved as expected.
    QVERIFY2(moved >= compared * 9 / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(moved).arg(compared)));

    // Forty minutes later the sky has turned over: some left, some arrived.
    QSet<QString> idsBefore, idsLater;
    for (const auto &o : before)
        idsBefore.insert(o.id);
    // 2400 s is forty minutes after simStart.
    clock.time->store(simStart + 2400);
    for (const auto &o :
         Feeds::parseADSBv2JSON(QByteArray::fromStdString(first.answer(target).body), 0))
        idsLater.insert(o.id);
    QVERIFY(!idsLater.isEmpty());
    // More than half of the earlier ids are gone, and more than half of the later ids are new.
    QVERIFY((idsBefore - idsLater).size() > idsBefore.size() / 2);
    QVERIFY((idsLater - idsBefore).size() > idsLater.size() / 2);
}

void tst_FeedSim::faultPlanParsesCommandLineRules()
{
    FaultPlan plan;
    QVERIFY(plan.addFromText(u"zone:500:0.25"_qs));
    QVERIFY(plan.addFromText(u"adsb:stall"_qs));
    QVERIFY(plan.addFromText(u"geo:drop:1"_qs));
    // Three texts give six rules, so some endpoint names expand to several endpoints; the check at
    // index 2 shows "adsb" adds the primary endpoint first and then the secondary.
    QCOMPARE(plan.rules.size(), 6);
    QCOMPARE(plan.rules.first(),
             (FaultRule{FeedSimEndpoint::zoneFeed, FaultKind::status500, 0.25}));
    QCOMPARE(plan.rules.at(2).endpoint, FeedSimEndpoint::secondaryADSB);
    QCOMPARE(plan.rules.at(2).kind, FaultKind::stall);

    // Rejected in turn: an unknown kind, an unknown endpoint, rates above 1 and below 0, a missing
    // kind, and a rate that is not a number.
    for (const QString &bad : {u"zone:boom"_qs, u"nowhere:500"_qs, u"zone:500:1.5"_qs,
                               u"zone:500:-0.1"_qs, u"zone"_qs, u"zone:500:x"_qs})
        QVERIFY2(!plan.addFromText(bad), qPrintable(bad));
    // A rejected text adds no rule.
    QCOMPARE(plan.rules.size(), 6);
}

void tst_FeedSim::faultsAreProducedAsAsked_data()
{
    QTest::addColumn<QString>("kind");
    // One row for each transport fault kind below transportFaultKindCount; each row's name is also
    // the kind's text in the rule.
    for (int i = 0; i < transportFaultKindCount; ++i) {
        const QString name = FaultPlan::faultKindName(static_cast<FaultKind>(i));
        QTest::newRow(qPrintable(name)) << name;
    }
}

void tst_FeedSim::faultsAreProducedAsAsked()
{
    QFETCH(QString, kind);
    TestClock clock;
    FeedSimConfig config = baseConfig(clock);
    // A rate of 1 makes every request to the primary endpoint fail.
    QVERIFY(config.faults.addFromText(u"primary:"_qs + kind + u":1"_qs));
    FeedSimulator sim(config);
    const quint16 port = sim.start();
    QVERIFY(port != 0);
    const std::string target = "/v2/point/51.4706/-0.4619/20";

    // Only the named endpoint misbehaves.
    const Fetched other = fetch(port, "/api/v2/lat/51.4706/lon/-0.4619/dist/20");
    QVERIFY(other.ok);
    QCOMPARE(other.status, 200);
    QVERIFY(!Feeds::parseADSBv2JSON(other.body, parseNow).isEmpty());

    const auto kindValue = FaultPlan::faultKindFromName(kind);
    QVERIFY(kindValue);
    QElapsedTimer timer;
    timer.start();
    switch (*kindValue) {
    case FaultKind::status204:
    case FaultKind::status404:
    case FaultKind::status500: {
        const Fetched f = fetch(port, target);
        QVERIFY(f.ok);
        // A status kind is named by its number, so "500" must come back as status 500.
        QCOMPARE(QString::number(f.status), kind);
        break;
    }
    case FaultKind::notJson:
    case FaultKind::scalar: {
        const Fetched f = fetch(port, target);
        QVERIFY(f.ok);
        QCOMPARE(f.status, 200);
        QVERIFY(Feeds::parseADSBv2JSON(f.body, parseNow).isEmpty());
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(f.body, &error);
        // The body is never a JSON object; for scalar it is exactly "42".
        QVERIFY(doc.isObject() == false);
        if (*kindValue == FaultKind::scalar)
            QCOMPARE(f.body, QByteArray("42"));
        break;
    }
    case FaultKind::truncated:
    case FaultKind::dropped:
        QVERIFY(!fetch(port, target).ok); // the client sees the connection end early
        break;
    case FaultKind::stall: {
        // A 0.5 s idle time-out gives up before the 1.5 s stall ends.
        QVERIFY(!fetch(port, target, 0.5).ok); // an idle time-out shorter than the stall fires
        // Restarted so that only the second, patient request is timed; 1400 ms leaves 100 ms of
        // slack under stallSeconds.
        timer.restart();
        const Fetched f = fetch(port, target, 5); // a patient client gets the answer late
        QVERIFY(f.ok);
        QCOMPARE(f.status, 200);
        QVERIFY(timer.elapsed() >= 1400);
        QVERIFY(!Feeds::parseADSBv2JSON(f.body, parseNow).isEmpty());
        break;
    }
    case FaultKind::slowDrip: {
        // Never idle for long: a client with a 0.8 s idle time-out still gets
        // it all, but only after the whole drip time.
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(std::chrono::milliseconds(800));
        int pieces = 0;
        std::string body;
        // The receiver counts the pieces as they arrive; at least four pieces show the body came
        // in a drip, not all at once.
        const auto result = client.Get(target.c_str(), [&](const char *data, size_t length) {
            ++pieces;
            body.append(data, length);
            return true;
        });
        QVERIFY(result);
        QCOMPARE(result->status, 200);
        QVERIFY(timer.elapsed() >= 1400);
        QVERIFY(pieces >= 4);
        QVERIFY(!Feeds::parseADSBv2JSON(QByteArray::fromStdString(body), parseNow).isEmpty());
        break;
    }
    case FaultKind::oversized: {
        const Fetched f = fetch(port, target);
        QVERIFY(f.ok);
        QCOMPARE(f.status, 200);
        QVERIFY(f.body.size() > FlightFeedService::maxBodyBytes);
        // The body is padded past the service's size limit but still opens with an empty "ac"
        // array and closes a string member.
        QVERIFY(f.body.startsWith("{\"ac\":[]") && f.body.endsWith("\"}"));
        break;
    }
    default:
        QFAIL("not a transport fault");
    }
    QCOMPARE(sim.requestCount(FeedSimEndpoint::primaryADSB),
             quint64(*kindValue == FaultKind::stall ? 2 : 1));
}

void tst_FeedSim::faultRatesAreDeterministicPerSeed()
{
    TestClock clock;
    const auto pattern = [&](quint64 seed) {
        FeedSimConfig config = baseConfig(clock, seed);
        config.faults.addFromText(u"zone:500:0.5"_qs);
        // A low density keeps each of the 40 answers small; answer() builds them without HTTP.
        config.aircraftPer100Miles = 20;
        FeedSimulator sim(config);
        QString statuses;
        for (int i = 0; i < 40; ++i)
            statuses +=
                sim.answer("/zones/fcgi/feed.js?bounds=52.000,51.000,-1.000,0.000").status == 500
                    ? u'x'
                    : u'.';
        return statuses;
    };
    const QString one = pattern(3);
    QCOMPARE(pattern(3), one);
    QVERIFY(pattern(4) != one);
    const auto failures = one.count(u'x');
    // With a rate of 0.5, about 20 of 40 fail; the 8 to 32 range only rules out a stuck or missing
    // fault.
    QVERIFY2(failures >= 8 && failures <= 32, qPrintable(one));
}

void tst_FeedSim::largeAnswersStayFast()
{
    // A report, not a pass/fail timing: the build machine may be slow.
    TestClock clock;
    FeedSimConfig config = baseConfig(clock);
    config.aircraftPer100Miles = 2000;
    FeedSimulator sim(config);
    // The first answer builds the cells, so the timed second answer measures only building the
    // answer.
    const std::string target = "/v2/point/51.4706/-0.4619/87"; // about 100 miles
    sim.answer(target);                                        // generates and caches the cells
    QElapsedTimer timer;
    timer.start();
    const HttpAnswer answer = sim.answer(target);
    // nsecsElapsed over 1000 gives microseconds for the report.
    const qint64 micros = timer.nsecsElapsed() / 1000;
    const auto parsed = Feeds::parseADSBv2JSON(QByteArray::fromStdString(answer.body), 0);
    qInfo("ADS-B answer with %lld aircraft (%zu bytes) built in %lld us",
          static_cast<long long>(parsed.size()), answer.body.size(),
          static_cast<long long>(micros));
    QVERIFY(parsed.size() > 1200);
}

QTEST_GUILESS_MAIN(tst_FeedSim)
#include "tst_feedsim.moc"
