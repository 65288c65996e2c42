#!/usr/bin/env python3
"""Build Resources/geomap.bin, the land, coastline and border map of the scope.

Sources (see Resources/GEOMAP-LICENSE.md):
  world-atlas 2.0.2  countries-10m.json: Natural Earth 1:10m admin-0 countries
                     and the land they merge into, as one TopoJSON topology.
  us-atlas 3.0.1     states-10m.json: US Census cartographic state boundaries.

The generated file is committed, so building Nimbrel never needs npm or this
script. Regenerating (only the Python standard library is needed):

    cd /tmp && npm pack world-atlas@2.0.2 us-atlas@3.0.1
    mkdir wa ua && tar xzf world-atlas-2.0.2.tgz -C wa && tar xzf us-atlas-3.0.1.tgz -C ua
    python3 tools/geo/generate_map.py /tmp/wa/package/countries-10m.json \
        /tmp/ua/package/states-10m.json Resources/geomap.bin

The same inputs give the same bytes.

What is kept, per level of detail:
  land     the land polygons (holes included), one ring per chunk, cut into
           pieces of consecutive points with their own bounds (so that a
           reader can pass over the pieces far from its view at once). Every
           edge carries a flag telling whether it is a real coastline or an
           artificial one (the antimeridian cut of the source, the detour
           round the south pole that closes Antarctica). Rings are unwrapped
           across the antimeridian, so their longitudes run from -180 up to
           540 degrees; a reader tests them shifted by a full turn too.
  borders  country borders: the arcs that two different countries share.
  states   first-level borders (US states): arcs two states share.

Level 0 is the source as it is; the coarser levels are simplified arc by arc
(Douglas-Peucker, shared arcs stay shared), and drop rings smaller than their
tolerance. Every segment longer than MAX_SEGMENT_DEG is split so that the
reader may draw segments as straight lines in its azimuthal projection.

File layout (little-endian):
  "NMAP"  u32 version  u32 quantaPerDegree  u32 levelCount  u32 layerCount
  per level: u32 toleranceMicroDegrees
  then per level, per layer: u32 chunkCount and the chunks:
    i32 minLon i32 minLat i32 maxLon i32 maxLat   (quanta; bounds of its parts)
    u32 partCount, per part:
      i32 minLon i32 minLat i32 maxLon i32 maxLat  (bounds of its points)
      u32 pointCount, then pointCount x (u16 x, u16 y)
  x and y are quanta above the part's (minLon, minLat); bit 15 of x is set
  when the edge from this point to the next one (for a ring's last point, the
  ring's first) is not to be stroked. A land chunk is one closed ring (the
  closing point is not repeated), its parts in order; a border chunk holds one
  open polyline. A part spans less than 32768 quanta each way.
"""

from __future__ import annotations

import argparse
import json
import math
import struct
import sys

QUANTA_PER_DEGREE = 5000  # 0.0002 degree, about 22 m: finer than the source
LEVELS = [0.0, 0.004, 0.012]  # Douglas-Peucker tolerances in degrees
MAX_SEGMENT_DEG = 0.5
MAX_CHUNK_POINTS = 256
MAX_CHUNK_SPAN_DEG = 6.0
VERSION = 2

LAYER_LAND, LAYER_BORDERS, LAYER_STATES = 0, 1, 2
LAYER_COUNT = 3


def decode_arcs(topology):
    sx, sy = topology["transform"]["scale"]
    tx, ty = topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * sx + tx, y * sy + ty))
        arcs.append(points)
    return arcs


def on_antimeridian(p):
    return abs(p[0]) >= 180 - 1e-9


def simplify(points, tolerance):
    """Douglas-Peucker on planar degrees, longitude scaled by cos(latitude)."""
    if tolerance <= 0 or len(points) <= 2:
        return list(points)
    keep = [False] * len(points)
    keep[0] = keep[-1] = True
    stack = [(0, len(points) - 1)]
    tol2 = tolerance * tolerance
    while stack:
        first, last = stack.pop()
        ax, ay = points[first]
        bx, by = points[last]
        k = math.cos(math.radians((ay + by) / 2))
        dx, dy = (bx - ax) * k, by - ay
        len2 = dx * dx + dy * dy
        best, best_d = -1, tol2
        for i in range(first + 1, last):
            px, py = (points[i][0] - ax) * k, points[i][1] - ay
            if len2 > 0:
                t = max(0.0, min(1.0, (px * dx + py * dy) / len2))
                ex, ey = px - t * dx, py - t * dy
            else:
                ex, ey = px, py
            d = ex * ex + ey * ey
            if d > best_d:
                best, best_d = i, d
        if best >= 0:
            keep[best] = True
            stack.append((first, best))
            stack.append((best, last))
    return [p for p, k in zip(points, keep) if k]


def ring_points(arc_indices, arcs):
    """Concatenated points of a ring's arcs (TopoJSON: ~i is arc i reversed)."""
    out = []
    for index in arc_indices:
        arc = arcs[index] if index >= 0 else arcs[~index][::-1]
        out.extend(arc if not out else arc[1:])
    if len(out) > 1 and out[0] == out[-1]:
        out.pop()
    return out


