/*
 * RecordStrings builds a QByteArray for each record, field by field. Doubles are printed in their
 * shortest round-trip form, strings are quoted, and absent optionals print as "nullopt". Each
 * global toString wraps such text in the record's name and returns a heap copy through owned(),
 * which Qt Test deletes after printing. Nested records reuse the same helpers, so an airport or
 * trail point reads alike wherever it appears.
 */
#pragma once

// Readable values for a failed QCOMPARE of the core records: Qt Test finds a
// `toString` beside the type (here the global namespace) and prints what it
// returns instead of "<unknown>". Include it in any test that compares records.

#include "AircraftCatalog.h"
#include "AircraftSilhouette.h"
#include "AirportRecord.h"
#include "FeedEndpoints.h"
#include "FollowedFlightDetails.h"
#include "LiveAircraftObservation.h"
#include "LocationPoint.h"
#include "NearbyAirport.h"
#include "SpeedUnit.h"
#include "TrailPoint.h"
#include "UnfollowedPlaneReadout.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QtTest/qtestcase.h>
#include <optional>

namespace RecordStrings {

// The shortest text that reads back as the same double, so two values that
// differ in the last bit print differently.
inline QByteArray number(double value)
{
    // For example 0.1 prints as "0.1" rather than "0.10000000000000001", yet still reads back bit
    // for bit.
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

inline QByteArray text(const QString &value)
{
    // The quotes tell an empty string apart from a missing optional, which prints as bare nullopt.
    QByteArray out = "\"" + value.toUtf8() + "\"";
    return out;
}

inline QByteArray text(const std::optional<QString> &value)
{
    return value ? text(*value) : QByteArrayLiteral("nullopt");
}

inline QByteArray trailPoint(const TrailPoint &p)
{
    // A point at 48.1, 2.3, 12000 ft and time 5 prints as "(48.1, 2.3, 12000 ft, t 5)".
    return "(" + number(p.lat) + ", " + number(p.lon) + ", " + number(p.altitudeFt) + " ft, t " +
           number(p.timestamp) + ")";
}

inline QByteArray trail(const Trail &points)
{
    QByteArray out = "[";
    // The separator goes only before the second and later points, so an empty trail prints as
    // "[]".
    for (qsizetype i = 0; i < points.size(); ++i)
        out += (i ? ", " : "") + trailPoint(points.at(i));
    return out + "]";
}

inline QByteArray airport(const AirportRecord &a)
{
    // The tier and the elevation go through QByteArray::number; a missing runway heading prints as
    // "none" rather than "nullopt".
    return "AirportRecord(tier " + QByteArray::number(a.tier) + ", " + text(a.code) + ", " +
           text(a.icao) + ", " + text(a.name) + ", " + text(a.city) + ", " + text(a.country) +
           ", " + number(a.lat) + ", " + number(a.lon) + ", " + QByteArray::number(a.elevationFt) +
           " ft, runway " +
           (a.runwayHeadingDeg ? number(*a.runwayHeadingDeg) : QByteArrayLiteral("none")) + ")";
}

inline char *owned(const QByteArray &bytes)
{
    // qstrdup allocates the copy with new[], matching the delete[] Qt Test uses on the strings
    // toString returns.
    return qstrdup(bytes.constData());
}

} // namespace RecordStrings

inline char *toString(const TrailPoint &p)
{
    // Shares trailPoint with trail() so a point prints the same alone or inside a trail.
    return RecordStrings::owned("TrailPoint" + RecordStrings::trailPoint(p));
}

inline char *toString(const LocationPoint &p)
{
    using namespace RecordStrings;
    return owned("LocationPoint(" + number(p.lat) + ", " + number(p.lon) + ", " + text(p.label) +
                 ")");
}

inline char *toString(const AirportRecord &a)
{
    return RecordStrings::owned(RecordStrings::airport(a));
}

inline char *toString(const NearbyAirport &n)
{
    using namespace RecordStrings;
    // Reuses airport() so the nested record reads exactly like a bare AirportRecord.
    return owned("NearbyAirport(" + airport(n.airport) + ", " + number(n.distanceMiles) + " mi, " +
                 number(n.bearingRadians) + " rad)");
}

inline char *toString(const FollowedFlightDetails &d)
{
    using namespace RecordStrings;
    // The whole trail is printed, so a mismatch in any point shows up in the failure message.
    return owned("FollowedFlightDetails(" + text(d.fullModelName) + ", " + text(d.airlineName) +
                 ", " + text(d.originCode) + " " + text(d.originName) + " -> " +
                 text(d.destinationCode) + " " + text(d.destinationName) + ", status " +
                 text(d.statusText) + ", trail " + trail(d.trail) + ")");
}

inline char *toString(const LiveAircraftObservation &o)
{
    using namespace RecordStrings;
    return owned("LiveAircraftObservation(" + text(o.id) + ", fr24 " + text(o.fr24Id) + ", " +
                 number(o.lat) + ", " + number(o.lon) + ", " + number(o.altitudeFt) + " ft, " +
                 number(o.groundSpeedKts) + " kt, track " + number(o.trackDeg) + ", " +
                 number(o.verticalRateFpm) + " fpm, type " + text(o.typeCode) + ", category " +
                 text(o.adsbCategory) + ", model " + text(o.modelDescription) + ", callsign " +
                 text(o.callsign) + ", flight " + text(o.flightNumber) + ", reg " +
                 text(o.registration) + ", " + text(o.originIATA) + " -> " +
                 text(o.destinationIATA) + ", airline " + text(o.airlineCode) + ", squawk " +
                 text(o.squawk) + ", at " + number(o.observedAt) + ")");
}

inline char *toString(const UnfollowedPlaneReadout &r)
{
    using namespace RecordStrings;
    return owned("UnfollowedPlaneReadout(" + text(r.typeBadge) + ", " + text(r.modelName) + ", " +
                 text(r.altitudeText) + ", " + text(r.speedText) + ")");
}

inline char *toString(const AircraftTypeInfo &t)
{
    using namespace RecordStrings;
    // The silhouette appears as its quoted raw value.
    return owned("AircraftTypeInfo(" + text(t.code) + ", " + text(t.fullName) + ", " +
                 text(t.silhouette.rawValue()) + ")");
}

inline char *toString(const AircraftSilhouette &s)
{
    // Here the raw value stands alone and unquoted, as the whole message.
    return RecordStrings::owned(s.rawValue().toUtf8());
}

inline char *toString(const SpeedUnit &u)
{
    return RecordStrings::owned(u.rawValue().toUtf8());
}

inline char *toString(const FeedEndpoints &e)
{
    using namespace RecordStrings;
    return owned("FeedEndpoints(" + text(e.zoneFeedBase) + ", " + text(e.flightDetailsBase) + ", " +
                 text(e.primaryADSBBase) + ", " + text(e.secondaryADSBBase) + ", " +
                 text(e.ipWhoIsBase) + ", " + text(e.ipInfoBase) + ", " + text(e.geoJSBase) + ")");
}

// An optional record prints as its value or "nullopt".
template<typename T> char *toString(const std::optional<T> &value)
{
    // The literal goes through qstrdup as well, since the caller deletes whatever comes back.
    if (!value)
        return qstrdup("nullopt");
    using QTest::toString;
    // The using-declaration lets Qt Test's own overloads print a T it already knows, while record
    // types are still found through the argument's type.
    return toString(*value);
}
