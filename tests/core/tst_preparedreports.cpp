/*
 * Checks that ingesting a PreparedReports built on a worker thread from each poll's batch leaves a
 * RadarKinematicsEngine with the same aircraft table as ingesting the raw observation list, when
 * each PreparedReports is chained to the previous poll's one. sameAsPlainIngest drives two engines
 * side by side through six polls per data row. Each row's Change edits every batch, its Between
 * hook runs on both engines before each poll, and sameTables compares the tables after every poll.
 * marksOnlyUnchangedTexts checks textsAsBefore directly, expecting an entry to count as unchanged
 * only when it matches a numbered predecessor batch.
 */
#include "RadarKinematicsEngine.h"

#include <QTest>
#include <functional>
#include <future>

// A feed batch made ready for ingest on another thread, compared with the
// batch ingested before it: the engine ends up holding exactly what ingesting
// the plain reports gives, poll after poll, whatever changed in between.

namespace {

// Id of the aircraft the Change rows edit; poll always puts it first in the batch, which is what
// ofWatched relies on.
const QString watched = QStringLiteral("4CA1F2");

// Fills every text field and the fr24 id from n, so the four aircraft of a poll differ in all
// texts; the latitude starts 0.01 degree apart per n, e.g. n = 2 gives callsign RYR2 at latitude
// 40.02.
LiveAircraftObservation airliner(const QString &id, int n)
{
    LiveAircraftObservation o;
    o.id = id;
    o.fr24Id = QStringLiteral("3a4b%1").arg(n);
    o.lat = 40 + 0.01 * n;
    o.lon = -73;
    o.altitudeFt = 12000;
    o.groundSpeedKts = 300;
    o.trackDeg = 90;
    o.typeCode = QStringLiteral("B738");
    o.callsign = QStringLiteral("RYR%1").arg(n);
    o.flightNumber = QStringLiteral("FR%1").arg(n);
    o.registration = QStringLiteral("EI-D%1").arg(n);
    o.originIATA = QStringLiteral("DUB");
    o.destinationIATA = QStringLiteral("STN");
    o.airlineCode = QStringLiteral("RYR");
    o.squawk = QStringLiteral("2301");
    return o;
}

// One poll: the watched aircraft (changed by the row from the second poll
// on) among a few others that move on.
using Change = std::function<void(QList<LiveAircraftObservation> &, int poll)>;
// Between two polls, done to both engines alike.
using Between = std::function<void(RadarKinematicsEngine &, int poll)>;

// Builds poll n with the watched aircraft at index 0 and A00001 to A00003 after it, each shifted
// 0.02 degrees north per poll; e.g. in poll 3, aircraft 2 sits at 40 + 0.02 + 0.06 = 40.08.
QList<LiveAircraftObservation> poll(int n, const Change &change)
{
    QList<LiveAircraftObservation> batch;
    for (int i = 0; i < 4; ++i) {
        LiveAircraftObservation o =
            airliner(i == 0 ? watched : QStringLiteral("A0000%1").arg(i), i);
        o.lat += 0.02 * n;
        batch.append(o);
    }
    // Runs after the positions are set, so a row can move, add or remove reports.
    change(batch, n);
    return batch;
}

// Returns whichever report is first; after a row removes the watched aircraft this is another
// aircraft.
LiveAircraftObservation &ofWatched(QList<LiveAircraftObservation> &batch)
{
    return batch.first();
}

// Compares two engines' tables key by key and writes the first mismatch into *why, which must not
// be null.
bool sameTables(const RadarKinematicsEngine &a, const RadarKinematicsEngine &b, QString *why)
{
    const auto &ta = a.aircraftByID();
    const auto &tb = b.aircraftByID();
    // Checking the sizes first means the loop over ta alone proves both tables hold the same keys.
    if (ta.size() != tb.size()) {
        *why = QStringLiteral("%1 aircraft against %2").arg(ta.size()).arg(tb.size());
        return false;
    }
    for (auto it = ta.cbegin(); it != ta.cend(); ++it) {
        const auto other = tb.constFind(it.key());
        if (other == tb.cend()) {
            *why = it.key() + QStringLiteral(" missing");
            return false;
        }
        const SmoothedAircraft &x = it.value();
        const SmoothedAircraft &y = other.value();
        const AircraftTexts &tx = *x.texts;
        const AircraftTexts &ty = *y.texts;
        // QString equality treats a null and an empty string as equal, so null-ness is compared on
        // its own; the "empty against null" row depends on this.
        const bool sameNulls = tx.callsign.isNull() == ty.callsign.isNull() &&
                               tx.emergency.isNull() == ty.emergency.isNull();
        // Whichever field differs, the reason text shows only callsign and type.
        if (!(tx == ty) || !sameNulls || x.silhouette != y.silhouette || x.obsLat != y.obsLat ||
            x.obsAltFt != y.obsAltFt || x.lastPacketTime != y.lastPacketTime ||
            x.liveTrail != y.liveTrail) {
            *why = it.key() + QStringLiteral(" differs: callsign %1 / %2, type %3 / %4")
                                  .arg(tx.callsign, ty.callsign, tx.typeCode, ty.typeCode);
            return false;
        }
    }
    return true;
}

} // namespace

