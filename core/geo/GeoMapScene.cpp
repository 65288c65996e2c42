/*
 * Turns a circle on the earth into a latitude and longitude box, finds at which full-turn shifts a
 * stored box meets it, and clips land rings to it. clipRing first flattens each piece of a ring
 * into degree vertices, cutting pieces lying wholly outside one side down to their end points,
 * then applies clipSide once per window side, passing results between two buffers. Edges created
 * along the window or by those shortcuts are flagged artificial and then subdivided, so the scene
 * builder can draw them straight and keep them out of the coastline.
 */
#include "GeoMapScene.h"

#include "GeoMath.h"

#include <algorithm>
#include <cmath>

GeoWindow GeoWindow::around(double lat, double lon, double radiusMiles)
{
    // Pads the radius by 5% plus half a mile and turns it into an angle in radians; a negative
    // radius counts as zero.
    const double angle = (std::max(radiusMiles, 0.0) * 1.05 + 0.5) / GeoMath::earthRadiusMiles;
    const double angleDeg = angle / GeoMath::radiansPerDegree;
    GeoWindow window;
    window.minLat = lat - angleDeg - marginDegrees;
    window.maxLat = lat + angleDeg + marginDegrees;
    window.minLon = -180;
    window.maxLon = 180;
    // Past a pole every longitude is reachable, so the box is the whole band clamped to ±90.
    if (window.maxLat >= 90 || window.minLat <= -90) {
        // The box takes in a pole: every longitude, up to the pole.
        window.minLat = std::max(window.minLat, -90.0);
        window.maxLat = std::min(window.maxLat, 90.0);
        window.allLongitudes = true;
        return window;
    }
    // The widest longitude a small circle reaches: sin(Δλ) = sin(d) / cos(φ).
    const double s = std::sin(angle) / std::cos(lat * GeoMath::radiansPerDegree);
    // s of 1 or more means the circle wraps every longitude; e.g. at latitude 60 with an angle of
    // 0.1 radians, s is about 0.2, giving about 11.5 degrees plus the margin.
    const double halfWidth =
        s < 1 ? std::asin(s) / GeoMath::radiansPerDegree + marginDegrees : 180.0;
    // The margin alone can push the half-width to 180.
    if (halfWidth >= 180) {
        window.allLongitudes = true;
        return window;
    }
    // The range may pass ±180, e.g. longitude 175 with half-width 12 gives 163 to 187;
    // shiftsMeeting compensates.
    window.minLon = lon - halfWidth;
    window.maxLon = lon + halfWidth;
    return window;
}

GeoWindow::Shifts GeoWindow::shiftsMeeting(std::int32_t minLonQ, std::int32_t minLatQ,
                                           std::int32_t maxLonQ, std::int32_t maxLatQ,
                                           double quantaPerDegree) const
{
    Shifts shifts;
    // Latitude is tested first, since no longitude shift can fix a miss there.
    if (maxLatQ / quantaPerDegree < minLat || minLatQ / quantaPerDegree > maxLat)
        return shifts;
    const double west = minLonQ / quantaPerDegree, east = maxLonQ / quantaPerDegree;
    // Land is stored up to 540 degrees and the window may pass ±180, so a box is tried as it is
    // and a full turn either way; at most three shifts fit the array.
    for (const double shift : {0.0, -360.0, 360.0}) {
        if (east + shift > minLon && west + shift < maxLon)
            shifts.degrees[std::size_t(shifts.count++)] = shift;
    }
    return shifts;
}

