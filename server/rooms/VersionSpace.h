#pragma once
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>
#include "server/rooms/JoinableIndex.h"
#include "server/rooms/LobbyFeed.h"
#include "server/rooms/ServerPlayer.h"
#include "server/rooms/Room.h"

// Everything players of one game version share: their rooms, their lobby and the index of
// rooms a random join may pick. Builds of different versions never see each other's rooms.
class VersionSpace {
public:
    explicit VersionSpace(std::string gameVersion) : m_gameVersion(std::move(gameVersion)) {}

    const std::string& gameVersion() const { return m_gameVersion; }
    std::size_t playerCount = 0;  // connected players of this version

    Room* findRoom(const std::string& name);
    Room& createRoom(const std::string& name, bool visible, bool open, int maxPlayers, AddressEntry* owner);
    // Takes the room out of the lobby and the index, then destroys it.
    void removeRoom(Room& room);
    std::size_t roomCount() const { return m_rooms.size(); }
    // Called after anything about the room changed: its lobby entry and its place in the index.
    void roomChanged(Room& room);
    // An open, visible room with space, fairly chosen among the addresses that made them.
    Room* pickRandomJoinable(std::mt19937& random) { return m_joinable.pick(random); }

    void addToLobby(ServerPlayer& player);
    void removeFromLobby(ServerPlayer& player);
    const std::vector<ServerPlayer*>& lobby() const { return m_lobby; }
    LobbyFeed& feed() { return m_feed; }
    // Gives back the capacity kept for rooms and lobby members that have gone (SpareCapacity.cpp).
    void releaseSpare();

private:
    std::string m_gameVersion;
    std::unordered_map<std::string, std::unique_ptr<Room>> m_rooms;
    std::vector<ServerPlayer*> m_lobby;
    LobbyFeed m_feed;
    JoinableIndex m_joinable;
};
