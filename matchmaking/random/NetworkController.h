#pragma once
#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

// Connects the random matchmaking screen to the room service with this game's version.
class NetworkController : public Component, public RoomListener {
public:
    int gameVersion = 1;

    void awake() override;
    void start() override;
    // Opens the connection; true when it was already up with this version.
    bool Connect();
    void onConnectedToMaster(const std::string& regionCode) override;

private:
    Subscription m_events;
};
