// Moving the view model's centre: location queries and going back to the
// user's own location.

#include "ViewModelScenario.h"

#include <QSignalSpy>
#include <QTest>

// Tests for moving the view model's centre; each test slot builds its own Harness, so nothing but
// the loaded airports carries over between them.
class tst_ViewModelCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void locationQuery_data();
    void locationQuery();
    void centreChangeClearsEngineAndFollowing();
    void centreChangeWhilePolling();
    void resetToMyLocation();

private:
    // Kept as a member so the directory handed to loadTestAirports lives as long as the test
    // object, past initTestCase.
    QTemporaryDir m_dir;
};

void tst_ViewModelCenter::initTestCase()
{
    // Runs once before all slots; the rows and tests below expect SFO, SJC and XNC to resolve,
    // which depends on this loading.
    loadTestAirports(m_dir);
}

// Rows with moves false must be rejected, and their lat, lon and label are then never compared.
// Bounds are inclusive (-90, 180 passes, 95 fails); a blank may stand for the comma only when
// exactly two numbers remain (1 2 3 fails); a trailing comma is tolerated but an empty middle
// piece is not; the label prints four decimals, so 40.5 becomes 40.5000.
void tst_ViewModelCenter::locationQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("label");

    QTest::newRow("blank") << u"  \t\n "_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("pair") << u"40.5,-73.25"_qs << true << 40.5 << -73.25 << u"40.5000, -73.2500"_qs;
    QTest::newRow("pair with blanks")
        << u"\n 40.5 ,\t-73.25 \n"_qs << true << 40.5 << -73.25 << u"40.5000, -73.2500"_qs;
    QTest::newRow("trailing comma")
        << u"10,20,"_qs << true << 10.0 << 20.0 << u"10.0000, 20.0000"_qs;
    QTest::newRow("pair with a blank for the comma")
        << u"48.8566 2.3522"_qs << true << 48.8566 << 2.3522 << u"48.8566, 2.3522"_qs;
    QTest::newRow("pair with blanks and a tab for the comma")
        << u" -33.9  \t151.25 "_qs << true << -33.9 << 151.25 << u"-33.9000, 151.2500"_qs;
    QTest::newRow("three numbers with blanks") << u"1 2 3"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("blank-separated pair beyond 90")
        << u"95 10"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("edges") << u"-90, 180"_qs << true << -90.0 << 180.0 << u"-90.0000, 180.0000"_qs;
    QTest::newRow("latitude beyond 90") << u"95, 10"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("longitude beyond 180") << u"10, 200"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("three pieces") << u"1, 2, 3"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("blank middle piece") << u"37.6, ,-122"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("not a number") << u"nan, 10"_qs << false << 0.0 << 0.0 << QString();
    QTest::newRow("degree signs") << u"37.6°, -122°"_qs << false << 0.0 << 0.0 << QString();
    // Codes match regardless of case and after trimming; the four-letter KSJC resolves to SJC, and
    // an airport with no city is labelled by its name with the code in brackets.
    QTest::newRow("code with city")
        << u"sfo"_qs << true << 37.6188 << -122.375 << u"San Francisco \u00B7 SFO"_qs;
    QTest::newRow("indicator") << u" KSJC "_qs << true << 37.3626 << -121.929
                               << u"San Jose \u00B7 SJC"_qs;
    QTest::newRow("code without city")
        << u"XNC"_qs << true << 36.5 << -120.5 << u"Nocity Field (XNC)"_qs;
    QTest::newRow("unknown place") << u"Atlantis"_qs << false << 0.0 << 0.0 << QString();
}

void tst_ViewModelCenter::locationQuery()
{
    QFETCH(QString, query);
    QFETCH(bool, moves);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, label);

    Harness h;
    h.start();
    // Input text and editing flag are set first so a rejected query can be shown to leave both as
    // they were.
    h.vm->setLocationInput(query);
    h.vm->setIsEditingLocation(true);
    const LocationPoint before = h.vm->userLocation();
    QSignalSpy location(h.vm.get(), &RadarViewModel::userLocationChanged);

    h.vm->applyLocationQuery(query);
    QCOMPARE(h.vm->locationInput(), query); // never changed here
    // On rejection there is no userLocationChanged, the centre stays the same, editing stays on,
    // and only the one live request made by start exists.
    if (!moves) {
        QCOMPARE(location.count(), 0);
        QCOMPARE(h.vm->userLocation(), before);
        QVERIFY(h.vm->isEditingLocation());
        QCOMPARE(h.feed.live.size(), 1);
        return;
    }
    // On success the centre takes the query's label and editing ends. Exactly one new live request
    // goes out at the new coordinates, at index 1 after start's request.
    QCOMPARE(h.vm->userLocation(), (LocationPoint{lat, lon, label}));
    QVERIFY(!h.vm->isEditingLocation());
    QCOMPARE(h.feed.live.size(), 2);
    QCOMPARE(h.feed.live[1].lat, lat);
    QCOMPARE(h.feed.live[1].lon, lon);
}

