/*
 * Enters one named room by reacting to room service events: join first, create if that fails, join
 * again if creating fails too, then load the match screen.
 */
#include "app/RoomJoiner.h"

#include <utility>

RoomJoiner::RoomJoiner(RoomService& rooms, Engine& engine, Log& log, std::string room)
    : m_rooms(rooms), m_engine(engine), m_log(log), m_room(std::move(room))
{
    // Subscribed last, once the members the callbacks use are set.
    m_events = rooms.subscribe(*this);
}

void RoomJoiner::onConnectedToMaster(const std::string&)
{
    m_rooms.joinRoom(m_room);
}

void RoomJoiner::onJoinRoomFailed(ReturnCode, const std::string&)
{
    m_rooms.createRoom(m_room, RoomOptions{true, true, 2});
}

void RoomJoiner::onCreateRoomFailed(ReturnCode, const std::string& message)
{
    // The other process made it first; join it, a few times at most.
    if (++m_tries > 5) return m_log.error("tavo: cannot enter the room '" + m_room + "': " + message);
    // Failures one to five lead back here; the sixth is logged and ends the attempts.
    m_rooms.joinRoom(m_room);
}

void RoomJoiner::onJoinedRoom()
{
    m_engine.loadScene("Multiplayer");
}

void RoomJoiner::onConnectionLost(ReturnCode, const std::string& message)
{
    m_log.error("tavo: the room service is out of reach: " + message);
}
