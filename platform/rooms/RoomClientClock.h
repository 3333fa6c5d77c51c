#pragma once
#include <chrono>

// The room client's own clock for time-outs, redirects and rejoin attempts: steady seconds,
// which a paused match does not stop.
namespace room_client {
inline double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace room_client
