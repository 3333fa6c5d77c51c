#pragma once
#include <atomic>

// What every load client reads and the driver sets: when to stream, and how many are ready.
struct LoadShared {
    std::atomic<bool> sending{false};
    std::atomic<int> connected{0};
    std::atomic<int> ready{0};   // in the room, knowing its own and its partner's object
    std::atomic<int> failed{0};
};
