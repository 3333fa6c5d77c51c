#include "server/rooms/Room.h"

#include <algorithm>
#include <limits>

#include "platform/rooms/protocol/ProtocolLimits.h"

Room::Room(std::string name, bool visible, bool open, int maxPlayers, AddressEntry* owner)
    : m_name(std::move(name)), m_visible(visible), m_open(open), m_maxPlayers(maxPlayers),
      m_nextObjectId(ProtocolLimits::kFirstObjectId), m_owner(owner), m_createdAt(std::chrono::steady_clock::now())
{
}

void Room::add(ServerPlayer& player)
{
    player.room = this;
    player.actor = m_nextActor++;
    player.objectCount = 0;
    if (player.actor > 1) m_everJoined = true;
    m_members.push_back(&player);
}

void Room::remove(const ServerPlayer& player)
{
    m_members.erase(std::remove(m_members.begin(), m_members.end(), &player), m_members.end());
}

void Room::broadcast(const SharedFrame& frame, const ServerPlayer* except) const
{
    for (ServerPlayer* p : m_members)
        if (p != except) p->peer->send(frame);
}

std::int32_t Room::takeObjectId()
{
    if (m_nextObjectId == std::numeric_limits<std::int32_t>::max()) return 0;
    return m_nextObjectId++;
}

const Room::Object* Room::findObject(std::int32_t id) const
{
    for (const Object& o : m_objects)
        if (o.id == id) return &o;
    return nullptr;
}

std::vector<std::int32_t> Room::removeObjectsOf(std::int32_t actor)
{
    std::vector<std::int32_t> removed;
    for (const Object& o : m_objects)
        if (o.ownerActor == actor) removed.push_back(o.id);
    m_objects.erase(std::remove_if(m_objects.begin(), m_objects.end(),
                                   [actor](const Object& o) { return o.ownerActor == actor; }),
                    m_objects.end());
    return removed;
}

RoomListEntry Room::listEntry() const
{
    RoomListEntry e;
    e.name = m_name;
    e.open = m_open;
    e.visible = m_visible;
    e.playerCount = static_cast<int>(m_members.size());
    e.maxPlayers = m_maxPlayers;
    return e;
}
