#pragma once

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <vector>

// The land, coastline and border map drawn under the scope: land rings (each
// cut into pieces with their own bounds), country and first-level borders as
// polylines, at a few levels of detail. Coordinates are integer quanta of a
// degree, stored as 16-bit offsets from the corner of their part; the map
// reads them straight from the bytes it was given (the compiled-in resource
// is never copied). Land rings are unwrapped across the antimeridian: their
// longitudes run from -180 up to 540 degrees.
// Built by tools/geo/generate_map.py; the layout is described there.
// Read-only after construction, so safe to share between threads.
class GeoMap
{
public:
    enum class Layer { Land = 0, Borders = 1, States = 2 };
    static constexpr int layerCount = 3;

    // One stored point: x and y in quanta above the part's corner; the flag
    // tells that the edge leaving this point is not a real line (a tile cut,
    // the antimeridian, the detour round the pole) and is not stroked.
    struct Point
    {
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        static constexpr std::uint16_t artificialBit = 0x8000;
        int dx() const { return x & ~artificialBit & 0xFFFF; }
        int dy() const { return y; }
        bool artificial() const { return (x & artificialBit) != 0; }
    };

    // A run of points: a piece of a ring (land) or an open polyline (borders).
    struct Part
    {
        std::int32_t minLon = 0; // quanta; the bounds of its points
        std::int32_t minLat = 0;
        std::int32_t maxLon = 0;
        std::int32_t maxLat = 0;
        const unsigned char *bytes = nullptr;
        std::uint32_t count = 0;
        Point at(std::uint32_t i) const
        {
            Point p;
            std::memcpy(&p.x, bytes + 4 * std::size_t(i), 2);
            std::memcpy(&p.y, bytes + 4 * std::size_t(i) + 2, 2);
            return p;
        }
    };

    // A land chunk is one closed ring, its parts in order (the closing point
    // is not repeated); a border chunk is one polyline.
    struct Chunk
    {
        std::int32_t minLon = 0; // quanta; the bounds of its parts
        std::int32_t minLat = 0;
        std::int32_t maxLon = 0;
        std::int32_t maxLat = 0;
        std::uint32_t firstPart = 0; // into parts()
        std::uint32_t partCount = 0;
    };

    GeoMap() = default;
    // Checks the whole layout; an inconsistent or truncated buffer gives an
    // invalid, empty map.
    static GeoMap fromBytes(const QByteArray &bytes);
    // The map compiled into the binary (":/geomap.bin"), read on first use
    // (thread-safe); an empty map if the resource is missing or damaged.
    static const GeoMap &builtIn();

    bool isValid() const { return m_quantaPerDegree > 0; }
    int levelCount() const { return int(m_levels.size()); }
    double quantaPerDegree() const { return m_quantaPerDegree; }
    // How far, in degrees, the level's lines may stray from the source's.
    double toleranceDegrees(int level) const { return m_levels[std::size_t(level)].tolerance; }
    const std::vector<Chunk> &chunks(int level, Layer layer) const
    {
        return m_levels[std::size_t(level)].chunks[std::size_t(layer)];
    }
    const Part &part(std::uint32_t index) const { return m_parts[index]; }
    qsizetype byteSize() const { return m_bytes.size(); }

    // The coarsest level whose simplification stays under about three
    // quarters of a pixel at this scale (level 0, the source, below that).
    int levelForScale(double milesPerPixel) const;

private:
    struct Level
    {
        double tolerance = 0;
        std::vector<Chunk> chunks[layerCount];
    };

    QByteArray m_bytes;
    double m_quantaPerDegree = 0;
    std::vector<Level> m_levels;
    std::vector<Part> m_parts;
};
