#pragma once
#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

// Loads the screens that the room service asks for: this phone's own loads through the
// service, and the room master's when scene sync is on. Sits on every screen that changes
// screens through the room service.
class RoomSceneFollower : public Component, public RoomListener {
public:
    void awake() override;
    void onSceneLoadRequested(const std::string& sceneName) override;

private:
    Subscription m_events;
};
