#include "RadarScheduler.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cmath>

double RadarScheduler::intervalSeconds(RadarTimerKind kind)
{
    switch (kind) {
    case RadarTimerKind::frame:
        return frameIntervalSeconds;
    case RadarTimerKind::poll:
        return pollIntervalSeconds;
    case RadarTimerKind::debounce:
        return debounceDelaySeconds;
    }
    return pollIntervalSeconds;
}

int QtRadarScheduler::nextWaitMs(qint64 elapsedNs, qint64 intervalNs, qint64 &fired)
{
    if (intervalNs <= 0)
        return 0;
    ++fired;
    if (fired * intervalNs <= elapsedNs)
        fired = elapsedNs / intervalNs + 1; // the first deadline still ahead
    // Rounded to the nearest millisecond: the deadlines, not the waits, add up.
    return int((fired * intervalNs - elapsedNs + 500'000) / 1'000'000);
}

namespace {

class QtRadarTimer final : public RadarTimer
{
public:
    QtRadarTimer(RadarTimerKind kind, std::function<void()> callback)
        : m_intervalNs(std::llround(RadarScheduler::intervalSeconds(kind) * 1e9)),
          m_repeating(!RadarScheduler::isSingleShot(kind))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setSingleShot(true);
        // QTimer takes whole milliseconds: a single shot waits its interval
        // rounded (0.28 s is 280 ms); a repeating timer is armed again at
        // each firing, before its callback (which may stop or restart it).
        m_timer.setInterval(int(std::lround(double(m_intervalNs) / 1e6)));
        if (m_repeating) {
            QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
                m_timer.start(
                    QtRadarScheduler::nextWaitMs(m_since.nsecsElapsed(), m_intervalNs, m_fired));
            });
        }
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(callback));
    }

    void start() override
    {
        if (m_repeating) {
            m_since.start();
            m_fired = 0;
            m_timer.start(QtRadarScheduler::nextWaitMs(0, m_intervalNs, m_fired));
            return;
        }
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    QElapsedTimer m_since; // the last start
    qint64 m_intervalNs;
    qint64 m_fired = 0; // deadlines passed since the last start
    bool m_repeating;
};

} // namespace

std::unique_ptr<RadarTimer> QtRadarScheduler::createTimer(RadarTimerKind kind,
                                                          std::function<void()> callback)
{
    return std::make_unique<QtRadarTimer>(kind, std::move(callback));
}

class ManualRadarScheduler::Timer final : public RadarTimer
{
public:
    Timer(ManualRadarScheduler *owner, RadarTimerKind kind, std::function<void()> callback)
        : m_owner(owner), m_kind(kind), m_callback(std::move(callback))
    {
        m_owner->m_timers.append(this);
    }
    ~Timer() override
    {
        if (m_owner)
            m_owner->m_timers.removeOne(this);
    }

    void start() override
    {
        m_active = true;
        if (m_owner)
            ++m_owner->m_startCounts[m_kind];
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    ManualRadarScheduler *m_owner;
    RadarTimerKind m_kind;
    std::function<void()> m_callback;
    bool m_active = false;
};

ManualRadarScheduler::~ManualRadarScheduler()
{
    for (Timer *timer : std::as_const(m_timers))
        timer->m_owner = nullptr;
}

std::unique_ptr<RadarTimer> ManualRadarScheduler::createTimer(RadarTimerKind kind,
                                                              std::function<void()> callback)
{
    return std::make_unique<Timer>(this, kind, std::move(callback));
}

int ManualRadarScheduler::fire(RadarTimerKind kind)
{
    // A callback may create or destroy timers: pick the due ones first, then
    // check each is still alive before running it.
    QList<Timer *> due;
    for (Timer *timer : std::as_const(m_timers)) {
        if (timer->m_kind == kind && timer->m_active)
            due.append(timer);
    }
    int fired = 0;
    for (Timer *timer : std::as_const(due)) {
        if (!m_timers.contains(timer) || !timer->m_active)
            continue;
        if (isSingleShot(kind))
            timer->m_active = false;
        ++fired;
        const auto callback = timer->m_callback; // the timer may die inside the callback
        callback();
    }
    return fired;
}

int ManualRadarScheduler::fire(RadarTimerKind kind, int times)
{
    int fired = 0;
    for (int i = 0; i < times; ++i)
        fired += fire(kind);
    return fired;
}

bool ManualRadarScheduler::isActive(RadarTimerKind kind) const
{
    for (const Timer *timer : m_timers) {
        if (timer->m_kind == kind && timer->m_active)
            return true;
    }
    return false;
}
