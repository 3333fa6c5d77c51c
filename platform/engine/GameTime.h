#pragma once
#include <cstdint>

// The frame clock every component reads. Game time is scaled by timeScale (0 pauses it);
// unscaled time keeps running, for menus that must animate while a match is paused.
struct GameTime {
    double time = 0;           // game seconds since the app started
    double unscaledTime = 0;   // real frame seconds since the app started
    float deltaTime = 0;       // game seconds of this frame
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;  // one physics step
    std::uint64_t frameCount = 0;
};
