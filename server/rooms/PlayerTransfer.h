#pragma once
#include <memory>
#include <string>
#include "server/rooms/ServerPlayer.h"

// A player on its way to the server thread that holds the room it asked for, with the request
// that thread finishes for it.
struct PlayerTransfer {
    std::unique_ptr<ServerPlayer> player;  // without its thread's place: no room, lobby or version space
    std::string gameVersion;
    std::string request;  // the client's frame (a join or a rejoin) handled again there
    std::string room;     // when request is empty: the room a ticket allowed the player to join
    bool random = false;  // that ticket completes a random join
};
