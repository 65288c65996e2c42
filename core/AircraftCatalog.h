#pragma once

#include "AircraftSilhouette.h"

#include <QString>

#include <optional>

struct AircraftTypeInfo
{
    QString code;
    QString fullName;
    AircraftSilhouette silhouette = AircraftSilhouette::narrowbody;
};

// Type designator, ADS-B emitter category and description to a type code, a
// display name and a silhouette class. Stateless apart from its immutable
// table; thread-safe.
namespace AircraftCatalog {

AircraftTypeInfo resolve(const std::optional<QString> &typeCode,
                         const std::optional<QString> &adsbCategory = std::nullopt,
                         const std::optional<QString> &descriptionText = std::nullopt,
                         const std::optional<QString> &callsign = std::nullopt);

} // namespace AircraftCatalog
