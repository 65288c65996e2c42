#include "AircraftListing.h"
#include "FeedFaultRig.h"
#include "FeedLimits.h"
#include "FlightDetailsParser.h"
#include "FollowedCardContent.h"
#include "GeolocationParsers.h"
#include "Sanitizers.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <optional>

// The application against servers that answer with well-formed JSON made
// hostile (the simulator's hostile bodies, HostileBodies.h): numbers no
// machine type holds, megabyte texts, bytes that are not UTF-8, control and
// bidi characters, positions off the Earth, hundreds of thousands of records,
// answers just under the size cap. Each time the healthy part of the answer
// is still shown, polling goes on, every text that reaches the screen or the
// listing is short and clean, and the resident size falls back under 300 MB.

namespace {

using namespace FeedFaultRig;
using namespace std::chrono_literals;

// Room for the largest answers on a loaded machine, under the sanitizers.
constexpr FeedTimeouts roomyTimeouts{10000ms, 20000ms};
constexpr int pollWaitMs = 120000;
// No line of the listing comes near this: every text in it is capped.
constexpr qsizetype longestListingLine = 400;
[[maybe_unused]] constexpr qint64 residentLimitKiB = 300 * 1024;

[[maybe_unused]] qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The characters the hostile texts carry that must never be shown: C0 and
// C1 controls, DEL, bidi embeddings, overrides and isolates, line and
// paragraph separators.
bool isHidden(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0x2028 && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

// Empty when every text is clean and within `maxChars`, else what is wrong.
QString badText(const QStringList &texts, qsizetype maxChars)
{
    for (const QString &text : texts) {
        if (text.size() > maxChars)
            return QStringLiteral("a text of %1 characters").arg(text.size());
        if (std::any_of(text.begin(), text.end(), isHidden))
            return QStringLiteral("hidden characters in \"%1\"").arg(text);
    }
    return {};
}

QStringList textsOf(const AircraftTexts &a)
{
    return {a.id,
            a.fr24Id.value_or(QString()),
            a.typeCode,
            a.modelName,
            a.callsign,
            a.flightNumber,
            a.registration,
            a.originIATA,
            a.destinationIATA,
            a.airlineCode,
            a.squawk};
}

QStringList textsOf(const FollowedCardContent &card)
{
    QStringList texts{card.title,           card.operatorName,    card.model,
                      card.typeCode,        card.originText,      card.destinationText,
                      card.originName,      card.destinationName, card.altitudeValue,
                      card.altitudeSubline, card.speedValue,      card.speedSubline};
    for (const FollowedCardContent::MetaItem &item : card.facts)
        texts << item.label << item.value;
    return texts;
}

QStringList textsOf(const FollowedFlightDetails &d)
{
    return {d.fullModelName,   d.airlineName,     d.originCode, d.originName,
            d.destinationCode, d.destinationName, d.statusText};
}

// What --list would print now, as a table and as JSON.
QString listing(const RadarViewModel &vm)
{
    AircraftListing::Snapshot snapshot;
    snapshot.center = vm.userLocation();
    snapshot.radiusMiles = vm.radiusMiles();
    snapshot.sourceLabel = vm.feedStatus();
    snapshot.aircraft = vm.visibleAircraft();
    snapshot.airports = vm.nearbyAirports();
    return AircraftListing::table(snapshot, vm.speedUnit()) + AircraftListing::json(snapshot);
}

// Whatever reached the view model: every tracked aircraft has a place on
// Earth and short, clean texts; the listing's lines and the card of every
// visible aircraft too. Empty when so, else what is wrong.
QString checkShownState(const RadarViewModel &vm)
{
    for (const SmoothedAircraft &a : vm.kinematics().aircraftByID()) {
        if (!Feeds::isValidPosition(a.obsLat, a.obsLon) ||
            !Feeds::isValidPosition(a.renderLat, a.renderLon))
            return a.id() + QStringLiteral(" is off the Earth");
        if (const QString bad = badText(textsOf(*a.texts), Feeds::maxNameChars); !bad.isEmpty())
            return a.id() + QStringLiteral(": ") + bad;
    }
    for (const PositionedAircraft &p : vm.visibleAircraft()) {
        const auto card = FollowedCardContent::make(p, std::nullopt, vm.speedUnit());
        if (const QString bad = badText(textsOf(card), Feeds::maxNameChars + 32); !bad.isEmpty())
            return QStringLiteral("card: ") + bad;
    }
    const QStringList lines = listing(vm).split(u'\n');
    for (const QString &line : lines) {
        if (line.size() > longestListingLine)
            return QStringLiteral("a listing line of %1 characters").arg(line.size());
        if (std::any_of(line.begin(), line.end(), isHidden))
            return QStringLiteral("hidden characters in the listing: ") + line;
    }
    return {};
}

// Waits for the resident size to fall under the limit; reports the figures.
bool residentSizeFallsBack(const char *what)
{
#ifdef NIMBREL_ASAN
    // AddressSanitizer holds freed memory in quarantine.
    Q_UNUSED(what);
    return true;
#else
    const qint64 peak = statusKiB("VmHWM");
    const bool fell = QTest::qWaitFor([] { return statusKiB("VmRSS") < residentLimitKiB; }, 60000);
    qInfo("%s: resident peak %lld MiB, now %lld MiB", what, peak / 1024, statusKiB("VmRSS") / 1024);
    return fell;
#endif
}

bool hasIdStartingWith(const QSet<QString> &ids, QStringView prefix)
{
    return std::any_of(ids.begin(), ids.end(), [prefix](const QString &id) {
        return id.startsWith(prefix, Qt::CaseInsensitive);
    });
}

} // namespace

class tst_HostileFeeds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void liveAnswers_data();
    void liveAnswers();
    void detailsAnswers_data();
    void detailsAnswers();
    void geolocationAnswers_data();
    void geolocationAnswers();
};

