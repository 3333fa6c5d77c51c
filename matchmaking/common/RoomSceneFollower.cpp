/*
 * Subscribes to the room service on awake and turns each scene load it asks for into an engine
 * scene load.
 */
#include "matchmaking/common/RoomSceneFollower.h"

#include "platform/Services.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomService.h"

void RoomSceneFollower::awake()
{
    m_events = services().rooms->subscribe(*this);
}

void RoomSceneFollower::onSceneLoadRequested(const std::string& sceneName)
{
    engine().loadScene(sceneName);
}
