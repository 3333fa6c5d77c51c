#pragma once
#include "platform/rooms/RoomService.h"

// A room-service client that never connects: every call does nothing. Used where online
// play is unavailable and by tests of offline screens.
class NullRoomService : public RoomService {
public:
    void poll() override {}
    bool isConnected() const override { return false; }
    void setNickName(const std::string& name) override { m_nickName = name; }
    const std::string& nickName() const override { return m_nickName; }
    void leaveRoom(bool) override {}
    void sendOutgoingCommands() override {}
    void disconnect() override {}

private:
    std::string m_nickName;
};
