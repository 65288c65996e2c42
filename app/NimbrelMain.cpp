#include "NimbrelMain.h"

#include "AircraftListing.h"
#include "AirportDatabase.h"
#include "FeedEndpoints.h"
#include "FlightFeedService.h"
#include "FrameStats.h"
#include "LiveAircraftMerge.h"
#include "NimbrelAppDelegate.h"
#include "RadarScheduler.h"
#include "RadarViewModel.h"

#if NIMBREL_HAVE_FEEDSIM
#include "FeedSimulator.h"
#endif

#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <unistd.h>

namespace {

extern "C" void onInterrupt(int)
{
    _exit(0);
}

QStringList argumentList(int argc, char **argv)
{
    QStringList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

void writeTo(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Exit statuses beside 0: a command line or a source that gives nothing to
// show (2), output that could not be written (1, the snapshot sequence).
constexpr int statusNothingToShow = 2;

void complain(const QString &message)
{
    writeTo(stderr, QStringLiteral("nimbrel: ") + message + u'\n');
}

// The simulated feeds of --demo, alive for the whole run: a simulator on a
// free loopback port. Gives the base URL every source is then pointed at.
class DemoFeeds
{
public:
    // No value, with a message on standard error, when the simulator cannot
    // serve: the live hosts are never a silent stand-in for it.
    std::optional<QString> start()
    {
#if NIMBREL_HAVE_FEEDSIM
        // About as busy as the sky around a large hub: some 1,500 aircraft in a
        // full 250-mile circle.
        FeedSimConfig config;
        config.aircraftPer100Miles = 240;
        m_simulator = std::make_unique<FeedSimulator>(std::move(config));
        if (m_simulator->start() == 0) {
            complain(QStringLiteral("--demo: the traffic simulator cannot listen on 127.0.0.1"));
            return std::nullopt;
        }
        return m_simulator->baseUrl();
#else
        complain(QStringLiteral("--demo: this build has no traffic simulator"));
#endif
        return std::nullopt;
    }

private:
#if NIMBREL_HAVE_FEEDSIM
    std::unique_ptr<FeedSimulator> m_simulator;
#endif
};

// Where the feeds are asked: the simulator of --demo (which overrides
// --feeds), else --feeds, else the real hosts. No value when the run must not
// go on.
std::optional<FeedEndpoints> feedEndpoints(const NimbrelMain::ShellOptions &shell, DemoFeeds &demo)
{
    if (shell.demo) {
        const auto simulated = demo.start();
        if (!simulated)
            return std::nullopt;
        return FeedEndpoints::allAt(*simulated);
    }
    return shell.feedsBase ? FeedEndpoints::allAt(*shell.feedsBase) : FeedEndpoints{};
}

} // namespace

bool NimbrelMain::wantsHelp(const QStringList &args)
{
    for (const QString &arg : args) {
        if (arg == u"-h" || arg == u"--help")
            return true;
    }
    return false;
}

std::optional<QString> NimbrelMain::takeOptionValue(QStringList &args, QStringView flag)
{
    std::optional<QString> value;
    QStringList kept;
    kept.reserve(args.size());
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == flag && i + 1 < args.size()) {
            value = args.at(i + 1);
            ++i;
            continue;
        }
        kept.append(args.at(i));
    }
    args = kept;
    return value;
}

bool NimbrelMain::takeFlag(QStringList &args, QStringView flag)
{
    // Element 0 is the program path, never an option.
    bool found = false;
    for (qsizetype i = args.size() - 1; i >= 1; --i) {
        if (args.at(i) == flag) {
            args.removeAt(i);
            found = true;
        }
    }
    return found;
}

