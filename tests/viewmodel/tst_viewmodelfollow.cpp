// Following an aircraft: selection, its detail fetches and their late answers.

#include "ViewModelScenario.h"

#include <QSignalSpy>
#include <QTest>

// Tests for following an aircraft. Throughout, a detail answer counts only if it belongs to the
// latest selection still in force.
class tst_ViewModelFollow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void selectionLateAnswers_data();
    void selectionLateAnswers();
    void detailsAfterUnfollowAreDropped();
    void detailsAfterCentreChangeAreDropped();
    void reselectingRefetches();
    void selectionWithoutDetailKey();
    void selectNothingWhenNothingFollowed();
    void selectUntrackedSwitchesLockOff();

private:
    // Kept for the object's lifetime so the loaded airports stay available to every slot.
    QTemporaryDir m_dir;
};

void tst_ViewModelFollow::initTestCase()
{
    loadTestAirports(m_dir);
}

// Runs the two-selection test with both orders of detail answers.
void tst_ViewModelFollow::selectionLateAnswers_data()
{
    QTest::addColumn<bool>("firstAnswersLast");
    QTest::newRow("A answers after B") << true;
    QTest::newRow("A answers before B") << false;
}

void tst_ViewModelFollow::selectionLateAnswers()
{
    QFETCH(bool, firstAnswersLast);
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    h.vm->selectAircraft(u"D4E5F6"_qs);
    // Selecting A then B issues one detail fetch each, keyed by the aircraft's detail ids fa and
    // fb.
    QCOMPARE(h.feed.details.size(), 2);
    QCOMPARE(h.feed.details[0].fr24Id, u"fa"_qs);
    QCOMPARE(h.feed.details[1].fr24Id, u"fb"_qs);

    const auto a = detailsFor(u"Boeing 737-800"_qs, u"SEA"_qs, u"SJC"_qs);
    const auto b = detailsFor(u"Airbus A321neo"_qs, u"SJC"_qs, u"JFK"_qs);
    if (firstAnswersLast) {
        h.feed.answerDetails(1, b);
        h.feed.answerDetails(0, a);
    } else {
        h.feed.answerDetails(0, a);
        // A's answer alone fills nothing, since B is already followed.
        QVERIFY(!h.vm->followedDetails());
        h.feed.answerDetails(1, b);
    }
    QCOMPARE(h.vm->followedAircraftID(), OptString(u"D4E5F6"_qs));
    QCOMPARE(h.vm->followedDetails(), std::optional(b));
    // The engine's record of B is enriched; A's is untouched.
    QCOMPARE(h.tracked(u"D4E5F6"_qs)->texts->modelName, u"Airbus A321neo"_qs);
    QCOMPARE(h.tracked(u"D4E5F6"_qs)->texts->originIATA, u"SJC"_qs);
    QCOMPARE(h.tracked(u"D4E5F6"_qs)->texts->destinationIATA, u"JFK"_qs);
    // A's record never takes the model name from A's answer, which arrived for a selection no
    // longer in force.
    QVERIFY(h.tracked(u"A1B2C3"_qs)->texts->modelName != u"Boeing 737-800"_qs);
}

// Selecting nothing clears the followed ID and switches the lock off. The fetch already sent for A
// then answers without emitting followedDetailsChanged.
void tst_ViewModelFollow::detailsAfterUnfollowAreDropped()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    h.vm->setLockCameraToFollowed(true);
    h.vm->selectAircraft(std::nullopt);
    QVERIFY(!h.vm->followedAircraftID());
    QVERIFY(!h.vm->lockCameraToFollowed());
    QSignalSpy details(h.vm.get(), &RadarViewModel::followedDetailsChanged);
    h.feed.answerDetails(0, detailsFor(u"Boeing 737-800"_qs, u"SEA"_qs, u"SJC"_qs));
    QCOMPARE(details.count(), 0);
    QVERIFY(!h.vm->followedDetails());
}

