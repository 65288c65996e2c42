// nimbrel-feedsim: serves simulated traffic on every feed path Nimbrel reads.
//
//   nimbrel-feedsim --port 8080 --lat 51.47 --lon -0.45 --count 400 --fault zone:500:0.2
//   nimbrel --feeds http://127.0.0.1:8080
#include "FeedSimulator.h"
#include "GeoMath.h"
#include "SimAirports.h"

#include <QString>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Set by onSignal and polled by the wait loop at the end of main, so SIGINT or SIGTERM ends the
// run within about one 200 ms sleep, after simulator.stop().
std::atomic<bool> g_quit{false};

// Only raises the flag; the shutdown itself runs on the main thread once its loop sees it.
void onSignal(int)
{
    g_quit = true;
}

// Printed to standard output for -h/--help and to standard error after each message from fail().
const char usage[] =
    "usage: nimbrel-feedsim [options]\n"
    "\n"
    "Serves simulated air traffic on 127.0.0.1 at every path Nimbrel reads:\n"
    "  /v2/point/LAT/LON/NM                   ADS-B, primary aggregator (\"ac\")\n"
    "  /api/v2/lat/LAT/lon/LON/dist/NM        ADS-B, secondary aggregator (\"aircraft\")\n"
    "  /zones/fcgi/feed.js?bounds=N,S,W,E     zone feed\n"
    "  /clickhandler/?version=1.5&flight=KEY  flight details\n"
    "  /  /json  /v1/ip/geo.json              IP geolocation\n"
    "and prints its base URL on the first line of standard output.\n"
    "\n"
    "options:\n"
    "  --port N         port to listen on (default: any free port)\n"
    "  --seed N         traffic and fault seed (default 1)\n"
    "  --lat X --lon Y  where the geolocation answers place the caller\n"
    "                   (default 47.6062, -122.3321, Seattle)\n"
    "  --city NAME      city of that place; --region NAME, --region-code CODE\n"
    "  --count N        expected aircraft within 100 miles of any point (default 120)\n"
    "  --fault ENDPOINT:KIND[:RATE]\n"
    "                   inject a fault (repeatable); RATE from 0 to 1, default 1\n"
    "                   ENDPOINT: primary, secondary, zone, details, ipwhois, ipinfo,\n"
    "                             geojs, adsb (both aggregators), geo (all three), all\n"
    "                   KIND: 204, 404, 500, stall, drip, notjson, truncated, scalar,\n"
    "                         oversized, drop (the transport), or a hostile body\n"
    "                         still holding the healthy answer: hugenumber,\n"
    "                         longtext, badutf8, controltext, offearth, crowd,\n"
    "                         nearcap\n"
    "  --stall SECONDS  how long a stall lasts (default 8)\n"
    "  --drip SECONDS   how long a slow drip lasts (default 12)\n"
    "  --verbose        print one line per request on standard error\n"
    "  -h, --help       show this text\n";

