#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "protocol/RoomListEntry.h"
#include "server/rooms/Peer.h"
#include "server/rooms/RingQueue.h"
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
        std::uint32_t updates = 0;          // stream updates passed on so far
        struct Kept {
            SharedFrame frame;
            std::chrono::steady_clock::time_point at;  // when it was passed on
        };
        RingQueue<Kept> recent;             // the latest of them, for players who rejoin
        std::size_t recentBytes = 0;
        // How many of its updates each reader has read, as the reader told (stream-read, a
        // rejoin's counts) or as it stood when the reader came in; a reader that tells
        // nothing (an older client) has no entry.
        struct Read {
            std::int32_t actor = 0;
            std::uint32_t updates = 0;
        };
        std::vector<Read> readBy;
    };
    // The place of a player whose connection is gone, kept for a rejoin until deadline.
    struct Seat {
        std::int32_t actor = 0;
        std::string nickName;
        std::string secret;
        std::size_t objectCount = 0;
        std::chrono::steady_clock::time_point deadline;
    };
    // Stream updates kept per object, within a byte cap, for players who come back after a
    // drop: every one a reader has not told it has read, whether it is connected or away. A
    // reader cannot say what it has read until it does, and bytes that reach the server from
    // it (even many at once, queued on a connection that is dying) say nothing of what reached
    // it. For a reader that tells nothing (an older client) they are counted from the last
    // time it was heard from, less kDeliveryMargin for what was still on its way, and all of
    // them while it is away. At least kRecentUpdates; up to kHeldUpdates.
    static constexpr std::chrono::seconds kDeliveryMargin{2};
    static constexpr std::size_t kRecentUpdates = 8;
    static constexpr std::size_t kHeldUpdates = 1024;
    static constexpr std::size_t kHeldBytes = 64 * 1024;

    static constexpr std::size_t kNotIndexed = static_cast<std::size_t>(-1);

    // owner is the address that made the room; it outlives the room.
    Room(std::string name, bool visible, bool open, int maxPlayers, AddressEntry* owner);

    const std::string& name() const { return m_name; }
    bool open() const { return m_open; }
    bool visible() const { return m_visible; }
    int maxPlayers() const { return m_maxPlayers; }
    // Inactive players keep their seats: they count against the room's size.
    bool isFull() const { return static_cast<int>(m_members.size() + m_seats.size()) >= m_maxPlayers; }
    bool empty() const { return m_members.empty() && m_seats.empty(); }
    // Every player it has is away, their places kept for a rejoin: only they may come in.
    bool awaitingItsPlayers() const { return m_members.empty() && !m_seats.empty(); }
    // Whether a random join may pick it: open, visible, with a player and with space.
    bool joinable() const { return m_open && m_visible && !m_members.empty() && !isFull(); }
    AddressEntry* owner() const { return m_owner; }
    // Whether a second player ever entered; a private room nobody joined expires.
    bool everJoined() const { return m_everJoined; }
    std::chrono::steady_clock::time_point createdAt() const { return m_createdAt; }
    // The connected members in join order.
    const std::vector<ServerPlayer*>& members() const { return m_members; }
    // The kept places of inactive players.
    const std::vector<Seat>& seats() const { return m_seats; }
    // The earliest-joined player still in the room, active or inactive (0 when empty).
    std::int32_t masterActor() const;
    // The master when it is connected, else nullptr.
    ServerPlayer* master() const;
    const std::string& scene() const { return m_scene; }
    const std::vector<Object>& objects() const { return m_objects; }

    void close() { m_open = false; }
    void setScene(std::string scene) { m_scene = std::move(scene); }
    // Adds the player at the end of the join order and gives it the next actor number.
    void add(ServerPlayer& player);
    void remove(const ServerPlayer& player);
    // Takes the connected player out, keeping its place as an inactive seat.
    void makeInactive(const ServerPlayer& player, Seat seat);
    // The seat whose secret this is (compared in constant time), or nullptr.
    const Seat* findSeat(const std::string& secret) const;
    // The connected member whose secret this is: its old connection is not known to be gone yet.
    ServerPlayer* findMember(const std::string& secret) const;
    // Puts the player back on its seat, in join order, with the seat's actor number.
    void restore(ServerPlayer& player, const Seat& seat);
    // Removes the actor's seat if its deadline is this one; false when it is not there.
    bool removeSeat(std::int32_t actor, std::chrono::steady_clock::time_point deadline);
    // Sends the frame to every member but except.
    void broadcast(const SharedFrame& frame, const ServerPlayer* except) const;

    // The id the next object gets; 0 when the room has used up its ids.
    std::int32_t takeObjectId();
    // A new object: the members that tell what they read have read none of it yet.
    void addObject(Object object);
    // Objects are kept in the order of their ids, which is the order they were made in.
    const Object* findObject(std::int32_t id) const;
    Object* findObject(std::int32_t id);
    // Keeps one more update of the object's stream, passed on at now to the other members.
    void recordUpdate(std::int32_t id, const SharedFrame& frame, std::chrono::steady_clock::time_point now);
    void recordUpdate(Object& object, const SharedFrame& frame, std::chrono::steady_clock::time_point now);
    // The reader has read updates of the object's stream (never less than it told before,
    // never more than there are); what no reader needs any more is dropped.
    void noteRead(std::int32_t actor, std::int32_t id, std::uint32_t updates);
    // A player who tells what it reads came in: it needs nothing sent before.
    void startReading(const ServerPlayer& player);
    // Removes the objects the actor owns and returns their ids in creation order; the actor
    // is gone for good, so what it read is forgotten too.
    std::vector<std::int32_t> removeObjectsOf(std::int32_t actor);

    RoomListEntry listEntry() const;
    // Whether the lobby was last told that this room is listable.
    bool listed = false;
    // Its place in the random-join index, or kNotIndexed.
    std::size_t joinableSlot = kNotIndexed;
    // When a player last sent a game message (scene, object, stream, call); the room is made
    // with it set to its creation. A room silent for too long is closed (RoomIdle.cpp).
    std::chrono::steady_clock::time_point lastGameMessage;

private:
    // Drops the kept updates of the object that no reader needs any more.
    void trim(Object& o);

    std::string m_name;
    bool m_visible;
    bool m_open;
    int m_maxPlayers;
    std::vector<ServerPlayer*> m_members;
    std::vector<Seat> m_seats;
    std::int32_t m_nextActor = 1;
    std::int32_t m_nextObjectId;
    std::string m_scene;
    std::vector<Object> m_objects;
    AddressEntry* m_owner;
    bool m_everJoined = false;
    std::chrono::steady_clock::time_point m_createdAt;
};
