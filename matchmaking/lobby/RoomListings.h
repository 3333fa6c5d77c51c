#pragma once
#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include "platform/rooms/RoomListEntry.h"

// The rooms a room list shows, in the order they were listed, with at most a fixed number of
// them. Rooms are found by name through an index, so an update of thousands of rooms costs
// one lookup per room, never a walk through the list.
class RoomListings {
public:
    explicit RoomListings(std::size_t capacity) : m_capacity(capacity) {}

    std::size_t size() const { return m_order.size(); }
    std::size_t capacity() const { return m_capacity; }
    bool full() const { return m_order.size() >= m_capacity; }
    // The room of that exact name, or nullptr.
    const RoomListEntry* find(const std::string& name) const;
    // Removes the room of that name; false when it was not listed.
    bool remove(const std::string& name);
    // Lists the room at the end; false when full or already listed.
    bool append(const RoomListEntry& room);
    void clear();
    // The rooms from position first on, at most count of them, in list order.
    void forRange(std::size_t first, std::size_t count, const std::function<void(const RoomListEntry&)>& f) const;

private:
    std::size_t m_capacity;
    std::list<RoomListEntry> m_order;
    std::unordered_map<std::string, std::list<RoomListEntry>::iterator> m_byName;
};
