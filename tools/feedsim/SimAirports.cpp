/*
 * Gives the feed simulator an airport table with lookups by code, by one-degree cell and by tier.
 * The table is loaded once, on first use, from an AirportDatabase, falling back to a compiled-in
 * list of major airports that are each marked tier 1 and carry one runway heading. A cell index,
 * built on first use from that table, groups copies of the records by whole-degree latitude and
 * longitude, and inCell filters one cell by tier. byCode scans the whole table and majorAirports
 * caches the records of tier 1 or lower that have a code. All caches are function-local statics,
 * so each is built once and only read afterwards.
 */
#include "SimAirports.h"

#include "AirportDatabase.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace SimAirports {

namespace {

// One row of the compiled-in list: IATA code, ICAO code, names as Latin-1 text, position in
// degrees, elevation in feet and the heading of one main runway in degrees; buildTable copies it
// field by field into an AirportRecord.
struct BuiltIn
{
    const char *code;
    const char *icao;
    const char *name;
    const char *city;
    const char *country;
    double lat;
    double lon;
    int elevationFt;
    double runwayHeadingDeg;
};

// Major airports with one main runway's heading each.
constexpr BuiltIn builtIn[] = {
    {"ATL", "KATL", "Hartsfield-Jackson Atlanta International Airport", "Atlanta", "US", 33.6367,
     -84.4281, 1026, 90},
    {"LAX", "KLAX", "Los Angeles International Airport", "Los Angeles", "US", 33.9425, -118.4081,
     125, 250},
    {"ORD", "KORD", "Chicago O'Hare International Airport", "Chicago", "US", 41.9786, -87.9048, 672,
     270},
    {"DFW", "KDFW", "Dallas Fort Worth International Airport", "Dallas", "US", 32.8968, -97.0380,
     607, 178},
    {"DEN", "KDEN", "Denver International Airport", "Denver", "US", 39.8617, -104.6731, 5434, 170},
    {"JFK", "KJFK", "John F. Kennedy International Airport", "New York", "US", 40.6398, -73.7789,
     13, 44},
    {"LGA", "KLGA", "LaGuardia Airport", "New York", "US", 40.7772, -73.8726, 21, 40},
    {"EWR", "KEWR", "Newark Liberty International Airport", "Newark", "US", 40.6925, -74.1687, 18,
     40},
    {"BOS", "KBOS", "Boston Logan International Airport", "Boston", "US", 42.3643, -71.0052, 20,
     42},
    {"SFO", "KSFO", "San Francisco International Airport", "San Francisco", "US", 37.6190,
     -122.3749, 13, 284},
    {"SJC", "KSJC", "San Jose International Airport", "San Jose", "US", 37.3626, -121.9290, 62,
     300},
    {"OAK", "KOAK", "Oakland International Airport", "Oakland", "US", 37.7213, -122.2208, 9, 300},
    {"SEA", "KSEA", "Seattle-Tacoma International Airport", "Seattle", "US", 47.4490, -122.3093,
     433, 180},
    {"PDX", "KPDX", "Portland International Airport", "Portland", "US", 45.5887, -122.5975, 31,
     100},
    {"LAS", "KLAS", "Harry Reid International Airport", "Las Vegas", "US", 36.0801, -115.1522, 2181,
     260},
    {"PHX", "KPHX", "Phoenix Sky Harbor International Airport", "Phoenix", "US", 33.4343, -112.0116,
     1135, 260},
    {"SAN", "KSAN", "San Diego International Airport", "San Diego", "US", 32.7336, -117.1897, 17,
     274},
    {"MIA", "KMIA", "Miami International Airport", "Miami", "US", 25.7932, -80.2906, 8, 90},
    {"MCO", "KMCO", "Orlando International Airport", "Orlando", "US", 28.4294, -81.3090, 96, 180},
    {"IAH", "KIAH", "George Bush Intercontinental Airport", "Houston", "US", 29.9844, -95.3414, 97,
     150},
    {"MSP", "KMSP", "Minneapolis-Saint Paul International Airport", "Minneapolis", "US", 44.8820,
     -93.2218, 841, 300},
    {"DTW", "KDTW", "Detroit Metropolitan Wayne County Airport", "Detroit", "US", 42.2124, -83.3534,
     645, 220},
    {"IAD", "KIAD", "Washington Dulles International Airport", "Washington", "US", 38.9445,
     -77.4558, 313, 12},
    {"CLT", "KCLT", "Charlotte Douglas International Airport", "Charlotte", "US", 35.2140, -80.9431,
     748, 180},
    {"SLC", "KSLC", "Salt Lake City International Airport", "Salt Lake City", "US", 40.7884,
     -111.9778, 4227, 346},
    {"YYZ", "CYYZ", "Toronto Pearson International Airport", "Toronto", "CA", 43.6772, -79.6306,
     569, 240},
    {"YVR", "CYVR", "Vancouver International Airport", "Vancouver", "CA", 49.1939, -123.1844, 14,
     260},
    {"YUL", "CYUL", "Montreal Trudeau International Airport", "Montreal", "CA", 45.4706, -73.7408,
     118, 240},
    {"MEX", "MMMX", "Mexico City International Airport", "Mexico City", "MX", 19.4363, -99.0721,
     7316, 50},
    {"GRU", "SBGR", "Sao Paulo Guarulhos International Airport", "Sao Paulo", "BR", -23.4356,
     -46.4731, 2459, 97},
    {"GIG", "SBGL", "Rio de Janeiro Galeao International Airport", "Rio de Janeiro", "BR", -22.8100,
     -43.2506, 28, 100},
    {"EZE", "SAEZ", "Ministro Pistarini International Airport", "Buenos Aires", "AR", -34.8222,
     -58.5358, 67, 110},
    {"BOG", "SKBO", "El Dorado International Airport", "Bogota", "CO", 4.7016, -74.1469, 8361, 130},
    {"LIM", "SPJC", "Jorge Chavez International Airport", "Lima", "PE", -12.0219, -77.1143, 113,
     160},
    {"SCL", "SCEL", "Arturo Merino Benitez International Airport", "Santiago", "CL", -33.3930,
     -70.7858, 1555, 170},
    {"LHR", "EGLL", "London Heathrow Airport", "London", "GB", 51.4706, -0.4619, 83, 270},
    {"LGW", "EGKK", "London Gatwick Airport", "London", "GB", 51.1481, -0.1903, 202, 260},
    {"MAN", "EGCC", "Manchester Airport", "Manchester", "GB", 53.3537, -2.2750, 257, 230},
    {"DUB", "EIDW", "Dublin Airport", "Dublin", "IE", 53.4213, -6.2701, 242, 280},
    {"CDG", "LFPG", "Paris Charles de Gaulle Airport", "Paris", "FR", 49.0097, 2.5479, 392, 270},
    {"ORY", "LFPO", "Paris Orly Airport", "Paris", "FR", 48.7233, 2.3794, 291, 250},
    {"LYS", "LFLL", "Lyon Saint-Exupery Airport", "Lyon", "FR", 45.7256, 5.0811, 821, 356},
    {"NCE", "LFMN", "Nice Cote d'Azur Airport", "Nice", "FR", 43.6584, 7.2159, 12, 44},
    {"AMS", "EHAM", "Amsterdam Airport Schiphol", "Amsterdam", "NL", 52.3086, 4.7639, -11, 180},
    {"BRU", "EBBR", "Brussels Airport", "Brussels", "BE", 50.9014, 4.4844, 184, 250},
    {"FRA", "EDDF", "Frankfurt am Main Airport", "Frankfurt", "DE", 50.0333, 8.5706, 364, 250},
    {"MUC", "EDDM", "Munich Airport", "Munich", "DE", 48.3538, 11.7861, 1487, 260},
    {"BER", "EDDB", "Berlin Brandenburg Airport", "Berlin", "DE", 52.3667, 13.5033, 157, 250},
    {"HAM", "EDDH", "Hamburg Airport", "Hamburg", "DE", 53.6304, 9.9882, 53, 230},
    {"ZRH", "LSZH", "Zurich Airport", "Zurich", "CH", 47.4647, 8.5492, 1416, 280},
    {"GVA", "LSGG", "Geneva Airport", "Geneva", "CH", 46.2381, 6.1089, 1411, 220},
    {"VIE", "LOWW", "Vienna International Airport", "Vienna", "AT", 48.1103, 16.5697, 600, 290},
    {"MAD", "LEMD", "Adolfo Suarez Madrid-Barajas Airport", "Madrid", "ES", 40.4719, -3.5626, 1998,
     180},
    {"BCN", "LEBL", "Barcelona El Prat Airport", "Barcelona", "ES", 41.2971, 2.0785, 12, 250},
    {"LIS", "LPPT", "Lisbon Humberto Delgado Airport", "Lisbon", "PT", 38.7813, -9.1359, 374, 20},
    {"FCO", "LIRF", "Rome Fiumicino Airport", "Rome", "IT", 41.8003, 12.2389, 13, 160},
    {"MXP", "LIMC", "Milan Malpensa Airport", "Milan", "IT", 45.6306, 8.7281, 768, 350},
    {"CPH", "EKCH", "Copenhagen Airport", "Copenhagen", "DK", 55.6181, 12.6561, 17, 220},
    {"ARN", "ESSA", "Stockholm Arlanda Airport", "Stockholm", "SE", 59.6519, 17.9186, 137, 10},
    {"OSL", "ENGM", "Oslo Gardermoen Airport", "Oslo", "NO", 60.1939, 11.1004, 681, 10},
    {"HEL", "EFHK", "Helsinki Airport", "Helsinki", "FI", 60.3172, 24.9633, 179, 40},
    {"WAW", "EPWA", "Warsaw Chopin Airport", "Warsaw", "PL", 52.1657, 20.9671, 362, 330},
    {"KTW", "EPKT", "Katowice Airport", "Katowice", "PL", 50.4743, 19.0800, 995, 270},
    {"PRG", "LKPR", "Vaclav Havel Airport Prague", "Prague", "CZ", 50.1008, 14.2600, 1247, 240},
    {"ATH", "LGAV", "Athens International Airport", "Athens", "GR", 37.9364, 23.9445, 308, 30},
    {"IST", "LTFM", "Istanbul Airport", "Istanbul", "TR", 41.2753, 28.7519, 325, 350},
    {"SVO", "UUEE", "Sheremetyevo International Airport", "Moscow", "RU", 55.9726, 37.4146, 630,
     250},
    {"DXB", "OMDB", "Dubai International Airport", "Dubai", "AE", 25.2528, 55.3644, 62, 300},
    {"DOH", "OTHH", "Hamad International Airport", "Doha", "QA", 25.2731, 51.6081, 13, 160},
    {"CAI", "HECA", "Cairo International Airport", "Cairo", "EG", 30.1219, 31.4056, 382, 230},
    {"JNB", "FAOR", "O. R. Tambo International Airport", "Johannesburg", "ZA", -26.1392, 28.2460,
     5558, 30},
    {"NBO", "HKJK", "Jomo Kenyatta International Airport", "Nairobi", "KE", -1.3192, 36.9278, 5330,
     60},
    {"ADD", "HAAB", "Addis Ababa Bole International Airport", "Addis Ababa", "ET", 8.9779, 38.7993,
     7625, 70},
    {"LOS", "DNMM", "Murtala Muhammed International Airport", "Lagos", "NG", 6.5774, 3.3212, 135,
     180},
    {"DEL", "VIDP", "Indira Gandhi International Airport", "New Delhi", "IN", 28.5665, 77.1031, 777,
     280},
    {"BOM", "VABB", "Chhatrapati Shivaji Maharaj International Airport", "Mumbai", "IN", 19.0887,
     72.8679, 39, 270},
    {"SIN", "WSSS", "Singapore Changi Airport", "Singapore", "SG", 1.3502, 103.9944, 22, 200},
    {"BKK", "VTBS", "Suvarnabhumi Airport", "Bangkok", "TH", 13.6811, 100.7472, 5, 190},
    {"KUL", "WMKK", "Kuala Lumpur International Airport", "Kuala Lumpur", "MY", 2.7456, 101.7099,
     69, 320},
    {"CGK", "WIII", "Soekarno-Hatta International Airport", "Jakarta", "ID", -6.1256, 106.6558, 34,
     250},
    {"HKG", "VHHH", "Hong Kong International Airport", "Hong Kong", "HK", 22.3080, 113.9185, 28,
     250},
    {"PEK", "ZBAA", "Beijing Capital International Airport", "Beijing", "CN", 40.0801, 116.5846,
     116, 180},
    {"PVG", "ZSPD", "Shanghai Pudong International Airport", "Shanghai", "CN", 31.1434, 121.8052,
     13, 170},
    {"ICN", "RKSI", "Incheon International Airport", "Seoul", "KR", 37.4691, 126.4510, 23, 330},
    {"NRT", "RJAA", "Narita International Airport", "Tokyo", "JP", 35.7647, 140.3864, 141, 340},
    {"HND", "RJTT", "Tokyo Haneda Airport", "Tokyo", "JP", 35.5523, 139.7798, 35, 340},
    {"TPE", "RCTP", "Taiwan Taoyuan International Airport", "Taipei", "TW", 25.0777, 121.2328, 106,
     230},
    {"MNL", "RPLL", "Ninoy Aquino International Airport", "Manila", "PH", 14.5086, 121.0194, 75,
     240},
    {"SYD", "YSSY", "Sydney Kingsford Smith Airport", "Sydney", "AU", -33.9461, 151.1772, 21, 160},
    {"MEL", "YMML", "Melbourne Airport", "Melbourne", "AU", -37.6733, 144.8433, 434, 160},
    {"BNE", "YBBN", "Brisbane Airport", "Brisbane", "AU", -27.3842, 153.1175, 13, 190},
    {"PER", "YPPH", "Perth Airport", "Perth", "AU", -31.9403, 115.9669, 67, 210},
    {"AKL", "NZAA", "Auckland Airport", "Auckland", "NZ", -37.0081, 174.7917, 23, 230},
    {"HNL", "PHNL", "Daniel K. Inouye International Airport", "Honolulu", "US", 21.3187, -157.9225,
     13, 80},
    {"ANC", "PANC", "Ted Stevens Anchorage International Airport", "Anchorage", "US", 61.1743,
     -149.9963, 152, 150},
    {"KEF", "BIKF", "Keflavik International Airport", "Reykjavik", "IS", 63.9850, -22.6056, 171,
     190},
};

// Used only when the loaded database is empty. Every row becomes a tier 1 record, so all of them
// also count as major airports and pass any inCell filter with a maxTier of 1 or more.
std::vector<AirportRecord> buildTable()
{
    std::vector<AirportRecord> table;
    table.reserve(std::size(builtIn));
    for (const BuiltIn &row : builtIn) {
        AirportRecord record;
        record.tier = 1;
        record.code = QString::fromLatin1(row.code);
        record.icao = QString::fromLatin1(row.icao);
        record.name = QString::fromLatin1(row.name);
        record.city = QString::fromLatin1(row.city);
        record.country = QString::fromLatin1(row.country);
        record.lat = row.lat;
        record.lon = row.lon;
        record.elevationFt = row.elevationFt;
        record.runwayHeadingDeg = row.runwayHeadingDeg;
        table.push_back(std::move(record));
    }
    return table;
}

// The database object is local and its rows are copied into the vector, so the table does not
// depend on the object after this returns.
std::vector<AirportRecord> loadTable()
{
    // The table this process finds (the copy compiled into the core, unless
    // a file was found first), else the built-in list.
    const AirportDatabase found;
    const auto &rows = found.allAirports();
    if (!rows.isEmpty())
        return std::vector<AirportRecord>(rows.begin(), rows.end());
    return buildTable();
}

// Initialised on the first call; C++ runs a function-local static's initialiser once even when
// several threads call at the same time, and every later call returns the same vector.
const std::vector<AirportRecord> &airportTable()
{
    static const std::vector<AirportRecord> table = loadTable();
    return table;
}

// Maps a position to one of 180 × 360 one-degree cells, row by latitude and column by longitude.
// For 51.4706, -0.4619: floor gives 51 and -1, shifted to 141 and 179, so the cell is 141 × 360 +
// 179 = 50939. Latitude 90 or longitude 180 would land one past the last row or column, so the
// clamp folds them into the last one.
int cellOf(double lat, double lon)
{
    const int y = std::clamp(static_cast<int>(std::floor(lat)) + 90, 0, 179);
    const int x = std::clamp(static_cast<int>(std::floor(lon)) + 180, 0, 359);
    return y * 360 + x;
}

// Airports without a finite latitude and longitude are left out, since cellOf's floor and cast
// need finite values. Each cell holds copies of the records, so the index and the table are
// separate vectors.
const std::unordered_map<int, std::vector<AirportRecord>> &cellIndex()
{
    static const auto index = [] {
        std::unordered_map<int, std::vector<AirportRecord>> cells;
        for (const AirportRecord &airport : airportTable()) {
            if (std::isfinite(airport.lat) && std::isfinite(airport.lon))
                cells[cellOf(airport.lat, airport.lon)].push_back(airport);
        }
        return cells;
    }();
    return index;
}

} // namespace

