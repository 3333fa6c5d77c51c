#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/rooms/RoomListEntry.h"
#include "server/rooms/Peer.h"
#include "server/rooms/ServerPlayer.h"

struct AddressEntry;

// One game room in memory: its members in join order (the first is the master), its flags,
// the scene its master loaded and its networked objects.
class Room {
public:
    struct Object {
        std::int32_t id = 0;
        std::int32_t ownerActor = 0;
        SharedFrame createdFrame;  // sent again to every late joiner
    };

    static constexpr std::size_t kNotIndexed = static_cast<std::size_t>(-1);

    // owner is the address that made the room; it outlives the room.
    Room(std::string name, bool visible, bool open, int maxPlayers, AddressEntry* owner);

    const std::string& name() const { return m_name; }
    bool open() const { return m_open; }
    bool visible() const { return m_visible; }
    int maxPlayers() const { return m_maxPlayers; }
    bool isFull() const { return static_cast<int>(m_members.size()) >= m_maxPlayers; }
    bool empty() const { return m_members.empty(); }
    // Whether a random join may pick it: open, visible, with a player and with space.
    bool joinable() const { return m_open && m_visible && !m_members.empty() && !isFull(); }
    AddressEntry* owner() const { return m_owner; }
    // Whether a second player ever entered; a private room nobody joined expires.
    bool everJoined() const { return m_everJoined; }
    std::chrono::steady_clock::time_point createdAt() const { return m_createdAt; }
    const std::vector<ServerPlayer*>& members() const { return m_members; }
    // The earliest-joined player still in the room.
    ServerPlayer* master() const { return m_members.empty() ? nullptr : m_members.front(); }
    const std::string& scene() const { return m_scene; }
    const std::vector<Object>& objects() const { return m_objects; }

    void close() { m_open = false; }
    void setScene(std::string scene) { m_scene = std::move(scene); }
    // Adds the player at the end of the join order and gives it the next actor number.
    void add(ServerPlayer& player);
    void remove(const ServerPlayer& player);
    // Sends the frame to every member but except.
    void broadcast(const SharedFrame& frame, const ServerPlayer* except) const;

    // The id the next object gets; 0 when the room has used up its ids.
    std::int32_t takeObjectId();
    void addObject(Object object) { m_objects.push_back(std::move(object)); }
    const Object* findObject(std::int32_t id) const;
    // Removes the objects the actor owns and returns their ids in creation order.
    std::vector<std::int32_t> removeObjectsOf(std::int32_t actor);

    RoomListEntry listEntry() const;
    // Whether the lobby was last told that this room is listable.
    bool listed = false;
    // Its place in the random-join index, or kNotIndexed.
    std::size_t joinableSlot = kNotIndexed;

private:
    std::string m_name;
    bool m_visible;
    bool m_open;
    int m_maxPlayers;
    std::vector<ServerPlayer*> m_members;
    std::int32_t m_nextActor = 1;
    std::int32_t m_nextObjectId;
    std::string m_scene;
    std::vector<Object> m_objects;
    AddressEntry* m_owner;
    bool m_everJoined = false;
    std::chrono::steady_clock::time_point m_createdAt;
};
