/*
 * Keeps a room's present members, the seats of players who are away, and the objects with their
 * recent updates. A player comes in through add(), may be turned into a seat by makeInactive(),
 * and returns under the same actor number through restore(). Members stay sorted by actor and
 * objects by id, which masterActor() and findObject() rely on. Recording an update or noting a
 * read ends in trim(), which drops the updates no reader needs any more.
 */
#include "server/rooms/Room.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <openssl/crypto.h>

#include "protocol/ProtocolLimits.h"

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

// Takes out the pointer only: the player's own fields stay as they were, and its objects remain
// until removeObjectsOf().
void Room::remove(const ServerPlayer& player)
{
    m_members.erase(std::remove(m_members.begin(), m_members.end(), &player), m_members.end());
}

// The lowest actor number holds the role, present or away. Members are sorted, so their lowest is
// in front, while seats must be walked. With members 3 and 5 and a seat for 2 the result is 2, and
// master() gives null; 0 means nobody is left.
std::int32_t Room::masterActor() const
{
    std::int32_t actor = m_members.empty() ? 0 : m_members.front()->actor;
    for (const Seat& s : m_seats)
        if (actor == 0 || s.actor < actor) actor = s.actor;
    return actor;
}

ServerPlayer* Room::master() const
{
    if (m_members.empty() || m_members.front()->actor != masterActor()) return nullptr;
    return m_members.front();
}

// One member becomes one seat, so neither the player count of listEntry() nor the master's number
// changes.
void Room::makeInactive(const ServerPlayer& player, Seat seat)
{
    remove(player);
    m_seats.push_back(std::move(seat));
}

namespace {
// Secrets have one public length; the bytes are compared in constant time.
bool sameSecret(const std::string& kept, const std::string& given)
{
    // An empty kept secret matches nothing, not even an empty given one. The sizes are compared
    // first because CRYPTO_memcmp reads the same number of bytes from both.
    return !kept.empty() && kept.size() == given.size() && CRYPTO_memcmp(kept.data(), given.data(), given.size()) == 0;
}
}  // namespace

const Room::Seat* Room::findSeat(const std::string& secret) const
{
    // Every seat is compared in full, so the time taken tells nothing about the secrets.
    const Seat* found = nullptr;
    for (const Seat& s : m_seats)
        if (sameSecret(s.secret, secret)) found = &s;
    // Points into m_seats, so it holds only until the seats change.
    return found;
}

ServerPlayer* Room::findMember(const std::string& secret) const
{
    ServerPlayer* found = nullptr;
    for (ServerPlayer* p : m_members)
        if (sameSecret(p->rejoinSecret, secret)) found = p;
    return found;
}

void Room::restore(ServerPlayer& player, const Seat& seat)
{
    player.room = this;
    player.actor = seat.actor;
    player.objectCount = seat.objectCount;
    const auto at = std::find_if(m_members.begin(), m_members.end(),
                                 [&seat](const ServerPlayer* p) { return p->actor > seat.actor; });
    m_members.insert(at, &player);
    // Copied first, because seat may refer into m_seats (findSeat() returns such a pointer) and
    // erasing moves the elements it would be read from.
    const std::int32_t actor = seat.actor;
    std::erase_if(m_seats, [actor](const Seat& s) { return s.actor == actor; });
}

// The deadline must match too: a player who came back and left again has a new seat under the same
// actor, and a call made for the earlier seat must leave it alone.
bool Room::removeSeat(std::int32_t actor, std::chrono::steady_clock::time_point deadline)
{
    return std::erase_if(m_seats, [&](const Seat& s) { return s.actor == actor && s.deadline == deadline; }) > 0;
}

void Room::recordUpdate(std::int32_t id, const SharedFrame& frame, std::chrono::steady_clock::time_point now)
{
    if (Object* o = findObject(id)) recordUpdate(*o, frame, now);
}

void Room::recordUpdate(Object& o, const SharedFrame& frame, std::chrono::steady_clock::time_point now)
{
    ++o.updates;
    o.recent.push_back({frame, now});
    o.recentBytes += frame->size();
    trim(o);
}

void Room::addObject(Object object)
{
    // Readers that report start at 0, so updates are kept for them from the first one on; the
    // owner is not counted as a reader.
    for (const ServerPlayer* p : m_members)
        if (p->tellsReads && p->actor != object.ownerActor) object.readBy.push_back({p->actor, 0});
    const auto at = std::lower_bound(m_objects.begin(), m_objects.end(), object.id,
                                     [](const Object& o, std::int32_t id) { return o.id < id; });
    m_objects.insert(at, std::move(object));
}

