#include "AircraftCatalog.h"

// Placeholder until the table lands.
namespace AircraftCatalog {
AircraftTypeInfo resolve(const std::optional<QString> &typeCode, const std::optional<QString> &,
                         const std::optional<QString> &, const std::optional<QString> &)
{
    return AircraftTypeInfo{typeCode.value_or(QString()), QString(), AircraftSilhouette::narrowbody};
}
} // namespace AircraftCatalog