// Moving the centre drops every tracked aircraft, the followed aircraft, its details and the
// camera lock. It recomputes nearby airports once, and near 37.62, -122.38 only SFO is listed.
void tst_ViewModelCenter::centreChangeClearsEngineAndFollowing()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    h.feed.answerDetails(0, detailsFor(u"Airbus A320-232"_qs, u"SJC"_qs, u"LAX"_qs));
    h.vm->setLockCameraToFollowed(true);
    QVERIFY(h.vm->followedDetails());

    QSignalSpy airports(h.vm.get(), &RadarViewModel::nearbyAirportsChanged);
    h.vm->applyLocationQuery(u"37.62, -122.38"_qs);
    QVERIFY(h.vm->kinematics().aircraftByID().isEmpty());
    QVERIFY(h.vm->visibleAircraft().isEmpty());
    QVERIFY(!h.vm->followedAircraftID());
    QVERIFY(!h.vm->followedDetails());
    QVERIFY(!h.vm->lockCameraToFollowed());
    QCOMPARE(airports.count(), 1);
    QCOMPARE(h.vm->nearbyAirports().size(), 1);
    QCOMPARE(h.vm->nearbyAirports()[0].airport.code, u"SFO"_qs);
    QCOMPARE(h.feed.live.size(), 2);
}

// The fired poll leaves live request 1 outstanding when the centre moves.
void tst_ViewModelCenter::centreChangeWhilePolling()
{
    Harness h;
    h.start(twoAircraft);
    h.scheduler.fire(RadarTimerKind::poll);
    QCOMPARE(h.feed.live.size(), 2);

    // Far away: the immediate poll is skipped, the old answer still ingested.
    h.vm->applyLocationQuery(u"51.47, -0.45"_qs);
    QCOMPARE(h.feed.live.size(), 2);
    QVERIFY(h.vm->kinematics().aircraftByID().isEmpty());
    // The answer to the poll sent before the move is still ingested, so both aircraft are in the
    // engine, yet neither is visible around the new centre.
    h.feed.answerLive(1, twoAircraft);
    QCOMPARE(h.vm->kinematics().aircraftByID().size(), 2);
    QVERIFY(h.vm->visibleAircraft().isEmpty()); // outside the new circle
    // The next scheduled poll asks at the new centre.
    h.scheduler.fire(RadarTimerKind::poll);
    QCOMPARE(h.feed.live.size(), 3);
    QCOMPARE(h.feed.live[2].lat, 51.47);
}

// Going back to the user's own location is asynchronous: until the location answer arrives, only
// the status and one location request change.
void tst_ViewModelCenter::resetToMyLocation()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    const auto details = detailsFor(u"Airbus A320-232"_qs, u"SJC"_qs, u"LAX"_qs);
    h.feed.answerDetails(0, details);
    h.vm->setLockCameraToFollowed(true);
    h.vm->setIsEditingLocation(true);

    h.vm->resetToMyLocation();
    QCOMPARE(h.vm->feedStatus(), u"Locating..."_qs);
    QCOMPARE(h.feed.locations.size(), 1);
    QVERIFY(h.vm->lockCameraToFollowed()); // nothing else changes before the answer

    const LocationPoint here{37.6, -122.3, u"Millbrae, California"_qs};
    h.feed.answerLocation(0, here);
    // Unlike applyLocationQuery, this answer keeps the followed aircraft, its details and the
    // editing flag. It still clears the engine and the lock and polls at the new centre.
    QCOMPARE(h.vm->userLocation(), here);
    QVERIFY(!h.vm->lockCameraToFollowed());
    QVERIFY(h.vm->kinematics().aircraftByID().isEmpty());
    QCOMPARE(h.vm->followedAircraftID(), OptString(u"A1B2C3"_qs));
    QCOMPARE(h.vm->followedDetails(), std::optional(details));
    QVERIFY(h.vm->isEditingLocation());
    QCOMPARE(h.vm->nearbyAirports().first().airport.code, u"SFO"_qs); // nearest the new centre
    QCOMPARE(h.feed.live.size(), 2);
    QCOMPARE(h.feed.live[1].lat, 37.6);
    // The status stays Locating... until a live answer supplies its source text.
    QCOMPARE(h.vm->feedStatus(), u"Locating..."_qs);
    h.feed.answerLive(1, twoAircraft, u"ADS-B"_qs);
    QCOMPARE(h.vm->feedStatus(), u"ADS-B"_qs);
    QVERIFY(h.vm->followedPositionedAircraft()); // shows again once reported
}

QTEST_GUILESS_MAIN(tst_ViewModelCenter)
#include "tst_viewmodelcenter.moc"
