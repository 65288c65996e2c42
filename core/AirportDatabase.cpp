/*
 * Loads the airport table from the first candidate file that yields at least one row, then answers
 * nearby searches and typed lookups from it. readText limits size and requires UTF-8. parse splits
 * the text into lines and builds Tables through parseLine. setTables installs those tables along
 * with lower-cased copies of every city and name, which lookup reads by row index, so the copies
 * must be rebuilt whenever the rows change. Each constructor loads at once, and
 * loadBundledAirports may repeat the search later.
 */
#include "AirportDatabase.h"

#include "DisplayText.h"
#include "GeoMath.h"
#include "NumberText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace {

// A line needs at least nine tabs. Text after a tenth tab is ignored.
constexpr qsizetype columnCount = 10;
// boundingBox converts miles to degrees with fixed figures. This 3% margin keeps the cheap box
// test from cutting off airports that the exact distance test would keep.
constexpr double searchBoxFactor = 1.03;
// Anything larger is not an airport table; a device such as /dev/zero never ends.
constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

// Each of these characters ends a line. parse treats a CR directly followed by LF as a single
// break.
bool isLineTerminator(char16_t c)
{
    switch (c) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return false;
    }
}

// Copies an ASCII field into `buffer`; false for anything else or too long.
template<std::size_t N>
bool toAscii(QStringView field, std::array<char, N> &buffer, std::size_t &length)
{
    // The limit leaves a field at most N - 1 characters, so with the 64-byte buffer a 63-character
    // field is the longest one read. An empty field always fails.
    if (field.isEmpty() || static_cast<std::size_t>(field.size()) >= N)
        return false;
    length = 0;
    for (const QChar c : field) {
        if (c.unicode() >= 0x80)
            return false;
        buffer[length++] = static_cast<char>(c.unicode());
    }
    return true;
}