class tst_PreparedReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsPlainIngest_data();
    void sameAsPlainIngest();
    void marksOnlyUnchangedTexts();
};

// Each row pairs a Change applied to every poll's batch with a Between hook run on both engines
// before each poll.
void tst_PreparedReports::sameAsPlainIngest_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<Between>("between");
    const Between nothing = [](RadarKinematicsEngine &, int) {};

    // Baseline: from poll 2 on, each report's texts equal those of the batch before.
    QTest::newRow("nothing changes") << Change([](auto &, int) {}) << nothing;
    QTest::newRow("callsign changes once") << Change([](auto &b, int n) {
        if (n >= 2)
            ofWatched(b).callsign = QStringLiteral("NEW1");
    }) << nothing;
    // The watched callsign is ALT9 on odd polls and RYR0 on even ones, so every poll differs from
    // the one before.
    QTest::newRow("callsign changes back and forth") << Change([](auto &b, int n) {
        if (n % 2)
            ofWatched(b).callsign = QStringLiteral("ALT9");
    }) << nothing;
    // From poll 2 the callsign and squawk become null and fr24Id holds no value, since clear()
    // also leaves a null string.
    QTest::newRow("texts left out") << Change([](auto &b, int n) {
        if (n >= 2) {
            ofWatched(b).callsign.clear();
            ofWatched(b).fr24Id.reset();
            ofWatched(b).squawk = QString();
        }
    }) << nothing;
    // Odd polls give a null callsign and an empty emergency, even polls the reverse, so
    // consecutive batches are equal under QString == yet differ in null-ness.
    QTest::newRow("empty against null") << Change([](auto &b, int n) {
        ofWatched(b).callsign = n % 2 ? QString() : QStringLiteral("");
        ofWatched(b).emergency = n % 2 ? QStringLiteral("") : QString();
    }) << nothing;
    // The emergency appears on poll 2, repeats unchanged on poll 3 and is gone from poll 4.
    QTest::newRow("emergency starts, stays, ends") << Change([](auto &b, int n) {
        if (n == 2 || n == 3)
            ofWatched(b).emergency = QStringLiteral("general");
    }) << nothing;
    // The type code changes on poll 2 and again on poll 3, then stays empty while an ADS-B
    // category is sent instead.
    QTest::newRow("type becomes generic, then left out") << Change([](auto &b, int n) {
        if (n == 2)
            ofWatched(b).typeCode = QStringLiteral("ACFT");
        if (n >= 3) {
            ofWatched(b).typeCode.clear();
            ofWatched(b).adsbCategory = QStringLiteral("A7");
        }
    }) << nothing;
    // The callsign carries control characters and ends in the poll's parity digit, so polls 2 to 6
    // each differ from the one before; both engines must filter it alike.
    QTest::newRow("control characters filtered") << Change([](auto &b, int n) {
        if (n >= 2)
            ofWatched(b).callsign = QStringLiteral("RY\u202eR\u0007") + QString::number(n % 2);
    }) << nothing;
    // A second report for the watched id, with callsign TWICE0 on poll 1, TWICE1 on polls 2 and 3,
    // TWICE2 on 4 and 5, TWICE3 on 6; both engines must settle the duplicate the same way.
    QTest::newRow("reported twice in a batch") << Change([](auto &b, int n) {
        LiveAircraftObservation again = ofWatched(b);
        again.callsign = QStringLiteral("TWICE%1").arg(n / 2);
        b.append(again);
    }) << nothing;
    // Poll 3 brings the aircraft back with a new callsign, so its texts meet a previous batch that
    // lacked it.
    QTest::newRow("absent from a poll") << Change([](auto &b, int n) {
        if (n == 2)
            b.removeFirst();
        if (n == 3)
            ofWatched(b).callsign = QStringLiteral("BACK");
    }) << nothing;
    // Both engines receive the same model name before poll 3, and the following unchanged batches
    // must leave them alike.
    QTest::newRow("details between polls")
        << Change([](auto &, int) {}) << Between([](RadarKinematicsEngine &e, int n) {
               if (n == 3) // after two polls
                   e.enrichMetadata(watched, QStringLiteral("Boeing 737-8AS"), {}, {});
           });
    // The cap of 3 is set before every poll; on the other polls latitude 40 puts the watched
    // aircraft back nearest the centre (40, -73).
    QTest::newRow("more than the table holds") << Change([](auto &b, int n) {
        // The watched aircraft is the farthest: dropped at the second poll.
        ofWatched(b).lat = n == 2 ? 60 : 40;
    }) << Between([](RadarKinematicsEngine &e, int) { e.maxTrackedAircraft = 3; });
}

