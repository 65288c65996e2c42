#pragma once

#include <chrono>

// Wall time since `start`, in milliseconds: what the interleaved frame and
// floor loops add up.
inline double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}
