// The airport table: the input is the file's bytes, optionally followed by a
// NUL and a typed location query. Every input goes through the pure parse;
// one with a query is also loaded the way the application loads it (through
// the file search, which also decodes the bytes) and queried. The whole load
// is about ten times slower than the parse, hence only for those.

#include "AirportDatabase.h"
#include "FuzzCheck.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

QString tablePath()
{
    static const QString path = QDir::temp().filePath(
        QStringLiteral("nimbrel-fuzz-airports-%1.tsv").arg(QCoreApplication::applicationPid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray table = split < 0 ? input : input.left(split);
    const QString query = split < 0 ? QString() : QString::fromUtf8(input.mid(split + 1));

    // The pure parse, on text decoded leniently.
    const AirportDatabase::Tables tables = AirportDatabase::parse(QString::fromUtf8(table));
    for (const qsizetype row : tables.byCode)
        FuzzCheck::require(row >= 0 && row < tables.airports.size(), "index outside the rows");
    for (const AirportRecord &airport : tables.airports) {
        FuzzCheck::require(FuzzCheck::finite(airport.lat) && FuzzCheck::finite(airport.lon),
                           "airport position not finite");
        FuzzCheck::require(!airport.runwayHeadingDeg ||
                               FuzzCheck::finite(*airport.runwayHeadingDeg),
                           "runway heading not finite");
    }

    if (split < 0)
        return 0;
    // The whole load and the queries the view model makes.
    {
        QFile file(tablePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(table);
    }
    AirportFileLocations locations;
    locations.bundledResource = tablePath();
    const AirportDatabase database(locations);
    if (const auto found = database.lookup(query))
        FuzzCheck::require(FuzzCheck::finite(found->lat) && FuzzCheck::finite(found->lon),
                           "looked-up airport not finite");
    if (!database.allAirports().isEmpty()) {
        const AirportRecord &first = database.allAirports().front();
        for (const double radius : {2.0, 60.0, 250.0}) {
            const auto nearby = database.airportsNear(first.lat, first.lon, radius, 40);
            FuzzCheck::require(nearby.size() <= 40, "more airports than asked for");
        }
    }
    return 0;
}