def flagged_ring(points):
    """(lon, lat, artificial) per point: the flag belongs to the edge leaving it.

    The source cuts land at the antimeridian, and its merged land rings jump
    from one side to the other there. Longitudes are unwrapped so that each
    ring runs on continuously (it may then reach past 180 degrees; the tiling
    wraps it back). Edges along the antimeridian are the cut, not coast. A
    ring that still has to jump a full turn to close goes round a pole
    (Antarctica): it is closed by a detour along that pole instead."""
    out = []
    offset = 0.0
    n = len(points)
    for i, p in enumerate(points):
        q = points[(i + 1) % n]
        lon = p[0] + offset
        if out and lon - out[-1][0] > 180:
            offset -= 360
            lon -= 360
        elif out and lon - out[-1][0] < -180:
            offset += 360
            lon += 360
        out.append((lon, p[1], on_antimeridian(p) and on_antimeridian(q)))
    if abs(out[0][0] - out[-1][0]) > 180:
        pole = -90.0 if sum(p[1] for p in points) < 0 else 90.0
        last = out[-1]
        # The first point again, a full turn on: along its meridian to the
        # pole, and back along the pole.
        turn = out[0][0] + 360.0 * round((last[0] - out[0][0]) / 360.0)
        out[-1] = (last[0], last[1], True)
        out.append((turn, last[1], True))
        out.append((turn, pole, True))
        out.append((out[0][0], pole, True))
    # Keep the ring's longitudes within [-180, 540).
    shift = -360.0 * math.floor((min(p[0] for p in out) + 180) / 360)
    return [(x + shift, y, f) for x, y, f in out]


def densify_ring(ring):
    out = []
    n = len(ring)
    for i, (x, y, f) in enumerate(ring):
        nx, ny, _ = ring[(i + 1) % n]
        out.append((x, y, f))
        steps = int(max(abs(nx - x), abs(ny - y)) / MAX_SEGMENT_DEG)
        for s in range(1, steps + 1):
            t = s / (steps + 1)
            out.append((x + (nx - x) * t, y + (ny - y) * t, f))
    return out


def densify_line(points):
    out = [points[0]]
    for (x, y), (nx, ny) in zip(points, points[1:]):
        steps = int(max(abs(nx - x), abs(ny - y)) / MAX_SEGMENT_DEG)
        for s in range(1, steps + 1):
            t = s / (steps + 1)
            out.append((x + (nx - x) * t, y + (ny - y) * t))
        out.append((nx, ny))
    return out


def quantise(v):
    return int(math.floor(v * QUANTA_PER_DEGREE + 0.5))


def quantise_part(part):
    q = []
    for x, y, f in part:
        point = (quantise(x), quantise(y), f)
        if q and q[-1][:2] == point[:2]:
            q[-1] = (q[-1][0], q[-1][1], q[-1][2] and f)
            continue
        q.append(point)
    return q


def encode_part(q):
    min_x = min(p[0] for p in q)
    min_y = min(p[1] for p in q)
    max_x = max(p[0] for p in q)
    max_y = max(p[1] for p in q)
    assert max_x - min_x < 32768 and max_y - min_y < 32768, (min_x, max_x, min_y, max_y)
    out = bytearray(struct.pack("<iiiiI", min_x, min_y, max_x, max_y, len(q)))
    for x, y, f in q:
        out += struct.pack("<HH", (x - min_x) | (0x8000 if f else 0), y - min_y)
    return bytes(out)


def encode_chunk(parts):
    """parts: quantised point lists; the chunk's bounds, then the parts."""
    min_x = min(p[0] for part in parts for p in part)
    min_y = min(p[1] for part in parts for p in part)
    max_x = max(p[0] for part in parts for p in part)
    max_y = max(p[1] for part in parts for p in part)
    out = bytearray(struct.pack("<iiiiI", min_x, min_y, max_x, max_y, len(parts)))
    for part in parts:
        out += encode_part(part)
    return bytes(out)


def split_span(points):
    """A ring's quantised points as consecutive pieces, each spanning less than
    MAX_CHUNK_SPAN_DEG and holding at most MAX_CHUNK_POINTS points."""
    limit = round(MAX_CHUNK_SPAN_DEG * QUANTA_PER_DEGREE)
    pieces = []
    piece = []
    x0 = x1 = y0 = y1 = 0
    for p in points:
        if piece and (
            len(piece) >= MAX_CHUNK_POINTS
            or max(x1, p[0]) - min(x0, p[0]) > limit
            or max(y1, p[1]) - min(y0, p[1]) > limit
        ):
            pieces.append(piece)
            piece = []
        if not piece:
            x0 = x1 = p[0]
            y0 = y1 = p[1]
        piece.append(p)
        x0, x1, y0, y1 = min(x0, p[0]), max(x1, p[0]), min(y0, p[1]), max(y1, p[1])
    if piece:
        pieces.append(piece)
    return pieces


def ring_chunk(ring):
    q = quantise_part(ring)
    if len(q) > 1 and q[0][:2] == q[-1][:2]:
        q.pop()
    if len(q) < 3:
        return None
    return encode_chunk(split_span(q))


