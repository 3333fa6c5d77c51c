#pragma once
// The room service's return codes, as the game sees them through the room-service interface.
#include "protocol/ReturnCode.h"
