#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The emergency an aircraft declares, as one lower-case word ("general",
// "lifeguard", "minfuel", "nordo", "unlawful", "downed"), or empty for none.
namespace AircraftEmergency {

// The state reported with a record: the ADS-B "emergency" member when it is
// one of the words above, else the squawk: 7500 "unlawful", 7600 "nordo",
// 7700 "general". "none", an unknown word or an absent member fall back to
// the squawk; a squawk is these four digits exactly (blanks around allowed).
QString fromReport(std::optional<QStringView> member, QStringView squawk);

// The word upper-cased for a badge ("GENERAL"), or empty for none.
QString badgeText(const QString &emergency);

} // namespace AircraftEmergency