// Six polls 2.5 seconds apart from 102.5, centred on (40, -73); poll n's PreparedReports gets
// serial n and the previous PreparedReports, so poll 1 starts the chain with none.
void tst_PreparedReports::sameAsPlainIngest()
{
    QFETCH(Change, change);
    QFETCH(Between, between);

    RadarKinematicsEngine plain;
    RadarKinematicsEngine prepared;
    // Keeps the previous poll's PreparedReports alive for the next one to compare against.
    std::shared_ptr<const PreparedReports> last;
    for (int n = 1; n <= 6; ++n) {
        between(plain, n);
        between(prepared, n);
        const QList<LiveAircraftObservation> batch = poll(n, change);
        const double now = 100.0 + 2.5 * n;
        plain.ingest(batch, now, 40, -73);
        // Made on another thread, as the poll does.
        last = std::async(std::launch::async, [&batch, before = last, n] {
                   return std::make_shared<const PreparedReports>(batch, before.get(), quint64(n));
               }).get();
        prepared.ingest(*last, now, 40, -73);
        QString why;
        QVERIFY2(sameTables(plain, prepared, &why),
                 qPrintable(QStringLiteral("poll %1: %2").arg(n).arg(why)));
    }
}

// Polls 1 and 2 differ only in latitude; entries 1 to 3 of the second then get a new callsign, no
// fr24 id and a new id, leaving only entry 0 unchanged.
void tst_PreparedReports::marksOnlyUnchangedTexts()
{
    const Change none = [](auto &, int) {};
    const QList<LiveAircraftObservation> first = poll(1, none);
    QList<LiveAircraftObservation> second = poll(2, none);
    second[1].callsign = QStringLiteral("OTHER");
    second[2].fr24Id.reset();
    second[3].id = QStringLiteral("NEWONE");

    const PreparedReports before(first, nullptr, 1);
    for (qsizetype i = 0; i < before.size(); ++i)
        QVERIFY(!before.textsAsBefore(i)); // nothing to compare with

    // Serial 2 with before as predecessor; previousSerial reports before's serial.
    const PreparedReports after(second, &before, 2);
    QCOMPARE(after.previousSerial(), quint64(1));
    QVERIFY(after.textsAsBefore(0));  // moved only
    QVERIFY(!after.textsAsBefore(1)); // new callsign
    QVERIFY(!after.textsAsBefore(2)); // fr24 id left out
    QVERIFY(!after.textsAsBefore(3)); // not in the batch before

    // A batch without a serial is never the one before.
    const PreparedReports unnumbered(first, nullptr, 0);
    // Although its batch is identical, the predecessor's serial 0 makes every entry count as
    // changed.
    const PreparedReports next(first, &unnumbered, 3);
    for (qsizetype i = 0; i < next.size(); ++i)
        QVERIFY(!next.textsAsBefore(i));
}

QTEST_GUILESS_MAIN(tst_PreparedReports)
#include "tst_preparedreports.moc"
