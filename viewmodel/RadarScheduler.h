#pragma once

#include <QHash>
#include <QList>
#include <QtGlobal>
#include <functional>
#include <memory>

// The three timers of the view model.
enum class RadarTimerKind {
    frame,    // repeating, every 1/60 s
    poll,     // repeating, every 2.6 s
    debounce, // single shot, 0.28 s after the last start
};

// One timer handed out by a RadarScheduler. Its owner controls its life: once
// the handle is destroyed the callback is never called again.
class RadarTimer
{
public:
    virtual ~RadarTimer() = default;

    // Starts the timer, or restarts it from now when it is already running.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Creates the view model's timers. All callbacks run on the thread that owns
// the view model (the main thread). Injectable so tests can fire timers by hand.
class RadarScheduler
{
public:
    static constexpr double frameIntervalSeconds = 1.0 / 60.0;
    static constexpr double pollIntervalSeconds = 2.6;
    static constexpr double debounceDelaySeconds = 0.28;

    virtual ~RadarScheduler() = default;

    // A stopped timer of the given kind that calls `callback` on each firing.
    virtual std::unique_ptr<RadarTimer> createTimer(RadarTimerKind kind,
                                                    std::function<void()> callback) = 0;

    static double intervalSeconds(RadarTimerKind kind);
    static bool isSingleShot(RadarTimerKind kind) { return kind == RadarTimerKind::debounce; }
};

// The real scheduler: QTimer with Qt::PreciseTimer on the calling thread.
// A repeating timer keeps to deadlines counted from its start (start + n x
// interval), so its rate is exactly its interval's although QTimer counts in
// whole milliseconds (1/60 s is 16.67 ms: the waits go 17, 16, 17, ...).
class QtRadarScheduler final : public RadarScheduler
{
public:
    std::unique_ptr<RadarTimer> createTimer(RadarTimerKind kind,
                                            std::function<void()> callback) override;

    // The wait, in whole milliseconds, from `elapsedNs` after a repeating
    // timer's start to its next deadline, a multiple of `intervalNs` after
    // the start; `fired` counts the deadlines passed and is updated. A late
    // firing skips the deadlines already past (no burst to catch up).
    static int nextWaitMs(qint64 elapsedNs, qint64 intervalNs, qint64 &fired);
};

// A scheduler whose timers fire only when told to. Time never passes by
// itself: `fire` runs the callbacks of the running timers of one kind, as if
// their interval had just elapsed.
class ManualRadarScheduler final : public RadarScheduler
{
public:
    ManualRadarScheduler() = default;
    ~ManualRadarScheduler() override;
    ManualRadarScheduler(const ManualRadarScheduler &) = delete;
    ManualRadarScheduler &operator=(const ManualRadarScheduler &) = delete;

    std::unique_ptr<RadarTimer> createTimer(RadarTimerKind kind,
                                            std::function<void()> callback) override;

    // Fires every running timer of `kind` once; a single-shot timer stops
    // before its callback runs. Returns how many fired.
    int fire(RadarTimerKind kind);
    // Fires `kind` `times` times in a row.
    int fire(RadarTimerKind kind, int times);

    bool isActive(RadarTimerKind kind) const;
    // How often timers of `kind` were started or restarted since the last reset.
    int startCount(RadarTimerKind kind) const { return m_startCounts.value(kind); }
    void resetCounts() { m_startCounts.clear(); }

private:
    class Timer;
    friend class Timer;

    QList<Timer *> m_timers; // live timers, in creation order
    QHash<RadarTimerKind, int> m_startCounts;
};
