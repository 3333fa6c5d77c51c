#pragma once
#include "platform/ui/Picture.h"

// A copy of a square profile picture with everything outside its inscribed circle made
// transparent (a soft edge one pixel wide), for the round picture slots of the player cards.
// Gives the picture back unchanged when it has no pixels to work on.
PicturePtr roundPicture(const PicturePtr& picture);