void tst_HostileFeeds::initTestCase()
{
    if (!QFile::exists(QStringLiteral("/proc/self/status")))
        QSKIP("needs /proc/self/status");
    QVERIFY(warmUp());
}

void tst_HostileFeeds::liveAnswers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("endpoints");
    QTest::addColumn<int>("crowdRecords");
    const QString live = QStringLiteral("adsb,zone");
    const auto row = [](const char *name, FaultKind kind, const QString &endpoints,
                        int crowd = 100000) {
        QTest::newRow(name) << int(kind) << endpoints << crowd;
    };
    row("huge numbers", FaultKind::hugeNumbers, live);
    row("megabyte texts", FaultKind::longTexts, live);
    row("invalid UTF-8 in one callsign", FaultKind::badUtf8, live);
    row("control, bidi and separator characters", FaultKind::controlText, live);
    row("positions off the Earth", FaultKind::offEarth, live);
    row("100,000 address-less zone records + 100,000 ADS-B", FaultKind::crowd, live);
    row("200,000 aircraft in one answer", FaultKind::crowd, QStringLiteral("adsb"), 200000);
    row("answers just under the size cap", FaultKind::nearCap, live);
}

void tst_HostileFeeds::liveAnswers()
{
    QFETCH(int, kind);
    QFETCH(QString, endpoints);
    QFETCH(int, crowdRecords);
    const auto hostile = FaultKind(kind);

    Rig rig;
    rig.timeouts = roomyTimeouts;
    rig.hostileSizes.crowdRecords = crowdRecords;
    QVERIFY(rig.serve({}));
    rig.makeViewModel(true);
    QTRY_COMPARE_WITH_TIMEOUT(rig.vm->feedStatus(), bothLive, 20000);
    // The aircraft well inside the circle: nearer the centre than anything a
    // hostile answer adds to fill the caps, and still inside after the polls.
    QSet<QString> healthy;
    for (const PositionedAircraft &p : rig.vm->visibleAircraft()) {
        if (p.distanceFromCenterMiles < rig.radiusMiles - 8)
            healthy.insert(p.id());
    }
    QVERIFY(healthy.size() >= 5);
    QVERIFY(!hasIdStartingWith(rig.trackedIDs(), u"BAD"));

    // Three polls of hostile answers: each one ends, the healthy part of
    // each answer is kept, nothing shown is long or unclean.
    const std::optional<FaultPlan> plan = faultPlan(endpoints, hostile);
    QVERIFY(plan);
    QVERIFY(rig.serve(*plan));
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(rig.poll(RadarScheduler::pollIntervalSeconds, pollWaitMs), "the poll never ended");
        QCOMPARE(rig.vm->feedStatus(), bothLive);
        QVERIFY2(rig.trackedIDs().contains(healthy), "healthy aircraft lost");
    }
    QVERIFY(!rig.vm->visibleAircraft().isEmpty());
    const QString shown = checkShownState(*rig.vm);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));

    const auto &tracked = rig.vm->kinematics().aircraftByID();
    const QSet<QString> ids = rig.trackedIDs();
    switch (hostile) {
    case FaultKind::hugeNumbers:
        // Numbers in members nobody reads cost nothing; an unreadable
        // latitude costs its record.
        QVERIFY(ids.contains(u"BAD001"_qs));
        QCOMPARE(tracked.value(u"BAD001"_qs).texts->callsign, u"BIG1"_qs);
        QVERIFY(!ids.contains(u"BAD003"_qs));
        break;
    case FaultKind::longTexts:
        QVERIFY(ids.contains(u"BAD001"_qs));
        QCOMPARE(tracked.value(u"BAD001"_qs).texts->callsign, QString(Feeds::maxCodeChars, u'L'));
        break;
    case FaultKind::controlText:
        QCOMPARE(tracked.value(u"BAD001"_qs).texts->callsign, u"UAL1"_qs);
        break;
    case FaultKind::offEarth:
        QVERIFY(!ids.contains(u"BAD001"_qs));
        QVERIFY(!ids.contains(u"BAD002"_qs));
        break;
    case FaultKind::crowd: {
        // The crowd fills the rim outside the circle: it counts against the
        // caps, the nearest (every healthy aircraft) are kept, none is shown.
        QVERIFY2(ids.size() > healthy.size() + 1000, "the crowd never reached the engine");
        QVERIFY(ids.size() <= rig.vm->kinematics().maxTrackedAircraft);
        QVERIFY(ids.size() <= Feeds::maxAircraftPerAnswer);
        for (const PositionedAircraft &p : rig.vm->visibleAircraft())
            QVERIFY2(!p.id().startsWith(u"ZQ") && !p.id().startsWith(u"FR-ZK"), qPrintable(p.id()));
        break;
    }
    default:
        break;
    }

    // The server recovers; past the stale limit only its real traffic is left.
    QVERIFY(rig.serve({}));
    QVERIFY(rig.poll(RadarScheduler::pollIntervalSeconds, pollWaitMs));
    QVERIFY(rig.poll(rig.vm->kinematics().staleTimeoutSeconds + 1, pollWaitMs));
    QCOMPARE(rig.vm->feedStatus(), bothLive);
    const QSet<QString> after = rig.trackedIDs();
    QVERIFY(!after.isEmpty());
    QVERIFY(!hasIdStartingWith(after, u"BAD") && !hasIdStartingWith(after, u"ZQ") &&
            !hasIdStartingWith(after, u"FR-ZK"));
    QCOMPARE(rig.lines.size(), 1);
    QVERIFY2(residentSizeFallsBack(QTest::currentDataTag()),
             "resident size above 300 MB a minute after the hostile answers");
}

