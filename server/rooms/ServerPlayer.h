#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class Peer;
class Room;
class VersionSpace;

// What the server knows of one connected client: who it says it is and where it is.
struct ServerPlayer {
    Peer* peer = nullptr;
    bool helloDone = false;
    std::string nickName;
    VersionSpace* space = nullptr;  // set by the hello: players meet only players of their version
    Room* room = nullptr;
    std::int32_t actor = 0;         // the actor number in room, 0 outside a room
    bool inLobby = false;
    std::size_t objectCount = 0;    // networked objects this player owns in its room
};
