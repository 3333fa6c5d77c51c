/*
 * Keeps joinable rooms in per-network groups, where each room stores its own place in its group
 * and a map gives each network's place among the groups. Adding appends; removing fills the gap
 * with the last element, so neither searches a list. A group that loses its last room is dropped
 * at once, which pick relies on.
 */
#include "server/rooms/JoinableIndex.h"

#include "server/rooms/AddressBook.h"
#include "server/rooms/Room.h"

void JoinableIndex::update(Room& room, bool joinable)
{
    const bool indexed = room.joinableSlot != Room::kNotIndexed;
    if (joinable && !indexed) add(room);
    if (!joinable && indexed) remove(room);
}

void JoinableIndex::add(Room& room)
{
    const std::string& network = room.owner()->network;
    auto [it, fresh] = m_groupOf.try_emplace(network, m_groups.size());
    if (fresh) m_groups.push_back(Group{network, {}});
    std::vector<Room*>& rooms = m_groups[it->second].rooms;
    room.joinableSlot = rooms.size();
    rooms.push_back(&room);
    ++m_size;
}

void JoinableIndex::remove(Room& room)
{
    const auto it = m_groupOf.find(room.owner()->network);
    if (it == m_groupOf.end()) return;
    const std::size_t groupIndex = it->second;
    std::vector<Room*>& rooms = m_groups[groupIndex].rooms;
    // Swap with the last room of the group, then with the last group when it empties.
    Room* last = rooms.back();
    // If room is itself the last one, this changes nothing, and its slot is cleared afterwards.
    rooms[room.joinableSlot] = last;
    last->joinableSlot = room.joinableSlot;
    rooms.pop_back();
    room.joinableSlot = Room::kNotIndexed;
    --m_size;
    if (!rooms.empty()) return;
    m_groupOf.erase(it);
    if (groupIndex != m_groups.size() - 1) {
        m_groups[groupIndex] = std::move(m_groups.back());
        // The moved group has a new index: with three groups, emptying group 0 puts group 2 there.
        m_groupOf[m_groups[groupIndex].network] = groupIndex;
    }
    m_groups.pop_back();
}

Room* JoinableIndex::pick(std::mt19937& random) const
{
    if (m_groups.empty()) return nullptr;
    // No group is empty, so neither size minus one wraps around.
    const Group& group = m_groups[std::uniform_int_distribution<std::size_t>(0, m_groups.size() - 1)(random)];
    return group.rooms[std::uniform_int_distribution<std::size_t>(0, group.rooms.size() - 1)(random)];
}
