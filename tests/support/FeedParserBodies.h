/*
 * Builds minimal feed bodies for the parser tests: adsbBody wraps aircraft objects in an "ac"
 * array, and fr24Body places one flight under its key beside the count and version fields.
 */
#pragma once

// Bodies and look-ups shared by the feed parser tests.

#include "AdsbV2Parser.h"
#include "AircraftAddress.h"
#include "FeedJson.h"
#include "FlightDetailsParser.h"
#include "GeolocationParsers.h"
#include "NumberText.h"
#include "RecordStrings.h"
#include "TestPaths.h"
#include "ZoneFeedParser.h"

#include <QRandomGenerator>
#include <QTest>
#include <limits>
#include <optional>

using Observations = QList<LiveAircraftObservation>;

// This is the time handed to the parsers that take one.
inline constexpr double now = 1000.0;

inline QByteArray adsbBody(const QByteArray &aircraft)
{
    return "{\"ac\":[" + aircraft + "]}";
}

inline QByteArray fr24Body(const QByteArray &key, const QByteArray &flight)
{
    return "{\"full_count\":1,\"version\":4,\"" + key + "\":" + flight + "}";
}

// Returns the first observation with the id, or nullptr. The pointer points into list and stays
// valid only while list is unchanged.
inline const LiveAircraftObservation *findId(const Observations &list, const QString &id)
{
    for (const LiveAircraftObservation &obs : list) {
        if (obs.id == id)
            return &obs;
    }
    return nullptr;
}

// Parses every body shape each parser must survive, to catch crashes.
inline void parseWithEveryParser(QByteArrayView body)
{
    (void)Feeds::parseADSBv2JSON(body, now);
    (void)Feeds::parseFR24FeedJSON(body, now);
    (void)Feeds::parseFR24ClickhandlerJSON(body);
    (void)Feeds::parseIPWhoIsJSON(body);
    (void)Feeds::parseIPInfoJSON(body);
    (void)Feeds::parseGeoJSJSON(body);
}

using OptDouble = std::optional<double>;
using OptInt = std::optional<qint64>;
// These declarations let the optional and point types serve as QTest data columns and QFETCH
// values.
Q_DECLARE_METATYPE(OptDouble)
Q_DECLARE_METATYPE(OptInt)
Q_DECLARE_METATYPE(TrailPoint)
Q_DECLARE_METATYPE(LocationPoint)