void tst_HostileFeeds::detailsAnswers_data()
{
    QTest::addColumn<int>("kind");
    for (int k = transportFaultKindCount; k < faultKindCount; ++k)
        QTest::newRow(qPrintable(FaultPlan::faultKindName(FaultKind(k)))) << k;
}

void tst_HostileFeeds::detailsAnswers()
{
    QFETCH(int, kind);

    Rig rig;
    rig.timeouts = roomyTimeouts;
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

    // The details come, what they hold is bounded and clean, positions off
    // the Earth are not in the trail, and the live picture goes on.
    const std::optional<FaultPlan> plan = faultPlan(u"details"_qs, FaultKind(kind));
    QVERIFY(plan);
    QVERIFY(rig.serve(*plan));
    rig.vm->selectAircraft(followed);
    QTRY_VERIFY_WITH_TIMEOUT(rig.vm->followedDetails().has_value(), pollWaitMs);
    const FollowedFlightDetails details = *rig.vm->followedDetails();
    const QString bad = badText(textsOf(details), Feeds::maxNameChars);
    QVERIFY2(bad.isEmpty(), qPrintable(bad));
    QVERIFY(details.trail.size() <= Feeds::maxDetailsTrailPoints);
    for (const TrailPoint &point : details.trail)
        QVERIFY2(Feeds::isValidPosition(point.lat, point.lon), "trail point off the Earth");
    if (FaultKind(kind) == FaultKind::crowd)
        QCOMPARE(details.trail.size(), Feeds::maxDetailsTrailPoints);
    if (FaultKind(kind) == FaultKind::longTexts)
        QCOMPARE(details.airlineName.size(), Feeds::maxNameChars);
    if (FaultKind(kind) == FaultKind::controlText)
        QCOMPARE(details.airlineName, u"UAL1"_qs);

    const auto entry = rig.vm->followedPositionedAircraft();
    QVERIFY(entry);
    const auto card = FollowedCardContent::make(*entry, details, rig.vm->speedUnit());
    const QString badCard = badText(textsOf(card), Feeds::maxNameChars + 32);
    QVERIFY2(badCard.isEmpty(), qPrintable(badCard));

    QVERIFY(rig.poll(RadarScheduler::pollIntervalSeconds, pollWaitMs));
    QCOMPARE(rig.vm->feedStatus(), bothLive);
    QCOMPARE(rig.vm->followedAircraftID(), std::optional<QString>(followed));
    QVERIFY2(residentSizeFallsBack(QTest::currentDataTag()),
             "resident size above 300 MB a minute after the hostile answers");
}