void Room::noteRead(std::int32_t actor, std::int32_t id, std::uint32_t updates)
{
    Object* found = findObject(id);
    if (!found || found->ownerActor == actor) return;
    Object& o = *found;
    // A report of 50 when 12 updates exist counts as 12; otherwise later updates would pass as
    // read before they were sent. The max below keeps a lower report from moving the mark back.
    updates = std::min(updates, o.updates);
    auto read = std::find_if(o.readBy.begin(), o.readBy.end(), [actor](const Object::Read& r) { return r.actor == actor; });
    if (read == o.readBy.end()) o.readBy.push_back({actor, updates});
    else read->updates = std::max(read->updates, updates);
    trim(o);
}

// Marks everything so far as read, so from here trim() goes by this player's reports instead of
// the time it was last heard.
void Room::startReading(const ServerPlayer& player)
{
    for (const Object& o : m_objects) noteRead(player.actor, o.id, o.updates);
}

// Updates are numbered from 0, and a reader's count is the number of the next one it needs. With
// 20 updates of which 8 are kept, the oldest kept is number 12: a reader at 10 still needs it, a
// reader at 15 does not. Without readers neededFrom stays at 20 and nothing counts as needed.
void Room::trim(Object& o)
{
    // The first update some reader still needs, by what the readers told; and, for readers
    // that tell nothing, the oldest time they may not have received.
    std::uint32_t neededFrom = o.updates;
    auto neededAt = std::chrono::steady_clock::time_point::max();
    const auto told = [&o](std::int32_t actor) -> const Object::Read* {
        for (const Object::Read& r : o.readBy)
            if (r.actor == actor) return &r;
        return nullptr;
    };
    for (const ServerPlayer* p : m_members) {
        if (p->actor == o.ownerActor) continue;
        if (const Object::Read* r = told(p->actor)) neededFrom = std::min(neededFrom, r->updates);
        else neededAt = std::min(neededAt, p->lastHeard - kDeliveryMargin);
    }
    for (const Seat& s : m_seats) {
        if (s.actor == o.ownerActor) continue;
        if (const Object::Read* r = told(s.actor)) neededFrom = std::min(neededFrom, r->updates);
        else neededFrom = 0;  // away, and it never told: it may need any of them
    }
    while (!o.recent.empty()) {
        const bool overCap = o.recentBytes > kHeldBytes || o.recent.size() > kHeldUpdates;
        const std::uint32_t first = o.updates - static_cast<std::uint32_t>(o.recent.size());  // the oldest kept
        const bool needed = first >= neededFrom || o.recent.front().at >= neededAt;
        // Over either cap the oldest goes even if a reader still needs it; under both, it goes
        // only when more than kRecentUpdates are kept and nobody needs it.
        if (!overCap && (o.recent.size() <= kRecentUpdates || needed)) break;
        o.recentBytes -= o.recent.front().frame->size();
        o.recent.pop_front();
    }
}

void Room::broadcast(const SharedFrame& frame, const ServerPlayer* except) const
{
    for (ServerPlayer* p : m_members)
        if (p != except) p->peer->send(frame);
}

std::int32_t Room::takeObjectId()
{
    // 0 means the numbers are used up; the largest is not handed out, since stepping past it would
    // overflow.
    if (m_nextObjectId == std::numeric_limits<std::int32_t>::max()) return 0;
    return m_nextObjectId++;
}

const Room::Object* Room::findObject(std::int32_t id) const
{
    const auto it = std::lower_bound(m_objects.begin(), m_objects.end(), id,
                                     [](const Object& o, std::int32_t wanted) { return o.id < wanted; });
    // The search gives the first id not below the wanted one: with ids 4 and 9, asking for 6 lands
    // on 9, hence the equality test.
    return it != m_objects.end() && it->id == id ? &*it : nullptr;
}

Room::Object* Room::findObject(std::int32_t id)
{
    return const_cast<Object*>(std::as_const(*this).findObject(id));
}

std::vector<std::int32_t> Room::removeObjectsOf(std::int32_t actor)
{
    std::vector<std::int32_t> removed;
    // The ids are gathered before the erase, while the objects are still whole.
    for (const Object& o : m_objects)
        if (o.ownerActor == actor) removed.push_back(o.id);
    m_objects.erase(std::remove_if(m_objects.begin(), m_objects.end(),
                                   [actor](const Object& o) { return o.ownerActor == actor; }),
                    m_objects.end());
    // Nothing is trimmed here; updates held back for this actor go at the object's next recorded
    // update or noted read.
    for (Object& o : m_objects) std::erase_if(o.readBy, [actor](const Object::Read& r) { return r.actor == actor; });
    return removed;
}

RoomListEntry Room::listEntry() const
{
    RoomListEntry e;
    e.name = m_name;
    // A room whose players are all away (their places kept for a rejoin) is offered to nobody:
    // whoever came in would find nobody there. It is offered again when one of them is back.
    e.open = m_open && !awaitingItsPlayers();
    e.visible = m_visible;
    // Seats count as taken places.
    e.playerCount = static_cast<int>(m_members.size() + m_seats.size());
    e.maxPlayers = m_maxPlayers;
    return e;
}
