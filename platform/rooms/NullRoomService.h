/*
 * Stores the few settings a caller can write (nickname, game version, scene sync, serialization
 * rate) and reads them back, while requests return false and the room, lobby and object list stay
 * empty. No listener or view handler is kept, so no event follows a call: a caller must act on the
 * false from connect() rather than wait for onConnectionLost. Rejoining and lobby paging are not
 * overridden, so the base class defaults answer for them.
 */
#pragma once
#include <memory>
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

    void setGameVersion(const std::string& version) override { m_gameVersion = version; }
    const std::string& gameVersion() const override { return m_gameVersion; }
    bool connect(const RoomServiceConfig&) override { return false; }
    const std::string& regionCode() const override { return m_empty; }
    void setAutomaticallySyncScene(bool on) override { m_syncScene = on; }
    bool automaticallySyncScene() const override { return m_syncScene; }
    // The listener is ignored, and the subscription holds a freshly allocated dummy that nothing
    // else shares, so destroying it has nothing to unregister here.
    Subscription subscribe(RoomListener&) override { return Subscription(std::make_shared<char>(0)); }

    bool joinLobby() override { return false; }
    bool leaveLobby() override { return false; }
    bool isInLobby() const override { return false; }
    const std::vector<RoomListEntry>& lobbyRooms() const override { return m_rooms; }

    bool joinRandomRoom() override { return false; }
    bool createRoom(const std::string&, const RoomOptions&) override { return false; }
    bool joinRoom(const std::string&) override { return false; }
    bool isInRoom() const override { return false; }
    // The room has no players, so playerCount() is 0 and master() is nullptr; callers must check
    // that pointer here too.
    const CurrentRoom& currentRoom() const override { return m_room; }
    bool isMasterClient() const override { return false; }
    bool closeRoom() override { return false; }

    void loadScene(const std::string&) override {}

    bool createObject(const std::string&, Vec3, Rotation, int, const std::vector<StreamValue>&) override { return false; }
    const std::vector<NetworkObject>& networkObjects() const override { return m_objects; }
    const NetworkObject* findObject(std::int32_t) const override { return nullptr; }
    Subscription attachView(std::int32_t, NetworkViewHandler&) override { return Subscription(std::make_shared<char>(0)); }
    void setSerializationRate(int updatesPerSecond) override { m_rate = updatesPerSecond; }
    int serializationRate() const override { return m_rate; }
    bool callOthers(std::int32_t, const std::string&, const std::vector<StreamValue>&) override { return false; }

private:
    std::string m_nickName;
    std::string m_gameVersion;
    // Never assigned; regionCode() returns a reference, so it needs a string that lives as long as
    // the service.
    std::string m_empty;
    bool m_syncScene = false;
    int m_rate = 10;
    std::vector<RoomListEntry> m_rooms;
    CurrentRoom m_room;
    std::vector<NetworkObject> m_objects;
};
