/*
 * Reads the binary map layout with a bounds-checked little-endian reader: a magic tag, version,
 * quanta per degree, level and layer counts, one tolerance per level, then for each level and
 * layer its chunks, each with bounds and parts, each part with bounds and 4-byte points. Any
 * failed read or inconsistent value returns a default map, which stays invalid because its quanta
 * per degree is left at zero. Parts keep pointers into the map's own byte array rather than
 * copying points. builtIn parses the resource once, and levelForScale picks a level from the
 * tolerances read here.
 */
#include "GeoMap.h"

#include "GeoMath.h"

#include <QResource>

namespace {

constexpr std::uint32_t knownVersion = 2;
constexpr std::uint32_t maxLevels = 8;
// A part may span at most 0x7FFF quanta: x's top bit is the artificial flag, so only 15 bits
// remain for an offset.
constexpr std::int32_t maxSpan = 0x7FFF;

// A bounds-checked little-endian reader over the buffer.
class Reader
{
public:
    Reader(const unsigned char *data, qsizetype size) : m_data(data), m_size(size) {}

    bool u32(std::uint32_t &out)
    {
        // Subtracting avoids overflowing m_pos + 4; m_pos never passes m_size, so the difference
        // is never negative.
        if (m_size - m_pos < 4)
            return false;
        const unsigned char *p = m_data + m_pos;
        out = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
              std::uint32_t(p[3]) << 24;
        m_pos += 4;
        return true;
    }
    bool i32(std::int32_t &out)
    {
        std::uint32_t u = 0;
        if (!u32(u))
            return false;
        // Reinterprets the bits as two's complement, so bytes FF FF FF FF give -1.
        out = std::int32_t(u);
        return true;
    }
    // Skips `bytes`, returning where they start, or null past the end.
    const unsigned char *take(std::uint64_t bytes)
    {
        // Comparing in 64 bits lets a huge request, such as 4 times a large point count, fail
        // instead of wrapping.
        if (std::uint64_t(m_size - m_pos) < bytes)
            return nullptr;
        const unsigned char *p = m_data + m_pos;
        m_pos += qsizetype(bytes);
        return p;
    }
    bool atEnd() const { return m_pos == m_size; }

private:
    const unsigned char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

} // namespace

GeoMap GeoMap::fromBytes(const QByteArray &bytes)
{
    GeoMap map;
    map.m_bytes = bytes;
    // Points into map.m_bytes, the copy the map keeps, so part pointers stay tied to the map's own
    // array.
    const auto *data = reinterpret_cast<const unsigned char *>(map.m_bytes.constData());
    Reader in(data, map.m_bytes.size());
    const unsigned char *magic = in.take(4);
    std::uint32_t version = 0, quanta = 0, levels = 0, layers = 0;
    // The layer count must equal layerCount because each Level holds a fixed array of that many
    // chunk lists.
    if (!magic || std::memcmp(magic, "NMAP", 4) != 0 || !in.u32(version) ||
        version != knownVersion || !in.u32(quanta) || quanta == 0 || !in.u32(levels) ||
        levels == 0 || levels > maxLevels || !in.u32(layers) || layers != layerCount)
        return {};
    map.m_levels.resize(levels);
    for (Level &level : map.m_levels) {
        std::uint32_t toleranceMicro = 0;
        if (!in.u32(toleranceMicro))
            return {};
        // Stored in millionths of a degree: 1500 becomes 0.0015.
        level.tolerance = toleranceMicro / 1e6;
    }
    // Longitudes run from -180 to 540 degrees (rings unwrapped eastwards).
    const std::int64_t minLon = -180 * std::int64_t(quanta), maxLon = 540 * std::int64_t(quanta);
    // Computed in 64 bits, since 540 times a large quanta value would overflow 32 bits.
    const std::int64_t latLimit = 90 * std::int64_t(quanta);
    const auto badBounds = [&](std::int32_t w, std::int32_t s, std::int32_t e, std::int32_t n) {
        return w < minLon || e > maxLon || s < -latLimit || n > latLimit || e < w || n < s;
    };
    for (Level &level : map.m_levels) {
        for (std::vector<Chunk> &chunks : level.chunks) {
            std::uint32_t chunkCount = 0;
            // A chunk needs at least 20 bytes (four bounds and a part count), so a larger count
            // cannot fit and would only inflate the reserve.
            if (!in.u32(chunkCount) || chunkCount > std::uint32_t(map.m_bytes.size() / 20))
                return {};
            chunks.reserve(chunkCount);
            for (std::uint32_t c = 0; c < chunkCount; ++c) {
                Chunk chunk;
                std::uint32_t partCount = 0;
                if (!in.i32(chunk.minLon) || !in.i32(chunk.minLat) || !in.i32(chunk.maxLon) ||
                    !in.i32(chunk.maxLat) || !in.u32(partCount) || partCount == 0 ||
                    badBounds(chunk.minLon, chunk.minLat, chunk.maxLon, chunk.maxLat))
                    return {};
                // Parts of all levels and layers share one vector; a chunk records where its run
                // starts.
                chunk.firstPart = std::uint32_t(map.m_parts.size());
                chunk.partCount = partCount;
                for (std::uint32_t p = 0; p < partCount; ++p) {
                    Part part;
                    if (!in.i32(part.minLon) || !in.i32(part.minLat) || !in.i32(part.maxLon) ||
                        !in.i32(part.maxLat) || !in.u32(part.count) || part.count == 0 ||
                        !(part.bytes = in.take(4 * std::uint64_t(part.count))))
                        return {};
                    // A part must lie inside its chunk and the world, and span at most maxSpan
                    // each way.
                    if (part.minLon < chunk.minLon || part.maxLon > chunk.maxLon ||
                        part.minLat < chunk.minLat || part.maxLat > chunk.maxLat ||
                        badBounds(part.minLon, part.minLat, part.maxLon, part.maxLat) ||
                        part.maxLon - part.minLon > maxSpan || part.maxLat - part.minLat > maxSpan)
                        return {};
                    const int width = part.maxLon - part.minLon, height = part.maxLat - part.minLat;
                    for (std::uint32_t i = 0; i < part.count; ++i) {
                        const Point point = part.at(i);
                        // Every point must fall within its part's box, e.g. a part 100 quanta wide
                        // rejects dx 101, so corner plus offset stays inside the checked bounds.
                        if (point.dx() > width || point.dy() > height)
                            return {};
                    }
                    map.m_parts.push_back(part);
                }
                chunks.push_back(chunk);
            }
        }
    }
    // Trailing bytes mean the layout was misread, so the whole map is rejected.
    if (!in.atEnd())
        return {};
    map.m_quantaPerDegree = quanta;
    return map;
}

const GeoMap &GeoMap::builtIn()
{
    // A function-local static is initialised once, even with concurrent first calls.
    static const GeoMap map = [] {
        const QResource resource(QStringLiteral(":/geomap.bin"));
        if (!resource.isValid())
            return GeoMap();
        // Stored uncompressed, the resource is read in place, never copied.
        if (resource.compressionAlgorithm() == QResource::NoCompression)
            return fromBytes(QByteArray::fromRawData(
                reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
        // A compressed resource is decompressed into an array the map owns.
        return fromBytes(resource.uncompressedData());
    }();
    return map;
}

int GeoMap::levelForScale(double milesPerPixel) const
{
    const double milesPerDegree = GeoMath::earthRadiusMiles * GeoMath::radiansPerDegree;
    const double degreesPerPixel = milesPerPixel / milesPerDegree;
    int best = 0;
    for (int level = 0; level < levelCount(); ++level) {
        // The last level whose tolerance stays within three quarters of a pixel wins; at 0.01
        // degrees per pixel the limit is 0.0075.
        if (toleranceDegrees(level) <= 0.75 * degreesPerPixel)
            best = level;
    }
    // Stays 0 when no level qualifies, including a map with no levels.
    return best;
}
