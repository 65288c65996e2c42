/*
 * Turns the raw argument vector into options and starts the program. Help is checked on the
 * untouched arguments and ends the process at once. Otherwise a SIGINT handler is installed, and
 * the --snapshot and --feeds pairs are removed in that order, so RadarCLIOptions::parse sees only
 * what is left. A usable --feeds base reconfigures the shared feed service before parsing.
 */
#include "NimbrelMain.h"

#include "FeedEndpoints.h"
#include "FlightFeedService.h"
#include "RadarCLIOptions.h"

#include <QString>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// _exit ends the process at once with status 0, skipping atexit handlers and stdio flushing; it is
// one of the few calls allowed inside a signal handler.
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

// "--feeds URL" points every feed at one base: an absolute http(s) URL with a
// host. Anything else is ignored and the default hosts stay.
std::optional<QString> feedsBaseUrl(const std::optional<QString> &value)
{
    // A missing flag passes nullopt straight through. An accepted value comes back as the fully
    // percent-encoded form of the strictly parsed URL.
    if (!value)
        return std::nullopt;
    const QUrl url(*value, QUrl::StrictMode);
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    if (!url.isValid() || !web || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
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
    // args is replaced wholesale, so a removed pair is gone for every later reader, including the
    // next takeOptionValue call and RadarCLIOptions::parse.
    args = kept;
    return value;
}

int NimbrelMain::main(int argc, char **argv)
{
    QStringList args = argumentList(argc, argv);
    if (wantsHelp(args)) {
        std::fputs(RadarCLIOptions::usageText, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        // Help ends the process before the interrupt handler is installed or any option is parsed;
        // the explicit flush puts the usage text out first.
        std::exit(0);
    }
    std::signal(SIGINT, onInterrupt);
    const std::optional<QString> snapshotDir = takeOptionValue(args, u"--snapshot");
    if (const std::optional<QString> feeds = feedsBaseUrl(takeOptionValue(args, u"--feeds")))
        FlightFeedService::configureShared(FeedEndpoints::allAt(*feeds));
    const RadarCLIOptions options = RadarCLIOptions::parse(args);

    // The window arrives with the application shell; until then show what was parsed.
    std::printf("radius %.1f mi, speed unit %s\n", options.initialMiles,
                options.speedUnit.rawValue().toUtf8().constData());
    (void)snapshotDir;
    return 0;
}
