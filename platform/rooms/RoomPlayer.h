#pragma once
#include <cstdint>
#include <string>

// One player of the current room. Actor numbers grow in join order and are never reused
// within a room.
struct RoomPlayer {
    std::int32_t actorNumber = 0;
    std::string nickName;
    bool isLocal = false;
    // Its connection is gone; the server keeps its place, objects and streams for a rejoin.
    bool isInactive = false;
};