// A whole ASCII field read as a number of type T with an optional sign and
// nothing else (no blanks): a decimal integer, or a decimal number such as
// "37.5", "-122", "+1e3" or ".5".
template<typename T> std::optional<T> parseNumber(QStringView field)
{
    std::array<char, 64> buffer{};
    std::size_t length = 0;
    if (!toAscii(field, buffer, length))
        return std::nullopt;
    const char *begin = buffer.data();
    const char *end = begin + length;
    // std::from_chars takes a leading minus but not a plus, so a plus is skipped here. A lone "+"
    // and "+-5" are refused so the skip cannot admit a second sign.
    if (*begin == '+') {
        ++begin;
        if (begin == end || *begin == '-')
            return std::nullopt;
    }
    T value{};
    std::from_chars_result result;
    // Integers are decimal only. A value outside int's range gives an error code and so no result.
    if constexpr (std::is_integral_v<T>)
        result = std::from_chars(begin, end, value, 10);
    else
        result = std::from_chars(begin, end, value, std::chars_format::general);
    // Trailing text fails the parse: for "12ab" the parse stops before the end.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<int> parseInteger(QStringView field)
{
    return parseNumber<int>(field);
}

std::optional<double> parseDecimal(QStringView field)
{
    return parseNumber<double>(field);
}

// One line of the file as a record, or nothing when it breaks the column rules.
std::optional<AirportRecord> parseLine(QStringView line)
{
    // Splits on tabs without copying. Every field is a view into the line.
    std::array<QStringView, columnCount> fields;
    qsizetype count = 0;
    qsizetype start = 0;
    while (count < columnCount) {
        const qsizetype tab = line.indexOf(u'\t', start);
        if (tab < 0) {
            fields[count++] = line.mid(start);
            break;
        }
        fields[count++] = line.mid(start, tab - start);
        start = tab + 1;
    }
    // Blank lines and lines with fewer than nine tabs are dropped here.
    if (count < columnCount)
        return std::nullopt;

    // Tier, latitude and longitude are required. Elevation and heading are optional.
    const std::optional<int> tier = parseInteger(fields[0]);
    const std::optional<double> lat = parseDecimal(fields[6]);
    const std::optional<double> lon = parseDecimal(fields[7]);
    // A coordinate that is not finite would put the scope's centre nowhere.
    if (!tier || !lat || !lon || !std::isfinite(*lat) || !std::isfinite(*lon))
        return std::nullopt;

    AirportRecord record;
    record.tier = *tier;
    // The file may come from anywhere on disk: its texts are shown as kept.
    record.code = DisplayText::filtered(fields[1].toString());
    record.icao = DisplayText::filtered(fields[2].toString());
    record.name = DisplayText::filtered(fields[3].toString());
    record.city = DisplayText::filtered(fields[4].toString());
    record.country = DisplayText::filtered(fields[5].toString());
    record.lat = *lat;
    record.lon = *lon;
    // An unreadable elevation becomes 0 instead of rejecting the row.
    record.elevationFt = parseInteger(fields[8]).value_or(0);
    const std::optional<double> heading = parseDecimal(fields[9]);
    // A NaN heading fails both comparisons, so it stays unset just like one outside 0-360.
    if (heading && *heading >= 0.0 && *heading <= 360.0)
        record.runwayHeadingDeg = *heading;
    return record;
}

// The whole file as text; nothing when it cannot be read, is not UTF-8 or is empty.
std::optional<QString> readText(const QString &path)
{
    const QFileInfo info(path);
    // isFile refuses missing paths and directories before anything is opened.
    if (!info.isFile() || info.size() > maxFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Ask for one byte more than the file had, so a file growing meanwhile is
    // still caught by the cap without reserving the whole cap up front.
    const QByteArray bytes = file.read(std::min(info.size(), maxFileBytes) + 1);
    // Refuses content beyond the cap, and any file that still has unread bytes after the single
    // read.
    if (bytes.size() > maxFileBytes || file.bytesAvailable() > 0)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // An empty file counts as unusable, so it is skipped rather than loaded as an empty table.
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

AirportFileLocations AirportFileLocations::forThisProcess()
{
    AirportFileLocations locations;
    // A Qt resource path, checked with QFile::exists in candidatePaths.
    locations.bundledResource = QStringLiteral(":/airports.tsv");
    // The kernel's record of the running image; unlike a bare argv[0] it is
    // right also when the program was started through PATH.
    QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // canonicalFilePath is empty where /proc/self/exe does not exist. The fallback needs an
    // application object, so it is used only when one exists.
    if (executable.isEmpty() && QCoreApplication::instance())
        executable = QCoreApplication::applicationFilePath();
    if (!executable.isEmpty())
        locations.executableDirectory = QFileInfo(executable).absolutePath();
    locations.homeDirectory = QDir::homePath();
    return locations;
}

AirportDatabase::AirportDatabase() : AirportDatabase(AirportFileLocations::forThisProcess()) {}

AirportDatabase::AirportDatabase(AirportFileLocations locations) : m_locations(std::move(locations))
{
    // Loading happens during construction, so the database is filled, or empty, before first use.
    loadBundledAirports();
}

// Order of the list: the custom file, the bundled resource if it exists, three places relative to
// the executable, then one under the home directory.
QStringList AirportDatabase::candidatePaths(const AirportFileLocations &locations,
                                            const std::optional<QString> &customURL)
{
    QStringList paths;
    if (customURL && !customURL->isEmpty()) {
        // A file: URL becomes its local path. Any other text, including a plain path, is used
        // exactly as given.
        const QUrl url(*customURL);
        paths.append(url.isLocalFile() ? url.toLocalFile() : *customURL);
    }
    if (!locations.bundledResource.isEmpty() && QFile::exists(locations.bundledResource))
        paths.append(locations.bundledResource);
    if (!locations.executableDirectory.isEmpty()) {
        const QDir dir(locations.executableDirectory);
        for (const QString &relative :
             {QStringLiteral("../Resources/airports.tsv"), QStringLiteral("Resources/airports.tsv"),
              QStringLiteral("../share/nimbrel/airports.tsv")})
            paths.append(QDir::cleanPath(dir.filePath(relative)));
    }
    if (!locations.homeDirectory.isEmpty())
        paths.append(
            QDir::cleanPath(QDir(locations.homeDirectory)
                                .filePath(QStringLiteral(".local/share/nimbrel/airports.tsv"))));
    return paths;
}

void AirportDatabase::loadBundledAirports(const std::optional<QString> &customURL)
{
    // Every readable file replaces the tables, even one that parses to no rows. If no candidate
    // yields a row, the last readable file's empty result stays; if none could be read, the
    // previous tables are kept.
    for (const QString &path : candidatePaths(m_locations, customURL)) {
        const std::optional<QString> text = readText(path);
        if (!text)
            continue;
        setTables(parse(*text));
        if (!m_tables.airports.isEmpty())
            return;
    }
}

AirportDatabase::Tables AirportDatabase::parse(QStringView text)
{
    Tables tables;
    // Reserving ahead avoids regrowth while a typical table loads. The index gets twice as many
    // slots because each row can add a code and an indicator.
    tables.airports.reserve(reservedRows);
    tables.byCode.reserve(2 * reservedRows);

    const auto addLine = [&tables](QStringView line) {
        std::optional<AirportRecord> record = parseLine(line);
        if (!record)
            return;
        const qsizetype row = tables.airports.size();
        tables.airports.append(std::move(*record));
        // The key is read from the stored copy because the record was moved into the list.
        const AirportRecord &stored = tables.airports.constLast();

        // Among rows sharing a code, a later row wins only with a strictly smaller tier. For
        // example, tier 3 at row 5 is replaced by tier 1 at row 9, but not by another tier 1 at
        // row 12.
        const auto byCode = tables.byCode.find(stored.code);
        if (byCode == tables.byCode.end())
            tables.byCode.insert(stored.code, row);
        else if (stored.tier < tables.airports.at(*byCode).tier)
            *byCode = row;
        // Codes and indicators share one key space. An indicator never displaces an existing key,
        // but a later code can take over a key first added as an indicator if its tier is smaller.
        if (!tables.byCode.contains(stored.icao))
            tables.byCode.insert(stored.icao, row);
    };

    qsizetype start = 0;
    const qsizetype size = text.size();
    // Each terminator ends a line, so "a\n\nb" gives "a", an empty line that parseLine rejects,
    // and "b".
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (!isLineTerminator(c))
            continue;
        addLine(text.mid(start, i - start));
        // Consumes the LF of a CR LF pair so the pair ends only one line.
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Picks up a final line that has no terminator.
    if (start < size)
        addLine(text.mid(start));
    return tables;
}

void AirportDatabase::setTables(Tables tables)
{
    // The lower-cased lists below are filled in row order, so index i in them always refers to
    // airports[i].
    m_tables = std::move(tables);
    m_lowerCities.clear();
    m_lowerNames.clear();
    m_lowerCities.reserve(m_tables.airports.size());
    m_lowerNames.reserve(m_tables.airports.size());
    for (const AirportRecord &airport : std::as_const(m_tables.airports)) {
        m_lowerCities.append(airport.city.toLower());
        m_lowerNames.append(airport.name.toLower());
    }
}

// Lower tiers are more prominent, so smaller radii admit more tiers. For example, 50 miles allows
// tiers up to 3 and 200 miles allows up to 2.
int AirportDatabase::maxTierForRadius(double radiusMiles)
{
    if (radiusMiles <= 22)
        return 4;
    if (radiusMiles <= 85)
        return 3;
    // A NaN radius fails both comparisons and lands here.
    return 2; // also when the radius is not a number
}

QList<NearbyAirport> AirportDatabase::airportsNear(double lat, double lon, double radiusMiles,
                                                   int maxCount) const
{
    const int tierLimit = maxTierForRadius(radiusMiles);
    const GeoMath::BoundingBox box = GeoMath::boundingBox(lat, lon, radiusMiles * searchBoxFactor);

    QList<NearbyAirport> candidates;
    for (const AirportRecord &airport : m_tables.airports) {
        // The comparisons are written negated so that a NaN coordinate fails the box test.
        if (airport.tier > tierLimit || !(airport.lat >= box.south && airport.lat <= box.north) ||
            !(airport.lon >= box.west && airport.lon <= box.east))
            continue;
        const double distance = GeoMath::distanceMiles(lat, lon, airport.lat, airport.lon);
        // Also drops a NaN distance.
        if (!(distance <= radiusMiles))
            continue;
        candidates.append(NearbyAirport{
            airport, distance, GeoMath::bearingRadians(lat, lon, airport.lat, airport.lon)});
    }

    // First ranks by prominence, so the cut keeps the most prominent airports. For example, with
    // maxCount 2 and tier 1 at 40 miles, tier 2 at 5 miles and tier 2 at 10 miles, the 10-mile one
    // is dropped.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const NearbyAirport &a, const NearbyAirport &b) {
                         if (a.airport.tier != b.airport.tier)
                             return a.airport.tier < b.airport.tier;
                         return a.distanceMiles < b.distanceMiles;
                     });
    // A negative maxCount is treated as zero and gives an empty list.
    candidates.resize(std::min<qsizetype>(candidates.size(), std::max(maxCount, 0)));
    // The survivors are reordered nearest first. Continuing the example, the 5-mile airport comes
    // before the 40-mile one.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const NearbyAirport &a, const NearbyAirport &b) {
                         return a.distanceMiles < b.distanceMiles;
                     });
    return candidates;
}

