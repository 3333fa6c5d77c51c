/*
 * Subscribes to room events in awake, ahead of the connection attempt in start, so that a
 * connected event finds its listener; when the connection is already up, start makes the calls
 * itself.
 */
#include "matchmaking/random/NetworkController.h"

#include <string>

#include "matchmaking/common/RoomConnection.h"
#include "matchmaking/random/DelayStartLobbyController.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Scene.h"
#include "platform/rooms/RoomService.h"

void NetworkController::awake()
{
    m_events = services().rooms->subscribe(*this);
}

void NetworkController::start()
{
    if (Connect()) {
        // Already connected with this version: no connected event will come, so go on now.
        const std::string region = services().rooms->regionCode();
        onConnectedToMaster(region);
        // The lobby controller is told directly for the same reason; a scene without one is
        // allowed.
        if (auto* lobby = scene().findComponent<DelayStartLobbyController>()) lobby->onConnectedToMaster(region);
    }
}

bool NetworkController::Connect()
{
    return roomConnection::open(services(), std::to_string(gameVersion));
}

void NetworkController::onConnectedToMaster(const std::string& regionCode)
{
    services().log->info("We are now connected to the " + regionCode + " server!");
}
