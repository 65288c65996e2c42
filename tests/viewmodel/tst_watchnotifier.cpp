/*
 * Drives WatchNotifier with hand-made frames and a clock the test moves by hand, and counts what
 * reaches a recording sink. Each test builds its own clock, sink and notifier, then calls update
 * once per frame with that frame's visible list. The cases cover the quiet period before a
 * returning aircraft is announced again, emergency notices kept apart from watch notices, a crowd
 * summed up, and silence for unwatched aircraft.
 */
#include "MediaClock.h"
#include "WatchNotifier.h"

#include <QTest>

namespace {

// Time is whatever the test writes into value; it starts at 500 and never moves by itself, so the
// notifier sees only the gaps the test makes.
class StepClock final : public MediaClock
{
public:
    double now() const override { return value; }
    double value = 500.0;
};

// Keeps each summary and body pair in call order, so tests can count notices and read the last
// one.
class RecordingNotifier final : public AlertNotifier
{
public:
    void notify(const QString &summary, const QString &body) override
    {
        notices.append({summary, body});
    }
    QList<std::pair<QString, QString>> notices;
};

// Callsign UAL plus the id, type B738, 12.25 miles at 0.785398 rad from the centre; quietPeriod
// expects these to read "12.2 mi NE" in the body.
PositionedAircraft entry(const QString &id, bool watched, const QString &emergency = QString())
{
    PositionedAircraft p;
    p.aircraft.editTexts().id = id;
    p.aircraft.editTexts().callsign = QStringLiteral("UAL") + id;
    p.aircraft.editTexts().typeCode = QStringLiteral("B738");
    p.aircraft.editTexts().emergency = emergency;
    p.distanceFromCenterMiles = 12.25;
    p.bearingFromCenterRad = 0.785398;
    p.watched = watched;
    return p;
}

} // namespace

class tst_WatchNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quietPeriod_data();
    void quietPeriod();
    void emergencyAndWatchAreSeparate();
    void crowdIsSummedUp();
    void onlyAlertingAircraft();
};

// Rows fall on either side of a quiet period: 59 s away gives no second notice, while 61 s and 600
// s give one more.
void tst_WatchNotifier::quietPeriod_data()
{
    QTest::addColumn<double>("awaySeconds");
    QTest::addColumn<int>("notices");
    QTest::newRow("back after 59 s") << 59.0 << 1;
    QTest::newRow("back after 61 s") << 61.0 << 2;
    QTest::newRow("back after 10 min") << 600.0 << 2;
}

void tst_WatchNotifier::quietPeriod()
{
    QFETCH(double, awaySeconds);
    QFETCH(int, notices);
    StepClock clock;
    RecordingNotifier sink;
    WatchNotifier notifier(sink, clock);

    const PositionedAircraft watched = entry(QStringLiteral("111"), true);
    // Enters, stays for several frames: one notice.
    for (int frame = 0; frame < 5; ++frame) {
        notifier.update({watched});
        clock.value += 1;
    }
    QCOMPARE(sink.notices.size(), 1);
    QCOMPARE(sink.notices.first().first, WatchNotifier::watchedSummary());
    QCOMPARE(sink.notices.first().second, u"UAL111 \u00B7 B738 \u00B7 12.2 mi NE"_qs);

    // Leaves, frames pass without it, then it comes back.
    notifier.update({});
    const double leftAt = clock.value;
    // Empty frames once a second until one second short of the time away, so the aircraft is
    // missing from every frame in between.
    while (clock.value < leftAt + awaySeconds - 1) {
        clock.value += 1;
        notifier.update({});
    }
    clock.value = leftAt + awaySeconds;
    notifier.update({watched});
    QCOMPARE(sink.notices.size(), notices);
    // A second frame with the aircraft still present must add nothing.
    clock.value += 1;
    notifier.update({watched});
    QCOMPARE(sink.notices.size(), notices);
}

void tst_WatchNotifier::emergencyAndWatchAreSeparate()
{
    StepClock clock;
    RecordingNotifier sink;
    WatchNotifier notifier(sink, clock);
    notifier.update({entry(QStringLiteral("1"), true)});
    QCOMPARE(sink.notices.size(), 1);
    // The same aircraft starts squawking 7700 while inside: a notice of its own.
    clock.value += 1;
    notifier.update({entry(QStringLiteral("1"), true, QStringLiteral("general"))});
    QCOMPARE(sink.notices.size(), 2);
    QCOMPARE(sink.notices.last().first, u"Emergency: GENERAL"_qs);
    // Its emergency changes: that is news too.
    clock.value += 1;
    notifier.update({entry(QStringLiteral("1"), true, QStringLiteral("nordo"))});
    QCOMPARE(sink.notices.size(), 3);
    QCOMPARE(sink.notices.last().first, u"Emergency: NORDO"_qs);
}

void tst_WatchNotifier::crowdIsSummedUp()
{
    StepClock clock;
    RecordingNotifier sink;
    WatchNotifier notifier(sink, clock);
    QList<PositionedAircraft> crowd;
    for (int i = 0; i < 40; ++i)
        crowd.append(entry(QString::number(100 + i), true));
    notifier.update(crowd);
    // One notice each up to maxNoticesPerUpdate, then a single summary whose body has at most 11
    // line breaks.
    QCOMPARE(sink.notices.size(), WatchNotifier::maxNoticesPerUpdate + 1);
    QCOMPARE(sink.notices.last().first, u"37 more aircraft in range"_qs);
    QVERIFY(sink.notices.last().second.count(u'\n') <= 11);
    notifier.update(crowd);
    QCOMPARE(sink.notices.size(), WatchNotifier::maxNoticesPerUpdate + 1);
}

void tst_WatchNotifier::onlyAlertingAircraft()
{
    StepClock clock;
    RecordingNotifier sink;
    WatchNotifier notifier(sink, clock);
    // Unwatched entries without an emergency raise nothing.
    notifier.update({entry(QStringLiteral("1"), false), entry(QStringLiteral("2"), false)});
    QVERIFY(sink.notices.isEmpty());
}

QTEST_APPLESS_MAIN(tst_WatchNotifier)
#include "tst_watchnotifier.moc"
