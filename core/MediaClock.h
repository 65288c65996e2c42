#pragma once

#include <chrono>

// The monotonic clock every time stamp of the view model, the engine and the
// feeds comes from, in seconds. Injectable so tests can drive time.
class MediaClock
{
public:
    virtual ~MediaClock() = default;
    virtual double now() const = 0;
};

class SteadyMediaClock final : public MediaClock
{
public:
    double now() const override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};