void tst_ViewModelFollow::detailsAfterCentreChangeAreDropped()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    // A change of centre does not cancel the fetch; its answer finds nobody followed.
    h.vm->applyLocationQuery(u"SFO"_qs);
    QVERIFY(!h.feed.details[0].promise->future().isCanceled());
    h.feed.answerDetails(0, detailsFor(u"Boeing 737-800"_qs, u"SEA"_qs, u"SJC"_qs));
    QVERIFY(!h.vm->followedDetails());
}

// Every selection, even of the aircraft already followed, clears the details and starts a fresh
// fetch, and only the newest fetch's answer is accepted.
void tst_ViewModelFollow::reselectingRefetches()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    const auto first = detailsFor(u"Old"_qs, u"AAA"_qs, u"BBB"_qs);
    h.feed.answerDetails(0, first);
    QCOMPARE(h.vm->followedDetails(), std::optional(first));

    h.vm->selectAircraft(u"A1B2C3"_qs); // again: details cleared and fetched anew
    QVERIFY(!h.vm->followedDetails());
    QCOMPARE(h.feed.details.size(), 2);
    h.vm->selectAircraft(u"A1B2C3"_qs);
    QCOMPARE(h.feed.details.size(), 3);
    // The second fetch answers late, after a newer selection of the same aircraft.
    h.feed.answerDetails(1, detailsFor(u"Stale"_qs, u"CCC"_qs, u"DDD"_qs));
    QVERIFY(!h.vm->followedDetails());
    // A fetch that yields nothing leaves the details empty.
    h.feed.answerDetails(2, std::nullopt);
    QVERIFY(!h.vm->followedDetails());
}

// An empty or absent detail key means no fetch is made. The aircraft is still followed and, being
// tracked, keeps the lock on.
void tst_ViewModelFollow::selectionWithoutDetailKey()
{
    Harness h;
    h.start({observation(u"C0FFEE"_qs, 37.35, -121.9, u""_qs),
             observation(u"BEEF01"_qs, 37.36, -121.9, std::nullopt)});
    h.vm->setLockCameraToFollowed(true);
    for (const QString &id : {u"C0FFEE"_qs, u"BEEF01"_qs}) {
        h.vm->selectAircraft(id);
        QCOMPARE(h.vm->followedAircraftID(), OptString(id));
        QVERIFY(!h.vm->followedDetails());
        QVERIFY(h.vm->lockCameraToFollowed());
    }
    QVERIFY(h.feed.details.isEmpty());
}

// With nothing followed, selecting nothing does nothing: none of the three signals fire and the
// lock stays on.
void tst_ViewModelFollow::selectNothingWhenNothingFollowed()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->setLockCameraToFollowed(true);
    QSignalSpy followed(h.vm.get(), &RadarViewModel::followedAircraftIDChanged);
    QSignalSpy details(h.vm.get(), &RadarViewModel::followedDetailsChanged);
    QSignalSpy lock(h.vm.get(), &RadarViewModel::lockCameraToFollowedChanged);
    h.vm->selectAircraft(std::nullopt);
    QCOMPARE(followed.count() + details.count() + lock.count(), 0);
    QVERIFY(h.vm->lockCameraToFollowed());
}

// An ID the engine does not track is still recorded as followed. The lock goes off, no fetch is
// made and there is no positioned aircraft to show.
void tst_ViewModelFollow::selectUntrackedSwitchesLockOff()
{
    Harness h;
    h.start(twoAircraft);
    h.vm->setLockCameraToFollowed(true);
    h.vm->selectAircraft(u"ABSENT"_qs);
    QCOMPARE(h.vm->followedAircraftID(), OptString(u"ABSENT"_qs));
    QVERIFY(!h.vm->lockCameraToFollowed());
    QVERIFY(h.feed.details.isEmpty());
    QVERIFY(!h.vm->followedPositionedAircraft());
}

QTEST_GUILESS_MAIN(tst_ViewModelFollow)
#include "tst_viewmodelfollow.moc"
