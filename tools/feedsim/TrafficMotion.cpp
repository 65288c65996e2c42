/*
 * Moves a flight through its local plane. pathAt turns a distance along the path into a position
 * and heading; profileAt interpolates speed, altitude and vertical rate at a tau; distanceAt
 * integrates the speed schedule into nautical miles. stateAt combines them, using distanceAt to
 * find how far the flight has come and pathAt to find where that is.
 */
#include "TrafficMotion.h"

#include <algorithm>

namespace SimTraffic {

PathPoint pathAt(const SimFlight &f, double s)
{
    const Vec u1 = unit(f.firstHeadingDeg);
    // Any distance up to the first leg's length, negative ones included, stays on the first leg's
    // line.
    if (s <= f.firstLegNm)
        return {{u1.east * s, u1.north * s}, f.firstHeadingDeg};

    const Vec p1{u1.east * f.firstLegNm, u1.north * f.firstLegNm};
    const double delta = signedDelta(f.firstHeadingDeg, f.secondHeadingDeg);
    const double side = delta >= 0 ? 1.0 : -1.0;
    const double r = f.turnRadiusNm;
    const double arcNm = r * std::abs(delta) * GeoMath::radiansPerDegree;
    // A positive delta is a right turn, so the centre lies r to the right of the heading. Points
    // on the arc sit opposite that offset. For heading 0 turning to 90 with r 2, the arc starts at
    // the leg end and finishes 2 nm east and 2 nm north of it.
    const Vec toCenter = unit(f.firstHeadingDeg + 90.0 * side);
    const Vec center{p1.east + r * toCenter.east, p1.north + r * toCenter.north};
    const auto onArc = [&](double heading) {
        const Vec out = unit(heading - 90.0 * side);
        return Vec{center.east + r * out.east, center.north + r * out.north};
    };
    if (s <= f.firstLegNm + arcNm) {
        // Distance into the arc divided by r gives the angle turned, here converted to degrees.
        const double turned = (s - f.firstLegNm) / r * radToDeg;
        const double heading = f.firstHeadingDeg + side * turned;
        return {onArc(heading), normalizeDeg(heading)};
    }
    const Vec p2 = onArc(f.firstHeadingDeg + delta);
    const Vec u2 = unit(f.secondHeadingDeg);
    const double rest = s - f.firstLegNm - arcNm;
    return {{p2.east + u2.east * rest, p2.north + u2.north * rest}, f.secondHeadingDeg};
}

ProfileSample profileAt(const std::vector<SimProfilePoint> &p, double tau)
{
    if (p.empty())
        return {};
    if (tau <= p.front().tau)
        return {p.front().speedKts, p.front().altitudeFt, 0};
    if (tau >= p.back().tau)
        return {p.back().speedKts, p.back().altitudeFt, 0};
    // upper_bound finds the first breakpoint strictly after tau. The checks above make sure a
    // breakpoint exists on both sides.
    const auto it = std::upper_bound(p.begin(), p.end(), tau,
                                     [](double t, const SimProfilePoint &q) { return t < q.tau; });
    const SimProfilePoint &b = *it;
    const SimProfilePoint &a = *(it - 1);
    const double span = b.tau - a.tau;
    const double k = span > 0 ? (tau - a.tau) / span : 0;
    // Altitude change per second times 60 gives feet per minute. A zero-length span gives no rate.
    const double rate = span > 0 ? (b.altitudeFt - a.altitudeFt) / span * 60.0 : 0;
    return {a.speedKts + k * (b.speedKts - a.speedKts),
            a.altitudeFt + k * (b.altitudeFt - a.altitudeFt), rate};
}

double distanceAt(const std::vector<SimProfilePoint> &p, double tau)
{
    if (p.empty())
        return 0;
    if (tau <= p.front().tau)
        return (tau - p.front().tau) * p.front().speedKts / 3600.0;
    double total = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const SimProfilePoint &a = p[i];
        const SimProfilePoint &b = p[i + 1];
        if (tau <= b.tau) {
            const double span = b.tau - a.tau;
            const double v = span > 0
                                 ? a.speedKts + (tau - a.tau) / span * (b.speedKts - a.speedKts)
                                 : a.speedKts;
            // Speed is linear in time, so the trapezoid rule is exact. For example, 0 to 100 kts
            // over 60 s covers 0.833 nm.
            return total + (a.speedKts + v) / 2.0 * (tau - a.tau) / 3600.0;
        }
        total += (a.speedKts + b.speedKts) / 2.0 * (b.tau - a.tau) / 3600.0;
    }
    return total + (tau - p.back().tau) * p.back().speedKts / 3600.0;
}

} // namespace SimTraffic
