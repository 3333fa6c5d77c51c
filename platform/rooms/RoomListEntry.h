#pragma once
// One room of the lobby's list, as the game sees it through the room-service interface.
#include "protocol/RoomListEntry.h"
