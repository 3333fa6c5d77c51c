#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/rooms/RoomListEntry.h"
#include "server/rooms/ServerPlayer.h"
#include "server/rooms/Room.h"

// Everything players of one game version share: their rooms and their lobby. Builds of
// different versions never see each other's rooms.
class VersionSpace {
public:
    explicit VersionSpace(std::string gameVersion) : m_gameVersion(std::move(gameVersion)) {}

    const std::string& gameVersion() const { return m_gameVersion; }
    std::size_t playerCount = 0;  // connected players of this version

    Room* findRoom(const std::string& name);
    Room& createRoom(const std::string& name, bool visible, bool open, int maxPlayers);
    void removeRoom(const Room& room);
    std::size_t roomCount() const { return m_rooms.size(); }
    // A uniformly chosen open, visible room with space, or nullptr.
    Room* pickRandomJoinable(std::mt19937& random);

    void addToLobby(ServerPlayer& player);
    void removeFromLobby(ServerPlayer& player);
    const std::vector<ServerPlayer*>& lobby() const { return m_lobby; }

    // Notes the room's state for the next room-list update when the lobby should hear of it:
    // it is listable now, or it was listed before.
    void reportRoom(Room& room);
    // Notes that the room is going away, if the lobby had it listed.
    void reportRemoved(const Room& room);
    bool hasReports() const { return !m_reports.empty(); }
    // The noted room states, one per room, in the order rooms were first noted; clears them.
    std::vector<RoomListEntry> takeReports();
    // Every listable room, for a player who has just joined the lobby.
    std::vector<RoomListEntry> listableRooms() const;

private:
    std::string m_gameVersion;
    std::unordered_map<std::string, std::unique_ptr<Room>> m_rooms;
    std::vector<ServerPlayer*> m_lobby;
    std::map<std::string, std::size_t> m_reportIndex;
    std::vector<RoomListEntry> m_reports;
};
