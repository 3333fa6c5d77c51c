#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/rooms/RoomPlayer.h"

// The room this client is in, as the client knows it; empty (no name, no players) outside a room.
struct CurrentRoom {
    std::string name;
    bool open = false;
    bool visible = false;
    int maxPlayers = 0;
    std::int32_t masterActor = 0;
    std::int32_t localActor = 0;
    std::string scene;                // the scene the master last loaded; empty before the first
    std::vector<RoomPlayer> players;  // in join order; the local player included

    // The players present now: an inactive player (connection gone, place kept) is not counted.
    int playerCount() const
    {
        int n = 0;
        for (const RoomPlayer& p : players) n += !p.isInactive;
        return n;
    }
    // Every place taken, inactive players included: what counts against maxPlayers.
    int seatCount() const { return static_cast<int>(players.size()); }
    const RoomPlayer* findPlayer(std::int32_t actor) const
    {
        for (const RoomPlayer& p : players)
            if (p.actorNumber == actor) return &p;
        return nullptr;
    }
    const RoomPlayer* master() const { return findPlayer(masterActor); }
};
