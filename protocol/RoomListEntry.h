#pragma once
#include <string>

// One room as the lobby reports it. A room that was removed, closed, hidden or emptied is
// reported too, so that a room list can drop it.
struct RoomListEntry {
    std::string name;
    bool open = false;
    bool visible = false;
    int playerCount = 0;
    int maxPlayers = 0;
    bool removed = false;  // the room no longer exists

    // Whether a room list should show this room.
    bool listable() const { return !removed && open && visible && playerCount > 0; }
    bool operator==(const RoomListEntry&) const = default;
};