// cellX and cellY are the column and row of cellOf, 0..359 and 0..179, combined with the same row
// × 360 + column key. An empty cell and a cell whose airports are all above maxTier both give an
// empty vector.
std::vector<AirportRecord> inCell(int cellX, int cellY, int maxTier)
{
    std::vector<AirportRecord> found;
    const auto &index = cellIndex();
    const auto it = index.find(cellY * 360 + cellX);
    if (it == index.end())
        return found;
    for (const AirportRecord &airport : it->second) {
        if (airport.tier <= maxTier)
            found.push_back(airport);
    }
    return found;
}

// Matches either the IATA or the ICAO code exactly, case included. Among several matches the
// lowest tier wins, and with equal tiers the strict comparison keeps the one that comes first in
// the table.
std::optional<AirportRecord> byCode(const QString &code)
{
    const AirportRecord *best = nullptr;
    for (const AirportRecord &airport : airportTable()) {
        if ((airport.code == code || airport.icao == code) && (!best || airport.tier < best->tier))
            best = &airport;
    }
    return best ? std::optional<AirportRecord>(*best) : std::nullopt;
}

// Built once on first call from the table as it was then; records with tier 1 or lower but an
// empty code are left out, so callers can index them by code.
const std::vector<AirportRecord> &majorAirports()
{
    static const std::vector<AirportRecord> majors = [] {
        std::vector<AirportRecord> rows;
        for (const AirportRecord &airport : airportTable()) {
            if (airport.tier <= 1 && !airport.code.isEmpty())
                rows.push_back(airport);
        }
        return rows;
    }();
    return majors;
}

} // namespace SimAirports
