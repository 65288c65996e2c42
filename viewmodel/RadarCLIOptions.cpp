/*
 * Turns the argument list into RadarCLIOptions in one pass that never fails. A known flag consumes
 * itself and, if it takes one, its value. Any other argument is tried as a bare radius, then as a
 * location query, and otherwise skipped. readNumber decides what counts as a number, and the view
 * model also uses it for typed coordinates.
 */
#include "RadarCLIOptions.h"

#include "NumberText.h"

#include <cmath>
#include <string_view>

const char *const RadarCLIOptions::usageText =
    "Usage: nimbrel [options]\n"
    "\n"
    "Options:\n"
    "  -r, --miles <miles>     Radar circle radius in miles (2 - 250, default: 30)\n"
    "  -a, --airport <code>    Center on airport or city (e.g. SJC, SFO, JFK, LAX)\n"
    "  --lat <deg> --lon <deg> Center on exact coordinates\n"
    "  --mph / --kts           Display speed in mph or knots (default: knots)\n"
    "  -h, --help              Show this help";

namespace {

// NaN becomes the upper bound instead of being stored. For example, 500 gives 250 and 1 gives 2.
double clampValue(double value, double low, double high)
{
    if (std::isnan(value))
        return high;
    if (value > high)
        return high;
    if (value < low)
        return low;
    return value;
}

// The comparison is exact and case-sensitive, so "--MPH" is not a flag.
bool isOneOf(const QString &arg, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (arg == QLatin1StringView(name))
            return true;
    }
    return false;
}

} // namespace

std::optional<double> RadarCLIOptions::readNumber(const QString &text)
{
    // Text that starts with white space or NUL is refused, because strtod would skip or stop at
    // it; " 30" is therefore not a number. A NUL inside the UTF-8 bytes is refused as well.
    if (text.isEmpty())
        return std::nullopt;
    const QChar first = text.front();
    if (first == u' ' || first == u'\t' || first == u'\n' || first == u'\v' || first == u'\f' ||
        first == u'\r' || first == QChar(0))
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    if (bytes.contains('\0'))
        return std::nullopt;
    return NumberText::parseDouble(std::string_view(bytes.constData(), size_t(bytes.size())));
}

RadarCLIOptions RadarCLIOptions::parse(const QStringList &args)
{
    RadarCLIOptions options;
    qsizetype i = 1;
    while (i < args.size()) {
        const QString &arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        // With no following argument the flag is dropped. If the following argument is not a
        // number, only the flag is consumed and the next pass examines that argument: "-r SJC"
        // leaves "SJC" to become the location query.
        auto numberOption = [&](auto assign) {
            if (!hasValue) {
                ++i;
                return;
            }
            if (const auto value = readNumber(args.at(i + 1))) {
                assign(*value);
                i += 2;
            } else {
                ++i; // the value stays to be examined on its own
            }
        };

        // An argument equal to the program name is skipped wherever it appears.
        if (arg == u"nimbrel") {
            ++i;
        } else if (isOneOf(arg, {"-r", "--radius", "--miles", "-m"})) {
            // Flag values are clamped, so "-r 500" gives 250.
            numberOption([&](double v) { options.initialMiles = clampValue(v, 2, 250); });
        } else if (arg == u"--lat") {
            numberOption([&](double v) { options.customLat = clampValue(v, -89.9, 89.9); });
        } else if (isOneOf(arg, {"--lon", "--lng"})) {
            numberOption([&](double v) { options.customLon = clampValue(v, -180, 180); });
        } else if (isOneOf(arg, {"-a", "--airport", "--loc", "--location"})) {
            // The value is taken whatever it is, even when it starts with '-'.
            if (hasValue) {
                options.customLocationQuery = args.at(i + 1);
                i += 2;
            } else {
                ++i;
            }
        } else if (arg == u"--mph") {
            options.speedUnit = SpeedUnit::mph;
            ++i;
        } else if (isOneOf(arg, {"--kts", "--knots"})) {
            options.speedUnit = SpeedUnit::knots;
            ++i;
        } else {
            // A bare number becomes the radius only when it already lies between 2 and 250, and it
            // is stored unclamped. "40" sets 40, while "1" is neither a radius nor long enough to
            // be a query.
            const auto number = readNumber(arg);
            if (number && *number >= 2 && *number <= 250) {
                options.initialMiles = *number;
            } else if (!arg.startsWith(u'-')) {
                // Length is counted in graphemes, and 3 to 24 are accepted, so "SF" is ignored.
                const qsizetype length = NumberText::graphemeCount(arg);
                if (length >= 3 && length <= 24)
                    options.customLocationQuery = arg;
            }
            // Every argument that is not a known flag consumes exactly one position.
            ++i;
        }
    }
    return options;
}
