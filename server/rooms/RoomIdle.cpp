#include "server/rooms/Room.h"
#include "server/rooms/RoomHost.h"
#include "server/rooms/VersionSpace.h"

// A room stays only while it is played in: a room whose players only answer pings (a master
// that keeps a code or a lobby entry for ever) is closed once nobody has sent a game message
// for the idle time, and its players are told why.

void RoomHost::watchIdle(VersionSpace& space, Room& room)
{
    room.lastGameMessage = room.createdAt();
    if (m_config.roomIdleTimeout.count() <= 0) return;
    m_idleChecks.push({room.createdAt() + m_config.roomIdleTimeout, space.gameVersion(), room.name(), room.createdAt()});
}

void RoomHost::noteGameMessage(ServerPlayer& p, const ClientMessage& message)
{
    if (!p.room) return;
    const bool game = std::holds_alternative<ClientMessage::LoadScene>(message.body) ||
                      std::holds_alternative<ClientMessage::CreateObject>(message.body) ||
                      std::holds_alternative<ClientMessage::WriteStream>(message.body) ||
                      std::holds_alternative<ClientMessage::CallOthers>(message.body);
    if (game) p.room->lastGameMessage = p.lastHeard;
}

void RoomHost::closeIdleRooms(Clock::time_point now)
{
    while (!m_idleChecks.empty() && m_idleChecks.top().due <= now) {
        IdleCheck check = m_idleChecks.top();
        m_idleChecks.pop();
        const auto space = m_spaces.find(check.gameVersion);
        if (space == m_spaces.end()) continue;
        Room* room = space->second->findRoom(check.name);
        if (!room || room->createdAt() != check.createdAt) continue;  // gone, or a later room of that name
        const Clock::time_point idleAt = room->lastGameMessage + m_config.roomIdleTimeout;
        if (idleAt > now) {
            check.due = idleAt;
            m_idleChecks.push(std::move(check));
            continue;
        }
        ++m_metrics.roomsIdleClosed;
        const int minutes = static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(m_config.roomIdleTimeout).count());
        const std::string reason = minutes >= 1 ? "the room was closed: no game message for " + std::to_string(minutes) +
                                                      (minutes == 1 ? " minute" : " minutes")
                                                : "the room was closed: no game message for a while";
        m_log.info("room " + room->name() + " closed: no game message for the idle time");
        const std::vector<ServerPlayer*> members = room->members();
        for (ServerPlayer* member : members) {
            member->peer->send(frame(ServerMessage::Error{ReturnCode::RoomExpired, reason, false}));
            exitRoom(*member);  // the last one out removes the room, once its seats are gone too
            member->peer->send(frame(ServerMessage::LeftRoom{}));
        }
    }
}
