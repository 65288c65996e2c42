#pragma once

#include "LocationPoint.h"
#include "NearbyAirport.h"
#include "ScopeScene.h"

#include <QList>
#include <QString>
#include <optional>

// The nearby airports (runway line, dot, code; earlier ones in the list win
// the space for their codes) and the user's position, inside the disc. Drawn
// into the still picture (see ScopeBackdropLayer), renewed when its Key changes.
class AirportLayer final : public ScopeLayer
{
public:
    struct Key
    {
        double centerLat = 0;
        double centerLon = 0;
        bool showAirports = false;
        QList<NearbyAirport> nearbyAirports;
        std::optional<QString> hoveredAirportID;
        std::optional<LocationPoint> userLocation;

        static Key of(const ScopeScene &scene);
        friend bool operator==(const Key &, const Key &) = default;
    };

    void render(QPainter &painter, const ScopeScene &scene) override;
};
