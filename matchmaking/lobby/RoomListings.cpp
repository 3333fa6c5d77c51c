/*
 * Pairs a linked list, which keeps the order, with a hash map from room name to list position, so
 * every change must touch both. Map entries stay valid because list iterators survive the adding
 * and removing of other rooms.
 */
#include "matchmaking/lobby/RoomListings.h"

const RoomListEntry* RoomListings::find(const std::string& name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : &*it->second;
}

bool RoomListings::remove(const std::string& name)
{
    auto it = m_byName.find(name);
    if (it == m_byName.end()) return false;
    // The list entry goes first, as erasing the map entry destroys the iterator stored in it.
    m_order.erase(it->second);
    m_byName.erase(it);
    return true;
}

bool RoomListings::append(const RoomListEntry& room)
{
    if (full() || m_byName.count(room.name)) return false;
    m_order.push_back(room);
    m_byName.emplace(room.name, std::prev(m_order.end()));
    return true;
}

void RoomListings::clear()
{
    m_order.clear();
    m_byName.clear();
}

void RoomListings::forRange(std::size_t first, std::size_t count,
                            const std::function<void(const RoomListEntry&)>& f) const
{
    if (first >= m_order.size()) return;
    auto it = m_order.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(first));
    for (std::size_t n = 0; n < count && it != m_order.end(); ++n, ++it) f(*it);
}
