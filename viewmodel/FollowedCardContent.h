#pragma once

#include "FollowedFlightDetails.h"
#include "PositionedAircraft.h"
#include "SpeedUnit.h"

#include <QList>
#include <QString>
#include <optional>

// Every text of the followed-aircraft card, from the live aircraft and, once
// fetched, the flight's details (a non-empty detail wins over the live field).
struct FollowedCardContent
{
    struct MetaItem
    {
        QString label;
        QString value;
        friend bool operator==(const MetaItem &, const MetaItem &) = default;
    };

    bool isHelicopter = false;
    QString title;
    QString operatorName; // empty: no operator line
    QString model;
    QString typeCode;

    bool showsRoute = false;
    QString originText;      // the code, or "—"
    QString destinationText; // the code, or "—"
    QString originName;      // empty: no name line
    QString destinationName;

    QString altitudeValue;   // "12,300 ft"
    QString altitudeSubline; // "Level", "+1 fpm", "-900 fpm"
    QString speedValue;      // "250.0 kt"
    QString speedSubline;    // "288 mph"

    QList<MetaItem> facts; // REG, HDG, DIST and SQK when there is one

    static FollowedCardContent make(const PositionedAircraft &entry,
                                    const std::optional<FollowedFlightDetails> &details,
                                    SpeedUnit speedUnit);

    // Whether the two cards have the same lines (and so the same height).
    bool sameShape(const FollowedCardContent &other) const;

    friend bool operator==(const FollowedCardContent &, const FollowedCardContent &) = default;
};
