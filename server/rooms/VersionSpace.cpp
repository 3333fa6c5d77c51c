/*
 * Keeps the rooms of one game version by name, passes their changes to the lobby feed and the
 * random-join index, and tracks which players are in the lobby.
 */
#include "server/rooms/VersionSpace.h"

Room* VersionSpace::findRoom(const std::string& name)
{
    auto it = m_rooms.find(name);
    return it == m_rooms.end() ? nullptr : it->second.get();
}

Room& VersionSpace::createRoom(const std::string& name, bool visible, bool open, int maxPlayers, AddressEntry* owner)
{
    auto room = std::make_unique<Room>(name, visible, open, maxPlayers, owner);
    Room& ref = *room;
    m_rooms[name] = std::move(room);
    return ref;
}

void VersionSpace::removeRoom(Room& room)
{
    // Both must hear of it while the room still exists, because the erase destroys it.
    m_feed.roomRemoved(room);
    m_joinable.update(room, false);
    m_rooms.erase(room.name());
}

void VersionSpace::roomChanged(Room& room)
{
    m_feed.roomChanged(room);
    m_joinable.update(room, room.joinable());
}

void VersionSpace::addToLobby(ServerPlayer& player)
{
    if (player.inLobby) return;
    player.inLobby = true;
    player.lobbySlot = m_lobby.size();
    m_lobby.push_back(&player);
}

void VersionSpace::removeFromLobby(ServerPlayer& player)
{
    if (!player.inLobby) return;
    player.inLobby = false;
    // The last player fills the gap, so leaving slot 1 of 4 moves slot 3 there.
    ServerPlayer* last = m_lobby.back();
    m_lobby[player.lobbySlot] = last;
    last->lobbySlot = player.lobbySlot;
    m_lobby.pop_back();
}
