#pragma once

#include <QString>
#include <memory>
#include <optional>

// What the feeds say about a tracked aircraft, as it is shown: its id and the
// texts of its type, flight, route, squawk and emergency. They change far
// less often than its position, so a record keeps them in one block that is
// never written once shared: every copy of the record (one per frame and view)
// shares it, and a report that changes a text gives the record a new block.
struct AircraftTexts
{
    QString id;
    std::optional<QString> fr24Id;
    QString typeCode;
    QString modelName;
    QString callsign;
    QString flightNumber;
    QString registration;
    QString originIATA;
    QString destinationIATA;
    QString airlineCode;
    QString squawk;
    QString emergency; // "general", "nordo", ... or empty: see AircraftEmergency

    friend bool operator==(const AircraftTexts &, const AircraftTexts &) = default;

    // The one empty block every new record starts from.
    static const std::shared_ptr<const AircraftTexts> &none();
};
