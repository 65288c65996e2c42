#pragma once

#include "FollowedFlightDetails.h"
#include "LocationPoint.h"
#include "NearbyAirport.h"
#include "PositionedAircraft.h"
#include "RadarProjection.h"
#include "SmoothedAircraft.h"
#include "SpeedUnit.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

// Everything one frame of the scope shows, as plain values.
struct RadarScene
{
    QSizeF canvasSize;
    QPointF centerPt;
    double radiusPx = 60;
    // Painted under everything, over the whole canvas, when valid; left alone when invalid.
    QColor background;

    double radiusMiles = 25;
    LocationPoint effectiveCenter;
    std::optional<LocationPoint> userLocation;
    bool showAirports = true;
    bool showCompactTags = true;
    // The land, coastline and border map in the backdrop (the view copies the
    // view model's toggle; plain scenes leave it out).
    bool showMap = false;
    QList<NearbyAirport> nearbyAirports;
    std::optional<QString> hoveredAirportID;

    QList<PositionedAircraft> visible; // nearest to the centre first
    std::optional<QString> followedAircraftID;
    // The engine's record of the followed aircraft, even when it is not in `visible`.
    std::optional<SmoothedAircraft> followedAircraft;
    std::optional<FollowedFlightDetails> followedDetails;
    std::optional<QString> hoveredAircraftID;
    SpeedUnit speedUnit = SpeedUnit::knots;

    // The card of the hovered aircraft or airport in the top-left corner.
    bool showHoverCard = false;

    RadarProjection projection() const
    {
        return {effectiveCenter.lat, effectiveCenter.lon, radiusMiles, centerPt, radiusPx};
    }
};
