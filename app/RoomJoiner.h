#pragma once
#include <string>

#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/RoomService.h"
#include "platform/rooms/Subscription.h"

// Development start straight into a named room on the online match screen: connects, joins
// the room (or creates it when nobody has yet) and opens "Multiplayer" once inside.
class RoomJoiner : public RoomListener {
public:
    RoomJoiner(RoomService& rooms, Engine& engine, Log& log, std::string room);
    void onConnectedToMaster(const std::string&) override;
    void onJoinRoomFailed(ReturnCode, const std::string&) override;
    void onCreateRoomFailed(ReturnCode, const std::string& message) override;
    void onJoinedRoom() override;
    void onConnectionLost(ReturnCode, const std::string& message) override;

private:
    RoomService& m_rooms;
    Engine& m_engine;
    Log& m_log;
    std::string m_room;
    int m_tries = 0;
    Subscription m_events;
};
