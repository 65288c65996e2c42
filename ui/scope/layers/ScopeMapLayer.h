#pragma once

#include "GeoMap.h"
#include "RadarProjection.h"

class QPainter;

// The land, coastline and borders under the range rings: the map's chunks
// around the projection's centre at the level of detail its scale calls for,
// projected by the scope's own projection and clipped to the disc. Land is
// filled a shade lighter than the well, then the coastline, the country
// borders and the state borders are stroked, each thinner and dimmer.
namespace ScopeMapLayer {

// Paints onto `painter` (antialiasing as the caller set it); leaves its
// state as it found it. Draws nothing where the map has nothing.
void paint(QPainter &painter, const RadarProjection &projection,
           const GeoMap &map = GeoMap::builtIn());

} // namespace ScopeMapLayer