void tst_HostileFeeds::geolocationAnswers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("located"); // whether the answers still place the machine
    for (int k = transportFaultKindCount; k < faultKindCount; ++k) {
        const auto kind = FaultKind(k);
        QTest::newRow(qPrintable(FaultPlan::faultKindName(kind)))
            << k << (kind != FaultKind::hugeNumbers && kind != FaultKind::offEarth);
    }
}

void tst_HostileFeeds::geolocationAnswers()
{
    QFETCH(int, kind);
    QFETCH(bool, located);

    // No centre on the command line: all three providers answer hostile.
    Rig rig;
    rig.timeouts = roomyTimeouts;
    const std::optional<FaultPlan> plan = faultPlan(u"geo"_qs, FaultKind(kind));
    QVERIFY(plan);
    QVERIFY(rig.serve(*plan));
    rig.makeViewModel(false);
    QTRY_COMPARE_WITH_TIMEOUT(rig.lines.size(), 1, pollWaitMs);

    // The start-up line and the location label are short and clean.
    const LocationPoint where = rig.vm->userLocation();
    const QString bad = badText({rig.lines.first(), where.label}, Feeds::maxNameChars * 2);
    QVERIFY2(bad.isEmpty(), qPrintable(bad));
    QVERIFY(Feeds::isValidPosition(where.lat, where.lon));
    if (located) {
        QCOMPARE(where.lat, seattleLat);
        QCOMPARE(where.lon, seattleLon);
    } else {
        QCOMPARE(where, Feeds::fallbackLocation());
    }
    if (FaultKind(kind) == FaultKind::controlText)
        QVERIFY2(where.label.startsWith(u"UAL1"_qs), qPrintable(where.label));

    // The live picture around it comes.
    QTRY_COMPARE_WITH_TIMEOUT(rig.vm->feedStatus(), bothLive, pollWaitMs);
    QVERIFY(!rig.trackedIDs().isEmpty());
    QVERIFY2(residentSizeFallsBack(QTest::currentDataTag()),
             "resident size above 300 MB a minute after the hostile answers");
}

QTEST_GUILESS_MAIN(tst_HostileFeeds)
#include "tst_hostilefeeds.moc"
