// The running window, measured as a user would run it: the real main window
// (application delegate, view model, QTimers) against the traffic simulator
// served on 127.0.0.1, for a stated time, one configuration per process:
//
//   bench_window [--aircraft N] [--seconds S] [--warmup S] [--dpr 1|2] [--watch PATTERNS]
//
// The device pixel ratio is set through QT_SCALE_FACTOR (before the
// application starts); the platform is whatever QT_QPA_PLATFORM names
// (offscreen by default; xcb under Xvfb, see scripts/bench).
//
// Measured over the run, after a warm-up that waits for the traffic to be in
// view: frames (paints of the scope), frames per second, the main thread's
// CPU time per frame (CLOCK_THREAD_CPUTIME_ID of the GUI thread over the run,
// divided by the frames), the process's CPU time per frame (the raster
// engine's worker threads included), the longest frame interval, and the
// longest interval among the frames around each poll's ingest (the two
// before and the three after it). One JSON object goes to standard output,
// a readable line to standard error.

#include "AirportDatabase.h"
#include "FeedEndpoints.h"
#include "FeedSimulator.h"
#include "FlightFeedService.h"
#include "NimbrelAppDelegate.h"
#include "RadarScopeView.h"
#include "RadarViewModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Args
{
    int aircraft = 1500;
    double seconds = 60;
    double warmup = 8;
    double dpr = 1;
    QString watch;
};

Args parseArgs(int argc, char **argv)
{
    Args args;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char *value = argv[i + 1];
        if (flag == "--aircraft")
            args.aircraft = std::max(1, std::atoi(value));
        else if (flag == "--seconds")
            args.seconds = std::max(1.0, std::atof(value));
        else if (flag == "--warmup")
            args.warmup = std::max(1.0, std::atof(value));
        else if (flag == "--dpr")
            args.dpr = std::clamp(std::atof(value), 1.0, 4.0);
        else if (flag == "--watch")
            args.watch = QString::fromLocal8Bit(value);
        else {
            std::fprintf(stderr, "bench_window: unknown option %s\n", flag.c_str());
            std::exit(2);
        }
    }
    return args;
}

double clockSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The calling thread's time spent runnable but waiting for a CPU (Linux).
double runQueueWaitSeconds()
{
    std::FILE *file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return 0;
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
    std::fclose(file);
    return read == 2 ? double(waiting) / 1e9 : 0;
}

// Time stamps of the scope's paints, in nanoseconds of one steady clock.
class PaintRecorder final : public QObject
{
public:
    PaintRecorder(const QElapsedTimer &clock, std::vector<qint64> &stamps)
        : m_clock(clock), m_stamps(stamps)
    {}
    bool recording = false;
    std::vector<double> cpuStamps; // the main thread's CPU time at each paint
    // With NIMBREL_BENCH_WINDOW_LONG: the frames over 33 ms are listed, with
    // the main thread's time waiting for a CPU (runnable, not running).
    const bool traceLong = qEnvironmentVariableIsSet("NIMBREL_BENCH_WINDOW_LONG");
    std::vector<double> waitStamps;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (recording && event->type() == QEvent::Paint) {
            m_stamps.push_back(m_clock.nsecsElapsed());
            cpuStamps.push_back(clockSeconds(CLOCK_THREAD_CPUTIME_ID));
            if (traceLong)
                waitStamps.push_back(runQueueWaitSeconds());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_clock;
    std::vector<qint64> &m_stamps;
};

} // namespace

