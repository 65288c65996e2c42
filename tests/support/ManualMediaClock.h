#pragma once

#include "MediaClock.h"

// A clock that moves only when the test says so.
class ManualMediaClock final : public MediaClock
{
public:
    double now() const override { return value; }
    double value = 1000.0;
};
