// A player's place kept while it is away, the rejoin that takes it back, and the room's state
// that a player gets on coming in (first join or rejoin).
#include "server/rooms/RoomHost.h"

#include <openssl/rand.h>

#include <algorithm>

#include "protocol/TextRules.h"

using CM = ClientMessage;
using SM = ServerMessage;

namespace {
// A rejoin secret: 32 bytes from the system's cryptographic generator, as 64 hex digits.
std::string newRejoinSecret()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * sizeof bytes);
    for (unsigned char b : bytes) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}
}  // namespace

// joined-room with a fresh rejoin secret, then every object; on a rejoin the updates of the
// others' objects that the client has not read (read lists what it has), then for every
// object how many updates the server has passed on, so that the client knows where each
// stream stands and can send again what of its own never arrived.
void RoomHost::sendRoomState(ServerPlayer& p, Room& room, const std::vector<CM::StreamCount>* read)
{
    p.rejoinSecret = newRejoinSecret();
    SM::JoinedRoom joined;
    joined.name = room.name();
    joined.open = room.open();
    joined.visible = room.visible();
    joined.maxPlayers = static_cast<std::uint32_t>(room.maxPlayers());
    joined.localActor = p.actor;
    joined.masterActor = room.masterActor();
    joined.scene = room.scene();
    joined.players.reserve(room.members().size() + room.seats().size());
    for (const ServerPlayer* member : room.members()) joined.players.push_back({member->actor, member->nickName, false});
    for (const Room::Seat& seat : room.seats()) joined.players.push_back({seat.actor, seat.nickName, true});
    std::sort(joined.players.begin(), joined.players.end(),
              [](const SM::Seat& a, const SM::Seat& b) { return a.actor < b.actor; });
    joined.rejoinSecret = p.rejoinSecret;
    p.peer->send(frame(std::move(joined)));
    for (const Room::Object& o : room.objects()) p.peer->send(o.createdFrame);
    for (const Room::Object& o : room.objects()) {
        if (read && o.ownerActor != p.actor) {
            std::uint32_t has = o.updates;
            for (const CM::StreamCount& c : *read)
                if (c.objectId == o.id) has = std::min(c.updates, o.updates);
            const std::uint32_t kept = static_cast<std::uint32_t>(o.recent.size());
            const std::uint32_t firstKept = o.updates - kept;  // updates before the oldest one kept
            if (has < firstKept && m_log.enabled(ServerLog::Level::Debug))
                m_log.debug(who(p) + ": rejoin misses " + std::to_string(firstKept - has) + " updates of an object");
            for (std::uint32_t i = std::max(has, firstKept) - firstKept; i < kept; ++i) p.peer->send(o.recent[i].frame);
            // From here on its reports say how far it has read.
            if (p.tellsReads) room.noteRead(p.actor, o.id, has);
        }
        if (read || o.updates > 0) p.peer->send(frame(SM::StreamPosition{o.id, o.updates}));
    }
}

void RoomHost::keepInactive(ServerPlayer& p)
{
    Room& room = *p.room;
    Room::Seat seat;
    seat.actor = p.actor;
    seat.nickName = p.nickName;
    seat.secret = std::move(p.rejoinSecret);
    seat.objectCount = p.objectCount;
    seat.deadline = Clock::now() + m_config.rejoinWindow;
    m_seatDeadlines.push_back({p.space->gameVersion(), room.name(), room.createdAt(), seat.actor, seat.deadline});
    const std::int32_t actor = p.actor;
    room.makeInactive(p, std::move(seat));
    p.room = nullptr;
    p.actor = 0;
    p.objectCount = 0;
    p.rejoinSecret.clear();
    m_log.debug("room " + room.name() + ": actor " + std::to_string(actor) + " is inactive");
    room.broadcast(frame(SM::PlayerInactive{actor}), nullptr);
    roomChanged(*p.space, room);
}

void RoomHost::expireSeats(Clock::time_point now)
{
    while (!m_seatDeadlines.empty() && m_seatDeadlines.front().deadline <= now) {
        const SeatDeadline due = std::move(m_seatDeadlines.front());
        m_seatDeadlines.pop_front();
        const auto space = m_spaces.find(due.gameVersion);
        if (space == m_spaces.end()) continue;
        Room* room = space->second->findRoom(due.room);
        // The same seat of the same room: a rejoin (and a later drop) gives a new deadline.
        if (!room || room->createdAt() != due.roomCreatedAt || !room->removeSeat(due.actor, due.deadline)) continue;
        m_log.debug("room " + room->name() + ": actor " + std::to_string(due.actor) + " did not come back");
        announceDeparture(*space->second, *room, due.actor);
        if (space->second->playerCount == 0 && space->second->roomCount() == 0) m_spaces.erase(space);
    }
}

void RoomHost::handle(ServerPlayer& p, const M::RejoinRoom& m)
{
    constexpr auto kRequest = SM::Request::RejoinRoom;
    if (p.room) return failRequest(p, kRequest, ReturnCode::AlreadyInRoom, "already in a room");
    if (!m_arrived && !takeRoomRequest(p, kRequest)) return;
    // The room may be on another thread (a reconnection lands on any): the player goes there.
    if (!m_arrived && m_config.threads > 1 && m_directory && TextRules::isValidName(m.name) &&
        !p.space->findRoom(m.name)) {
        m_directory->findByName(p.space->gameVersion(), m.name,
                                later(p, [this, m, request = std::string(m_frame)](ServerPlayer& player,
                                                                                    RoomDirectory::Route route) {
                                    if (onOtherThread(route) && !player.room && !player.space->findRoom(m.name))
                                        return moveAway(player, route.thread, request);
                                    finishRejoin(player, m);
                                }));
        return;
    }
    finishRejoin(p, m);
}

void RoomHost::finishRejoin(ServerPlayer& p, const M::RejoinRoom& m)
{
    constexpr auto kRequest = SM::Request::RejoinRoom;
    if (p.room) return failRequest(p, kRequest, ReturnCode::AlreadyInRoom, "already in a room");
    // One answer for a missing room, a wrong secret and a place that is gone: a refusal
    // tells nothing about which rooms exist.
    Room* room = TextRules::isValidName(m.name) ? p.space->findRoom(m.name) : nullptr;
    // A phone that changed networks comes back before the server noticed its old connection
    // die: the old connection gives up its place (and is closed) for the new one.
    if (ServerPlayer* stale = room ? room->findMember(m.secret) : nullptr) {
        keepInactive(*stale);
        stale->peer->closeWithError(ReturnCode::ConnectionClosed, "the player rejoined on another connection");
    }
    const Room::Seat* seat = room ? room->findSeat(m.secret) : nullptr;
    if (!seat && !(room && room->owner() == p.address)) chargeGuess(p, Clock::now());
    if (!seat)
        return failRequest(p, kRequest, ReturnCode::RejoinRefused,
                           "no place to rejoin: the room is gone, the wait is over or the proof is wrong");
    p.space->removeFromLobby(p);
    const Room::Seat kept = *seat;
    room->restore(p, kept);
    m_log.debug(who(p) + ": rejoined room " + room->name());
    sendRoomState(p, *room, &m.read);
    room->broadcast(frame(SM::PlayerReturned{{p.actor, p.nickName}}), &p);
    roomChanged(*p.space, *room);
}
