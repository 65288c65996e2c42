#pragma once

#include "SpeedUnit.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks for. Parsing never fails: anything unusable is skipped.
struct RadarCLIOptions
{
    double initialMiles = 30.0;
    std::optional<double> customLat;
    std::optional<double> customLon;
    std::optional<QString> customLocationQuery;
    SpeedUnit speedUnit = SpeedUnit::knots;
    // `--watch PATTERNS`: split off by the shell before parsing, never read by parse().
    QString watchPatterns;

    // `args[0]` is the program path and is never examined.
    static RadarCLIOptions parse(const QStringList &args);

    // The help text, without a trailing line feed.
    static const char *const usageText;

    // A whole argument read as a number by strtod in the "C" locale, or nothing.
    static std::optional<double> readNumber(const QString &text);
};
