/*
 * Loads the waiting room when the service reports a joined room, listening only while the
 * component is enabled.
 */
#include "matchmaking/random/DelayStartRoomController.h"

#include "platform/Services.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomService.h"

void DelayStartRoomController::onEnable()
{
    m_events = services().rooms->subscribe(*this);
}

void DelayStartRoomController::onDisable()
{
    // Dropping the subscription keeps a disabled component from changing the scene.
    m_events.reset();
}

void DelayStartRoomController::onJoinedRoom()
{
    engine().loadScene("DelayStartWaitingRoomDemo");
}
