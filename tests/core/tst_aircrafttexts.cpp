#include "RadarKinematicsEngine.h"

#include <QTest>
#include <functional>

// A record's texts live in one block shared by every copy of the record: the
// views' per-frame copies cost a pointer, and a report that changes a text
// gives the engine's record a new block while held copies keep what they read.

namespace {

LiveAircraftObservation airliner()
{
    LiveAircraftObservation o;
    o.id = QStringLiteral("4CA1F2");
    o.fr24Id = QStringLiteral("3a4b5c");
    o.lat = 40;
    o.lon = -73;
    o.altitudeFt = 12000;
    o.groundSpeedKts = 300;
    o.typeCode = QStringLiteral("B738");
    o.callsign = QStringLiteral("RYR12");
    o.flightNumber = QStringLiteral("FR12");
    o.registration = QStringLiteral("EI-DCL");
    o.originIATA = QStringLiteral("DUB");
    o.destinationIATA = QStringLiteral("STN");
    o.airlineCode = QStringLiteral("RYR");
    o.squawk = QStringLiteral("2301");
    return o;
}

using Change = std::function<void(LiveAircraftObservation &)>;
using Check = std::function<bool(const AircraftTexts &)>;

} // namespace

class tst_AircraftTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondReport_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("newBlock");
        QTest::addColumn<Check>("check");

        QTest::newRow("the same texts")
            << Change([](LiveAircraftObservation &) {}) << false
            << Check([](const AircraftTexts &t) { return t.callsign == u"RYR12"; });
        QTest::newRow("texts left out") << Change([](LiveAircraftObservation &o) {
            o.fr24Id.reset();
            o.callsign.clear();
            o.flightNumber.clear();
            o.registration.clear();
            o.squawk.clear();
        }) << false << Check([](const AircraftTexts &t) {
            return t.callsign == u"RYR12" && t.registration == u"EI-DCL" && t.squawk == u"2301" &&
                   t.fr24Id == QStringLiteral("3a4b5c");
        });
        QTest::newRow("a new callsign")
            << Change([](LiveAircraftObservation &o) { o.callsign = QStringLiteral("RYR12A"); })
            << true << Check([](const AircraftTexts &t) { return t.callsign == u"RYR12A"; });
        QTest::newRow("a new squawk")
            << Change([](LiveAircraftObservation &o) { o.squawk = QStringLiteral("7700"); }) << true
            << Check([](const AircraftTexts &t) { return t.squawk == u"7700"; });
        QTest::newRow("an emergency")
            << Change([](LiveAircraftObservation &o) { o.emergency = QStringLiteral("general"); })
            << true << Check([](const AircraftTexts &t) { return t.emergency == u"general"; });
        QTest::newRow("another type")
            << Change([](LiveAircraftObservation &o) { o.typeCode = QStringLiteral("A320"); })
            << true << Check([](const AircraftTexts &t) {
                   return t.typeCode == u"A320" && t.modelName.startsWith(u"Airbus");
               });
        QTest::newRow("another flight id")
            << Change([](LiveAircraftObservation &o) { o.fr24Id = QStringLiteral("3a4b5d"); })
            << true
            << Check([](const AircraftTexts &t) { return t.fr24Id == QStringLiteral("3a4b5d"); });
    }

    // What a view holds from the last frame reads the texts it was made with.
    void secondReport()
    {
        QFETCH(Change, change);
        QFETCH(bool, newBlock);
        QFETCH(Check, check);

        RadarKinematicsEngine engine;
        LiveAircraftObservation o = airliner();
        engine.ingest({o}, 0);
        const AircraftState held = engine.aircraftByID().value(o.id);
        const AircraftTexts before = *held.texts;

        change(o);
        o.lat += 0.01;
        engine.ingest({o}, 2.6);
        const SmoothedAircraft &now = *engine.aircraftByID().cbegin();
        QCOMPARE(now.texts != held.texts, newBlock);
        QVERIFY(check(*now.texts));
        QVERIFY(*held.texts == before);
        QCOMPARE(now.obsLat, o.lat); // the measures move on either way
    }

    // A report that ends the emergency ends it in a new block; the old one
    // still names it for whoever holds it.
    void emergencyEnds()
    {
        RadarKinematicsEngine engine;
        LiveAircraftObservation o = airliner();
        o.emergency = QStringLiteral("nordo");
        engine.ingest({o}, 0);
        const AircraftState held = engine.aircraftByID().value(o.id);
        o.emergency.clear();
        engine.ingest({o}, 2.6);
        QVERIFY(engine.aircraftByID().value(o.id).texts->emergency.isEmpty());
        QCOMPARE(held.texts->emergency, QStringLiteral("nordo"));
    }

    // Followed-flight details: the same texts again keep the block.
    void enrichMetadata()
    {
        RadarKinematicsEngine engine;
        const LiveAircraftObservation o = airliner();
        engine.ingest({o}, 0);
        engine.enrichMetadata(o.id, QStringLiteral("Boeing 737-8AS"), QStringLiteral("DUB"),
                              QString());
        const AircraftState held = engine.aircraftByID().value(o.id);
        QCOMPARE(held.texts->modelName, QStringLiteral("Boeing 737-8AS"));

        engine.enrichMetadata(o.id, QStringLiteral("Boeing 737-8AS"), QString(), QString());
        QVERIFY(engine.aircraftByID().value(o.id).texts == held.texts);

        engine.enrichMetadata(o.id, QString(), QString(), QStringLiteral("BVA"));
        const AircraftState now = engine.aircraftByID().value(o.id);
        QVERIFY(now.texts != held.texts);
        QCOMPARE(now.texts->destinationIATA, QStringLiteral("BVA"));
        QCOMPARE(now.texts->modelName, QStringLiteral("Boeing 737-8AS"));
        QCOMPARE(held.texts->destinationIATA, QStringLiteral("STN"));
    }

    // Writing copies a shared block first and never touches the one every
    // new record starts from; a block a record holds alone is written in place.
    void editTexts()
    {
        AircraftState a;
        QVERIFY(a.texts == AircraftTexts::none());
        a.editTexts().callsign = QStringLiteral("ABC1");
        QVERIFY(AircraftTexts::none()->callsign.isEmpty());

        AircraftState b = a;
        QVERIFY(b.texts == a.texts);
        b.editTexts().callsign = QStringLiteral("XYZ9");
        QCOMPARE(a.texts->callsign, QStringLiteral("ABC1"));
        QCOMPARE(b.texts->callsign, QStringLiteral("XYZ9"));

        const AircraftTexts *own = b.texts.get();
        b.editTexts().squawk = QStringLiteral("7000");
        QCOMPARE(b.texts.get(), own);
        QCOMPARE(b.id(), b.texts->id);
    }

    // A poll that changes no text leaves every block as it was, however many
    // aircraft: copies of last frame's states still share them.
    void unchangedPollKeepsEveryBlock()
    {
        RadarKinematicsEngine engine;
        QList<LiveAircraftObservation> batch;
        for (int i = 0; i < 1500; ++i) {
            LiveAircraftObservation o = airliner();
            o.id = QString::number(0xA00000 + i, 16).toUpper();
            o.callsign = QStringLiteral("TST%1").arg(i);
            o.lat += i * 0.001;
            batch.append(o);
        }
        engine.ingest(batch, 0);
        QList<AircraftState> held;
        for (const SmoothedAircraft &a : engine.aircraftByID())
            held.append(a);
        for (LiveAircraftObservation &o : batch)
            o.lat += 0.01;
        engine.ingest(batch, 2.6);
        QCOMPARE(engine.aircraftByID().size(), held.size());
        for (const AircraftState &h : std::as_const(held)) {
            const auto it = engine.aircraftByID().constFind(h.id());
            QVERIFY(it != engine.aircraftByID().cend());
            QVERIFY2(it->texts == h.texts, qPrintable(h.id()));
            QVERIFY(it->obsLat != h.obsLat);
        }
    }
};

QTEST_APPLESS_MAIN(tst_AircraftTexts)
#include "tst_aircrafttexts.moc"
