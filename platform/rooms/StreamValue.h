#pragma once
// One value of a state stream, as the game sees it through the room-service interface.
#include "protocol/StreamValue.h"
