#pragma once

#include "AircraftSilhouette.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

struct AircraftTypeInfo
{
    QString code;
    QString fullName;
    AircraftSilhouette silhouette = AircraftSilhouette::narrowbody;
};

// Type designator, ADS-B emitter category and description to a type code, a
// display name and a silhouette class. Stateless apart from its immutable
// table, which is built once on first use; callable from any thread.
namespace AircraftCatalog {

// Never fails: every input, none at all included, yields a non-empty code and
// full name. The callsign is accepted for the callers' convenience and takes
// no part in the decision.
AircraftTypeInfo resolve(const std::optional<QString> &typeCode,
                         const std::optional<QString> &adsbCategory = std::nullopt,
                         const std::optional<QString> &descriptionText = std::nullopt,
                         const std::optional<QString> &callsign = std::nullopt);

// Read-only views of the fixed data, for the catalog's own tests.
namespace detail {

struct TableRow
{
    QStringView code;
    QStringView fullName;
    AircraftSilhouette silhouette;
};

// The literal rows in their listed order (duplicates would show here).
std::span<const TableRow> tableRows();
// Distinct keys of the built lookup table.
qsizetype tableSize();
// The designator prefixes that mark a helicopter, in their listed order.
std::span<const QStringView> helicopterPrefixes();

} // namespace detail

} // namespace AircraftCatalog