namespace {

using Vertex = GeoMapScene::Vertex;

// Keeps the side of one window edge: axis 0 is longitude, 1 latitude.
void clipSide(const std::vector<Vertex> &in, std::vector<Vertex> &out, int axis, double value,
              bool keepBelow)
{
    out.clear();
    const std::size_t n = in.size();
    if (n == 0)
        return;
    const auto coord = [axis](const Vertex &v) { return axis == 0 ? v.lon : v.lat; };
    const auto inside = [&](const Vertex &v) {
        return keepBelow ? coord(v) <= value : coord(v) >= value;
    };
    // The edge into the first vertex starts from the last one, closing the ring.
    const Vertex *prev = &in[n - 1];
    bool prevIn = inside(*prev);
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex &cur = in[i];
        const bool curIn = inside(cur);
        if (curIn != prevIn) {
            // The two ends lie on opposite sides, so their coordinates differ and the division is
            // safe; prev 10, cur 14, value 12 gives t 0.5.
            const double t = (value - coord(*prev)) / (coord(cur) - coord(*prev));
            Vertex cut;
            if (axis == 0) {
                cut.lon = value;
                cut.lat = prev->lat + (cur.lat - prev->lat) * t;
            } else {
                cut.lon = prev->lon + (cur.lon - prev->lon) * t;
                cut.lat = value;
            }
            // Entering, the rest of the ring's edge follows; leaving, the
            // next edge runs along the window's side.
            cut.artificial = curIn ? prev->artificial : true;
            out.push_back(cut);
        }
        if (curIn)
            out.push_back(cur);
        prev = &cur;
        prevIn = curIn;
    }
}

} // namespace

void GeoMapScene::clipRing(const GeoMap &map, const GeoMap::Chunk &ring, double shiftDegrees,
                           const GeoWindow &window, std::vector<Vertex> &out,
                           std::vector<Vertex> &scratch)
{
    const double qpd = map.quantaPerDegree();
    const double degreesPerQuantum = 1.0 / qpd;
    // The ring, with every piece that lies wholly beyond one side of the
    // window cut short to its first and last points: the run and its chord
    // both lie in that outer half-plane, so the fill inside is the same.
    scratch.clear();
    // Walks the ring's parts in stored order, which is the ring's order.
    for (std::uint32_t p = ring.firstPart; p < ring.firstPart + ring.partCount; ++p) {
        const GeoMap::Part &part = map.part(p);
        const double west = part.minLon * degreesPerQuantum + shiftDegrees;
        const double east = part.maxLon * degreesPerQuantum + shiftDegrees;
        const double south = part.minLat * degreesPerQuantum;
        const double north = part.maxLat * degreesPerQuantum;
        const bool beyond = east < window.minLon || west > window.maxLon || north < window.minLat ||
                            south > window.maxLat;
        const auto vertex = [&](std::uint32_t i, bool forceArtificial) {
            const GeoMap::Point point = part.at(i);
            return Vertex{(part.minLon + point.dx()) * degreesPerQuantum + shiftDegrees,
                          (part.minLat + point.dy()) * degreesPerQuantum,
                          forceArtificial || point.artificial()};
        };
        // The first point's edge is marked artificial because the chord that replaces the run is
        // not coastline; parts of two points or fewer gain nothing from this.
        if (beyond && part.count > 2) {
            scratch.push_back(vertex(0, true));
            scratch.push_back(vertex(part.count - 1, false));
            continue;
        }
        for (std::uint32_t i = 0; i < part.count; ++i)
            scratch.push_back(vertex(i, false));
    }
    // The passes alternate buffers, ending in scratch, which the subdivision below reads.
    clipSide(scratch, out, 0, window.minLon, false);
    clipSide(out, scratch, 0, window.maxLon, true);
    clipSide(scratch, out, 1, window.minLat, false);
    clipSide(out, scratch, 1, window.maxLat, true);

    // Split long artificial edges (the window's sides, the cut-short pieces).
    out.clear();
    const std::size_t n = scratch.size();
    // Fewer than three vertices enclose nothing, so out is left empty.
    if (n < 3)
        return;
    constexpr double step = 0.5;
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex &a = scratch[i];
        // The last vertex links back to the first to close the ring.
        const Vertex &b = scratch[(i + 1) % n];
        out.push_back(a);
        if (!a.artificial)
            continue;
        const double span = std::max(std::abs(b.lon - a.lon), std::abs(b.lat - a.lat));
        // An artificial edge spanning 2.3 degrees gives 3 pieces, adding points at one and two
        // thirds; a zero-length edge adds none.
        const int pieces = int(std::ceil(span / step));
        for (int k = 1; k < pieces; ++k) {
            const double t = double(k) / pieces;
            out.push_back({a.lon + (b.lon - a.lon) * t, a.lat + (b.lat - a.lat) * t, true});
        }
    }
}