std::optional<QString> NimbrelMain::feedsBaseUrl(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QUrl url(*value, QUrl::StrictMode);
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    if (!url.isValid() || !web || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

QString NimbrelMain::versionLine()
{
    return QStringLiteral("nimbrel " NIMBREL_VERSION);
}

bool NimbrelMain::wantsVersion(const QStringList &args)
{
    return args.indexOf(QStringLiteral("--version"), 1) >= 1;
}

QStringList NimbrelMain::polledHosts(const FeedEndpoints &endpoints)
{
    QStringList hosts;
    for (const QString &base :
         {endpoints.zoneFeedBase, endpoints.primaryADSBBase, endpoints.secondaryADSBBase}) {
        const QUrl url(base);
        const QString host =
            url.port() >= 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
        if (!host.isEmpty() && !hosts.contains(host))
            hosts.append(host);
    }
    return hosts;
}

NimbrelMain::ShellOptions NimbrelMain::takeShellOptions(QStringList &args)
{
    ShellOptions shell;
    shell.snapshotDir = takeOptionValue(args, u"--snapshot");
    const std::optional<QString> feeds = takeOptionValue(args, u"--feeds");
    shell.feedsBase = feedsBaseUrl(feeds);
    // A value that is no usable base, or a last "--feeds" without one.
    shell.feedsRefused =
        (feeds && !shell.feedsBase) || (args.size() > 1 && args.constLast() == u"--feeds");
    shell.watchPatterns = takeOptionValue(args, u"--watch").value_or(QString());
    const std::optional<QString> frameStats = takeOptionValue(args, u"--frame-stats");
    // A last "--frame-stats" without a value asks for the default period.
    const bool bareFrameStats = args.size() > 1 && args.constLast() == u"--frame-stats";
    if (bareFrameStats)
        args.removeLast();
    if (frameStats || bareFrameStats)
        shell.frameStatsSeconds =
            FrameStats::periodSeconds(bareFrameStats ? QString() : *frameStats);
    shell.list = takeFlag(args, u"--list");
    shell.json = takeFlag(args, u"--json");
    shell.demo = takeFlag(args, u"--demo");
    shell.noMap = takeFlag(args, u"--no-map");
    return shell;
}

int NimbrelMain::main(int argc, char **argv)
{
    QStringList args = argumentList(argc, argv);
    if (wantsHelp(args)) {
        std::fputs(RadarCLIOptions::usageText, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        std::exit(0);
    }
    if (wantsVersion(args)) {
        writeTo(stdout, versionLine() + u'\n');
        std::exit(0);
    }
    std::signal(SIGINT, onInterrupt);
    const ShellOptions shell = takeShellOptions(args);
    if (shell.feedsRefused) {
        // Never a silent fall back to the public hosts: the user meant to
        // keep their position away from them.
        complain(QStringLiteral("--feeds needs an absolute http:// or https:// base URL with a "
                                "host and no query, e.g. http://127.0.0.1:8099"));
        return statusNothingToShow;
    }
    RadarCLIOptions options = RadarCLIOptions::parse(args);
    options.watchPatterns = shell.watchPatterns;
    // The toolkit sees the program path only: the command line above is the
    // whole configuration, so its own options (-platform, -style, -geometry,
    // ...) are ordinary arguments here, skipped or taken as values.
    int toolkitArgc = argc > 0 ? 1 : 0;
    if (shell.list)
        return runListing(toolkitArgc, argv, options, shell);
    return runApplication(toolkitArgc, argv, options, shell);
}

int NimbrelMain::runApplication(int &argc, char **argv, const RadarCLIOptions &options,
                                const ShellOptions &shell)
{
    QApplication app(argc, argv);
    DemoFeeds demo;
    const std::optional<FeedEndpoints> endpoints = feedEndpoints(shell, demo);
    if (!endpoints)
        return statusNothingToShow;
    FlightFeedService feeds(*endpoints);
    const AirportDatabase airports;

    NimbrelAppDelegate delegate(options, shell.snapshotDir, feeds, airports);
    delegate.setShowMapAtStart(!shell.noMap);
    delegate.setFrameStatsPeriod(shell.frameStatsSeconds);
    delegate.scheduleLaunch();
    const int status = app.exec();
    std::fflush(stdout);
    return status;
}

int NimbrelMain::runListing(int &argc, char **argv, const RadarCLIOptions &options,
                            const ShellOptions &shell)
{
    QCoreApplication app(argc, argv);
    DemoFeeds demo;
    const std::optional<FeedEndpoints> endpoints = feedEndpoints(shell, demo);
    if (!endpoints)
        return statusNothingToShow;
    FlightFeedService feeds(*endpoints);
    const AirportDatabase airports;

    // The same view model as the window's, so the centre, the airports and the
    // ingest are exactly the window's; its timers never fire, so exactly one
    // poll runs: the one the start-up task starts. The start-up line goes to
    // standard error, leaving standard output to the listing.
    SteadyMediaClock clock;
    ManualRadarScheduler scheduler;
    bool started = false;
    RadarViewModel model(options, feeds, airports, clock, scheduler,
                         [&started](const QString &line) {
                             writeTo(stderr, line + u'\n');
                             started = true;
                         });

    // Whatever goes wrong ends the run with a message and a non-zero status,
    // never with a silent wait.
    const auto fail = [](const QString &what) {
        complain(QStringLiteral("--list failed: ") + what);
        QCoreApplication::exit(1);
    };
    QObject::connect(&model, &RadarViewModel::taskFailed, &app, fail);

    bool printed = false;
    // `polled`: the poll's answer came back and set the source label.
    auto print = [&](bool polled) {
        if (printed)
            return;
        printed = true;
        if (!polled || model.feedStatus() == Feeds::sourceLabel(false, false)) {
            // An empty table would look like an empty sky.
            complain(QStringLiteral("no flight feed answered with traffic (tried %1)")
                         .arg(polledHosts(feeds.endpoints()).join(QStringLiteral(", "))));
            QCoreApplication::exit(statusNothingToShow);
            return;
        }
        try {
            AircraftListing::Snapshot snapshot;
            snapshot.center = model.userLocation();
            snapshot.radiusMiles = model.radiusMiles();
            snapshot.sourceLabel = model.feedStatus();
            snapshot.aircraft = model.visibleAircraft();
            if (!model.watchPatterns().isEmpty())
                snapshot.aircraft.removeIf([](const PositionedAircraft &a) { return !a.watched; });
            snapshot.airports = model.nearbyAirports();
            writeTo(stdout, shell.json ? AircraftListing::json(snapshot)
                                       : AircraftListing::table(snapshot, model.speedUnit()));
        } catch (const std::exception &e) {
            fail(QString::fromLocal8Bit(e.what()));
            return;
        }
        QCoreApplication::exit(0);
    };
    // The poll's answer has been ingested when the source label is set; a poll
    // given up past its time limit sets "Scanning...", which has nothing to show.
    QObject::connect(&model, &RadarViewModel::feedStatusChanged, &app, [&] { print(true); });
    // A poll that ends without an answer (cancelled) sets no label.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (!started)
            return;
        model.abandonOverduePoll();
        if (!model.isPolling())
            print(false);
    });
    watch.start(100);
    return app.exec();
}
