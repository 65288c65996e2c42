#pragma once

// What the FlightFeedService tests expect of every request, and their helpers.

#include "FlightFeedService.h"
#include "GeoMath.h"
#include "GeolocationParsers.h"
#include "LoopbackServer.h"
#include "RecordStrings.h"
#include "TestPaths.h"

#include <QFuture>
#include <QLocale>
#include <QSslSocket>
#include <QTest>
#include <QThread>
#include <QtConcurrent>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using Response = LoopbackServer::Response;

Q_DECLARE_METATYPE(LoopbackServer::Response)
Q_DECLARE_METATYPE(LocationPoint)

// Waits (spinning the event loop) until a future has finished with one result.
#define AWAIT(future)                                                                              \
    do {                                                                                           \
        QTRY_VERIFY_WITH_TIMEOUT((future).isFinished(), 20000);                                    \
        QVERIFY(!(future).isCanceled());                                                           \
        QCOMPARE((future).resultCount(), 1);                                                       \
    } while (false)

inline const QByteArray expectedUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
    "(KHTML, like Gecko) Version/17.0 Safari/605.1.15";
inline const QByteArray expectedAccept = "application/json, text/plain, */*";
inline const QByteArray zonePath = "/zones/fcgi/feed.js";
inline const QByteArray zoneQueryTail =
    "&faa=1&satellite=1&mlat=1&flarm=1&adsb=1&gnd=0&air=1&vehicles=0"
    "&estimated=1&maxage=14400&gliders=1&stats=0";

// Short time-outs so that the stalling cases finish quickly.
inline constexpr FeedTimeouts quickTimeouts{500ms, 2000ms};
// Everything else gets room: a loaded machine (or a sanitizer build) must not
// turn a healthy answer into a time-out.
inline constexpr FeedTimeouts roomyTimeouts{10s, 30s};

inline QByteArray fixture(const char *relative)
{
    return TestPaths::readFixture(QString::fromLatin1(relative));
}

// "%.3f" in the C locale's terms: to_chars rounds an exact tie to even as
// printf does (QString::number would round it away from zero).
inline QString threeDecimals(double value)
{
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    return QString::fromLatin1(text, qsizetype(result.ptr - text));
}

inline QString bounds(const GeoMath::BoundingBox &box)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(threeDecimals(box.north), threeDecimals(box.south), threeDecimals(box.west),
             threeDecimals(box.east));
}

// The four quadrants of the clipped box, computed here independently of the
// service: NW, NE, SW, SE.
inline QStringList expectedBounds(double lat, double lon, double queryMiles)
{
    const GeoMath::BoundingBox box = GeoMath::boundingBox(lat, lon, queryMiles);
    if (queryMiles <= 55)
        return {bounds(box)};
    const double midLat = (box.north + box.south) / 2;
    const double midLon = (box.west + box.east) / 2;
    return {bounds({box.north, midLat, box.west, midLon}),
            bounds({box.north, midLat, midLon, box.east}),
            bounds({midLat, box.south, box.west, midLon}),
            bounds({midLat, box.south, midLon, box.east})};
}

// One zone-feed flight array of 19 elements, airborne.
inline QByteArray zoneFlight(const QByteArray &key, const QByteArray &hex, double lat, double lon)
{
    return '"' + key + "\":[\"" + hex + "\"," + QByteArray::number(lat, 'f', 4) + ',' +
           QByteArray::number(lon, 'f', 4) +
           ",90,12000,300,\"1234\",\"R\",\"A320\",\"F-ABCD\",0,\"LYS\",\"CDG\",\"AF7\",0,0,"
           "\"AFR7\",0,\"AFR\"]";
}
