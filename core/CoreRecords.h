#pragma once

// The value records every part of Nimbrel exchanges.
#include "AircraftSilhouette.h"
#include "FollowedFlightDetails.h"
#include "LiveAircraftObservation.h"
#include "LocationPoint.h"
#include "SpeedUnit.h"
#include "TrailPoint.h"
#include "UnfollowedPlaneReadout.h"