def line_chunk(line):
    q = quantise_part([(x, y, False) for x, y in line])
    return encode_chunk([q]) if len(q) >= 2 else None


def line_chunks(lines):
    """Polylines cut into chunks of bounded size and span (adjacent pieces share a point)."""
    span = MAX_CHUNK_SPAN_DEG
    chunks = []
    for line in lines:
        piece = [line[0]]
        bx0 = bx1 = line[0][0]
        by0 = by1 = line[0][1]
        for p in line[1:]:
            nx0, nx1 = min(bx0, p[0]), max(bx1, p[0])
            ny0, ny1 = min(by0, p[1]), max(by1, p[1])
            if len(piece) >= MAX_CHUNK_POINTS or nx1 - nx0 > span or ny1 - ny0 > span:
                chunks.append(piece)
                last = piece[-1]
                piece = [last]
                nx0, nx1 = min(last[0], p[0]), max(last[0], p[0])
                ny0, ny1 = min(last[1], p[1]), max(last[1], p[1])
            piece.append(p)
            bx0, bx1, by0, by1 = nx0, nx1, ny0, ny1
        if len(piece) >= 2:
            chunks.append(piece)
    return chunks


def shared_arcs(geometries):
    """Arcs that two different geometries use (the mesh of inner borders)."""
    users = {}

    def walk(arcs, owner):
        for item in arcs:
            if isinstance(item, list):
                walk(item, owner)
            else:
                users.setdefault(item if item >= 0 else ~item, set()).add(owner)

    for owner, geometry in enumerate(geometries):
        walk(geometry.get("arcs", []), owner)
    return sorted(a for a, owners in users.items() if len(owners) >= 2)


def border_lines(arcs, indices):
    """Arcs as polylines, cut wherever a segment runs along the antimeridian."""
    lines = []
    for index in indices:
        current = [arcs[index][0]]
        for p, q in zip(arcs[index], arcs[index][1:]):
            if (on_antimeridian(p) and on_antimeridian(q)) or abs(q[0] - p[0]) > 180:
                if len(current) >= 2:
                    lines.append(current)
                current = [q]
            else:
                current.append(q)
        if len(current) >= 2:
            lines.append(current)
    return [densify_line(line) for line in lines]


def land_rings(topology, arcs, tolerance):
    rings = []
    for geometry in topology["objects"]["land"]["geometries"]:
        polygons = geometry["arcs"]
        if geometry["type"] == "Polygon":
            polygons = [polygons]
        for polygon in polygons:
            for ring in polygon:
                points = ring_points(ring, arcs)
                if len(points) < 3:
                    continue
                xs = [p[0] for p in points]
                ys = [p[1] for p in points]
                x0, y0, x1, y1 = min(xs), min(ys), max(xs), max(ys)
                if tolerance > 0 and max(x1 - x0, y1 - y0) < 2 * tolerance:
                    continue
                rings.append(densify_ring(flagged_ring(points)))
    return rings


def build(countries_path, states_path):
    with open(countries_path, encoding="utf-8") as f:
        world = json.load(f)
    with open(states_path, encoding="utf-8") as f:
        states = json.load(f)
    world_arcs = decode_arcs(world)
    state_arcs = decode_arcs(states)
    border_ids = shared_arcs(world["objects"]["countries"]["geometries"])
    state_ids = shared_arcs(states["objects"]["states"]["geometries"])

    out = bytearray(b"NMAP")
    out += struct.pack("<IIII", VERSION, QUANTA_PER_DEGREE, len(LEVELS), LAYER_COUNT)
    for tolerance in LEVELS:
        out += struct.pack("<I", round(tolerance * 1e6))
    stats = []
    for tolerance in LEVELS:
        arcs = [simplify(a, tolerance) for a in world_arcs]
        sarcs = [simplify(a, tolerance) for a in state_arcs]
        layers = [
            [ring_chunk(r) for r in land_rings(world, arcs, tolerance)],
            [line_chunk(piece) for piece in line_chunks(border_lines(arcs, border_ids))],
            [line_chunk(piece) for piece in line_chunks(border_lines(sarcs, state_ids))],
        ]
        counts = []
        for chunks in layers:
            chunks = [c for c in chunks if c]
            out += struct.pack("<I", len(chunks))
            for chunk in chunks:
                out += chunk
            counts.append((len(chunks), sum(len(c) for c in chunks)))
        stats.append((tolerance, counts))
    return bytes(out), stats


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("countries", help="world-atlas countries-10m.json")
    parser.add_argument("states", help="us-atlas states-10m.json")
    parser.add_argument("output", help="the binary map to write")
    args = parser.parse_args()
    data, stats = build(args.countries, args.states)
    with open(args.output, "wb") as f:
        f.write(data)
    for tolerance, counts in stats:
        text = ", ".join(
            f"{name} {n} chunks {size} bytes"
            for name, (n, size) in zip(("land", "borders", "states"), counts)
        )
        print(f"tolerance {tolerance}: {text}", file=sys.stderr)
    print(f"{args.output}: {len(data)} bytes", file=sys.stderr)


if __name__ == "__main__":
    main()