std::optional<AirportRecord> AirportDatabase::lookup(const QString &query) const
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;

    // Index keys are matched upper-cased, so "sfo" finds a row stored as "SFO".
    const QString upper = trimmed.toUpper();
    if (const auto it = m_tables.byCode.constFind(upper); it != m_tables.byCode.cend())
        return m_tables.airports.at(*it);
    // A three-grapheme query that missed is retried with a K prefix, so "sfo" is also tried as
    // "KSFO".
    if (NumberText::graphemeCount(upper) == 3) {
        if (const auto it = m_tables.byCode.constFind(QLatin1Char('K') + upper);
            it != m_tables.byCode.cend())
            return m_tables.airports.at(*it);
    }

    const QString lower = trimmed.toLower();
    for (qsizetype i = 0; i < m_tables.airports.size(); ++i) {
        // An exact city and a name substring are checked in the same pass, so an earlier row
        // matching by name beats a later row matching the city exactly.
        if (m_lowerCities.at(i) == lower || m_lowerNames.at(i).contains(lower))
            return m_tables.airports.at(i);
    }
    // Only after that does a partial city match count, again taking the first row in file order.
    for (qsizetype i = 0; i < m_tables.airports.size(); ++i) {
        if (m_lowerCities.at(i).contains(lower))
            return m_tables.airports.at(i);
    }
    return std::nullopt;
}
