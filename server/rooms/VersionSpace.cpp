#include "server/rooms/VersionSpace.h"

#include <algorithm>

Room* VersionSpace::findRoom(const std::string& name)
{
    auto it = m_rooms.find(name);
    return it == m_rooms.end() ? nullptr : it->second.get();
}

Room& VersionSpace::createRoom(const std::string& name, bool visible, bool open, int maxPlayers)
{
    auto room = std::make_unique<Room>(name, visible, open, maxPlayers);
    Room& ref = *room;
    m_rooms[name] = std::move(room);
    return ref;
}

void VersionSpace::removeRoom(const Room& room)
{
    m_rooms.erase(room.name());
}

Room* VersionSpace::pickRandomJoinable(std::mt19937& random)
{
    Room* chosen = nullptr;
    std::size_t seen = 0;
    for (auto& [name, room] : m_rooms) {
        if (!room->open() || !room->visible() || room->isFull()) continue;
        ++seen;
        if (std::uniform_int_distribution<std::size_t>(0, seen - 1)(random) == 0) chosen = room.get();
    }
    return chosen;
}

void VersionSpace::addToLobby(ServerPlayer& player)
{
    if (player.inLobby) return;
    player.inLobby = true;
    m_lobby.push_back(&player);
}

void VersionSpace::removeFromLobby(ServerPlayer& player)
{
    if (!player.inLobby) return;
    player.inLobby = false;
    m_lobby.erase(std::remove(m_lobby.begin(), m_lobby.end(), &player), m_lobby.end());
}

void VersionSpace::reportRoom(Room& room)
{
    RoomListEntry entry = room.listEntry();
    const bool listable = entry.listable();
    if (!listable && !room.listed) return;
    room.listed = listable;
    auto [it, fresh] = m_reportIndex.try_emplace(entry.name, m_reports.size());
    if (fresh)
        m_reports.push_back(std::move(entry));
    else
        m_reports[it->second] = std::move(entry);
}

void VersionSpace::reportRemoved(const Room& room)
{
    if (!room.listed) return;
    RoomListEntry entry = room.listEntry();
    entry.playerCount = 0;
    entry.removed = true;
    auto [it, fresh] = m_reportIndex.try_emplace(entry.name, m_reports.size());
    if (fresh)
        m_reports.push_back(std::move(entry));
    else
        m_reports[it->second] = std::move(entry);
}

std::vector<RoomListEntry> VersionSpace::takeReports()
{
    std::vector<RoomListEntry> out;
    out.swap(m_reports);
    m_reportIndex.clear();
    return out;
}

std::vector<RoomListEntry> VersionSpace::listableRooms() const
{
    std::vector<RoomListEntry> out;
    for (const auto& [name, room] : m_rooms) {
        RoomListEntry e = room->listEntry();
        if (e.listable()) out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const RoomListEntry& a, const RoomListEntry& b) { return a.name < b.name; });
    return out;
}
