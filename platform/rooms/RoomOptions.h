#pragma once

// The options a room is created with; what is not given stays at the service's defaults.
struct RoomOptions {
    bool visible = true;   // listed in the lobby and found by a random join
    bool open = true;      // others may join
    int maxPlayers = 2;    // 1 to 255
};
