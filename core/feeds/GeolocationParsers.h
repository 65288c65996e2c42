#pragma once

#include "LocationPoint.h"

#include <QByteArrayView>
#include <optional>

// The answers of the three IP-geolocation providers, each to a labelled point
// or no value. Safe on any thread.
namespace Feeds {

std::optional<LocationPoint> parseIPWhoIsJSON(QByteArrayView data);
std::optional<LocationPoint> parseIPInfoJSON(QByteArrayView data);
std::optional<LocationPoint> parseGeoJSJSON(QByteArrayView data);

// The point used when no provider answers.
LocationPoint fallbackLocation();

} // namespace Feeds
