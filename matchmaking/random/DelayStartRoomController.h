#pragma once
#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

// Moves on to the waiting room as soon as this phone is inside a room, made or joined.
class DelayStartRoomController : public Component, public RoomListener {
public:
    void onEnable() override;
    void onDisable() override;
    void onJoinedRoom() override;

private:
    Subscription m_events;
};