// Skips one leading '+', which std::from_chars refuses, then requires the whole rest to parse.
// "8080" and "+8080" give 8080, while "8080 ", "80x" and the empty string fail. "-1" fails for
// unsigned types because from_chars reads a minus sign only into signed ones.
template<typename T> bool parseValue(const char *text, T &value)
{
    const char *end = text + std::strlen(text);
    if (text != end && *text == '+')
        ++text;
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// Returns exit status 2, which main returns at once.
int fail(const std::string &message)
{
    std::fprintf(stderr, "nimbrel-feedsim: %s\n%s", message.c_str(), usage);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    FeedSimConfig config;
    bool verbose = false;
    bool placeGiven = false;
    bool cityGiven = false;

    // Each option except -h/--help and --verbose takes the next argument as its value, and i steps
    // past it. A repeated option keeps its last value, except --fault, which adds a rule each
    // time.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "-h" || option == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (option == "--verbose") {
            verbose = true;
            continue;
        }
        if (i + 1 >= argc)
            return fail("missing value for " + option);
        const char *value = argv[++i];
        bool ok = true;
        if (option == "--port") {
            // Parsed as unsigned first, so a number above 65535 such as 70000 is rejected instead
            // of wrapping to 4464 in the quint16 cast.
            unsigned port = 0;
            ok = parseValue(value, port) && port <= 65535;
            config.port = static_cast<quint16>(port);
        } else if (option == "--seed") {
            unsigned long long seed = 0;
            ok = parseValue(value, seed);
            config.seed = seed;
        } else if (option == "--lat") {
            ok = parseValue(value, config.center.lat) && std::abs(config.center.lat) <= 90;
            placeGiven = true;
        } else if (option == "--lon") {
            ok = parseValue(value, config.center.lon) && std::abs(config.center.lon) <= 180;
            placeGiven = true;
        } else if (option == "--city") {
            config.center.city = QString::fromLocal8Bit(value);
            cityGiven = true;
        } else if (option == "--region") {
            config.center.region = QString::fromLocal8Bit(value);
        } else if (option == "--region-code") {
            config.center.regionCode = QString::fromLocal8Bit(value);
        } else if (option == "--count") {
            ok = parseValue(value, config.aircraftPer100Miles) && config.aircraftPer100Miles >= 0 &&
                 config.aircraftPer100Miles <= 100000;
        } else if (option == "--fault") {
            // Each --fault adds one rule parsed from ENDPOINT:KIND[:RATE]. A false return rejects
            // the command line.
            ok = config.faults.addFromText(QString::fromLocal8Bit(value));
        } else if (option == "--stall") {
            // Zero is accepted for the stall and drip lengths; only negative or unparsable values
            // fail.
            ok = parseValue(value, config.stallSeconds) && config.stallSeconds >= 0;
        } else if (option == "--drip") {
            ok = parseValue(value, config.dripSeconds) && config.dripSeconds >= 0;
        } else {
            return fail("unknown option " + option);
        }
        if (!ok)
            return fail("bad value for " + option + ": " + value);
    }

    // Runs only when --lat or --lon was given without --city. Region and region code are cleared
    // even if --region or --region-code set them. The city stays empty when no listed airport lies
    // within 40 miles.
    if (placeGiven && !cityGiven) {
        // Name the place after the nearest prominent airport's city, if any.
        config.center.city.clear();
        config.center.region.clear();
        config.center.regionCode.clear();
        // Starting at 40 miles means only a nearer airport is taken. Because the comparison is
        // strict, the first airport listed wins a tie. Country and countryCode change only when
        // some airport matches.
        double best = 40.0;
        for (const AirportRecord &airport : SimAirports::majorAirports()) {
            const double miles = GeoMath::distanceMiles(config.center.lat, config.center.lon,
                                                        airport.lat, airport.lon);
            if (miles < best) {
                best = miles;
                config.center.city = airport.city;
                config.center.country = airport.country;
                config.center.countryCode.clear();
            }
        }
    }

    // With --verbose, each request prints its endpoint name and target to standard error, followed
    // by the applied fault's name in brackets when there is one.
    if (verbose) {
        config.onRequest = [](FeedSimEndpoint endpoint, const std::string &target,
                              std::optional<FaultKind> fault) {
            const std::string faultText =
                fault ? " [" + FaultPlan::faultKindName(*fault).toStdString() + "]" : std::string();
            std::fprintf(stderr, "%s %s%s\n", FeedSimEndpoints::name(endpoint).toUtf8().constData(),
                         target.c_str(), faultText.c_str());
        };
    }

    FeedSimulator simulator(config);
    // A zero from start() is taken to mean the server could not listen. The message shows the port
    // that was asked for.
    if (simulator.start() == 0) {
        std::fprintf(stderr, "nimbrel-feedsim: cannot listen on 127.0.0.1:%u\n",
                     static_cast<unsigned>(config.port));
        return 1;
    }
    // Handlers are installed only once the server is listening, so a signal before this point ends
    // the process through the default action.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The base URL is the first line of standard output. It is flushed at once so a process
    // reading through a pipe sees it without waiting for the buffer to fill.
    std::printf("%s\n", simulator.baseUrl().toUtf8().constData());
    std::fflush(stdout);

    while (!g_quit)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    simulator.stop();
    return 0;
}
