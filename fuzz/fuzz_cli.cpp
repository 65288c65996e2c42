// The command line: the input split at every NUL into arguments after the
// program name, as the process would receive them.

#include "FuzzCheck.h"
#include "RadarCLIOptions.h"

#include <QByteArray>
#include <QStringList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList args{QStringLiteral("nimbrel")};
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!input.isEmpty()) {
        for (const QByteArray &piece : input.split('\0'))
            args.append(QString::fromLocal8Bit(piece));
    }

    const RadarCLIOptions options = RadarCLIOptions::parse(args);
    FuzzCheck::require(options.initialMiles >= 2 && options.initialMiles <= 250,
                       "radius outside 2 to 250 miles");
    if (options.customLat)
        FuzzCheck::require(*options.customLat >= -89.9 && *options.customLat <= 89.9,
                           "latitude outside its range");
    if (options.customLon)
        FuzzCheck::require(*options.customLon >= -180 && *options.customLon <= 180,
                           "longitude outside its range");
    return 0;
}
