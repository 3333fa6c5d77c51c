#pragma once
// A networked object's rotation, as the game sees it through the room-service interface.
#include "protocol/Rotation.h"
