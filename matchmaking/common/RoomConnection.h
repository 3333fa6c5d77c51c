#pragma once
#include <string>

#include "platform/rooms/RoomServiceConfig.h"

struct Services;

namespace roomConnection {

// The deployment's connection settings of the room service.
RoomServiceConfig config(const Services& services);

// Opens the connection with the given game version. Returns true when a connection with that
// version is already up, so that the caller goes on at once (no new connected event comes);
// a connection with another version is closed and made anew.
bool open(Services& services, const std::string& gameVersion);

}  // namespace roomConnection
