#pragma once

#include "FeedStop.h"
#include "LiveAircraftObservation.h"

#include <QList>
#include <QString>

// The pure rules of one live poll: how far the sources are asked, how the two
// lists become one observation per aircraft, and the label naming the sources
// that answered.
namespace Feeds {

// The half-size both sources are asked for: radius × 1.14, held in [6, 265] mi.
double liveQueryMiles(double radiusMiles);
// The merge's distance limit: radius × 1.12 mi.
double liveMaxMiles(double radiusMiles);

// "FR24 + ADS-B Live", "Flightradar24 Live", "ADS-B Live" or "Scanning...",
// from whether each source's list came back non-empty.
QString sourceLabel(bool fr24Answered, bool adsbAnswered);

// One observation per aircraft within `maxMiles` of the centre: ADS-B records
// first, then zone-feed records fused into the same address, or (address-less
// ones) into the first stored aircraft flying alongside. Order unspecified.
// A record whose position names no place on Earth is dropped. About linear
// time: the search for a partner looks only at the entries nearby. Once
// `stop` asks, it returns what it has merged so far.
QList<LiveAircraftObservation> mergeFeeds(const QList<LiveAircraftObservation> &fr24,
                                          const QList<LiveAircraftObservation> &adsb,
                                          double centerLat, double centerLon, double maxMiles,
                                          const StopToken &stop = {});

// The `maxCount` observations nearest the centre, in their original order
// (all of them when there are no more).
QList<LiveAircraftObservation> nearestFirstCapped(QList<LiveAircraftObservation> observations,
                                                  double centerLat, double centerLon,
                                                  qsizetype maxCount);

// One aircraft seen by both sources: position and motion from `adsb`, route
// data from `fr24`, each text from the other side when empty.
LiveAircraftObservation fuseObservation(const LiveAircraftObservation &adsb,
                                        const LiveAircraftObservation &fr24);

} // namespace Feeds
