#pragma once

#include "FeedEndpoints.h"
#include "RadarCLIOptions.h"

#include <QString>
#include <QStringList>
#include <optional>

// Process entry: help, interrupt handler, options split off before parsing,
// then the application.
class NimbrelMain
{
public:
    // The options the shell keeps for itself beside RadarCLIOptions.
    struct ShellOptions
    {
        std::optional<QString> snapshotDir;      // --snapshot DIR
        std::optional<QString> feedsBase;        // --feeds URL, when it is a usable base
        QString watchPatterns;                   // --watch PATTERNS
        std::optional<double> frameStatsSeconds; // --frame-stats SECONDS, the period
        bool feedsRefused = false;               // --feeds with anything else, or without a value
        bool list = false;                       // --list
        bool json = false;                       // --json (with --list)
        bool demo = false;                       // --demo
        bool noMap = false;                      // --no-map
    };

    static int main(int argc, char **argv);

    // "nimbrel X.Y.Z", the answer to --version.
    static QString versionLine();
    // True when any element after the program path is exactly "--version".
    static bool wantsVersion(const QStringList &args);
    // The hosts of the feeds one poll asks (zone feed, both ADS-B
    // aggregators), each once, in that order.
    static QStringList polledHosts(const FeedEndpoints &endpoints);

    // Removes every `flag <value>` pair from `args` (a later pair wins) and
    // returns the last value. A flag that is the last element stays in place.
    static std::optional<QString> takeOptionValue(QStringList &args, QStringView flag);
    // Removes every element equal to `flag`; true when there was one.
    static bool takeFlag(QStringList &args, QStringView flag);
    // Splits every shell option off `args`, leaving what RadarCLIOptions parses.
    static ShellOptions takeShellOptions(QStringList &args);

    // True when any element, the program path and values included, asks for help.
    static bool wantsHelp(const QStringList &args);

    // "--feeds URL": an absolute http(s) URL with a host and no query or
    // fragment, or nothing when the value is anything else.
    static std::optional<QString> feedsBaseUrl(const std::optional<QString> &value);

private:
    static int runApplication(int &argc, char **argv, const RadarCLIOptions &options,
                              const ShellOptions &shell);
    static int runListing(int &argc, char **argv, const RadarCLIOptions &options,
                          const ShellOptions &shell);
};