int main(int argc, char **argv)
{
    const Args args = parseArgs(argc, argv);
    if (args.dpr != 1)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(args.dpr));
    // The offscreen platform's own screen is 800x600, too small for the
    // window at ratio 2: give it one of 2560x1600 pixels.
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    QTemporaryFile screenConfig(QDir::tempPath() + QStringLiteral("/bench_window_XXXXXX.json"));
    if (platformName.isEmpty() || platformName == "offscreen") {
        if (!screenConfig.open())
            return 1;
        screenConfig.write(R"({"screens":[{"name":"bench","x":0,"y":0,"width":2560,"height":1600,)"
                           R"("logicalDpi":96,"logicalBaseDpi":96}]})");
        screenConfig.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screenConfig.fileName().toLocal8Bit());
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    // The simulator's density is per 100-mile circle; the window shows a
    // 250-mile circle around the simulator's centre.
    constexpr double radiusMiles = 250;
    FeedSimConfig config;
    // About 5 in 6 of the simulated aircraft fall inside the circle.
    config.aircraftPer100Miles = 1.2 * args.aircraft / ((radiusMiles / 100) * (radiusMiles / 100));
    FeedSimulator sim(config);
    if (sim.start() == 0) {
        std::fprintf(stderr, "bench_window: the simulator cannot listen on 127.0.0.1\n");
        return 1;
    }
    FlightFeedService feeds(FeedEndpoints::allAt(sim.baseUrl()));
    const AirportDatabase airports;

    RadarCLIOptions options;
    options.customLat = sim.config().center.lat;
    options.customLon = sim.config().center.lon;
    options.initialMiles = radiusMiles;
    options.watchPatterns = args.watch;
    NimbrelAppDelegate delegate(options, std::nullopt, feeds, airports);
    delegate.applicationDidFinishLaunching();
    RadarViewModel &model = *delegate.viewModel();
    auto *scope = delegate.window()->findChild<RadarScopeView *>();
    if (!scope) {
        std::fprintf(stderr, "bench_window: the window has no scope\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> paints;
    std::vector<qint64> ingests;
    paints.reserve(size_t(args.seconds * 120) + 64);
    PaintRecorder recorder(clock, paints);
    scope->installEventFilter(&recorder);
    bool measuring = false;
    // Every ingested answer sets the source label (after the ingest).
    QObject::connect(&model, &RadarViewModel::feedStatusChanged, &app, [&] {
        if (measuring)
            ingests.push_back(clock.nsecsElapsed());
    });

    double threadStart = 0;
    double processStart = 0;
    double threadCpu = 0;
    double processCpu = 0;
    qint64 runStart = 0;
    qint64 runEnd = 0;
    QTimer::singleShot(int(args.warmup * 1000), &app, [&] {
        measuring = true;
        recorder.recording = true;
        runStart = clock.nsecsElapsed();
        threadStart = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        processStart = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QTimer::singleShot(int(args.seconds * 1000), &app, [&] {
            threadCpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
            processCpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
            runEnd = clock.nsecsElapsed();
            measuring = false;
            recorder.recording = false;
            QCoreApplication::exit(0);
        });
    });
    app.exec();
    const qsizetype tracked = model.kinematics().aircraftByID().size();
    const qsizetype visible = model.visibleAircraft().size();
    const double dpr = scope->devicePixelRatioF();
    const QString platform = QGuiApplication::platformName();
    const QSize windowSize = delegate.window()->size();
    scope->removeEventFilter(&recorder);
    sim.stop();

    const size_t frames = paints.size();
    const double wall = double(runEnd - runStart) / 1e9;
    double longest = 0;
    std::vector<double> intervals;
    for (size_t i = 1; i < frames; ++i)
        intervals.push_back(double(paints[i] - paints[i - 1]) / 1e6);
    size_t over33 = 0;
    for (size_t i = 0; i < intervals.size(); ++i) {
        longest = std::max(longest, intervals[i]);
        over33 += intervals[i] > 33.4;
        if (recorder.traceLong && intervals[i] > 33.4)
            std::fprintf(stderr,
                         "long frame: %.1f ms at %.3f s: %.1f ms on the CPU, %.1f ms waiting "
                         "for one\n",
                         intervals[i], double(paints[i] - runStart) / 1e9,
                         (recorder.cpuStamps[i + 1] - recorder.cpuStamps[i]) * 1e3,
                         (recorder.waitStamps[i + 1] - recorder.waitStamps[i]) * 1e3);
    }
    // Interval i spans paints i and i+1. Around an ingest: the interval that
    // holds it, two before and three after.
    double longestAtPoll = 0;
    if (recorder.traceLong)
        std::fprintf(stderr, "run start: CLOCK_MONOTONIC %.6f s\n",
                     clockSeconds(CLOCK_MONOTONIC) - double(clock.nsecsElapsed() - runStart) / 1e9);
    for (qint64 at : ingests) {
        if (recorder.traceLong)
            std::fprintf(stderr, "ingest at %.3f s\n", double(at - runStart) / 1e9);
        const auto after =
            size_t(std::upper_bound(paints.begin(), paints.end(), at) - paints.begin());
        const size_t first = after >= 3 ? after - 3 : 0;
        for (size_t i = first; i < std::min(intervals.size(), after + 3); ++i)
            longestAtPoll = std::max(longestAtPoll, intervals[i]);
    }
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted.empty() ? 0 : sorted[size_t(0.99 * double(sorted.size() - 1))];
    const double perFrame = frames ? 1.0 / double(frames) : 0;
    const double fps = wall > 0 ? double(frames) / wall : 0;

    std::printf("{\"platform\":\"%s\",\"dpr\":%.2f,\"target_aircraft\":%d,\"tracked\":%lld,"
                "\"visible\":%lld,\"seconds\":%.1f,\"frames\":%zu,\"fps\":%.2f,"
                "\"main_cpu_ms_per_frame\":%.3f,\"process_cpu_ms_per_frame\":%.3f,"
                "\"main_cpu_share\":%.3f,\"max_interval_ms\":%.1f,\"over33ms\":%zu,\"p99_interval_"
                "ms\":%.1f,"
                "\"polls\":%zu,\"max_interval_at_polls_ms\":%.1f,\"window\":\"%dx%d\"}\n",
                qPrintable(platform), dpr, args.aircraft, static_cast<long long>(tracked),
                static_cast<long long>(visible), wall, frames, fps, threadCpu * 1e3 * perFrame,
                processCpu * 1e3 * perFrame, wall > 0 ? threadCpu / wall : 0, longest, over33, p99,
                ingests.size(), longestAtPoll, windowSize.width(), windowSize.height());
    std::fprintf(stderr,
                 "bench_window: %s dpr %.0f, %lld visible: %zu frames in %.1f s (%.1f fps), "
                 "main thread %.2f ms/frame, longest interval %.1f ms, at %zu polls %.1f ms\n",
                 qPrintable(platform), dpr, static_cast<long long>(visible), frames, wall, fps,
                 threadCpu * 1e3 * perFrame, longest, ingests.size(), longestAtPoll);
    return 0;
}
