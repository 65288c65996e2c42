#include "RadarScheduler.h"

#include <QTest>
#include <memory>

// The real timers: a repeating timer keeps its rate although QTimer counts in
// whole milliseconds, skips the deadlines a late firing has missed, and may
// be stopped or destroyed from its own callback.
class tst_RadarScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waitsAddUpToTheInterval_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("firings");
        QTest::addColumn<qint64>("expectedMs"); // where the last firing is due
        QTest::newRow("frame, one second")
            << RadarScheduler::frameIntervalSeconds << 60 << qint64(1000);
        QTest::newRow("frame, one minute")
            << RadarScheduler::frameIntervalSeconds << 3600 << qint64(60000);
        QTest::newRow("poll") << RadarScheduler::pollIntervalSeconds << 10 << qint64(26000);
    }
    void waitsAddUpToTheInterval()
    {
        QFETCH(double, seconds);
        QFETCH(int, firings);
        QFETCH(qint64, expectedMs);
        const auto intervalNs = qint64(std::llround(seconds * 1e9));
        const auto intervalMs = double(intervalNs) / 1e6;
        qint64 fired = 0;
        qint64 elapsedNs = 0; // each firing exactly when its wait ends
        for (int i = 0; i < firings; ++i) {
            const int wait = QtRadarScheduler::nextWaitMs(elapsedNs, intervalNs, fired);
            // Never more than half a millisecond from the interval's own rate.
            QVERIFY2(std::abs(double(elapsedNs) / 1e6 + wait - (i + 1) * intervalMs) <= 0.5,
                     qPrintable(QString::number(i)));
            elapsedNs += qint64(wait) * 1'000'000;
        }
        QCOMPARE(fired, qint64(firings));
        QVERIFY(std::abs(elapsedNs / 1'000'000 - expectedMs) <= 1);
    }

    void lateFiringSkipsMissedDeadlines()
    {
        const auto intervalNs = qint64(std::llround(RadarScheduler::frameIntervalSeconds * 1e9));
        qint64 fired = 1; // the first deadline (16.67 ms) has fired
        // Held up until 70 ms: 33.3 and 50 ms are gone, the next is 83.3 ms.
        QCOMPARE(QtRadarScheduler::nextWaitMs(70'000'000, intervalNs, fired), 13);
        QCOMPARE(fired, qint64(5));
        // Fired half a millisecond early (83.0 ms): the next is 100 ms, not 83.3 ms again.
        QCOMPARE(QtRadarScheduler::nextWaitMs(83'000'000, intervalNs, fired), 17);
        QCOMPARE(fired, qint64(6));
    }

    void repeatingTimerRunsUntilStoppedFromItsCallback()
    {
        QtRadarScheduler scheduler;
        int calls = 0;
        bool activeInCallback = false;
        std::unique_ptr<RadarTimer> timer;
        timer = scheduler.createTimer(RadarTimerKind::frame, [&] {
            activeInCallback = timer->isActive();
            if (++calls == 3)
                timer->stop();
        });
        QVERIFY(!timer->isActive());
        timer->start();
        QVERIFY(timer->isActive());
        QTRY_COMPARE(calls, 3);
        QVERIFY(activeInCallback); // armed again before the callback ran
        QVERIFY(!timer->isActive());
        QTest::qWait(100);
        QCOMPARE(calls, 3);
    }

    void timerDestroyedByItsCallbackFiresNoMore()
    {
        QtRadarScheduler scheduler;
        int calls = 0;
        std::unique_ptr<RadarTimer> timer;
        timer = scheduler.createTimer(RadarTimerKind::frame, [&] {
            ++calls;
            timer.reset();
        });
        timer->start();
        QTRY_VERIFY(!timer);
        QTest::qWait(100);
        QCOMPARE(calls, 1);
    }

    void debounceFiresOnceAfterTheLastStart()
    {
        QtRadarScheduler scheduler;
        int calls = 0;
        const auto timer = scheduler.createTimer(RadarTimerKind::debounce, [&] { ++calls; });
        timer->start();
        timer->start(); // restarts from now
        QVERIFY(timer->isActive());
        QTRY_COMPARE(calls, 1);
        QVERIFY(!timer->isActive());
        QTest::qWait(400);
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(tst_RadarScheduler)
#include "tst_radarscheduler.moc"
