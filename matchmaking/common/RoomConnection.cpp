/*
 * Brings the room service to the wanted game version and keeps a connection that already has it.
 * After a false result callers must wait for the connected event.
 */
#include "matchmaking/common/RoomConnection.h"

#include "platform/Services.h"
#include "platform/rooms/RoomService.h"
#include "platform/settings/DeploymentSettings.h"

namespace roomConnection {

RoomServiceConfig config(const Services& services)
{
    RoomServiceConfig c;
    c.url = services.deployment->roomServiceUrl;
    c.region = services.deployment->roomRegion;
    return c;
}

bool open(Services& services, const std::string& gameVersion)
{
    RoomService& rooms = *services.rooms;
    if (rooms.isConnected()) {
        if (rooms.gameVersion() == gameVersion) return true;
        // The version is part of the connection's setup, so another version needs a fresh
        // connection.
        rooms.disconnect();
    }
    rooms.setGameVersion(gameVersion);
    rooms.connect(config(services));
    return false;
}

}  // namespace roomConnection
