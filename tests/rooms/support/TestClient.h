#pragma once
#include <string>
#include "platform/rooms/WebSocketRoomClient.h"
#include "support/EventRecorder.h"
#include "platform/device/RecordingLog.h"
#include "support/TestServer.h"

// One game client for a test: the real room client with a recorder of its events and its log.
class TestClient {
public:
    explicit TestClient(const std::string& nickName = "Player");

    // Connects with the given game version and waits for the connected-to-master event.
    bool connect(const TestServer& server, const std::string& gameVersion = "1", const std::string& region = "");
    // The same to any address: a relay in front of the server, or another node.
    bool connectTo(const std::string& url, const std::string& gameVersion = "1", const std::string& region = "");
    // Asks for the room and waits until this client is in it (or the request failed).
    bool create(const std::string& name, RoomOptions options = RoomOptions{});
    bool join(const std::string& name);

    RecordingLog log;
    WebSocketRoomClient rooms;
    EventRecorder events;

private:
    Subscription m_subscription;
};
