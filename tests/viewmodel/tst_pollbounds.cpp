// A poll that never ends, or that throws, never stops the polling.
#include "ViewModelHarness.h"

#include <QSignalSpy>
#include <QTest>
#include <new>
#include <stdexcept>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class tst_PollBounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The second poll never answers: once it is overdue the next timer firing
    // gives it up (cancelling the feed's request), removes the stale
    // aircraft, stops naming the sources and polls again; the late answer is
    // dropped.
    void overduePollIsAbandoned()
    {
        ViewModelHarness h;
        QCOMPARE(h.feed.live.size(), 1);
        const LiveAircraftObservation seen = testObservation(u"A1B2C3"_qs, 37.3394, -121.895, 5, 0);
        ManualFlightFeed::answer(*h.feed.live[0], LiveFeedResult{{seen}, u"ADS-B Live"_qs});
        settle();
        QCOMPARE(h.model->feedStatus(), u"ADS-B Live"_qs);
        QCOMPARE(h.model->visibleAircraft().size(), 1);

        h.clock.value += RadarScheduler::pollIntervalSeconds;
        h.scheduler.fire(RadarTimerKind::poll);
        QCOMPARE(h.feed.live.size(), 2);

        // Up to the limit the poll in flight is waited for.
        h.clock.value += RadarViewModel::pollTimeLimitSeconds - 0.1;
        h.scheduler.fire(RadarTimerKind::poll);
        QCOMPARE(h.feed.live.size(), 2);
        QVERIFY(h.model->isPolling());
        QCOMPARE(h.model->feedStatus(), u"ADS-B Live"_qs);

        QSignalSpy statusChanges(h.model.get(), &RadarViewModel::feedStatusChanged);
        h.clock.value += 0.2;
        h.scheduler.fire(RadarTimerKind::poll);
        QCOMPARE(h.feed.live.size(), 3);
        QVERIFY(h.model->isPolling());
        QCOMPARE(statusChanges.size(), 1);
        QCOMPARE(h.model->feedStatus(), u"Scanning..."_qs);
        QVERIFY(h.model->kinematics().aircraftByID().isEmpty()); // unreported for 30 s
        // The feed learns it was given up (its work stops), the new one runs.
        QVERIFY(h.feed.live[1]->isCanceled());
        QVERIFY(!h.feed.live[2]->isCanceled());

        // The abandoned poll's answer changes nothing; the current one counts.
        const LiveAircraftObservation late = testObservation(u"DEAD01"_qs, 37.3394, -121.895, 2, 0);
        ManualFlightFeed::answer(*h.feed.live[1], LiveFeedResult{{late}, u"ADS-B Live"_qs});
        settle();
        QVERIFY(h.model->kinematics().aircraftByID().isEmpty());
        QVERIFY(h.model->isPolling());
        ManualFlightFeed::answer(*h.feed.live[2], LiveFeedResult{{seen}, u"FR24 + ADS-B Live"_qs});
        settle();
        QVERIFY(!h.model->isPolling());
        QCOMPARE(h.model->feedStatus(), u"FR24 + ADS-B Live"_qs);
        QCOMPARE(h.model->visibleAircraft().size(), 1);
    }

    void failureInsideAContinuationIsReported_data()
    {
        QTest::addColumn<int>("where");
        QTest::addColumn<QString>("message");
        QTest::newRow("the request throws") << 0 << u"feed broke"_qs;
        QTest::newRow("applying the answer runs out of memory") << 1 << u"std::bad_alloc"_qs;
    }

    // The failure is reported, the guard is freed and the next poll runs.
    void failureInsideAContinuationIsReported()
    {
        QFETCH(int, where);
        QFETCH(QString, message);

        ViewModelHarness h;
        QSignalSpy failures(h.model.get(), &RadarViewModel::taskFailed);
        bool thrown = false;
        QObject::connect(h.model.get(), &RadarViewModel::feedStatusChanged, h.model.get(), [&] {
            if (where == 1 && !thrown) {
                thrown = true;
                throw std::bad_alloc();
            }
        });
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(u"nimbrel: a background task failed: "_qs + message));
        if (where == 0) {
            h.feed.live[0]->setException(std::make_exception_ptr(std::runtime_error("feed broke")));
            h.feed.live[0]->finish();
        } else {
            ManualFlightFeed::answer(*h.feed.live[0], LiveFeedResult{{}, u"Scanning..."_qs});
        }
        settle();
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.at(0).at(0).toString(), message);
        QVERIFY(!h.model->isPolling());

        h.scheduler.fire(RadarTimerKind::poll);
        QCOMPARE(h.feed.live.size(), 2);
        const LiveAircraftObservation o = testObservation(u"A1B2C3"_qs, 37.3394, -121.895, 5, 0);
        ManualFlightFeed::answer(*h.feed.live[1], LiveFeedResult{{o}, u"ADS-B Live"_qs});
        settle();
        QCOMPARE(h.model->feedStatus(), u"ADS-B Live"_qs);
        QCOMPARE(h.model->visibleAircraft().size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_PollBounds)
#include "tst_pollbounds.moc"
